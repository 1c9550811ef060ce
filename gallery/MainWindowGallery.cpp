// The gallery tab of the main window: one framed thumbnail per picture in
// images/, and a viewer tab per click.

#include "app/MainWindow.h"

#include "gallery/GalleryTiles.h"
#include "gallery/WidgetImage.h"
#include "store/DisplayText.h"
#include "ui_MainWindow.h"

#include <QDir>
#include <QImage>
#include <QListWidgetItem>
#include <QTabBar>

void MainWindow::chargePics()
{
    ui->listWidget->clear();
    pictureFiles = GalleryTiles::pictureFiles(QDir::currentPath() + QStringLiteral("/images/"));
    GalleryTiles::forEachThumbnail(pictureFiles, [this](int row, const QImage &thumbnail) {
        auto *item = new QListWidgetItem;
        item->setIcon(QPixmap::fromImage(thumbnail));
        item->setData(Qt::WhatsThisRole, pictureFiles.at(row).filePath());
        // A tile shows no text; a screen reader says the picture's title.
        item->setData(Qt::AccessibleTextRole, pictureFiles.at(row).completeBaseName());
        ui->listWidget->addItem(item);
    });
    ui->tabWidget->setCurrentIndex(0);
}

void MainWindow::on_listWidget_itemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString path = item->data(Qt::WhatsThisRole).toString();
    auto *viewer = new WidgetImage;
    viewer->setGeometry(0, 0, ui->tabWidget->width(), ui->tabWidget->height());
    viewer->openPicture(path, pictureFiles);
    const QString name = QFileInfo(path).baseName();
    const int index = ui->tabWidget->addTab(viewer, QIcon(QStringLiteral(":image.png")), DisplayText::shortLabel(name));
    ui->tabWidget->setTabToolTip(index, name);
    // Its close button would be read by the toolkit's English name.
    for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget *close = ui->tabWidget->tabBar()->tabButton(index, side))
            close->setAccessibleName(QStringLiteral(u"بستن تصویر"));
    }
    ui->tabWidget->setCurrentIndex(index);
    // The arrow keys step through the pictures at once.
    viewer->setFocus();
}
