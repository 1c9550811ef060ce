#include "store/FolderFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FolderFile::Opened refused(const QString &reason, bool missing = false)
{
    FolderFile::Opened opened;
    opened.refusal = reason;
    opened.missing = missing;
    return opened;
}

bool plainRelative(const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char('\\'))
        || relative.contains(QChar(0)))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace

namespace FolderFile {

Opened open(const QString &folder, const QString &relative)
{
    if (!plainRelative(relative))
        return refused(
            QString::fromUtf8("نام فایل درست نیست یا از پوشه بیرون می‌رود"));
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return refused(QString::fromUtf8("پوشه پیدا نشد"), true);
    const QString inside = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    const QFileInfo named(inside + relative);
    const QString real = named.canonicalFilePath();
    // A dangling link leads nowhere inside either.
    if (real.isEmpty())
        return refused(QString::fromUtf8("فایل در پوشه نیست"), true);
    if (!real.startsWith(inside))
        return refused(QString::fromUtf8("فایل با پیوندی به بیرون از پوشه می‌رود"));
    if (!QFileInfo(real).isFile())
        return refused(QString::fromUtf8("فایل معمولی نیست"));

    // The real path holds no link any more; one put in its place since must
    // not be followed, and a pipe put there must not block the open.
    const int fd = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refused(QString::fromUtf8("فایل خوانده نشد (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return refused(QString::fromUtf8("فایل معمولی نیست"));
    }
    Opened opened;
    opened.file = std::make_unique<QFile>();
    if (!opened.file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(QString::fromUtf8("فایل خوانده نشد (%1)").arg(opened.file->errorString()));
    }
    opened.size = status.st_size;
    return opened;
}

} // namespace FolderFile
