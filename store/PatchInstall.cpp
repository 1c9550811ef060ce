#include "store/PatchInstall.h"

#include "store/DBConnection.h"
#include "store/FileLock.h"
#include "store/FileReplace.h"
#include "store/LibraryCheck.h"
#include "store/WorkingFiles.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using LibraryPatch::Outcome;
using LibraryPatch::Result;

Result failure(Outcome outcome, const QString &problem)
{
    Result result;
    result.outcome = outcome;
    result.problem = problem;
    return result;
}

void removeScratch(const QString &scratch)
{
    QFile::remove(scratch);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(scratch + QLatin1String(suffix));
}

// Waits until the file's contents are on the disk.
bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// A program starting meanwhile waits for the exclusive lock to end; it
// holds the shared one at most this long before this one is taken again.
constexpr int SharedAgainWaitMs = 5000;

bool isMachineFailure(int code)
{
    return code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_NOMEM || code == SQLITE_CANTOPEN;
}

// Copies the library through the program's connection, page by page under
// the engine's read lock: the copy is whole even when a journal or a
// write-ahead log holds part of the library. The engine's result code.
int copyLibrary(sqlite3 *library, const QString &to, QString *problem)
{
    sqlite3 *copy = nullptr;
    int code = sqlite3_open(QFile::encodeName(to).constData(), &copy);
    if (code == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(copy, "main", library, "main");
        if (!backup) {
            code = sqlite3_errcode(copy);
        } else {
            code = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (code == SQLITE_DONE)
                code = SQLITE_OK;
        }
    }
    if (code != SQLITE_OK)
        *problem = QString::fromUtf8(sqlite3_errstr(code));
    sqlite3_close(copy);
    return code & 0xff;
}

} // namespace

PatchInstall::PatchInstall(DBConnection *library, const Utility &utility, FileLock *programLock)
    : library(library)
    , utility(utility)
    , programLock(programLock)
{
}

void PatchInstall::reach(Step step)
{
    if (stepReached)
        stepReached(step);
}

Result PatchInstall::run(const QString &patchFile, const LibraryPatch::About &listed)
{
    // No other program may have the library open while its file is
    // replaced: it would go on writing to the old one.
    FileLock own(WorkingFiles::ProgramLock);
    FileLock *lock = programLock ? programLock : &own;
    if (!lock->turnExclusive(SharedAgainWaitMs))
        return failure(Outcome::Busy, QStringLiteral("another program has the library open"));
    const Result result = installLocked(patchFile, listed);
    if (programLock)
        programLock->turnShared(SharedAgainWaitMs);
    return result;
}

Result PatchInstall::installLocked(const QString &patchFile, const LibraryPatch::About &listed)
{
    const QString libraryFile = library->fileName();
    const QString scratch = WorkingFiles::patchingLibrary(libraryFile);
    removeScratch(scratch);
    QString problem;
    const int copied = copyLibrary(library->handle, scratch, &problem);
    if (copied != SQLITE_OK) {
        removeScratch(scratch);
        return failure(isMachineFailure(copied) ? Outcome::NoRoom : Outcome::Failed,
                       QStringLiteral("the library could not be copied: ") + problem);
    }
    reach(Step::Copied);

    Result result;
    {
        DBConnection copy(scratch);
        // The copy is not the user's file until it is renamed, and an
        // unfinished one is thrown away: it is synced once, below.
        copy.run(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF;"));
        if (beforeApply)
            beforeApply(copy);
        DBConnection own(libraryFile);
        result = LibraryPatch::apply(&copy, &own, patchFile, listed, utility);
    }
    if (result.outcome != Outcome::Applied) {
        removeScratch(scratch);
        return result;
    }
    reach(Step::Applied);

    const QString refused = LibraryCheck::refusal(scratch);
    if (!refused.isEmpty()) {
        removeScratch(scratch);
        return failure(Outcome::ResultDiffers, QStringLiteral("the patched library failed its check: ") + refused);
    }
    if (!syncFile(scratch)) {
        removeScratch(scratch);
        return failure(Outcome::NoRoom, QStringLiteral("the patched library could not be written to the disk"));
    }
    reach(Step::Checked);

    const QString backup = FileReplace::unusedDatedName(WorkingFiles::backupPrefix(libraryFile));
    if (!FileReplace::keepUnder(libraryFile, backup, &problem)) {
        removeScratch(scratch);
        return failure(Outcome::NoRoom, QStringLiteral("the library could not be kept as %1: %2").arg(backup, problem));
    }
    reach(Step::Kept);
    if (!FileReplace::replace(scratch, libraryFile, &problem)) {
        QFile::remove(backup);
        removeScratch(scratch);
        return failure(Outcome::Failed, QStringLiteral("the patched library could not be put in place: ") + problem);
    }
    // A whole library received earlier and never merged is older than
    // this one: it is kept aside, not offered again to replace it.
    const QString received = WorkingFiles::receivedLibrary(libraryFile);
    if (QFileInfo(received).isFile() && !QFileInfo(received).isSymLink()) {
        const QString aside = FileReplace::unusedDatedName(WorkingFiles::rejectedPrefix(libraryFile));
        if (FileReplace::replace(received, aside))
            QFile::remove(WorkingFiles::ReceivedDigest);
    }
    FileReplace::syncFolder();
    reach(Step::Replaced);
    if (!library->reopen())
        result.problem = QStringLiteral("the patched library is in place but cannot be opened: ")
            + library->lastError();
    return result;
}
