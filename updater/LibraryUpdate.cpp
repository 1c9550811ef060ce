/*
 * Brings a received library into use without losing the user's own contributions, keeping its
 * progress in which working files exist, so that a later start can go on from where an earlier one
 * stopped. A file at Previous leads through receive() to merge(), one at Received alone goes
 * straight to merge(), and one at Merged is a finished merge that only has to be installed.
 * Merging is the scratch copy: it is checked, filled by ContributionMerge, checked again, synced
 * and renamed to Merged, which install() then puts in place of Library. Received stays until that
 * last rename, so a merge that ends as Failed can be repeated from it, while reject() moves it
 * aside.
 */
#include "updater/LibraryUpdate.h"

#include "store/ContentKey.h"
#include "store/DBConnection.h"
#include "store/FileReplace.h"
#include "store/LibraryCheck.h"
#include "store/LibraryHandOver.h"
#include "store/WorkingFiles.h"
#include "updater/ContributionMerge.h"
#include "updater/UpdateLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using FileReplace::syncFolder;
using WorkingFiles::BackupPrefix;
using WorkingFiles::Library;
using WorkingFiles::Merged;
using WorkingFiles::Merging;
using WorkingFiles::Previous;
using WorkingFiles::Received;
using WorkingFiles::ReceivedDigest;
using WorkingFiles::RejectedPrefix;

namespace {

// Has to be called before anything else that can set errno. That is why the failure paths write
// their log line first and call removeScratch() afterwards.
QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The side files go with the database: SQLite would take a journal or WAL left by an earlier
// attempt as belonging to the next file copied to the same name, and could apply its old pages to
// it. Files that do not exist are no failure here.
void removeScratch()
{
    QFile::remove(Merging);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(Merging + QLatin1String(suffix));
}

// Waits until the file's contents are on the disk.
bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The result is held so that the descriptor is closed whether or not the sync succeeded.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

LibraryUpdate::LibraryUpdate(UpdateLog &log, const Utility &utility)
    : log(log)
    , utility(utility)
{
}

LibraryUpdate::Outcome LibraryUpdate::run()
{
    // Merged is looked for first because it is the furthest stage: the merge behind it was
    // completed, and starting over would repeat that work.
    if (QFileInfo::exists(Merged))
        return finishInterrupted();
    return start();
}

LibraryUpdate::Outcome LibraryUpdate::start()
{
    // Previous comes before Received because while it exists the user's library is not in its own
    // place, and merge() reads the contributions from Library.
    if (QFileInfo::exists(Previous))
        return receive();
    if (QFileInfo::exists(Received)) {
        log.write(QStringLiteral("a received library waits to be merged (%1)").arg(Received));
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
    // Only a strictly later time counts as a change: with Merged written at 10:00:05, a Library of
    // 10:00:05 is accepted and one of 10:00:06 is not. The first problem found is the one
    // reported.
    for (const QString &source : {Library, Received, Previous}) {
        if (problem.isEmpty() && QFileInfo::exists(source) && QFileInfo(source).lastModified() > written)
            problem = QStringLiteral("%1 changed after it was written").arg(source);
    }
    // install() removes Received only after Merged has been renamed away, so an interruption there
    // does not leave Merged without it.
    if (problem.isEmpty() && !QFileInfo::exists(Received))
        problem = QStringLiteral("the received library it came from is gone");
    if (!problem.isEmpty()) {
        const QString rejected = FileReplace::unusedDatedName(RejectedPrefix);
        FileReplace::replace(Merged, rejected);
        log.write(QStringLiteral("%1 is not used (%2); kept as %3").arg(Merged, problem, rejected));
        // start() does not look at Merged again, so a refused leftover cannot lead back here
        // within the same run.
        return start();
    }
    return install();
}

LibraryUpdate::Outcome LibraryUpdate::receive()
{
    log.write(QStringLiteral("a library update was received"));
    const LibraryHandOver::TakenBack taken = LibraryHandOver::takeBack();
    if (!taken.ranOnKeptAs.isEmpty())
        log.write(QStringLiteral("a newer library was received since; the one the program ran on is kept as %1")
                      .arg(taken.ranOnKeptAs));
    if (!taken.earlierReceivedKeptAs.isEmpty())
        log.write(QStringLiteral("an earlier received library that was never merged is kept as %1")
                      .arg(taken.earlierReceivedKeptAs));
    if (taken.receivedMissing)
        log.write(QStringLiteral("the received library is missing"));
    else if (!taken.kept)
        log.write(QStringLiteral("the received library could not be kept as %1 (%2); it is given up")
                      .arg(Received, taken.notKeptProblem));
    // Restoring the user's library and keeping the received one can fail independently. Without
    // the first there is nothing to merge from, so the run fails; without only the second, the
    // user's library is back and just the update is lost.
    if (!taken.restored) {
        log.write(QStringLiteral("cannot put %1 back as %2: %3").arg(Previous, Library, taken.restoreProblem));
        return Outcome::Failed;
    }
    log.write(QStringLiteral("your library is %1 again").arg(Library));
    if (!taken.kept)
        return Outcome::Rejected;
    return merge();
}

LibraryUpdate::Outcome LibraryUpdate::merge()
{
    // QFile::copy does not overwrite an existing file, so a leftover Merging would make every
    // later attempt fail.
    removeScratch();
    if (!QFile::copy(Received, Merging)) {
        removeScratch();
        log.write(
            QStringLiteral("the received library could not be copied; the next start of the updater tries again"));
        return Outcome::Failed;
    }
    // The copy is what gets merged and installed, so it is the one checked.
    const QString unverified = digestProblem();
    if (!unverified.isEmpty()) {
        removeScratch();
        return reject(QStringLiteral("the received library is not the one the program verified: ") + unverified);
    }
    const QString problem = LibraryCheck::refusal(Merging);
    if (!problem.isEmpty()) {
        removeScratch();
        return reject(QStringLiteral("the received library failed its check: ") + problem);
    }
    log.write(QStringLiteral("the received library passed its check"));

    // An unreadable library of the user does not stop the update. The checked copy is installed as
    // it came, and install() still keeps the old file as a backup.
    const QString ownProblem = LibraryCheck::unreadable(Library);
    if (!ownProblem.isEmpty()) {
        log.write(QStringLiteral("your library cannot be read (%1); nothing is carried over").arg(ownProblem));
        if (!FileReplace::replace(Merging, Merged))
            return Outcome::Failed;
        return install();
    }

    // These outlive the block below, which ends both connections before Merging is checked, synced
    // and renamed.
    bool merged;
    bool retryLater;
    QString mergeProblem;
    {
        DBConnection own(Library);
        DBConnection library(Merging);
        // A received file in WAL mode would keep the merge in a side file
        // that the renames below leave behind. The copy is not the user's
        // file until it is renamed, and an unfinished one is thrown away: it
        // needs no syncing while it is merged, only the one sync below before
        // it is renamed into place.
        library.run(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF;"));
        if (beforeMerge)
            beforeMerge(library);
        ContributionMerge contributions(&own, &library, utility);
        merged = contributions.run();
        retryLater = contributions.retryLater;
        mergeProblem = contributions.problem;
        if (merged && contributions.movedRows > 0)
            log.write(QStringLiteral("moved %1 rows that the received library placed under your books to the top "
                                     "level: only your own books belong there")
                          .arg(contributions.movedRows));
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
    // A failure of the machine leaves Received in place for the next start. Any other failure
    // would come back with the same file, so that one is rejected.
    if (!merged && retryLater) {
        removeScratch();
        log.write(QStringLiteral("your contributions could not be carried over (%1); the update stays unfinished "
                                 "and the next start of the updater tries again")
                      .arg(mergeProblem));
        return Outcome::Failed;
    }
    if (!merged) {
        removeScratch();
        return reject(QStringLiteral("your contributions could not be carried over: ") + mergeProblem);
    }
    // The first check covered the file as received; the merge has written to it since.
    const QString mergedProblem = LibraryCheck::refusal(Merging);
    if (!mergedProblem.isEmpty()) {
        removeScratch();
        return reject(QStringLiteral("the merged library failed its check: ") + mergedProblem);
    }
    // With synchronous off, SQLite has not forced its writes to the disk. Renaming first could,
    // after a power cut, leave a Merged with incomplete contents.
    if (!syncFile(Merging)) {
        log.write(QStringLiteral("the merged library could not be written to the disk (%1); the next start of the "
                                 "updater tries again")
                      .arg(lastError()));
        removeScratch();
        return Outcome::Failed;
    }
    // From this rename on, the next start resumes with finishInterrupted() instead of merging
    // again.
    if (!FileReplace::replace(Merging, Merged)) {
        log.write(QStringLiteral("the merged library could not be renamed: %1").arg(lastError()));
        removeScratch();
        return Outcome::Failed;
    }
    syncFolder();
    return install();
}

// Works on Merging before the merge changes its bytes, as a digest can match only the file as
// received. An empty result covers both a matching digest and none passed along; the log line
// tells them apart.
QString LibraryUpdate::digestProblem()
{
    const QString problem = LibraryHandOver::digestRefusal(Merging, ContentKey::isConfigured());
    if (problem.isEmpty())
        log.write(QFileInfo::exists(ReceivedDigest)
                      ? QStringLiteral("the received library is the file the program verified (%1)").arg(ReceivedDigest)
                      : QStringLiteral("no digest of the received library was passed along in %1").arg(ReceivedDigest));
    return problem;
}

LibraryUpdate::Outcome LibraryUpdate::install()
{
    if (QFileInfo(Library).isFile()) {
        const QString backup = FileReplace::unusedDatedName(BackupPrefix);
        // Nothing replaces Library until it is kept under the backup name. On failure Merged
        // stays, and the next start comes back to this step.
        if (!FileReplace::keepUnder(Library, backup)) {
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
    // The rename has to be on the disk before Received is removed. Otherwise a power cut could
    // undo the rename but not the removal, and finishInterrupted() would refuse the Merged that is
    // left. A stop before the removal only means that Received is merged once more.
    syncFolder();
    // The merged library holds all of the received one.
    QFile::remove(Received);
    QFile::remove(ReceivedDigest);
    log.write(QStringLiteral("the merged library is now %1").arg(Library));
    return Outcome::Installed;
}

// Moving Received aside keeps the next start from trying the same file again. Library is not
// touched, and the outcome is Rejected even when the file is gone or cannot be renamed; then only
// the reason is logged.
LibraryUpdate::Outcome LibraryUpdate::reject(const QString &why)
{
    const QString rejected = FileReplace::unusedDatedName(RejectedPrefix);
    if (QFileInfo::exists(Received) && FileReplace::replace(Received, rejected))
        log.write(QStringLiteral("the received library is not used (%1); kept as %2").arg(why, rejected));
    else
        log.write(QStringLiteral("the received library is not used (%1)").arg(why));
    return Outcome::Rejected;
}
