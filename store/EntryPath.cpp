#include "store/EntryPath.h"

#include "store/WorkingFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString Pictures = QStringLiteral("images");

// Where the folder `path` is once links are followed: the deepest part of it
// that exists, resolved, with the parts still to be made added as written.
QString resolvedFolder(const QString &path)
{
    QString existing = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    QStringList toMake;
    while (!QFileInfo(existing).exists() && !QFileInfo(existing).isSymLink()) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QString();
        toMake.prepend(existing.mid(slash + 1));
        existing.truncate(slash);
    }
    // A dangling link leads nowhere that can be checked.
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo(resolved).isDir())
        return QString();
    toMake.prepend(resolved);
    return toMake.join(QLatin1Char('/'));
}

bool within(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
}

} // namespace

namespace EntryPath {

QString refusal(const QString &name, Below folder)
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
        // Hidden files and folders (.bashrc, .config/...) would matter in a
        // working directory that is someone's home folder.
        if (part.startsWith(QLatin1Char('.')) && part != QLatin1String("."))
            return QStringLiteral("hidden name in path");
    }
    if (parts.last().isEmpty() || parts.last() == QLatin1String("."))
        return QStringLiteral("names a folder");
    const QString path = QDir::cleanPath(folder == Below::Pictures ? Pictures + QLatin1Char('/') + name : name);
    const QString reserved = reservation(path);
    if (!reserved.isEmpty())
        return QStringLiteral("names ") + reserved;
    return QString();
}

QString reservation(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView last = QStringView(path).mid(slash + 1);
    const bool top = slash < 0;
    using Form = WorkingFiles::ReservedName::Form;
    for (const WorkingFiles::ReservedName &reserved : WorkingFiles::ReservedNames) {
        if (!top && reserved.place == WorkingFiles::ReservedName::Place::Top)
            continue;
        bool hit = false;
        switch (reserved.form) {
        case Form::Exact: hit = last.compare(reserved.name, Qt::CaseInsensitive) == 0; break;
        case Form::Followed:
            hit = last.size() > reserved.name.size() && last.startsWith(reserved.name, Qt::CaseInsensitive)
                && (last.at(reserved.name.size()) == QLatin1Char('.')
                    || last.at(reserved.name.size()) == QLatin1Char('-'));
            break;
        case Form::Ending: hit = last.endsWith(reserved.name, Qt::CaseInsensitive); break;
        }
        if (hit)
            return QLatin1String(reserved.owner);
    }
    return QString();
}

bool sameFile(const QString &a, const QString &b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

QString placeRefusal(const QString &target)
{
    // The lexical steps of "." and ".." would be taken before the links.
    if (target.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return QStringLiteral("parent folder in name");
    const QString inside = target.startsWith(Pictures + QLatin1Char('/')) ? Pictures : QStringLiteral(".");
    const QString root = resolvedFolder(inside);
    const QString folder = resolvedFolder(QFileInfo(target).path());
    if (root.isEmpty() || folder.isEmpty())
        return QStringLiteral("folder cannot be resolved");
    if (!within(folder, root))
        return QStringLiteral("leads outside ")
            + (inside == Pictures ? Pictures : QStringLiteral("the working directory"));
    return QString();
}

} // namespace EntryPath
