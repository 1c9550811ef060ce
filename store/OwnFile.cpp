#include "store/OwnFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Opens `path` without following a link and without waiting on a FIFO, and
// only when it is a plain file; -1 otherwise.
int openPlain(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

} // namespace

namespace OwnFile {

QString refusal(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("%1 is a link").arg(path);
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("%1 is not a plain file").arg(path);
    return QString();
}

std::optional<QByteArray> read(const QString &path, qint64 limit)
{
    const int fd = openPlain(path, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    bool ok = true;
    char buffer[64 * 1024];
    while (bytes.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        bytes.append(buffer, got);
    }
    ::close(fd);
    if (!ok || bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString refused = refusal(path);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    // Made anew beside the target, never opened through a name that exists.
    QTemporaryFile file(path + QLatin1String(".XXXXXX"));
    file.setAutoRemove(true);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    if (!written) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The rename replaces a name, never a file that a link leads to.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = systemError();
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

bool append(const QString &path, const QByteArray &bytes)
{
    const int fd = openPlain(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    ::close(fd);
    return written;
}

} // namespace OwnFile
