// The gallery tab of the main window: one framed thumbnail per picture in
// images/, and a viewer tab per click.

#include "app/MainWindow.h"

#include "gallery/ScaledPictureCache.h"
#include "gallery/WidgetImage.h"
#include "ui_MainWindow.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QListWidgetItem>
#include <QPainter>

namespace {

constexpr int TileWidth = 100;
constexpr int TileHeight = 90;
constexpr int PictureHeight = 65;
// Width asked for when the reader cannot tell the picture's size.
constexpr int UnknownWidth = 90;
constexpr int CaptionBottom = 87;
// Left, horizontal centre and vertical centre together (133): the value the
// captions have always been drawn with.
constexpr Qt::Alignment CaptionAlignment = Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignVCenter;

const QString FallbackPicture = QStringLiteral("images/Sorvand27.png");

// White background, then `picture` framed in black at the top centre and the
// caption in dark blue in `captionBox`, elided to `captionWidth`.
QImage frame(const QImage &picture, const QSize &size, const QString &caption, int captionWidth,
             const QRect &captionBox)
{
    QImage canvas(TileWidth, TileHeight, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.fillRect(QRect(QPoint(0, 0), QPoint(TileWidth - 1, TileHeight - 1)), Qt::white);
    if (!picture.isNull()) {
        const QRect box((TileWidth - size.width()) / 2, 0, size.width(), size.height());
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawImage(box, picture);
        painter.drawRect(box);
    }
    painter.setPen(Qt::darkBlue);
    painter.drawText(captionBox, CaptionAlignment,
                     painter.fontMetrics().elidedText(caption, Qt::ElideRight, captionWidth));
    return canvas;
}

} // namespace

void MainWindow::chargePics()
{
    ui->listWidget->clear();
    const QDir folder(QDir::currentPath() + QStringLiteral("/images/"));
    pictureFiles = folder.entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.jpeg"), QStringLiteral("*.jpg")},
                                        QDir::Files, QDir::NoSort);
    for (const QFileInfo &file : std::as_const(pictureFiles)) {
        auto *row = new QListWidgetItem;
        row->setIcon(QPixmap::fromImage(buildThumbnail(file)));
        row->setData(Qt::WhatsThisRole, file.filePath());
        ui->listWidget->addItem(row);
    }
    ui->tabWidget->setCurrentIndex(0);
}

QImage MainWindow::buildTile(const QFileInfo &file)
{
    QImage picture = ScaledPictureCache::shared().find(file);
    int width = picture.width();
    if (picture.isNull()) {
        // Asking the reader for the small picture lets the decoder scale while
        // decoding (JPEG at 1/8 and up) instead of loading megapixels per tile.
        QImageReader reader(file.filePath());
        const QSize full = reader.size();
        width = UnknownWidth;
        // A header may give a height of 0; the width is unknown then.
        if (full.isValid() && full.height() > 0)
            width = int(double(full.width()) / full.height() * PictureHeight);
        reader.setScaledSize(QSize(width, PictureHeight));
        picture = reader.read();
        ScaledPictureCache::shared().insert(file, picture);
    }
    int height = PictureHeight;
    if (picture.isNull()) {
        const QImage fallback(FallbackPicture);
        picture = fallback.isNull() ? fallback : fallback.scaledToHeight(PictureHeight, Qt::SmoothTransformation);
        width = picture.width();
        height = picture.height();
    }
    return frame(picture, QSize(width, height), file.completeBaseName(), TileWidth - 10,
                 QRect(QPoint(5, height + 2), QPoint(TileWidth - 6, CaptionBottom)));
}

QImage MainWindow::buildThumbnail(const QFileInfo &file)
{
    const QImage tile = buildTile(file).scaledToHeight(PictureHeight, Qt::SmoothTransformation);
    const int w = tile.width();
    const int h = tile.height();
    const int left = (TileWidth - w) / 2;
    return frame(tile, tile.size(), file.completeBaseName(), w,
                 QRect(QPoint(left, h + 2), QPoint(left + w - 1, CaptionBottom)));
}

void MainWindow::on_listWidget_itemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString path = item->data(Qt::WhatsThisRole).toString();
    auto *viewer = new WidgetImage;
    viewer->setGeometry(0, 0, ui->tabWidget->width(), ui->tabWidget->height());
    viewer->openPicture(path, pictureFiles);
    const int index = ui->tabWidget->addTab(viewer, QIcon(QStringLiteral(":image.png")), QFileInfo(path).baseName());
    ui->tabWidget->setCurrentIndex(index);
}
