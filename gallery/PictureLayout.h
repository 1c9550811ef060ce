#pragma once

#include <QRect>
#include <QSize>

// Where the image viewer puts a picture: widget-free so that the table of
// sizes can be checked on its own.
struct PictureLayout
{
    // Geometry of the scroll area that shows the picture, in viewer coordinates.
    QRect area;
    // Size the picture is drawn at; empty when there is nothing to show.
    QSize shown;
    // True when the picture is shown at full size inside a smaller area and
    // can be scrolled; the area then no longer resizes its label.
    bool scrollable = false;
};

namespace PictureLayouts {

// Height of the strip below the picture that holds the buttons.
constexpr int ButtonStrip = 40;

// Lays a picture of `picture` pixels out in a viewer of `viewer` pixels.
// A picture that fits is shown at its natural size. One that does not is
// scaled down, keeping its proportions, to the area above the strip, or, with
// `actualSize`, shown unscaled in a scrollable area as large as it covers
// of that area. Both are centred.
PictureLayout layout(const QSize &picture, const QSize &viewer, bool actualSize);

} // namespace PictureLayouts
