#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class ThumbnailCache;

// The picture of one gallery tile, read at tile size. Reading is QImage work
// only, so the pictures of a scan can be read on worker threads.
struct TilePicture
{
    static constexpr int Height = 65;
    // Width asked for when the reader cannot tell the picture's size.
    static constexpr int UnknownWidth = 90;
    // A tile shows 100 columns; a wider picture is cut off on both sides, so
    // reading it wider than this only costs memory (a 100000 x 1 picture
    // would need 6,500,000 x 65 pixels).
    static constexpr int MaxReadWidth = 400;

    QImage picture;
    // Width of the box the picture is drawn into, at height `Height`; wider
    // than `picture` when the read was clamped.
    int width = 0;

    bool isNull() const { return picture.isNull(); }

    // The box width for a picture of `size` pixels: its width at height 65,
    // or UnknownWidth when the size is not known.
    static int boxWidth(const QSize &size);

    // Reads the picture at `path`, a regular file only, through `thumbnails`
    // when given: a valid thumbnail stands in for the picture, and a freshly
    // read picture leaves one behind. Null when nothing could be read.
    static TilePicture read(const QString &path, ThumbnailCache *thumbnails);
};
