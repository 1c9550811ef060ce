#include "store/LibraryHandOver.h"

#include "store/FileReplace.h"
#include "store/WorkingFiles.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool sameFile(const QString &one, const QString &other)
{
    struct stat a, b;
    return ::stat(QFile::encodeName(one).constData(), &a) == 0 && ::stat(QFile::encodeName(other).constData(), &b) == 0
        && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

namespace LibraryHandOver {

QString keepForUpdater(const QString &library)
{
    if (!QFileInfo::exists(library))
        return QString();
    const QString previous = WorkingFiles::previousLibrary(library);
    if (QFileInfo::exists(previous)
        && !FileReplace::replace(previous, FileReplace::unusedDatedName(previous + QLatin1Char('-'))))
        return QStringLiteral("the library kept as %1 could not be set aside").arg(previous);
    if (!QFile::copy(library, previous))
        return QStringLiteral("the current library could not be kept as %1").arg(previous);
    return QString();
}

TakenBack takeBack()
{
    using WorkingFiles::Library;
    using WorkingFiles::Received;
    TakenBack result;
    if (QFileInfo::exists(Received) && !sameFile(Library, Received)) {
        result.earlierReceivedKeptAs = FileReplace::unusedDatedName(WorkingFiles::RejectedPrefix);
        FileReplace::replace(Received, result.earlierReceivedKeptAs);
    }
    // Only the received file itself can already have this name here.
    result.kept = QFileInfo::exists(Received);
    if (!result.kept) {
        if (!QFileInfo(Library).isFile())
            result.receivedMissing = true;
        else
            result.kept = FileReplace::keepUnder(Library, Received, &result.notKeptProblem);
    }
    result.restored = FileReplace::replace(WorkingFiles::Previous, Library, &result.restoreProblem);
    if (result.restored)
        FileReplace::syncFolder();
    return result;
}

} // namespace LibraryHandOver
