#include "gallery/PictureLayout.h"

namespace PictureLayouts {

PictureLayout layout(const QSize &picture, const QSize &viewer, bool actualSize)
{
    PictureLayout result;
    const int width = viewer.width();
    const int height = viewer.height() - ButtonStrip;
    if (picture.isEmpty() || width <= 0 || height <= 0)
        return result;

    if (picture.width() <= width && picture.height() <= height) {
        result.shown = picture;
    } else if (actualSize) {
        // As much of the viewer as the picture covers, centred where it
        // leaves room, and never past the viewer, or its scroll bars would
        // be cut off.
        const QSize area = picture.boundedTo(QSize(width, height));
        result.area = QRect((width - area.width()) / 2, (height - area.height()) / 2, area.width(), area.height());
        result.shown = picture;
        result.scrollable = true;
        return result;
    } else {
        // Fit to the height first; a picture still too wide fits the width.
        result.shown = picture.scaled(width, height, Qt::KeepAspectRatio);
        if (result.shown.isEmpty())
            return PictureLayout();
    }
    result.area = QRect((width - result.shown.width()) / 2, (height - result.shown.height()) / 2, result.shown.width(),
                        result.shown.height());
    return result;
}

} // namespace PictureLayouts
