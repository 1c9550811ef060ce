#pragma once

#include <QByteArray>
#include <QImage>

// JPEGs as cameras write them, for tests and benchmarks: the picture, and
// before it an EXIF segment made with libexif holding the orientation the
// picture is to be shown in and, when given, a small JPEG preview.
namespace CameraPhoto {

// `image` as JPEG data at `quality`.
QByteArray jpeg(const QImage &image, int quality = 90);

// The JPEG `picture` with an EXIF segment: orientation 1 to 8 (0 leaves the
// tag out) and `preview` as the embedded thumbnail (empty: none).
QByteArray withExif(const QByteArray &picture, int orientation, const QByteArray &preview);

// How a camera stores a picture that is to be shown as `upright` with the
// EXIF orientation `orientation`.
QImage stored(const QImage &upright, int orientation);

} // namespace CameraPhoto
