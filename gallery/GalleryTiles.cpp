#include "gallery/GalleryTiles.h"

#include "gallery/RegularFile.h"
#include "gallery/ScaledPictureCache.h"
#include "gallery/ThumbnailCache.h"
#include "gallery/TilePicture.h"
#include "resources/Theme.h"
#include "store/PictureFiles.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrentMap>

namespace {

constexpr int TileWidth = GalleryTiles::Width;
constexpr int TileHeight = GalleryTiles::Height;
constexpr int PictureHeight = TilePicture::Height;
constexpr int CaptionBottom = 87;
// Left, horizontal centre and vertical centre together (133): the value the
// captions have always been drawn with.
constexpr Qt::Alignment CaptionAlignment = Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignVCenter;

// The list's ground of the theme in use, then `picture` framed in the
// theme's text colour at the top centre and the caption in its link colour
// in `captionBox`, elided to `captionWidth`. The picture keeps its colours.
QImage frame(const QImage &picture, const QSize &size, const QString &caption, int captionWidth,
             const QRect &captionBox)
{
    QImage canvas(TileWidth, TileHeight, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.fillRect(QRect(QPoint(0, 0), QPoint(TileWidth - 1, TileHeight - 1)), Theme::colour(ThemeColour::Base));
    if (!picture.isNull()) {
        const QRect box((TileWidth - size.width()) / 2, 0, size.width(), size.height());
        painter.setPen(Theme::colour(ThemeColour::Text));
        painter.setBrush(Qt::NoBrush);
        painter.drawImage(box, picture);
        painter.drawRect(box);
    }
    painter.setPen(Theme::colour(ThemeColour::Link));
    painter.drawText(captionBox, CaptionAlignment,
                     painter.fontMetrics().elidedText(caption, Qt::ElideRight, captionWidth));
    return canvas;
}

// The stand-in for pictures that cannot be read, at tile height; null when
// it is missing or unreadable itself.
QImage fallbackPicture()
{
    const RegularFile file = RegularFile::open(GalleryTiles::FallbackPicture);
    if (!file.isOpen())
        return QImage();
    const QImage fallback = QImageReader(file.file.get()).read();
    return fallback.isNull() ? fallback : fallback.scaledToHeight(PictureHeight, Qt::SmoothTransformation);
}

QImage tileOf(const QFileInfo &file, const TilePicture &read, const QImage &fallback)
{
    QImage picture = read.picture;
    int width = read.width;
    int height = PictureHeight;
    if (picture.isNull()) {
        picture = fallback;
        width = picture.width();
        height = picture.height();
    }
    return frame(picture, QSize(width, height), file.completeBaseName(), TileWidth - 10,
                 QRect(QPoint(5, height + 2), QPoint(TileWidth - 6, CaptionBottom)));
}

QImage thumbnailOf(const QFileInfo &file, const QImage &tile)
{
    const QImage scaled = tile.scaledToHeight(PictureHeight, Qt::SmoothTransformation);
    const int w = scaled.width();
    const int h = scaled.height();
    const int left = (TileWidth - w) / 2;
    return frame(scaled, scaled.size(), file.completeBaseName(), w,
                 QRect(QPoint(left, h + 2), QPoint(left + w - 1, CaptionBottom)));
}

TilePicture tilePicture(const QFileInfo &file)
{
    TilePicture picture = ScaledPictureCache::shared().find(file);
    if (picture.isNull()) {
        ThumbnailCache::shared().prepare();
        picture = TilePicture::read(file.absoluteFilePath(), &ThumbnailCache::shared());
        ScaledPictureCache::shared().insert(file, picture);
    }
    return picture;
}

} // namespace

const QString GalleryTiles::SplashPicture = QStringLiteral("images/logo.jpg");
const QString GalleryTiles::FallbackPicture = QStringLiteral("images/Sorvand27.png");

QFileInfoList GalleryTiles::pictureFiles(const QString &folder)
{
    const QFileInfoList listed = QDir(folder).entryInfoList(PictureFiles::nameFilters(), QDir::Files, QDir::NoSort);
    const QStringList own{QFileInfo(SplashPicture).fileName(), QFileInfo(FallbackPicture).fileName()};
    // QDir::Files still lists a link to a FIFO or a device; only regular
    // files, links followed, are pictures.
    QFileInfoList pictures;
    for (const QFileInfo &file : listed)
        if (file.isFile() && !own.contains(file.fileName()))
            pictures.append(file);
    return pictures;
}

QImage GalleryTiles::tile(const QFileInfo &file)
{
    return tileOf(file, tilePicture(file), fallbackPicture());
}

QImage GalleryTiles::thumbnail(const QFileInfo &file)
{
    return thumbnailOf(file, tile(file));
}

void GalleryTiles::forEachThumbnail(const QFileInfoList &files,
                                    const std::function<void(int index, const QImage &thumbnail)> &use)
{
    const QImage fallback = fallbackPicture();
    ScaledPictureCache &kept = ScaledPictureCache::shared();
    ThumbnailCache &thumbnails = ThumbnailCache::shared();
    thumbnails.prepare();
    QList<TilePicture> pictures(files.size());
    QList<int> missing;
    QStringList paths;
    for (int i = 0; i < files.size(); ++i) {
        pictures[i] = kept.find(files.at(i));
        if (pictures.at(i).isNull()) {
            missing.append(i);
            // Plain strings for the workers: a QFileInfo caches its metadata
            // lazily and may not be shared between threads.
            paths.append(files.at(i).absoluteFilePath());
        }
    }
    // Tiles are framed here while the pool still reads the pictures after them.
    const QFuture<TilePicture> reading = QtConcurrent::mapped(
        paths, [&thumbnails](const QString &path) { return TilePicture::read(path, &thumbnails); });
    int next = 0;
    for (int i = 0; i < files.size(); ++i) {
        if (next < missing.size() && missing.at(next) == i) {
            pictures[i] = reading.resultAt(next++);
            kept.insert(files.at(i), pictures.at(i));
        }
        use(i, thumbnailOf(files.at(i), tileOf(files.at(i), pictures.at(i), fallback)));
    }
}
