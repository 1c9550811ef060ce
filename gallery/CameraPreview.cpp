#include "gallery/CameraPreview.h"

#include "gallery/ThumbnailCache.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

#include <libexif/exif-data.h>

#include <memory>

namespace {

// A preview larger than this is no camera's thumbnail.
constexpr int MaxPreviewSide = 1024;

bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xff\xd8\xff");
}

// A JPEG cut off before its end still decodes, grey below the cut: a whole
// one ends with its end marker, some cameras pad it with zeros after that.
bool endsWhole(const QByteArray &jpeg)
{
    qsizetype end = jpeg.size();
    while (end > 0 && jpeg.at(end - 1) == '\0')
        --end;
    return end >= 4 && jpeg.at(end - 2) == '\xff' && jpeg.at(end - 1) == '\xd9';
}

// Two shapes match when their normal thumbnails differ by a pixel at most: a
// letterboxed 4:3 preview of a 3:2 photograph does not.
bool sameShape(const QSize &a, const QSize &b)
{
    const QSize first = ThumbnailCache::normalSize(a);
    const QSize second = ThumbnailCache::normalSize(b);
    return qAbs(first.width() - second.width()) <= 1 && qAbs(first.height() - second.height()) <= 1;
}

} // namespace

namespace CameraPreview {

QByteArray embeddedJpeg(const QByteArray &fileStart)
{
    if (!isJpeg(fileStart))
        return QByteArray();
    const std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(exif_data_new(), &exif_data_unref);
    if (!exif)
        return QByteArray();
    // As the data stands: no entries added or corrected while loading.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), reinterpret_cast<const unsigned char *>(fileStart.constData()),
                        static_cast<unsigned int>(qMin<qsizetype>(fileStart.size(), SearchedBytes)));
    if (!exif->data || exif->size == 0)
        return QByteArray();
    const QByteArray preview(reinterpret_cast<const char *>(exif->data), int(exif->size));
    return isJpeg(preview) && endsWhole(preview) ? preview : QByteArray();
}

QImage oriented(const QImage &stored, QImageIOHandler::Transformations orientation)
{
    if (stored.isNull() || orientation == QImageIOHandler::TransformationNone)
        return stored;
    // The toolkit's order: a quarter turn clockwise after the mirroring,
    // except for the three-quarter turn, which stands alone.
    if (orientation == QImageIOHandler::TransformationRotate270)
        return stored.transformed(QTransform().rotate(270));
    const QImage mirrored = stored.mirrored(orientation.testFlag(QImageIOHandler::TransformationMirror),
                                            orientation.testFlag(QImageIOHandler::TransformationFlip));
    if (!orientation.testFlag(QImageIOHandler::TransformationRotate90))
        return mirrored;
    return mirrored.transformed(QTransform().rotate(90));
}

QImage read(const QByteArray &fileStart, QImageIOHandler::Transformations orientation, const QSize &picture,
            const QSize &target)
{
    const QByteArray jpeg = embeddedJpeg(fileStart);
    if (jpeg.isEmpty() || !picture.isValid() || !target.isValid())
        return QImage();
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // The preview's own orientation data, if any, is not the photograph's.
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    if (stored.isEmpty() || stored.width() > MaxPreviewSide || stored.height() > MaxPreviewSide)
        return QImage();
    const QSize shown = orientation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
    if (shown.width() < target.width() || shown.height() < target.height() || !sameShape(shown, picture))
        return QImage();
    const QImage preview = reader.read();
    if (preview.isNull() || preview.size() != stored)
        return QImage();
    return oriented(preview, orientation).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace CameraPreview
