#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

// The small JPEG that cameras embed in a photograph's EXIF data, which is
// read instead of decoding the whole photograph when it holds enough for a
// thumbnail. It is stored the way the photograph is, so it is turned by
// the photograph's orientation. Everything in it is outside input: a
// preview that is missing, broken, too small or of another shape gives a
// null image, and the photograph is decoded instead.
namespace CameraPreview {

// At most this much of a file's start is searched: the EXIF segment of a
// JPEG is at most 64 KiB and comes first among its segments.
constexpr qint64 SearchedBytes = 128 * 1024;

// The embedded preview of the JPEG whose first bytes are `fileStart`, as
// JPEG data; empty when there is none. Read with libexif.
QByteArray embeddedJpeg(const QByteArray &fileStart);

// `stored` turned the way `orientation` says, as QImageReader's automatic
// transformation turns a whole photograph.
QImage oriented(const QImage &stored, QImageIOHandler::Transformations orientation);

// The preview of the photograph whose first bytes are `fileStart`, turned by
// `orientation` and scaled to `target`, when it is at least that large and
// of the photograph's shape (`picture`, as shown); else a null image.
QImage read(const QByteArray &fileStart, QImageIOHandler::Transformations orientation, const QSize &picture,
            const QSize &target);

} // namespace CameraPreview
