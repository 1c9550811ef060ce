#pragma once

#include <QFileInfoList>
#include <QWidget>

#include <memory>

class QListWidgetItem;
class WidgetImage;
namespace Ui {
class GalleryPage;
}

// The gallery tab: one framed thumbnail per picture in images/, and a
// picture viewer per click, which the window shows in a tab of its own.
class GalleryPage : public QWidget
{
    Q_OBJECT

public:
    explicit GalleryPage(QWidget *parent = nullptr);
    ~GalleryPage() override;

    // The pictures of the last scan, in the order of the rows.
    const QFileInfoList &pictureFiles() const { return pictures; }

public slots:
    // Scans images/ again, rebuilds every row and asks to be in front.
    void chargePics();
    void on_listWidget_itemClicked(QListWidgetItem *item);

signals:
    void frontRequested();
    // A viewer of the picture `name` (its base name), not yet shown: the
    // window gives it a tab.
    void viewerOpened(WidgetImage *viewer, const QString &name);

private:
    std::unique_ptr<Ui::GalleryPage> ui;
    QFileInfoList pictures;
};
