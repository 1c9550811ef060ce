#include "gallery/TilePicture.h"

#include "gallery/CameraPreview.h"
#include "gallery/RegularFile.h"
#include "gallery/ThumbnailCache.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <QSemaphore>

#include <cmath>

namespace {

// Upper bound on the box width, far beyond anything visible, so that the
// arithmetic on it stays within an int.
constexpr double MaxBoxWidth = 1 << 24;

// Decoding memory shared by the reads running at once, in MiB. A format without
// reduced-size decoding (PNG) is read whole first; several huge ones at once
// must not add up to gigabytes.
constexpr int DecodeBudget = 512;
QSemaphore decodeBudget(DecodeBudget);

int decodeUnits(const QImageReader &reader, const QSize &full)
{
    if (!full.isValid())
        return 1;
    double bytes = 4.0 * full.width() * full.height();
    if (reader.supportsOption(QImageIOHandler::ScaledSize))
        bytes /= 64; // a JPEG is decoded at down to an eighth of its width and height
    return int(qBound(1.0, std::ceil(bytes / (1 << 20)), double(DecodeBudget)));
}

// True when a thumbnail of `thumbnail` pixels holds enough for the tile of
// a `full` picture; a thin wide picture's thumbnail is lower than the tile.
bool coversTile(const QSize &thumbnail, const QSize &full)
{
    return thumbnail.height() >= TilePicture::Height || thumbnail == full;
}

// A thumbnail of another picture shape, or of a program with other rounding
// beyond one pixel, is not this picture's.
bool fitsShape(const QSize &thumbnail, const QSize &full)
{
    const QSize expected = ThumbnailCache::normalSize(full);
    return qAbs(thumbnail.width() - expected.width()) <= 1 && qAbs(thumbnail.height() - expected.height()) <= 1;
}

} // namespace

int TilePicture::boxWidth(const QSize &size)
{
    // A header may give a height of 0; the width is unknown then.
    if (!size.isValid() || size.height() <= 0)
        return UnknownWidth;
    const double width = std::trunc(double(size.width()) / size.height() * Height);
    return int(qBound(1.0, width, MaxBoxWidth));
}

TilePicture TilePicture::read(const QString &path, ThumbnailCache *thumbnails)
{
    const RegularFile source = RegularFile::open(path);
    if (!source.isOpen())
        return TilePicture();
    // Sizes are of the picture as shown: turned by the orientation a camera
    // recorded, as the viewer shows it.
    QImageIOHandler::Transformations orientation;
    QSize full;
    {
        QImageReader header(source.file.get());
        full = header.size();
        orientation = header.transformation();
    }
    const bool turned = orientation.testFlag(QImageIOHandler::TransformationRotate90);
    if (full.isEmpty())
        full = QSize();
    else if (turned)
        full.transpose();
    TilePicture tile;
    tile.width = boxWidth(full);
    const QSize request(qMin(tile.width, MaxReadWidth), Height);
    const QString uri = thumbnails ? ThumbnailCache::uriFor(path) : QString();

    if (thumbnails && full.isValid()) {
        const QImage cached = thumbnails->find(uri, source.modified, source.size);
        if (!cached.isNull() && fitsShape(cached.size(), full) && coversTile(cached.size(), full)) {
            tile.picture = cached.scaled(request, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return tile;
        }
    }

    // Where the normal thumbnail holds enough for the tile, the tile is made
    // from it, so that a tile from a cached thumbnail equals the first one.
    const QSize normal = ThumbnailCache::normalSize(full);
    const bool fromThumbnail = full.isValid() && coversTile(normal, full);
    const QSize target = fromThumbnail ? normal : request;
    // A camera's own preview when it holds enough; else the decoder scales
    // while decoding (JPEG at 1/8 and up), so that a photograph is never held
    // at full size. It scales the picture as stored, before turning it.
    source.file->seek(0);
    QImage read = full.isValid()
        ? CameraPreview::read(source.file->peek(CameraPreview::SearchedBytes), orientation, full, target)
        : QImage();
    if (read.isNull()) {
        source.file->seek(0);
        QImageReader reader(source.file.get());
        reader.setAutoTransform(true);
        reader.setScaledSize(turned ? target.transposed() : target);
        const int units = decodeUnits(reader, full);
        decodeBudget.acquire(units);
        read = reader.read();
        decodeBudget.release(units);
    }
    if (read.isNull())
        return TilePicture();
    const QImage thumbnail = fromThumbnail ? read
                                           : read.scaled(normal, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    tile.picture = fromThumbnail ? read.scaled(request, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : read;
    if (thumbnails && full.isValid())
        thumbnails->store(uri, source.modified, source.size, full, thumbnail);
    return tile;
}
