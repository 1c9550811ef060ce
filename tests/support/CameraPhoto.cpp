#include "support/CameraPhoto.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTransform>

#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>

namespace CameraPhoto {

QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QByteArray withExif(const QByteArray &picture, int orientation, const QByteArray &preview)
{
    ExifData *exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    if (orientation > 0) {
        ExifEntry *entry = exif_entry_new();
        exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
        exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
        exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, ExifShort(orientation));
        exif_entry_unref(entry);
    }
    if (!preview.isEmpty()) {
        // Freed by libexif with the rest of the data.
        exif->data = static_cast<unsigned char *>(std::malloc(size_t(preview.size())));
        std::memcpy(exif->data, preview.constData(), size_t(preview.size()));
        exif->size = unsigned(preview.size());
    }
    unsigned char *saved = nullptr;
    unsigned int savedSize = 0;
    exif_data_save_data(exif, &saved, &savedSize);
    const QByteArray block(reinterpret_cast<const char *>(saved), int(savedSize));
    std::free(saved);
    exif_data_unref(exif);

    // APP1 right after the start of image, before the toolkit's JFIF segment.
    const int length = int(block.size()) + 2;
    const char header[] = {'\xff', '\xe1', char(length >> 8), char(length & 0xff)};
    return picture.left(2) + QByteArray(header, 4) + block + picture.mid(2);
}

QImage stored(const QImage &upright, int orientation)
{
    // Each case undoes what showing the picture does.
    const QTransform quarter = QTransform().rotate(90);
    const QTransform threeQuarters = QTransform().rotate(270);
    switch (orientation) {
    case 2: return upright.mirrored(true, false);
    case 3: return upright.transformed(QTransform().rotate(180));
    case 4: return upright.mirrored(false, true);
    case 5: return upright.transformed(threeQuarters).mirrored(false, true);
    case 6: return upright.transformed(threeQuarters);
    case 7: return upright.transformed(threeQuarters).mirrored(true, false);
    case 8: return upright.transformed(quarter);
    default: return upright;
    }
}

} // namespace CameraPhoto
