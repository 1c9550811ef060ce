#include "gallery/ThumbnailCache.h"

#include "gallery/RegularFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

#include <cstdio>
#include <utility>

namespace {

const QString UriKey = QStringLiteral("Thumb::URI");
const QString MTimeKey = QStringLiteral("Thumb::MTime");
const QString SizeKey = QStringLiteral("Thumb::Size");

constexpr QFileDevice::Permissions OwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions OwnerOnlyFolder = OwnerOnlyFile | QFileDevice::ExeOwner;

// The CRC-32 of PNG, one bit at a time: 0u - (crc & 1u) is all ones when the low bit is set and
// zero otherwise, so the polynomial is mixed in without a branch.
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// The toolkit's writer puts values longer than 40 characters into compressed
// zTXt chunks; the keys of the standard are plain tEXt, so they are inserted
// after the header chunk here.
QByteArray withTextChunks(const QByteArray &png, const QList<std::pair<QByteArray, QByteArray>> &keys)
{
    // The signature takes 8 bytes, then IHDR has length 4, type 4, data 13 and CRC 4, so new
    // chunks go in at byte 33.
    constexpr int HeaderEnd = 8 + 4 + 4 + 13 + 4;
    if (png.size() < HeaderEnd || png.mid(12, 4) != "IHDR")
        return QByteArray();
    QByteArray chunks;
    for (const auto &[key, value] : keys) {
        const QByteArray body = QByteArray("tEXt") + key + '\0' + value;
        // A chunk's length counts its data alone, while its CRC covers type and data. Thumb::MTime
        // with the value 5 gives a body of 4 + 12 + 1 + 1 = 18 bytes and a length of 14.
        chunks += bigEndian(quint32(body.size() - 4)) + body + bigEndian(pngCrc(body));
    }
    return png.left(HeaderEnd) + chunks + png.mid(HeaderEnd);
}

} // namespace

ThumbnailCache::ThumbnailCache(const QString &root)
    : rootPath(root)
{
}

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache cache;
    return cache;
}

void ThumbnailCache::setRoot(const QString &root)
{
    rootPath = root;
    writable = true;
}

QString ThumbnailCache::root()
{
    if (rootPath.isEmpty()) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (!cache.isEmpty())
            rootPath = cache + QStringLiteral("/thumbnails");
    }
    return rootPath;
}

bool ThumbnailCache::prepare()
{
    if (!writable)
        return false;
    const QString base = root();
    if (base.isEmpty()) {
        writable = false;
        return false;
    }
    const QString normal = base + QStringLiteral("/normal");
    if (QFileInfo(normal).isDir())
        return true;
    // The standard wants the folders private from the moment they exist.
    QDir().mkpath(QFileInfo(base).absolutePath());
    // mkpath() takes no permissions here, so it makes just the parents; the two private folders
    // are then made one at a time.
    if (!QFileInfo(base).isDir())
        QDir().mkdir(base, OwnerOnlyFolder);
    QDir().mkdir(normal, OwnerOnlyFolder);
    if (!QFileInfo(normal).isDir() || !QFileInfo(normal).isWritable())
        writable = false;
    return writable;
}

QString ThumbnailCache::uriFor(const QString &path)
{
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toString(QUrl::FullyEncoded);
}

QString ThumbnailCache::thumbnailPath(const QString &uri) const
{
    const QByteArray name = QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex();
    return rootPath + QStringLiteral("/normal/") + QString::fromLatin1(name) + QStringLiteral(".png");
}

QSize ThumbnailCache::normalSize(const QSize &picture)
{
    if (picture.isEmpty())
        return QSize();
    if (picture.width() <= NormalSize && picture.height() <= NormalSize)
        return picture;
    // 4000 x 3000 becomes 128 x 96. A 10000 x 10 picture would scale to 128 x 0, which
    // expandedTo() raises to 128 x 1.
    return picture.scaled(NormalSize, NormalSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage ThumbnailCache::find(const QString &uri, qint64 modified, qint64 size) const
{
    if (rootPath.isEmpty())
        return QImage();
    const QImage normal = readValid(thumbnailPath(uri), NormalSize, uri, modified, size);
    if (!normal.isNull())
        return normal;
    // File managers on large screens often make only the large size.
    const QImage large = readValid(rootPath + QStringLiteral("/large/") + QFileInfo(thumbnailPath(uri)).fileName(),
                                   LargeSize, uri, modified, size);
    // A null image has size 0 x 0 and so also leaves here, as the "not found" result.
    if (large.width() <= NormalSize && large.height() <= NormalSize)
        return large;
    return large.scaled(NormalSize, NormalSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage ThumbnailCache::readValid(const QString &path, int maxSize, const QString &uri, qint64 modified, qint64 size)
{
    const RegularFile stored = RegularFile::open(path);
    if (!stored.isOpen())
        return QImage();
    QImageReader reader(stored.file.get(), "png");
    const QSize shape = reader.size();
    // The size comes from the header, so an oversized file is refused before its pixels are
    // decoded.
    if (shape.isEmpty() || shape.width() > maxSize || shape.height() > maxSize)
        return QImage();
    // Text chunks may also follow the picture data, so the keys are read
    // from the whole image.
    const QImage image = reader.read();
    if (image.isNull() || image.text(UriKey) != uri)
        return QImage();
    bool known = false;
    // A missing or malformed time converts to 0; without the check of known it would match a
    // picture modified at second 0.
    if (image.text(MTimeKey).toLongLong(&known) != modified || !known)
        return QImage();
    // The size key is optional: a thumbnail without one is accepted on its URI and time.
    const QString storedSize = image.text(SizeKey);
    if (!storedSize.isEmpty() && storedSize.toLongLong() != size)
        return QImage();
    return image;
}

void ThumbnailCache::store(const QString &uri, qint64 modified, qint64 size, const QSize &picture,
                           const QImage &thumbnail)
{
    if (!writable || rootPath.isEmpty() || thumbnail.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const QImage::Format format = thumbnail.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImageWriter writer(&buffer, "png");
    // The writer's quality 80 is the fastest compression that still
    // compresses: a thumbnail of a photograph takes a third less time to
    // write than at the default and a few per cent more room.
    writer.setQuality(80);
    if (!writer.write(thumbnail.convertToFormat(format)))
        return;
    png = withTextChunks(png,
                         {{UriKey.toLatin1(), uri.toLatin1()},
                          {MTimeKey.toLatin1(), QByteArray::number(modified)},
                          {SizeKey.toLatin1(), QByteArray::number(size)},
                          {"Thumb::Image::Width", QByteArray::number(picture.width())},
                          {"Thumb::Image::Height", QByteArray::number(picture.height())},
                          {"Software", "Sorvand"}});
    if (png.isEmpty())
        return;
    // Written under a name of its own and renamed into place, so that no
    // reader sees half a thumbnail; not flushed to the disk first, as a
    // document would be: a thumbnail a crash loses is simply made again.
    const QString target = thumbnailPath(uri);
    QFile file(target + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate64(), 16));
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnlyFile)) {
        const bool written = file.write(png) == png.size() && file.flush();
        file.close();
        if (written
            && std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) == 0)
            return;
        file.remove();
    }
    writable = false;
}
