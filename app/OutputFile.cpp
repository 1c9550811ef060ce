#include "app/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutputFile {

namespace {

// The system's reason, in Persian where it is a common one.
QString systemError(int error)
{
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return QStringLiteral(u"جایی بر دیسک نمانده است");
    case EACCES:
    case EPERM: return QStringLiteral(u"اجازهٔ نوشتن در آن نیست");
    case EROFS: return QStringLiteral(u"دیسک فقط‌خواندنی است");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

// The mode a new file of the user's gets.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool isSystemFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString path = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    for (const QString &root :
         {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"), QStringLiteral("/run")}) {
        if (path == root || path.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

QString refusal(const QString &fileName)
{
    const QFileInfo target(fileName);
    if (isSystemFolder(target.absolutePath()))
        return QStringLiteral(
                   u"«%1» پوشه‌ای از خود سیستم است و پرونده‌ای در آن نوشته نمی‌شود.")
            .arg(QDir::toNativeSeparators(target.absolutePath()));
    // A link is followed to what it names, which must be a file too.
    if ((target.exists() || target.isSymLink()) && !target.isFile())
        return QStringLiteral(
                   u"«%1» پرونده‌ای معمولی نیست (پوشه، دستگاه، لوله یا پیوندی شکسته است).")
            .arg(QDir::toNativeSeparators(fileName));
    return QString();
}

QString write(const QString &fileName, const QByteArray &bytes)
{
    const QString refused = refusal(fileName);
    if (!refused.isEmpty())
        return refused;
    // A link keeps pointing at the file it names; that file is replaced.
    const QFileInfo named(fileName);
    const QString target = named.isSymLink() ? named.canonicalFilePath() : named.absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.sorvand-pdf-XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return QStringLiteral(u"در پوشهٔ «%1» نمی‌توان نوشت (%2).")
            .arg(QDir::toNativeSeparators(folder), systemError(errno));
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return QStringLiteral(u"نوشتن پرونده به پایان نرسید (%1). پروندهٔ پیشین دست نخورده است.")
            .arg(systemError(error));
    };
    // Every write is checked: a full disk takes part of one and refuses the next.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return fail(wrote < 0 ? errno : ENOSPC);
        done += wrote;
    }
    struct stat existing;
    const mode_t mode = ::stat(QFile::encodeName(target).constData(), &existing) == 0 ? existing.st_mode & 07777
                                                                                      : newFileMode();
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return QStringLiteral(u"نوشتن پرونده به پایان نرسید (%1). پروندهٔ پیشین دست نخورده است.")
            .arg(systemError(error));
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return QStringLiteral(u"پرونده در جای خود گذاشته نشد (%1). پروندهٔ پیشین دست نخورده است.")
            .arg(systemError(error));
    }
    return QString();
}

} // namespace OutputFile
