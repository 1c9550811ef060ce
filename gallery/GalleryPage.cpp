#include "gallery/GalleryPage.h"

#include "gallery/GalleryTiles.h"
#include "gallery/WidgetImage.h"
#include "resources/EnterOpens.h"
#include "resources/Theme.h"
#include "ui_GalleryPage.h"

#include <QDir>
#include <QImage>
#include <QListWidgetItem>

GalleryPage::GalleryPage(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::GalleryPage>())
{
    ui->setupUi(this);
    EnterOpens::follow(ui->listWidget, [this] {
        if (QListWidgetItem *tile = ui->listWidget->currentItem())
            on_listWidget_itemClicked(tile);
    });
    // The tiles are pictures drawn in the theme's colours: a new theme
    // draws them again, from the pictures kept in memory.
    connect(Theme::instance(), &Theme::changed, this, [this] {
        GalleryTiles::forEachThumbnail(pictures, [this](int row, const QImage &thumbnail) {
            if (QListWidgetItem *item = ui->listWidget->item(row))
                item->setIcon(QPixmap::fromImage(thumbnail));
        });
    });
}

GalleryPage::~GalleryPage() = default;

void GalleryPage::chargePics()
{
    ui->listWidget->clear();
    pictures = GalleryTiles::pictureFiles(QDir::currentPath() + QStringLiteral("/images/"));
    GalleryTiles::forEachThumbnail(pictures, [this](int row, const QImage &thumbnail) {
        auto *item = new QListWidgetItem;
        item->setIcon(QPixmap::fromImage(thumbnail));
        item->setData(Qt::WhatsThisRole, pictures.at(row).filePath());
        // A tile shows no text; a screen reader says the picture's title.
        item->setData(Qt::AccessibleTextRole, pictures.at(row).completeBaseName());
        ui->listWidget->addItem(item);
    });
    emit frontRequested();
}

void GalleryPage::on_listWidget_itemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString path = item->data(Qt::WhatsThisRole).toString();
    auto *viewer = new WidgetImage;
    viewer->openPicture(path, pictures);
    emit viewerOpened(viewer, QFileInfo(path).baseName());
}
