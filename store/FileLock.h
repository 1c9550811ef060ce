#pragma once

#include <QString>

// An advisory lock on a file in the working directory. The kernel drops it
// when the holder's process ends in any way, so a crash or kill -9 never
// leaves a stale lock behind. The program holds `ProgramLock` shared for its
// whole run (two windows in one folder both run); the updater waits for it
// exclusively, which it only gets once every program in the folder has
// ended, and holds `UpdaterLock` exclusively against a second updater (both
// named in WorkingFiles).
class FileLock
{
public:
    // The name that locks the working directory itself, which needs no
    // file of its own: held by the window that refreshes the lists.
    static inline const QString FolderLock = QStringLiteral(".");

    explicit FileLock(const QString &fileName);
    ~FileLock();

    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Both poll for at most `waitMs` milliseconds (0: one try) and say
    // whether the lock is now held.
    bool lockShared(int waitMs);
    bool lockExclusive(int waitMs);
    // Turns a held lock into the other kind on the same file, without
    // letting go first where the system allows. A shared lock becomes
    // exclusive at once or not at all: only when no other process holds
    // one; otherwise it is taken shared again (waiting at most
    // `sharedAgainMs`, as the system may have let go of it on the way) and
    // the result is false. Without a held lock, the same as
    // lockExclusive(0) and lockShared(waitMs).
    bool turnExclusive(int sharedAgainMs);
    bool turnShared(int waitMs);
    bool isHeld() const { return fd >= 0; }
    void unlock();
    // Why the lock file could not be opened; empty when it merely was busy.
    QString lastError() const { return openProblem; }

private:
    bool lock(int operation, int waitMs);
    bool turn(int operation, int waitMs);

    QString name;
    int fd = -1;
    QString openProblem;
};
