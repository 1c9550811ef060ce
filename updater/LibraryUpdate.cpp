#include "updater/LibraryUpdate.h"

#include "online/FileReplace.h"
#include "online/LibraryCheck.h"
#include "store/DBConnection.h"
#include "updater/ContributionMerge.h"
#include "updater/UpdateLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A second name for the same file; a copy where the file system has no
// hard links.
bool keepUnder(const QString &from, const QString &to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to);
}

// Makes the renames so far survive a power cut.
void syncFolder()
{
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool sameFile(const QString &one, const QString &other)
{
    struct stat a, b;
    return ::stat(QFile::encodeName(one).constData(), &a) == 0 && ::stat(QFile::encodeName(other).constData(), &b) == 0
        && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void removeScratch()
{
    QFile::remove(LibraryUpdate::Merging);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(LibraryUpdate::Merging + QLatin1String(suffix));
}

} // namespace

LibraryUpdate::LibraryUpdate(UpdateLog &log, const Utility &utility)
    : log(log)
    , utility(utility)
{
}

LibraryUpdate::Outcome LibraryUpdate::run()
{
    if (QFileInfo::exists(Merged))
        return finishInterrupted();
    return start();
}

LibraryUpdate::Outcome LibraryUpdate::start()
{
    if (QFileInfo::exists(Previous))
        return receive();
    if (QFileInfo::exists(Received)) {
        log.write(QStringLiteral("carrying on with the update received earlier (%1)").arg(Received));
        return merge();
    }
    removeScratch();
    log.write(QStringLiteral("no library update received (no %1); the library is left as it is").arg(Previous));
    return Outcome::NothingReceived;
}

LibraryUpdate::Outcome LibraryUpdate::finishInterrupted()
{
    log.write(QStringLiteral("found %1 from an interrupted update").arg(Merged));
    QString problem = LibraryCheck::refusal(Merged);
    // Written after both of the files it came from; a library changed since
    // then has newer contents than this leftover.
    const QDateTime written = QFileInfo(Merged).lastModified();
    for (const QString &source : {Library, Received, Previous}) {
        if (problem.isEmpty() && QFileInfo::exists(source) && QFileInfo(source).lastModified() > written)
            problem = QStringLiteral("%1 changed after it was written").arg(source);
    }
    if (problem.isEmpty() && !QFileInfo::exists(Received))
        problem = QStringLiteral("the received library it came from is gone");
    if (!problem.isEmpty()) {
        const QString rejected = FileReplace::unusedDatedName(RejectedPrefix);
        FileReplace::replace(Merged, rejected);
        log.write(QStringLiteral("%1 is not used (%2); kept as %3").arg(Merged, problem, rejected));
        return start();
    }
    return install();
}

LibraryUpdate::Outcome LibraryUpdate::receive()
{
    log.write(QStringLiteral("a library update was received"));
    if (QFileInfo::exists(Received) && !sameFile(Library, Received)) {
        const QString rejected = FileReplace::unusedDatedName(RejectedPrefix);
        FileReplace::replace(Received, rejected);
        log.write(QStringLiteral("an earlier received library that was never merged is kept as %1").arg(rejected));
    }
    // Only the received file itself can already have this name here.
    bool kept = QFileInfo::exists(Received);
    if (!kept) {
        if (!QFileInfo(Library).isFile())
            log.write(QStringLiteral("the received library is missing"));
        else if (keepUnder(Library, Received))
            kept = true;
        else
            log.write(QStringLiteral("the received library could not be kept as %1 (%2); it is given up")
                          .arg(Received, lastError()));
    }
    if (!FileReplace::replace(Previous, Library)) {
        log.write(QStringLiteral("cannot put %1 back as %2: %3").arg(Previous, Library, lastError()));
        return Outcome::Failed;
    }
    syncFolder();
    log.write(QStringLiteral("your library is %1 again").arg(Library));
    if (!kept)
        return Outcome::Rejected;
    return merge();
}

LibraryUpdate::Outcome LibraryUpdate::merge()
{
    removeScratch();
    if (!QFile::copy(Received, Merging)) {
        removeScratch();
        log.write(
            QStringLiteral("the received library could not be copied; the next start of the updater tries again"));
        return Outcome::Failed;
    }
    const QString problem = LibraryCheck::refusal(Merging);
    if (!problem.isEmpty()) {
        removeScratch();
        return reject(QStringLiteral("the received library failed its check: ") + problem);
    }
    log.write(QStringLiteral("the received library passed its check"));

    const QString ownProblem = LibraryCheck::refusal(Library);
    if (!ownProblem.isEmpty()) {
        log.write(QStringLiteral("your library cannot be read (%1); nothing is carried over").arg(ownProblem));
        if (!FileReplace::replace(Merging, Merged))
            return Outcome::Failed;
        return install();
    }

    bool merged;
    QString mergeProblem;
    {
        DBConnection own(Library);
        DBConnection library(Merging);
        // A received file in WAL mode would keep the merge in a side file
        // that the renames below leave behind.
        library.exec(QStringLiteral("PRAGMA journal_mode = DELETE;"), QStringLiteral("ok"));
        ContributionMerge contributions(&own, &library, utility);
        merged = contributions.run();
        mergeProblem = contributions.problem;
        if (merged)
            log.write(QStringLiteral("carried over %1 tree rows (%2 under a fresh id), %3 texts and %4 user records; "
                                     "%5 rows and %6 records were already in the new library")
                          .arg(contributions.carriedRows)
                          .arg(contributions.renumberedRows)
                          .arg(contributions.carriedTexts)
                          .arg(contributions.carriedRecords)
                          .arg(contributions.heldRows)
                          .arg(contributions.heldRecords));
    }
    if (!merged) {
        removeScratch();
        return reject(QStringLiteral("your contributions could not be carried over: ") + mergeProblem);
    }
    const QString mergedProblem = LibraryCheck::refusal(Merging);
    if (!mergedProblem.isEmpty()) {
        removeScratch();
        return reject(QStringLiteral("the merged library failed its check: ") + mergedProblem);
    }
    if (!FileReplace::replace(Merging, Merged)) {
        log.write(QStringLiteral("the merged library could not be renamed: %1").arg(lastError()));
        removeScratch();
        return Outcome::Failed;
    }
    syncFolder();
    return install();
}

LibraryUpdate::Outcome LibraryUpdate::install()
{
    if (QFileInfo(Library).isFile()) {
        const QString backup = FileReplace::unusedDatedName(BackupPrefix);
        if (!keepUnder(Library, backup)) {
            log.write(QStringLiteral("cannot keep %1 as %2: %3; the update stays unfinished")
                          .arg(Library, backup, lastError()));
            return Outcome::Failed;
        }
        log.write(QStringLiteral("kept your previous library as %1").arg(backup));
    }
    if (!FileReplace::replace(Merged, Library)) {
        log.write(QStringLiteral("cannot put %1 in place of %2: %3").arg(Merged, Library, lastError()));
        return Outcome::Failed;
    }
    syncFolder();
    // The merged library holds all of the received one.
    QFile::remove(Received);
    log.write(QStringLiteral("the merged library is now %1").arg(Library));
    return Outcome::Installed;
}

LibraryUpdate::Outcome LibraryUpdate::reject(const QString &why)
{
    const QString rejected = FileReplace::unusedDatedName(RejectedPrefix);
    if (QFileInfo::exists(Received) && FileReplace::replace(Received, rejected))
        log.write(QStringLiteral("the received library is not used (%1); kept as %2").arg(why, rejected));
    else
        log.write(QStringLiteral("the received library is not used (%1)").arg(why));
    return Outcome::Rejected;
}
