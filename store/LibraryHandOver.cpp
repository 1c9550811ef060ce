#include "store/LibraryHandOver.h"

#include "store/FileDigest.h"
#include "store/FileReplace.h"
#include "store/OwnFile.h"
#include "store/WorkingFiles.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool sameFile(const QString &one, const QString &other)
{
    struct stat a, b;
    // Device and inode together identify a file, so two hard links to it compare equal; if either
    // name is missing the answer is false.
    return ::stat(QFile::encodeName(one).constData(), &a) == 0 && ::stat(QFile::encodeName(other).constData(), &b) == 0
        && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

namespace LibraryHandOver {

QString passDigest(const QString &received, const QString &expected)
{
    const QString digest = FileDigest::sha256(received);
    if (digest.isEmpty())
        return QStringLiteral("the received file cannot be read");
    if (!expected.isEmpty() && digest.compare(expected, Qt::CaseInsensitive) != 0)
        return QStringLiteral("the received file's SHA-256 digest is not the list's");
    if (!OwnFile::write(WorkingFiles::ReceivedDigest, digest.toLatin1() + '\n'))
        return QStringLiteral("the digest could not be passed along in %1").arg(WorkingFiles::ReceivedDigest);
    return QString();
}

QString digestRefusal(const QString &file, bool required)
{
    if (!QFileInfo::exists(WorkingFiles::ReceivedDigest) && !QFileInfo(WorkingFiles::ReceivedDigest).isSymLink())
        return required ? QStringLiteral("no digest was passed along in %1").arg(WorkingFiles::ReceivedDigest)
                        : QString();
    const std::optional<QByteArray> passed = OwnFile::read(WorkingFiles::ReceivedDigest, 128);
    if (!passed)
        return QStringLiteral("%1 cannot be read").arg(WorkingFiles::ReceivedDigest);
    const QString expected = QString::fromLatin1(*passed).trimmed();
    if (!FileDigest::isDigest(expected))
        return QStringLiteral("%1 holds no SHA-256 digest").arg(WorkingFiles::ReceivedDigest);
    if (!FileDigest::matches(file, expected))
        return QStringLiteral("it is not the file that was verified (its SHA-256 digest differs)");
    return QString();
}

TakenBack takeBack()
{
    using WorkingFiles::Library;
    using WorkingFiles::Received;
    TakenBack result;
    // A run that stopped after the hard link but before the last rename leaves both names on one
    // file, which is one received library and not two.
    if (QFileInfo::exists(Received) && !sameFile(Library, Received)) {
        // Two received libraries: the one in "db" came by the earlier version
        // and the program may have run on it, the other one by this version or
        // by an updater run that never merged it. The newer one is used.
        const bool libraryIsNewer = QFileInfo(Library).isFile()
            && QFileInfo(Library).lastModified() > QFileInfo(Received).lastModified();
        // With Library from 10:05 and Received from 10:00, Received is set aside and Library is
        // linked to its name below. With equal times Library is set aside instead.
        if (libraryIsNewer) {
            result.earlierReceivedKeptAs = FileReplace::unusedDatedName(WorkingFiles::RejectedPrefix);
            FileReplace::replace(Received, result.earlierReceivedKeptAs);
        } else if (QFileInfo(Library).isFile()) {
            result.ranOnKeptAs = FileReplace::unusedDatedName(WorkingFiles::BackupPrefix);
            FileReplace::replace(Library, result.ranOnKeptAs);
        }
    }
    // Only the received file itself can already have this name here.
    result.kept = QFileInfo::exists(Received);
    if (!result.kept) {
        if (!QFileInfo(Library).isFile())
            result.receivedMissing = true;
        else
            result.kept = FileReplace::keepUnder(Library, Received, &result.notKeptProblem);
    }
    // This rename takes the name Library away from the received file, so its second name has to be
    // made before.
    result.restored = FileReplace::replace(WorkingFiles::Previous, Library, &result.restoreProblem);
    if (result.restored)
        FileReplace::syncFolder();
    return result;
}

} // namespace LibraryHandOver
