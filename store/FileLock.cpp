#include "store/FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const QString &fileName)
    : name(fileName)
{
}

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::lockShared(int waitMs)
{
    return lock(LOCK_SH, waitMs);
}

bool FileLock::lockExclusive(int waitMs)
{
    return lock(LOCK_EX, waitMs);
}

bool FileLock::turnExclusive(int sharedAgainMs)
{
    if (fd < 0)
        return lockExclusive(0);
    if (turn(LOCK_EX, 0))
        return true;
    turn(LOCK_SH, sharedAgainMs);
    return false;
}

bool FileLock::turnShared(int waitMs)
{
    return fd < 0 ? lockShared(waitMs) : turn(LOCK_SH, waitMs);
}

bool FileLock::turn(int operation, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

bool FileLock::lock(int operation, int waitMs)
{
    unlock();
    // Close-on-exec: a process started while the lock is held must not
    // inherit it, or the updater started by the program would wait for itself.
    fd = name == FolderLock
        ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
        : ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        openProblem = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    openProblem.clear();
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    ::close(fd);
    fd = -1;
    return false;
}

void FileLock::unlock()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
