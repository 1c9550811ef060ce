/*
 * Opens a path as one descriptor, checks the type on that descriptor and hands it to a QFile, so
 * type, size and time all belong to the file being read. Each failure returns an empty result.
 */
#include "gallery/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile RegularFile::open(const QString &path)
{
    RegularFile opened;
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return opened;
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return opened;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return opened;
    }
    // The flag served the open alone; reads through the QFile then block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        ::close(fd);
        return opened;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return opened;
    }
    opened.file = std::move(file);
    opened.size = status.st_size;
    opened.modified = status.st_mtim.tv_sec;
    return opened;
}
