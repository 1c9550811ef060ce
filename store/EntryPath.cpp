#include "store/EntryPath.h"

#include "store/WorkingFiles.h"

#include <QStringList>

namespace EntryPath {

QString refusal(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("empty name");
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute path");
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("backslash in name");
    if (name.contains(QChar(0)) || name.contains(QLatin1Char(':')))
        return QStringLiteral("drive letter or scheme");
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return QStringLiteral("parent folder in name");
    }
    // The program and its updater live in the working directory; a download
    // under their names would be run by the hand-over.
    const QString last = parts.last();
    for (const QString &own : WorkingFiles::ProgramFiles) {
        if (last.compare(own, Qt::CaseInsensitive) == 0)
            return QStringLiteral("names the program's own file");
    }
    // The kept signatures and the received library's digest vouch for what
    // was checked; a download must not replace them.
    for (const QString &own : WorkingFiles::CheckFiles) {
        if (last.compare(own, Qt::CaseInsensitive) == 0)
            return QStringLiteral("names a file the program checks content with");
    }
    if (last.isEmpty() || last == QLatin1String("."))
        return QStringLiteral("names a folder");
    return QString();
}

} // namespace EntryPath
