#include "gallery/WidgetImage.h"

#include "gallery/PictureLayout.h"
#include "gallery/RegularFile.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

bool WidgetImage::actualSize = false;

namespace {

constexpr int ButtonSize = 40;

} // namespace

WidgetImage::WidgetImage(QWidget *parent)
    : QWidget(parent)
    , scrollArea(new QScrollArea(this))
    , label(new QLabel)
{
    actualSize = false;

    label->setObjectName(QStringLiteral("label"));
    label->setBackgroundRole(QPalette::Dark);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setScaledContents(true);

    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setBackgroundRole(QPalette::Dark);
    // No frame: a picture shown at its natural size keeps every pixel.
    scrollArea->setFrameShape(QFrame::NoFrame);
    // The viewer keeps the keyboard wherever it is clicked; a focused scroll
    // area would take the arrow keys for scrolling.
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setVisible(true);
    scrollArea->setAlignment(Qt::AlignCenter);
    scrollArea->setWidget(label);

    btNext = makeButton(QStringLiteral(":NavigationRight_SelectionSubpicture.png"), QStringLiteral("btNext"),
                        tr("Next image"));
    btPrevious = makeButton(QStringLiteral(":NavigationLeft_SelectionSubpicture.png"), QStringLiteral("btPrevious"),
                            tr("Previous image"));
    btRealSizeFitImage = makeButton(QStringLiteral(":Image_2.png"), QStringLiteral("btRealSizeFitImage"),
                                    tr("Actual size / fit to window"));
    btNext->setAccessibleName(QStringLiteral(u"تصویر بعدی"));
    btPrevious->setAccessibleName(QStringLiteral(u"تصویر قبلی"));
    btRealSizeFitImage->setAccessibleName(QStringLiteral(u"اندازه واقعی یا اندازه پنجره"));
    connect(btNext, &QToolButton::clicked, this, &WidgetImage::btNext_Clicked);
    connect(btPrevious, &QToolButton::clicked, this, &WidgetImage::btPrevious_Clicked);
    connect(btRealSizeFitImage, &QToolButton::clicked, this, &WidgetImage::btRealSizeFitImage_Clicked);

    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral(u"نمایش تصویر"));
    setAccessibleDescription(QStringLiteral(u"با کلیدهای جهت تصویر بعدی یا قبلی را ببینید"));
}

QToolButton *WidgetImage::makeButton(const QString &icon, const QString &name, const QString &toolTip)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(ButtonSize - 8, ButtonSize - 8));
    button->setToolTip(toolTip);
    button->resize(ButtonSize, ButtonSize);
    // A click on a button must not take the focus, or the arrow keys would no longer reach
    // keyPressEvent().
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void WidgetImage::openPicture(const QString &path, const QFileInfoList &pictures)
{
    loadPicture(path);
    // The viewer keeps its own list, so a later rescan of the gallery does not shift currentIndex
    // under it.
    this->pictures = pictures;
    // A path that is not in the list gives -1: previous is then disabled, and next, if the list
    // has pictures, goes to index 0.
    currentIndex = pictures.indexOf(QFileInfo(path));
    updateButtons();
}

void WidgetImage::loadPicture(const QString &path)
{
    const RegularFile file = RegularFile::open(path);
    if (!file.isOpen()) {
        pixmap = QPixmap();
        return;
    }
    // The content decides the format, so a misnamed file still shows; a
    // photograph is turned the way its camera recorded.
    QImageReader reader(file.file.get());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    pixmap = QPixmap::fromImage(reader.read());
}

void WidgetImage::btNext_Clicked()
{
    // The arrow keys call this slot directly, past the button's disabled state, so the end of the
    // list is checked here too.
    if (currentIndex + 1 >= pictures.size())
        return;
    ++currentIndex;
    showCurrentPicture();
}

void WidgetImage::btPrevious_Clicked()
{
    if (currentIndex <= 0)
        return;
    --currentIndex;
    showCurrentPicture();
}

void WidgetImage::btRealSizeFitImage_Clicked()
{
    actualSize = !actualSize;
    layoutPicture();
}

void WidgetImage::showCurrentPicture()
{
    actualSize = false;
    loadPicture(pictures.at(currentIndex).filePath());
    layoutPicture();
    updateButtons();
    emit pictureShown(pictures.at(currentIndex).baseName());
}

void WidgetImage::updateButtons()
{
    btNext->setEnabled(currentIndex + 1 < pictures.size());
    btPrevious->setEnabled(currentIndex > 0);
}

void WidgetImage::keyPressEvent(QKeyEvent *event)
{
    // The pictures follow the gallery's order, which a right-to-left window
    // lays out from the right: there the next one is to the left.
    const int forward = isRightToLeft() ? Qt::Key_Left : Qt::Key_Right;
    const int back = isRightToLeft() ? Qt::Key_Right : Qt::Key_Left;
    const int key = event->key();
    if (key == forward || key == Qt::Key_Up)
        btNext_Clicked();
    else if (key == back || key == Qt::Key_Down)
        btPrevious_Clicked();
    else
        QWidget::keyPressEvent(event);
}

void WidgetImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
    layoutPicture();
}

void WidgetImage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeButtons();
}

void WidgetImage::placeButtons()
{
    // Next stands on the side the gallery goes on, its arrow pointing there.
    const bool mirrored = isRightToLeft();
    QToolButton *left = mirrored ? btNext : btPrevious;
    QToolButton *right = mirrored ? btPrevious : btNext;
    left->setIcon(QIcon(QStringLiteral(":NavigationLeft_SelectionSubpicture.png")));
    right->setIcon(QIcon(QStringLiteral(":NavigationRight_SelectionSubpicture.png")));
    const int top = height() - PictureLayouts::ButtonStrip;
    left->move(width() / 2 - 60, top);
    btRealSizeFitImage->move(width() / 2 - 20, top);
    right->move(width() / 2 + 20, top);
}

void WidgetImage::layoutPicture()
{
    const PictureLayout placed = PictureLayouts::layout(pixmap.size(), size(), actualSize);
    // Also reached when the viewer is no taller than the button strip.
    if (placed.shown.isEmpty()) {
        label->clear();
        scrollArea->setGeometry(QRect());
        return;
    }
    // A resizable scroll area would shrink the label to its own size, leaving nothing to scroll at
    // actual size.
    scrollArea->setWidgetResizable(!placed.scrollable);
    scrollArea->setGeometry(placed.area);
    // Scaling starts from the loaded pixmap each time, so repeated resizes do not add up blur. A
    // 1000 x 500 picture in an 800 x 640 viewer has 800 x 600 to fill and is drawn at 800 x 400.
    const QPixmap shown = placed.shown == pixmap.size()
        ? pixmap
        : pixmap.scaled(placed.shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    label->setPixmap(shown);
    label->resize(placed.shown);
    label->adjustSize();
    // Half the maximum shows the middle of a scrollable picture; a bar with nothing to scroll
    // stays at 0.
    for (QScrollBar *bar : {scrollArea->horizontalScrollBar(), scrollArea->verticalScrollBar()})
        bar->setValue(bar->maximum() / 2);
}
