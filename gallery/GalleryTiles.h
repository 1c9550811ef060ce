#pragma once

#include <QFileInfoList>
#include <QImage>
#include <QString>

#include <functional>

// The gallery's framed pictures, drawn without a window: a tile (the picture
// framed at the top centre, its name below) and the thumbnail the list shows
// (the tile scaled down and framed again above its name), in the colours of
// the theme in use. Pictures come
// through the program's memory cache and the desktop's thumbnail cache; one
// that cannot be read is drawn with the stand-in picture of images/.
class GalleryTiles
{
public:
    static constexpr int Width = 100;
    static constexpr int Height = 90;

    // The program's own pictures in images/: the splash, and the stand-in
    // for a picture that cannot be read. Neither is a gallery picture.
    static const QString SplashPicture;
    static const QString FallbackPicture;

    // The pictures of `folder` in the folder's own order: the files named
    // *.png, *.jpeg or *.jpg that are regular files, links followed, but
    // for the program's own two.
    static QFileInfoList pictureFiles(const QString &folder);

    static QImage tile(const QFileInfo &file);
    static QImage thumbnail(const QFileInfo &file);

    // Hands the thumbnail of every file of `files` to `use` in list order, on
    // the calling thread; the pictures not kept in memory are read on the
    // toolkit's thread pool meanwhile.
    static void forEachThumbnail(const QFileInfoList &files,
                                 const std::function<void(int index, const QImage &thumbnail)> &use);
};
