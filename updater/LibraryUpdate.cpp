#include "updater/LibraryUpdate.h"

#include "store/ContentKey.h"
#include "store/ContributionMerge.h"
#include "store/DBConnection.h"
#include "store/FileReplace.h"
#include "store/LibraryCheck.h"
#include "store/LibraryHandOver.h"
#include "store/WorkingFiles.h"
#include "updater/LibraryRecode.h"
#include "updater/OwnLibrary.h"
#include "updater/UpdateLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

// UTF-8 copies of libraries in another encoding, for the merge only.
const QString RecodedReceived = Merging + QLatin1String("-recoded");
const QString RecodedOwn = Merging + QLatin1String("-own");

void removeScratch()
{
    for (const QString &scratch : {Merging, RecodedReceived, RecodedOwn}) {
        QFile::remove(scratch);
        for (const QString &suffix : WorkingFiles::JournalSuffixes)
            QFile::remove(scratch + suffix);
    }
}

// Whether `path` names a plain file itself, not a link, folder or FIFO.
bool isPlainFile(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// Whether anything, even a dangling link, has the name `path`.
bool isThere(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Copies the plain file `from` to the new file `to`. A link is not followed
// and a FIFO is not waited on: the received file is only ever the file the
// program wrote.
bool copyPlainFile(const QString &from, const QString &to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat status;
    QFile target(to);
    bool copied = ::fstat(in, &status) == 0 && S_ISREG(status.st_mode)
        && target.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (copied) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got == 0)
            break;
        copied = got > 0 && target.write(buffer.constData(), got) == got;
    }
    ::close(in);
    copied = copied && target.flush();
    target.close();
    return copied;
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
    if (QFileInfo::exists(Previous))
        return receive();
    if (isThere(Received)) {
        // The program writes a plain file there; anything else would be
        // tried again and again, and a FIFO would hold the copy for ever.
        if (!isPlainFile(Received))
            return reject(QStringLiteral("%1 is not a plain file").arg(Received));
        log.write(QStringLiteral("a received library waits to be merged (%1)").arg(Received));
        return merge();
    }
    removeScratch();
    // A digest whose library is gone vouches for nothing, and would vouch
    // for the next file of that name.
    if (isThere(ReceivedDigest) && QFile::remove(ReceivedDigest))
        log.write(QStringLiteral("removed %1, which no received library came with").arg(ReceivedDigest));
    log.write(QStringLiteral("no library update received (no %1); the library is left as it is").arg(Previous));
    return Outcome::NothingReceived;
}

LibraryUpdate::Outcome LibraryUpdate::finishInterrupted()
{
    // A run cut short between its check and the last rename leaves this
    // file, but so could anyone: nothing shows that it holds the user's
    // library as it is now. It is made again from the received library.
    const QString rejected = FileReplace::unusedDatedName(RejectedPrefix);
    if (!FileReplace::replace(Merged, rejected)) {
        log.write(QStringLiteral("found %1 and cannot set it aside: %2; nothing was changed").arg(Merged, lastError()));
        return Outcome::Failed;
    }
    log.write(QStringLiteral("found %1; it is not used, the merge is made again (kept as %2)").arg(Merged, rejected));
    return start();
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
    removeScratch();
    if (!copyPlainFile(Received, Merging)) {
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

    const OwnLibrary::Found found = OwnLibrary::settle(Library, libraryWaitMs);
    switch (found.state) {
    case OwnLibrary::State::Busy:
        removeScratch();
        log.write(QStringLiteral("your library is held by another program (%1) after %2 s; nothing was changed, and "
                                 "the next start of the updater tries again")
                      .arg(found.problem)
                      .arg(libraryWaitMs / 1000.0));
        return Outcome::Failed;
    case OwnLibrary::State::Unreadable:
        removeScratch();
        log.write(QStringLiteral("your library cannot be read at the moment (%1); nothing was changed, and the next "
                                 "start of the updater tries again")
                      .arg(found.problem));
        return Outcome::Failed;
    case OwnLibrary::State::Absent:
    case OwnLibrary::State::NotLibrary:
        log.write(found.state == OwnLibrary::State::Absent
                      ? QStringLiteral("there is no library of yours (no %1); nothing is carried over").arg(Library)
                      : QStringLiteral("%1 is not a library (%2); it is kept whole and nothing is carried over")
                            .arg(Library, found.problem));
        if (!syncFile(Merging) || !FileReplace::replace(Merging, Merged)) {
            log.write(QStringLiteral("the received library could not be put in place: %1").arg(lastError()));
            removeScratch();
            return Outcome::Failed;
        }
        syncFolder();
        return install();
    case OwnLibrary::State::Library: break;
    }

    // The engine copies rows only between files of one encoding: a library
    // in UTF-16 is merged as a UTF-8 copy, and the one installed is UTF-8.
    const QString utf8 = QStringLiteral("UTF-8");
    if (LibraryRecode::encodingOf(Merging) != utf8) {
        const QString recoded = LibraryRecode::toUtf8(Merging, RecodedReceived);
        if (!recoded.isEmpty() || !FileReplace::replace(RecodedReceived, Merging)) {
            removeScratch();
            return reject(QStringLiteral("the received library could not be turned into UTF-8: ") + recoded);
        }
        log.write(QStringLiteral("the received library holds its texts in another encoding; it is merged and "
                                 "installed as UTF-8"));
    }
    QString ownFile = Library;
    if (LibraryRecode::encodingOf(Library) != utf8) {
        const QString recoded = LibraryRecode::toUtf8(Library, RecodedOwn);
        if (!recoded.isEmpty()) {
            removeScratch();
            log.write(QStringLiteral("your library (in another encoding than UTF-8) could not be read into a UTF-8 "
                                     "copy (%1); nothing was changed, and the next start of the updater tries again")
                          .arg(recoded));
            return Outcome::Failed;
        }
        log.write(QStringLiteral("your library holds its texts in another encoding; it is read from a UTF-8 copy "
                                 "and kept as it is"));
        ownFile = RecodedOwn;
    }

    bool merged;
    bool retryLater;
    QString mergeProblem;
    {
        DBConnection own(ownFile);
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
    QFile::remove(RecodedOwn);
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
    const QString mergedProblem = LibraryCheck::refusal(Merging);
    if (!mergedProblem.isEmpty()) {
        removeScratch();
        return reject(QStringLiteral("the merged library failed its check: ") + mergedProblem);
    }
    if (!syncFile(Merging)) {
        log.write(QStringLiteral("the merged library could not be written to the disk (%1); the next start of the "
                                 "updater tries again")
                      .arg(lastError()));
        removeScratch();
        return Outcome::Failed;
    }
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
    // The user's file is kept under a dated name, together with whatever
    // journal lies beside it: beside the new library a journal of the old
    // one would be replayed into it. A library was settled before, so it
    // has no journal to lose; a file that is no library keeps its own.
    const QString backup = FileReplace::unusedDatedName(BackupPrefix);
    bool kept = false;
    if (isThere(Library)) {
        const bool linked = QFileInfo(Library).isFile() && FileReplace::keepUnder(Library, backup);
        if (!linked && !FileReplace::replace(Library, backup)) {
            log.write(QStringLiteral("cannot keep %1 as %2: %3; the update stays unfinished")
                          .arg(Library, backup, lastError()));
            return Outcome::Failed;
        }
        kept = true;
    }
    for (const QString &suffix : WorkingFiles::JournalSuffixes) {
        const QString journal = Library + suffix;
        if (!isThere(journal))
            continue;
        if (!FileReplace::replace(journal, backup + suffix)) {
            log.write(QStringLiteral("cannot move %1 away from the library as %2: %3; the update stays unfinished")
                          .arg(journal, backup + suffix, lastError()));
            return Outcome::Failed;
        }
        log.write(QStringLiteral("kept %1 beside it as %2").arg(journal, backup + suffix));
    }
    if (kept)
        log.write(QStringLiteral("kept your previous library as %1").arg(backup));
    if (!FileReplace::replace(Merged, Library)) {
        log.write(QStringLiteral("cannot put %1 in place of %2: %3").arg(Merged, Library, lastError()));
        return Outcome::Failed;
    }
    syncFolder();
    // The merged library holds all of the received one.
    QFile::remove(Received);
    QFile::remove(ReceivedDigest);
    log.write(QStringLiteral("the merged library is now %1").arg(Library));
    return Outcome::Installed;
}

LibraryUpdate::Outcome LibraryUpdate::reject(const QString &why)
{
    const QString rejected = FileReplace::unusedDatedName(RejectedPrefix);
    if (isThere(Received) && FileReplace::replace(Received, rejected))
        log.write(QStringLiteral("the received library is not used (%1); kept as %2").arg(why, rejected));
    else
        log.write(QStringLiteral("the received library is not used (%1)").arg(why));
    return Outcome::Rejected;
}
