#pragma once

#include <QFileInfoList>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;

// One gallery picture in a tab of the main window, with previous and next
// buttons (and the arrow keys) that step through the gallery list, and a
// button that switches between fit-to-window and actual size.
class WidgetImage : public QWidget
{
    Q_OBJECT

public:
    explicit WidgetImage(QWidget *parent = nullptr);

    // Shows the picture at `path`; `pictures` is the gallery list to step
    // through. The picture is laid out by the resize the viewer gets when shown.
    void openPicture(const QString &path, const QFileInfoList &pictures);

signals:
    // Another picture is shown; `name` is its caption.
    void pictureShown(const QString &name);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

public slots:
    void btNext_Clicked();
    void btPrevious_Clicked();
    void btRealSizeFitImage_Clicked();

private:
    void loadPicture(const QString &path);
    void showCurrentPicture();
    void layoutPicture();
    void updateButtons();
    void placeButtons();
    QToolButton *makeButton(const QString &icon, const QString &name, const QString &toolTip);

    // Actual size instead of fit-to-window; one mode for every viewer, reset
    // when a viewer is built or steps to another picture.
    static bool actualSize;

    QScrollArea *scrollArea;
    QPixmap pixmap;
    QFileInfoList pictures;
    QLabel *label;
    QToolButton *btNext;
    QToolButton *btPrevious;
    QToolButton *btRealSizeFitImage;
    int currentIndex = -1;
};
