#include "app/MainWindow.h"
#include "gallery/GalleryPage.h"
#include "gallery/GalleryTiles.h"
#include "gallery/PictureLayout.h"
#include "gallery/RegularFile.h"
#include "gallery/ScaledPictureCache.h"
#include "gallery/ThumbnailCache.h"
#include "gallery/WidgetImage.h"
#include "resources/Theme.h"
#include "store/DisplayText.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One pixel of a tile or thumbnail and the colour it must have.
struct Probe
{
    // Has to lie inside the picture: QImage::pixelColor gives an invalid colour for a point
    // outside.
    QPoint at;
    QColor colour;
};
using Probes = QList<Probe>;

// How a test picture is made.
enum class Content { Solid, Garbage, ZeroHeight };

// These are far enough apart for near(): its tolerance is 30 a channel, and any two of them differ
// by at least 160 in one channel.
const QColor Red(255, 0, 0);
const QColor Green(0, 160, 0);
const QColor Blue(0, 0, 255);
const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);

// QImage::save picks the format from the suffix of `name`, so "x.jpg" is written with loss and is
// best compared through near(), while "x.png" keeps the colour exactly. The path comes back even
// when saving failed; then only the warning and the caller's own checks tell.
QString savePicture(const QString &name, const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir::current().absoluteFilePath(name);
    // Pictures go into folders such as images/ that a fresh working directory may lack. mkpath
    // succeeds when the folder is already there, so repeated calls do no harm.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path))
        qWarning("could not save %s", qPrintable(path));
    return path;
}

// Writes `bytes` as `name` below the working directory; gives its path.
QString writeBytes(const QString &name, const QByteArray &bytes)
{
    // A name that is already absolute stays as it is, so callers can also write outside the
    // working directory, for instance over a stored thumbnail.
    const QString path = QDir::current().absoluteFilePath(name);
    writeFile(path, bytes);
    return path;
}

// A GIF whose header gives a width but a height of zero: the reader reports
// the size 100 x 0 and then fails to read.
QByteArray zeroHeightGif()
{
    return QByteArray("GIF89a") + QByteArray::fromHex("64000000000000")
        + QByteArray::fromHex("2c00000000640000000002024401003b");
}

// The stand-in for unreadable pictures, 120 x 90 and green so that it is
// recognised in a tile.
void addFallback()
{
    // The file lies in images/ itself, so a scan lists it as a picture too and tests have to count
    // it. Where a file of that name exists already, it is overwritten with the green one.
    savePicture(QStringLiteral("images/Sorvand27.png"), QSize(120, 90), Green);
}

// `size` matters for solid pictures only; the rows for the two unreadable kinds pass an empty
// QSize.
QString makePicture(const QString &name, Content content, const QSize &size)
{
    switch (content) {
    case Content::Solid: return savePicture(name, size, Red);
    // One byte repeated carries no image signature, so no reader recognises the content whatever
    // the suffix says.
    case Content::Garbage: return writeBytes(name, QByteArray(2048, '\x17'));
    case Content::ZeroHeight: return writeBytes(name, zeroHeightGif());
    }
    // Reached only by a value outside the enumeration, as the cases above cover each enumerator.
    return QString();
}

// Compares channel by channel and takes in what JPEG compression and smooth scaling do to a solid
// colour. For Red, (240, 12, 9) passes with differences of 15, 12 and 9, while (220, 0, 0) fails
// with 35.
bool near(const QColor &actual, const QColor &expected)
{
    const int tolerance = 30;
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// QVERIFY2 leaves the function it stands in, so a wrong pixel ends this helper at the first
// mismatch and the calling test goes on, with the failure already recorded. The message names the
// point and both colours.
void checkProbes(const QImage &image, const Probes &probes)
{
    for (const Probe &probe : probes) {
        const QColor actual = image.pixelColor(probe.at);
        QVERIFY2(near(actual, probe.colour),
                 qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                .arg(probe.at.x())
                                .arg(probe.at.y())
                                .arg(actual.name(), probe.colour.name())));
    }
}

// Caption text somewhere inside `box`: pixels of the hue the theme in use
// writes captions in, blended with the tile's ground.
bool hasCaption(const QImage &image, const QRect &box)
{
    const QColor caption = Theme::colour(ThemeColour::Link);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 60 && qAbs(c.hsvHue() - caption.hsvHue()) < 20)
                return true;
        }
    return false;
}

// Takes the middle pixel of the pixmap now in the label, so at 800 x 400 the pixel (400, 200).
// With nothing shown the result is an invalid colour, which equals none of the named ones. Tests
// compare it exactly, which works because the viewer pictures are solid PNG files.
QColor shownColour(WidgetImage &viewer)
{
    const QPixmap shown = viewer.findChild<QLabel *>(QStringLiteral("label"))->pixmap();
    return shown.isNull() ? QColor() : shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2);
}

// The lookup goes by object name, so renaming the widget in the viewer makes this return null and
// the tests that use it crash instead of failing.
QToolButton *button(WidgetImage &viewer, const char *name)
{
    return viewer.findChild<QToolButton *>(QLatin1String(name));
}

QScrollArea *scrollArea(WidgetImage &viewer)
{
    return viewer.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
}

QLabel *label(WidgetImage &viewer)
{
    return viewer.findChild<QLabel *>(QStringLiteral("label"));
}

// Three small solid pictures, red, green, blue, in gallery order.
QFileInfoList threePictures()
{
    // The order is that of the returned list. A MainWindow scan may list the same files otherwise,
    // so tests that go through the window look for a row by file name.
    return {QFileInfo(savePicture("images/one.png", QSize(200, 100), Red)),
            QFileInfo(savePicture("images/two.png", QSize(200, 100), Green)),
            QFileInfo(savePicture("images/three.png", QSize(200, 100), Blue))};
}

// Resizing comes before showing because Qt holds back the resize event of a hidden widget until it
// is shown; the first layout then already uses `size`. Geometry is worth checking only after this
// wait.
void showViewer(WidgetImage &viewer, const QSize &size)
{
    viewer.resize(size);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
}

// The gallery's list of `window`.
QListWidget *galleryList(MainWindow &window)
{
    return window.galleryPage()->findChild<QListWidget *>("listWidget");
}

// A row that is not there gives an invalid colour and a null picture, which
// no comparison takes for a shown one.
QColor shownInGallery(MainWindow &window, int row, const QPoint &at = QPoint(50, 20))
{
    QListWidget *list = galleryList(window);
    if (!list || !list->item(row))
        return QColor();
    return list->item(row)->icon().pixmap(QSize(100, 90)).toImage().pixelColor(at);
}

QImage galleryIcon(MainWindow &window, int row)
{
    QListWidget *list = galleryList(window);
    if (!list || !list->item(row))
        return QImage();
    return list->item(row)->icon().pixmap(QSize(100, 90)).toImage().convertToFormat(QImage::Format_RGB32);
}

int rowOf(MainWindow &window, const QString &fileName)
{
    for (int row = 0; row < window.galleryPage()->pictureFiles().size(); ++row)
        if (window.galleryPage()->pictureFiles().at(row).fileName() == fileName)
            return row;
    return -1;
}

// BMP content under a .png name: a rewrite in another colour keeps the byte
// count, so that only the modification time can tell the change.
bool saveBmp(const QString &name, const QSize &size, const QColor &colour)
{
    // The format is named outright because the suffix would otherwise choose PNG. This BMP is
    // uncompressed, so its length depends on the dimensions and not on the colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QDir().mkpath(QFileInfo(name).absolutePath());
    return image.save(name, "BMP");
}

// ReadWrite opens the file without cutting it off, and setFileTime needs an open file. Both steps
// must succeed for true.
bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Whole seconds, the unit in which Thumb::MTime is stored; fractions of a second are dropped.
qint64 secondsModified(const QString &path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

QString expectedUri(const QString &path)
{
    return QStringLiteral("file://")
        + QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/"));
}

// A thumbnail is found by name alone: the MD5 of the URI, as 32 lower-case hex digits, plus ".png"
// in the "normal" folder. Moving or renaming a picture therefore leads to another thumbnail file.
QString expectedThumbnail(const QString &root, const QString &path)
{
    return root + QStringLiteral("/normal/")
        + QString::fromLatin1(QCryptographicHash::hash(expectedUri(path).toUtf8(), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
}

// A thumbnail as another program would leave it, keys through the toolkit's
// own writer.
bool plantThumbnail(const QString &at, const QSize &size, const QColor &colour, const QString &uri, qint64 modified,
                    qint64 bytes)
{
    // Texts set on a QImage are written by Qt into the PNG's text chunks. An empty `uri` leaves
    // out all three keys, not just the URI.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!uri.isEmpty()) {
        image.setText(QStringLiteral("Thumb::URI"), uri);
        image.setText(QStringLiteral("Thumb::MTime"), QString::number(modified));
        image.setText(QStringLiteral("Thumb::Size"), QString::number(bytes));
    }
    QDir().mkpath(QFileInfo(at).absolutePath());
    return image.save(at, "PNG");
}

// The mask keeps the permission bits and drops the file type, so a private folder gives 0700. -1
// stands for a path that cannot be examined and matches no mode.
int modeOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

// Peak resident memory since the last reset, in bytes; -1 where the kernel
// does not offer it.
qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmHWM:   51200 kB". Six characters are cut off, the blanks trimmed and
    // the first word taken, so 51200 becomes 51200 * 1024 = 52428800 bytes.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Writing 5 to clear_refs makes the kernel restart the peak from the memory in use now. The
// buffered byte goes out when `clear` is closed on return, thus before the caller takes its
// baseline.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Opens `fifo` for writing once a reader waits on it, so that a reader that
// blocks is let go after a while instead of hanging the test program.
class FifoWatchdog
{
public:
    // The thread keeps `this`, so the object must stay where it is until the destructor has
    // joined. The path is captured as a copy, already encoded for open().
    explicit FifoWatchdog(const QString &fifo)
        : worker([this, path = QFile::encodeName(fifo)] {
            QElapsedTimer waited;
            waited.start();
            // Looks for a blocked reader only after three seconds, which gives the code under test
            // time to pass without interference. The limit of a minute ends the thread even if
            // `stop` is not set by then.
            while (!stop && waited.elapsed() < 60000) {
                if (waited.elapsed() > 3000) {
                    // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody has it
                    // open for reading. Success therefore proves that a reader is there; the open
                    // wakes it from a blocking open, and the close then gives it an end of file.
                    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        released = true;
                        ::close(fd);
                    }
                }
                // The pause keeps the loop from burning a processor and bounds how long the
                // destructor has to wait for the thread, about 20 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        })
    {
    }
    ~FifoWatchdog()
    {
        // Has to come before the join, which would otherwise last until the loop's own limit of 60
        // seconds.
        stop = true;
        worker.join();
    }
    std::atomic<bool> stop{false};
    // Once set it stays set, so the test can ask at its end whether any reader had to be let go.
    std::atomic<bool> released{false};

private:
    // Declared last because members are built in order of declaration: the thread starts running
    // here and at once reads `stop`, which must exist by then.
    std::thread worker;
};

} // namespace

// Test tables can hold these types in addColumn and QFETCH only when they are declared as
// metatypes. The macro specialises a global template, so it has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Probes)
Q_DECLARE_METATYPE(Content)

class TestGallery : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the first test and init() before each test function, for
    // a table before each of its rows.
    void initTestCase();
    void init();

    void tile_data();
    void tile();
    void tileWithoutFallback();
    void thumbnail_data();
    void thumbnail();
    void captionsOfDottedName();
    void tilesFollowTheTheme_data();
    void tilesFollowTheTheme();
    void scanWithoutPictures_data();
    void scanWithoutPictures();
    void scanPictures();
    void rescanSeesChangedPictures();
    void twoClicksOpenTwoTabs();
    void closedViewerIsReleased();
    void longNameInViewerTab();
    void parallelScanKeepsOrder();
    void onlyRegularFiles();
    void extremeShapes_data();
    void extremeShapes();

    void coldAndWarmCache();
    void staleThumbnailIsRemade();
    void storedThumbnails_data();
    void storedThumbnails();
    void writtenThumbnailFollowsTheStandard();
    void unwritableCache_data();
    void unwritableCache();

    void layoutTable_data();
    void layoutTable();
    void viewerLaysOutAndPlacesButtons();
    void stepping();
    void pathOutsideTheList();
    void keys_data();
    void keys();
    void unreadablePictureInViewer();
    void tinyViewer();
    void actualSize();
    void actualSizeModeIsSharedAndReset();
    void viewerKeepsTheKeyboard_data();
    void viewerKeepsTheKeyboard();

private:
    // Every test keeps thumbnails in a folder of its own.
    std::unique_ptr<QTemporaryDir> cacheFolder;
    // Only a path below cacheFolder: init() does not create the folder, so that the cache has to,
    // and its permissions can be checked.
    QString thumbnailRoot;
};

void TestGallery::initTestCase()
{
    // Sends QStandardPaths to separate test locations, which keeps the tests out of the folders of
    // the user who runs them.
    QStandardPaths::setTestModeEnabled(true);
}

void TestGallery::init()
{
    cacheFolder = std::make_unique<QTemporaryDir>();
    thumbnailRoot = cacheFolder->filePath(QStringLiteral("thumbnails"));
    ThumbnailCache::shared().setRoot(thumbnailRoot);
    ScaledPictureCache::shared().clear();
    Theme::instance()->apply(ThemeId::Light, nullptr);
}

// A tile is 100 x 90. The picture is scaled to height 65 and centred, with a black frame on rows 0
// and 65 and the caption from row 67 on. The left frame line stands at (100 - width) / 2 and the
// right one a full width further: for a width of 21 at 39 and 60, for 97 at 1 and 98, for 87 at 6
// and 93. A width of 195 puts both lines outside the tile.
void TestGallery::tile_data()
{
    QTest::addColumn<Content>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Probes>("probes");
    QTest::addColumn<QRect>("captionBox");

    // 300 x 100 is 195 wide at height 65, so it is cut off on both sides.
    QTest::newRow("wide") << Content::Solid << "wide.png" << QSize(300, 100)
                          << Probes{{{0, 30}, Red},   {{99, 30}, Red},   {{50, 30}, Red},
                                    {{50, 0}, Black}, {{50, 65}, Black}, {{50, 66}, White}}
                          << QRect(QPoint(5, 67), QPoint(94, 87));
    // 100 x 300 is 21 wide: framed from x 39 to x 60.
    QTest::newRow("tall") << Content::Solid << "tall.png" << QSize(100, 300)
                          << Probes{{{50, 30}, Red},   {{38, 30}, White}, {{39, 30}, Black}, {{60, 30}, Black},
                                    {{61, 30}, White}, {{50, 0}, Black},  {{50, 65}, Black}, {{50, 66}, White}}
                          << QRect(QPoint(5, 67), QPoint(94, 87));
    // A photograph goes through the decoder's own scaling: 97 wide.
    QTest::newRow("jpeg photo") << Content::Solid << "photo.jpg" << QSize(3000, 2000)
                                << Probes{{{0, 30}, White},  {{1, 30}, Black},  {{50, 30}, Red},
                                          {{98, 30}, Black}, {{99, 30}, White}, {{50, 65}, Black}}
                                << QRect(QPoint(5, 67), QPoint(94, 87));
    // The 120 x 90 stand-in is 87 wide at height 65: framed from x 6 to x 93.
    const Probes fallback{{{5, 30}, White},  {{6, 30}, Black},  {{50, 30}, Green}, {{93, 30}, Black},
                          {{94, 30}, White}, {{50, 65}, Black}, {{50, 66}, White}};
    QTest::newRow("unreadable") << Content::Garbage << "broken.png" << QSize() << fallback
                                << QRect(QPoint(5, 67), QPoint(94, 87));
    QTest::newRow("zero height") << Content::ZeroHeight << "flat.png" << QSize() << fallback
                                 << QRect(QPoint(5, 67), QPoint(94, 87));
}

void TestGallery::tile()
{
    QFETCH(Content, content);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(Probes, probes);
    QFETCH(QRect, captionBox);
    // Comes first, since addFallback() and makePicture() resolve their names against the current
    // folder at the moment they are called.
    WorkingDir dir;
    addFallback();
    const QImage tile = GalleryTiles::tile(QFileInfo(makePicture(name, content, size)));
    QCOMPARE(tile.size(), QSize(100, 90));
    // The format is part of the result: other tests compare thumbnails with icons converted to
    // RGB32, and images of different formats are unequal.
    QCOMPARE(tile.format(), QImage::Format_RGB32);
    checkProbes(tile, probes);
    QVERIFY(hasCaption(tile, captionBox));
}

// Without the stand-in the tile holds the name alone, centred in the tile.
void TestGallery::tileWithoutFallback()
{
    WorkingDir dir;
    // addFallback() is left out on purpose, so images/Sorvand27.png does not exist in this working
    // directory.
    const QImage tile = GalleryTiles::tile(QFileInfo(makePicture("broken.jpg", Content::Garbage, QSize())));
    QCOMPARE(tile.size(), QSize(100, 90));
    checkProbes(tile, {{{50, 0}, White}, {{50, 10}, White}, {{50, 80}, White}, {{6, 30}, White}});
    QVERIFY(hasCaption(tile, QRect(QPoint(5, 30), QPoint(94, 60))));
    // The name has moved to the middle, not been drawn twice: its usual place below the picture
    // stays empty.
    QVERIFY(!hasCaption(tile, QRect(QPoint(5, 67), QPoint(94, 87))));
}

// A thumbnail is the finished tile drawn into a second tile, so a column x of the inner tile lands
// near 14 + 0.72 * x. A tall picture from 39 to 60 thus appears at about 42 to 57, which leaves
// columns 25 and 75 white.
void TestGallery::thumbnail_data()
{
    QTest::addColumn<Content>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Probes>("probes");

    // The tile scaled to height 65 is 72 wide, framed from x 14 to x 86.
    const Probes frame{{{13, 30}, White}, {{14, 30}, Black}, {{86, 30}, Black}, {{87, 30}, White},
                       {{50, 0}, Black},  {{50, 65}, Black}, {{50, 66}, White}};
    QTest::newRow("wide") << Content::Solid << "wide.png" << QSize(300, 100)
                          << frame + Probes{{{18, 20}, Red}, {{50, 20}, Red}, {{82, 20}, Red}};
    QTest::newRow("tall") << Content::Solid << "tall.png" << QSize(100, 300)
                          << frame + Probes{{{50, 20}, Red}, {{25, 20}, White}, {{75, 20}, White}};
    QTest::newRow("unreadable") << Content::Garbage << "broken.png" << QSize()
                                << frame + Probes{{{50, 20}, Green}, {{16, 20}, White}};
}

void TestGallery::thumbnail()
{
    QFETCH(Content, content);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(Probes, probes);
    WorkingDir dir;
    addFallback();
    // The inner tile's caption rows 67 to 87 shrink by 65 / 90 to about 48 to 63, which is where
    // the first caption box below looks. The second box covers the caption of the outer tile.
    const QImage thumbnail = GalleryTiles::thumbnail(QFileInfo(makePicture(name, content, size)));
    QCOMPARE(thumbnail.size(), QSize(100, 90));
    checkProbes(thumbnail, probes);
    // The tile's own caption, scaled down inside the tile, and the caption below it.
    QVERIFY(hasCaption(thumbnail, QRect(QPoint(15, 48), QPoint(85, 64))));
    QVERIFY(hasCaption(thumbnail, QRect(QPoint(14, 67), QPoint(85, 87))));
}

// a.b.png is captioned with its complete base name "a.b" (so like a.b.jpg and
// unlike a.png), and its tab with its base name "a".
void TestGallery::captionsOfDottedName()
{
    WorkingDir dir;
    const QFileInfo dotted(savePicture("images/a.b.png", QSize(200, 100), Red));
    const QFileInfo otherSuffix(savePicture("other/a.b.jpg", QSize(200, 100), Red));
    const QFileInfo plain(savePicture("other/a.png", QSize(200, 100), Red));
    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    const QRect tileCaption(QPoint(0, 67), QPoint(99, 89));
    QCOMPARE(GalleryTiles::tile(dotted).copy(tileCaption), GalleryTiles::tile(otherSuffix).copy(tileCaption));
    QVERIFY(GalleryTiles::tile(dotted).copy(tileCaption) != GalleryTiles::tile(plain).copy(tileCaption));
    const QRect thumbnailCaption(QPoint(0, 67), QPoint(99, 89));
    QCOMPARE(GalleryTiles::thumbnail(dotted).copy(thumbnailCaption),
             GalleryTiles::thumbnail(otherSuffix).copy(thumbnailCaption));
    QVERIFY(GalleryTiles::thumbnail(dotted).copy(thumbnailCaption)
            != GalleryTiles::thumbnail(plain).copy(thumbnailCaption));

    QCOMPARE(list->count(), 1);
    emit list->itemClicked(list->item(0));
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(3), QStringLiteral("a"));
}

void TestGallery::tilesFollowTheTheme_data()
{
    QTest::addColumn<ThemeId>("from");
    QTest::addColumn<ThemeId>("to");
    QTest::newRow("light to night") << ThemeId::Light << ThemeId::Night;
    QTest::newRow("night to light") << ThemeId::Night << ThemeId::Light;
    QTest::newRow("light to paper") << ThemeId::Light << ThemeId::Paper;
    QTest::newRow("night to paper") << ThemeId::Night << ThemeId::Paper;
}

// The tiles are drawn on the ground of the theme in use, framed and
// captioned in its colours, and drawn again when the theme changes; the
// picture itself keeps its colours.
void TestGallery::tilesFollowTheTheme()
{
    QFETCH(ThemeId, from);
    QFETCH(ThemeId, to);
    WorkingDir dir;
    addFallback();
    savePicture("images/wide.png", QSize(300, 100), Red);
    savePicture("images/tall.png", QSize(100, 300), Blue);
    Theme::instance()->apply(from, nullptr);
    MainWindow window;
    Theme::instance()->apply(to, &window);
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    QCOMPARE(list->count(), 2);

    const QColor ground = ThemeColours::colour(to, ThemeColour::Base);
    const QColor edge = ThemeColours::colour(to, ThemeColour::Text);
    for (int row = 0; row < list->count(); ++row) {
        const QFileInfo &file = window.galleryPage()->pictureFiles().at(row);
        const QImage tile = GalleryTiles::tile(file);
        const bool wide = file.fileName() == QStringLiteral("wide.png");
        checkProbes(
            tile,
            {{{50, 0}, edge}, {{50, 65}, edge}, {{50, 66}, ground}, {{2, 88}, ground}, {{50, 30}, wide ? Red : Blue}});
        if (!wide)
            checkProbes(tile, {{{10, 30}, ground}, {{90, 30}, ground}});
        QVERIFY(hasCaption(tile, QRect(QPoint(5, 67), QPoint(94, 87))));

        const QImage shown
            = list->item(row)->icon().pixmap(QSize(100, 90)).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, GalleryTiles::thumbnail(file));
        checkProbes(shown, {{{13, 30}, ground}, {{14, 30}, edge}, {{50, 66}, ground}, {{2, 88}, ground}});
        QVERIFY(hasCaption(shown, QRect(QPoint(14, 67), QPoint(85, 87))));
    }
}

void TestGallery::scanWithoutPictures_data()
{
    // The text selects what scanWithoutPictures() puts in place of a usable images folder; the
    // empty text creates nothing.
    QTest::addColumn<QString>("setUp");
    QTest::newRow("no images folder") << "";
    QTest::newRow("empty images folder") << "folder";
    QTest::newRow("images is a file") << "file";
    QTest::newRow("only other files") << "others";
}

void TestGallery::scanWithoutPictures()
{
    QFETCH(QString, setUp);
    WorkingDir dir;
    if (setUp == "folder")
        QVERIFY(QDir().mkdir("images"));
    if (setUp == "file")
        writeBytes("images", "not a folder");
    if (setUp == "others") {
        writeBytes("images/notes.txt", "text");
        QVERIFY(QDir().mkpath("images/folder.png"));
    }
    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    QCOMPARE(list->count(), 0);
    QVERIFY(window.galleryPage()->pictureFiles().isEmpty());
    tabs->setCurrentIndex(2);
    window.galleryPage()->chargePics();
    QCOMPARE(list->count(), 0);
    QCOMPARE(tabs->currentIndex(), 0);
}

// Every picture of images/ gets a row built from its record, whatever its
// state; other files and folders do not.
void TestGallery::scanPictures()
{
    WorkingDir dir;
    dir.addSamplePictures();
    writeBytes("images/broken.jpg", QByteArray(4096, '\x42'));
    writeBytes("images/flat.png", zeroHeightGif());
    savePicture("images/pic.jpeg", QSize(64, 48), Blue);
    writeBytes("images/notes.txt", "text");
    QVERIFY(QDir().mkpath("images/folder.png"));
    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QCOMPARE(tabs->currentIndex(), 0);

    QStringList names;
    for (const QFileInfo &file : std::as_const(window.galleryPage()->pictureFiles()))
        names.append(file.fileName());
    names.sort();
    // The splash and the stand-in picture are the program's, not the gallery's.
    QCOMPARE(names,
             QStringList({"arches.jpg", "broken.jpg", "dusk.jpg", "flat.png", "pic.jpeg", "tiles.png", "valley.jpg"}));

    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    QCOMPARE(list->count(), window.galleryPage()->pictureFiles().size());
    for (int row = 0; row < list->count(); ++row) {
        const QFileInfo &file = window.galleryPage()->pictureFiles().at(row);
        QListWidgetItem *item = list->item(row);
        QVERIFY(file.isFile());
        QCOMPARE(file.absolutePath(), QDir(dir.path()).absoluteFilePath("images"));
        QCOMPARE(item->text(), QString());
        QCOMPARE(item->data(Qt::WhatsThisRole).toString(), file.filePath());
        QCOMPARE(item->icon().pixmap(QSize(100, 90)).toImage().convertToFormat(QImage::Format_RGB32),
                 GalleryTiles::thumbnail(file));
    }

    // Thumbnails built from the pictures kept since the scan equal those
    // decoded afresh.
    const QList<QImage> kept = [&] {
        QList<QImage> images;
        for (const QFileInfo &file : std::as_const(window.galleryPage()->pictureFiles()))
            images.append(GalleryTiles::thumbnail(file));
        return images;
    }();
    ScaledPictureCache::shared().clear();
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(GalleryTiles::thumbnail(window.galleryPage()->pictureFiles().at(row)), kept.at(row));

    // A rescan picks up a new picture and brings the gallery to the front.
    savePicture("images/new.png", QSize(50, 50), Red);
    tabs->setCurrentIndex(1);
    window.galleryPage()->chargePics();
    QCOMPARE(list->count(), 8);
    QCOMPARE(window.galleryPage()->pictureFiles().size(), 8);
    QCOMPARE(tabs->currentIndex(), 0);
}

// A picture rewritten between scans is read again, whether its size changes
// or only its content and time.
void TestGallery::rescanSeesChangedPictures()
{
    WorkingDir dir;
    // BMP content (under a .png name) keeps the byte count of a rewrite equal,
    // so that only the modification time tells the change.
    const QString path = QDir::current().absoluteFilePath("images/picture.png");
    const auto saveBmp = [&](const QColor &colour) {
        QImage image(300, 100, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(path, "BMP");
    };
    QVERIFY(QDir().mkdir("images"));
    QVERIFY(saveBmp(Red));
    const qint64 bytes = QFileInfo(path).size();
    MainWindow window;
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    const auto shownInGallery = [&] {
        return list->item(0)->icon().pixmap(QSize(100, 90)).toImage().pixelColor(50, 20);
    };
    QVERIFY(near(shownInGallery(), Red));

    QVERIFY(saveBmp(Blue));
    QCOMPARE(QFileInfo(path).size(), bytes);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QFileInfo(path).lastModified().addSecs(10), QFileDevice::FileModificationTime));
    file.close();
    window.galleryPage()->chargePics();
    QVERIFY(near(shownInGallery(), Blue));

    savePicture("images/picture.png", QSize(100, 300), Green);
    window.galleryPage()->chargePics();
    QVERIFY(near(shownInGallery(), Green));
    QVERIFY(near(list->item(0)->icon().pixmap(QSize(100, 90)).toImage().pixelColor(25, 20), White));
}

void TestGallery::twoClicksOpenTwoTabs()
{
    WorkingDir dir;
    threePictures();
    MainWindow window;
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QCOMPARE(list->count(), 3);
    int last = 0;
    for (int row = 0; row < 3; ++row)
        if (window.galleryPage()->pictureFiles().at(row).fileName() == "three.png")
            last = row;

    emit list->itemClicked(list->item(last));
    emit list->itemClicked(list->item(last));
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->currentIndex(), 4);
    auto *first = qobject_cast<WidgetImage *>(tabs->widget(3));
    auto *second = qobject_cast<WidgetImage *>(tabs->widget(4));
    QVERIFY(first && second && first != second);
    const QImage icon = QImage(":image.png").convertToFormat(QImage::Format_ARGB32);
    for (int index : {3, 4}) {
        QCOMPARE(tabs->tabText(index), QStringLiteral("three"));
        QCOMPARE(tabs->tabIcon(index).pixmap(icon.size()).toImage().convertToFormat(QImage::Format_ARGB32), icon);
    }
    // Once on screen the viewer shows the clicked picture and steps through
    // the gallery's list.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(shownColour(*second), Blue);
    QVERIFY(!second->findChild<QScrollArea *>()->geometry().isEmpty());
    const bool isLast = last == 2;
    QCOMPARE(button(*second, "btNext")->isEnabled(), !isLast);
    QCOMPARE(button(*second, "btPrevious")->isEnabled(), last > 0);
}

void TestGallery::closedViewerIsReleased()
{
    WorkingDir dir;
    threePictures();
    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    emit list->itemClicked(list->item(1));
    QPointer<QWidget> viewer = tabs->widget(3);
    QVERIFY(qobject_cast<WidgetImage *>(viewer));
    emit tabs->tabCloseRequested(3);
    QCOMPARE(tabs->count(), 3);
    QTRY_VERIFY(viewer.isNull());
}

// The tab shows a long name cut, the tool tip the whole name.
void TestGallery::longNameInViewerTab()
{
    WorkingDir dir;
    const QString longName = QString(120, QChar(0x0628)) + QStringLiteral(" end");
    savePicture(QStringLiteral("images/%1.png").arg(longName), QSize(40, 30), Red);
    savePicture("images/short.png", QSize(40, 30), Blue);
    MainWindow window;
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    emit list->itemClicked(list->item(rowOf(window, longName + ".png")));
    emit list->itemClicked(list->item(rowOf(window, "short.png")));
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->tabText(3), DisplayText::shortLabel(longName));
    QVERIFY(tabs->tabText(3).size() <= DisplayText::MaxLabelLength);
    QVERIFY(tabs->tabText(3) != longName);
    QCOMPARE(tabs->tabToolTip(3), longName);
    QCOMPARE(tabs->tabText(4), QStringLiteral("short"));
    QCOMPARE(tabs->tabToolTip(4), QStringLiteral("short"));
}

// Read on many threads, the rows still follow the list, each with its own
// picture.
void TestGallery::parallelScanKeepsOrder()
{
    WorkingDir dir;
    QHash<QString, QColor> colours;
    for (int i = 0; i < 40; ++i) {
        const QColor colour = QColor::fromHsv(i * 9, 255, 255);
        const QString name = QStringLiteral("images/p%1.%2").arg(i).arg(i % 3 == 0 ? "jpg" : "png");
        savePicture(name, QSize(150 + i, 100), colour);
        colours.insert(QFileInfo(name).fileName(), colour);
    }
    writeBytes("images/broken.jpg", QByteArray(4096, '\x42'));
    addFallback();
    MainWindow window;
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    QStringList listed = QDir("images").entryList({"*.png", "*.jpeg", "*.jpg"}, QDir::Files, QDir::NoSort);
    listed.removeAll("Sorvand27.png");
    QCOMPARE(window.galleryPage()->pictureFiles().size(), listed.size());
    QCOMPARE(list->count(), listed.size());
    for (int row = 0; row < listed.size(); ++row) {
        const QString name = window.galleryPage()->pictureFiles().at(row).fileName();
        QCOMPARE(name, listed.at(row));
        QCOMPARE(list->item(row)->data(Qt::WhatsThisRole).toString(),
                 window.galleryPage()->pictureFiles().at(row).filePath());
        const QColor expected = name == "broken.jpg" ? Green : colours.value(name, Green);
        QVERIFY2(near(shownInGallery(window, row), expected), qPrintable(name));
    }
}

// Links are followed to regular files only; nothing else is opened, and
// nothing blocks.
void TestGallery::onlyRegularFiles()
{
    WorkingDir dir;
    QVERIFY(QDir().mkpath("elsewhere"));
    QVERIFY(QDir().mkpath("images"));
    QCOMPARE(::mkfifo("elsewhere/fifo", 0600), 0);
    QCOMPARE(::mkfifo("images/pipe.png", 0600), 0);
    const QString outside = savePicture("elsewhere/outside.png", QSize(200, 100), Blue);
    QCOMPARE(::symlink(QFile::encodeName(dir.filePath("elsewhere/fifo")).constData(), "images/fifo.jpg"), 0);
    QCOMPARE(::symlink(QFile::encodeName(outside).constData(), "images/linked.png"), 0);
    QCOMPARE(::symlink("/dev/zero", "images/zero.jpg"), 0);
    QCOMPARE(::symlink("missing.png", "images/dangling.png"), 0);
    QCOMPARE(::symlink("loop.png", "images/loop.png"), 0);
    savePicture("images/plain.png", QSize(200, 100), Red);
    FifoWatchdog watchdog(dir.filePath("elsewhere/fifo"));
    FifoWatchdog plainWatchdog(dir.filePath("images/pipe.png"));

    QElapsedTimer timer;
    timer.start();
    MainWindow window;
    QStringList names;
    for (const QFileInfo &file : std::as_const(window.galleryPage()->pictureFiles()))
        names.append(file.fileName());
    names.sort();
    QCOMPARE(names, QStringList({"linked.png", "plain.png"}));
    QVERIFY(near(shownInGallery(window, rowOf(window, "linked.png")), Blue));

    // A FIFO that slips into a list, as if a picture was replaced after the
    // scan, is not opened either.
    QVERIFY(!RegularFile::open(dir.filePath("images/fifo.jpg")).isOpen());
    QVERIFY(!RegularFile::open("/dev/zero").isOpen());
    QVERIFY(RegularFile::open(dir.filePath("images/linked.png")).isOpen());
    const QFileInfo fifo(dir.filePath("images/fifo.jpg"));
    QVERIFY(GalleryTiles::tile(fifo).pixelColor(50, 30) != Blue);
    WidgetImage viewer;
    viewer.openPicture(fifo.filePath(), {fifo, QFileInfo(outside)});
    showViewer(viewer, QSize(400, 300));
    QVERIFY(label(viewer)->pixmap().isNull());
    viewer.btNext_Clicked();
    QCOMPARE(shownColour(viewer), Blue);
    QVERIFY2(!watchdog.released && !plainWatchdog.released, "a reader blocked on a FIFO");
    QVERIFY(timer.elapsed() < 3000);
}

// Scaled to height 65 in full, a 100000 x 1 picture would be 6500000 pixels wide and take about
// 1.7 GB at four bytes each. `left` and `right` are the outermost columns that must not be white.
void TestGallery::extremeShapes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // Far wider than the tile: red from edge to edge, the frame's top and
    // bottom line drawn, its sides outside the tile.
    QTest::newRow("100000 x 1") << QSize(100000, 1) << 0 << 99;
    QTest::newRow("250000 x 1") << QSize(250000, 1) << 0 << 99;
    // A line one pixel wide at the centre.
    QTest::newRow("1 x 100000") << QSize(1, 100000) << 49 << 50;
}

// A tiny file of an extreme shape is read at no more than the tile can show.
void TestGallery::extremeShapes()
{
    QFETCH(QSize, size);
    QFETCH(int, left);
    QFETCH(int, right);
    WorkingDir dir;
    QVERIFY(QDir().mkdir("images"));
    MainWindow window;
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    const QString path = savePicture("images/line.png", size, Red);
    QVERIFY(QFileInfo(path).size() < 4096);
    const qint64 before = peakMemory();
    if (before < 0 || !resetPeakMemory())
        QSKIP("the kernel does not report peak memory");
    const qint64 baseline = peakMemory();
    window.galleryPage()->chargePics();
    const qint64 extra = peakMemory() - baseline;
    QVERIFY2(extra < 100 * 1024 * 1024, qPrintable(QStringLiteral("%1 MB extra").arg(extra >> 20)));

    QCOMPARE(list->count(), 1);
    const QImage tile = GalleryTiles::tile(window.galleryPage()->pictureFiles().first());
    QCOMPARE(tile.pixelColor(50, 0), Black);
    QCOMPARE(tile.pixelColor(50, 65), Black);
    if (size.width() > size.height()) {
        checkProbes(tile, {{{left, 30}, Red}, {{right, 30}, Red}, {{50, 30}, Red}, {{50, 66}, White}});
    } else {
        // At most two columns wide: the picture and its frame.
        QVERIFY(tile.pixelColor(left - 1, 30) == White && tile.pixelColor(right + 1, 30) == White);
        QVERIFY(tile.pixelColor(left, 30) != White);
    }
}

// The tiles of a scan from stored thumbnails equal those of the first scan,
// and the stored thumbnails are really used.
void TestGallery::coldAndWarmCache()
{
    WorkingDir dir;
    dir.addSamplePictures();
    addFallback();
    const QString photo = QDir::current().absoluteFilePath("images/photo.png");
    QVERIFY(saveBmp(photo, QSize(300, 200), Red));
    savePicture("images/photo.jpg", QSize(3000, 2000), Blue);
    savePicture("images/tall.png", QSize(100, 300), Green);
    savePicture("images/wide.png", QSize(300, 100), Red);
    writeBytes("images/broken.jpg", QByteArray(4096, '\x42'));

    QHash<QString, QImage> cold;
    {
        MainWindow window;
        for (int row = 0; row < window.galleryPage()->pictureFiles().size(); ++row)
            cold.insert(window.galleryPage()->pictureFiles().at(row).fileName(), galleryIcon(window, row));
    }
    QCOMPARE(cold.size(), 9);
    // Every readable picture left its thumbnail.
    QCOMPARE(QDir(thumbnailRoot + "/normal").entryList(QDir::Files).size(), 8);

    // The same bytes in another colour under the old time: only a stored
    // thumbnail can still show red.
    const QDateTime modified = QFileInfo(photo).lastModified();
    QVERIFY(saveBmp(photo, QSize(300, 200), Blue));
    QVERIFY(setModified(photo, modified));
    ScaledPictureCache::shared().clear();

    MainWindow warm;
    QCOMPARE(warm.galleryPage()->pictureFiles().size(), cold.size());
    for (int row = 0; row < warm.galleryPage()->pictureFiles().size(); ++row) {
        const QString name = warm.galleryPage()->pictureFiles().at(row).fileName();
        QVERIFY2(galleryIcon(warm, row) == cold.value(name), qPrintable(name));
    }
    QVERIFY(near(shownInGallery(warm, rowOf(warm, "photo.png")), Red));
    QVERIFY(near(shownInGallery(warm, rowOf(warm, "photo.jpg")), Blue));
    QVERIFY(near(shownInGallery(warm, rowOf(warm, "tall.png")), Green));
    QVERIFY(near(shownInGallery(warm, rowOf(warm, "tall.png"), QPoint(25, 20)), White));
    QVERIFY(near(shownInGallery(warm, rowOf(warm, "broken.jpg")), Green));
}

// A picture changed since its thumbnail was made gets a new one.
void TestGallery::staleThumbnailIsRemade()
{
    WorkingDir dir;
    const QString path = QDir::current().absoluteFilePath("images/picture.png");
    QVERIFY(saveBmp(path, QSize(300, 200), Red));
    // The name depends on the path alone, so the remade thumbnail has to replace the old one in
    // the same file.
    const QString stored = expectedThumbnail(thumbnailRoot, path);
    {
        MainWindow window;
        QVERIFY(near(shownInGallery(window, 0), Red));
    }
    QVERIFY(QFileInfo::exists(stored));
    QCOMPARE(QImage(stored).text("Thumb::MTime").toLongLong(), secondsModified(path));

    // Ten seconds are enough to change Thumb::MTime, which counts whole seconds. The colour is the
    // only other change, since a BMP of equal dimensions keeps its length.
    const QDateTime later = QFileInfo(path).lastModified().addSecs(10);
    QVERIFY(saveBmp(path, QSize(300, 200), Blue));
    QVERIFY(setModified(path, later));
    // Makes the second window decide between picture and stored thumbnail on what the disk holds.
    ScaledPictureCache::shared().clear();
    MainWindow window;
    QVERIFY(near(shownInGallery(window, 0), Blue));
    const QImage remade(stored);
    QCOMPARE(remade.text("Thumb::MTime").toLongLong(), later.toSecsSinceEpoch());
    QVERIFY(near(remade.pixelColor(64, 40), Blue));
}

void TestGallery::storedThumbnails_data()
{
    // `kind` names the one property in which the planted thumbnail departs from a matching one;
    // `used` tells whether it may still be shown.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("used");
    // A file manager's thumbnail of the same picture, keys through another
    // writer, stands in for the picture (green instead of red).
    QTest::newRow("matching, another program's") << "matching" << true;
    QTest::newRow("only a large one, another program's") << "large only" << true;
    QTest::newRow("other URI") << "uri" << false;
    QTest::newRow("older MTime") << "mtime" << false;
    QTest::newRow("other file size") << "size" << false;
    QTest::newRow("no keys") << "nokeys" << false;
    QTest::newRow("broken file") << "broken" << false;
    QTest::newRow("empty file") << "empty" << false;
    QTest::newRow("larger than normal") << "large" << false;
    QTest::newRow("other shape") << "shape" << false;
}

void TestGallery::storedThumbnails()
{
    QFETCH(QString, kind);
    QFETCH(bool, used);
    WorkingDir dir;
    const QString path = QDir::current().absoluteFilePath("images/picture.png");
    QVERIFY(saveBmp(path, QSize(300, 200), Red));
    const QString stored = expectedThumbnail(thumbnailRoot, path);
    const QString large = QString(stored).replace("/normal/", "/large/");
    QString uri = expectedUri(path);
    qint64 modified = secondsModified(path);
    qint64 bytes = QFileInfo(path).size();
    QSize size(128, 85);
    if (kind == "uri")
        uri = expectedUri(QDir::current().absoluteFilePath("images/other.png"));
    if (kind == "mtime")
        modified -= 100;
    if (kind == "size")
        bytes += 1;
    if (kind == "nokeys")
        uri.clear();
    if (kind == "large")
        size = QSize(300, 200);
    if (kind == "shape")
        size = QSize(60, 128);
    if (kind == "large only")
        QVERIFY(plantThumbnail(large, QSize(256, 171), Green, uri, modified, bytes));
    else
        QVERIFY(plantThumbnail(stored, size, Green, uri, modified, bytes));
    if (kind == "broken")
        writeBytes(stored, QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(300, '\x07'));
    if (kind == "empty")
        writeBytes(stored, QByteArray());
    const QByteArray planted = readFile(stored);

    MainWindow window;
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    QCOMPARE(list->count(), 1);
    QVERIFY(near(shownInGallery(window, 0), used ? Green : Red));
    if (kind == "large only") {
        // Read where it is; nothing written beside it.
        QVERIFY(!QFileInfo::exists(stored));
        return;
    }
    QFile file(stored);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll() == planted, used);
    const QImage now(stored);
    QCOMPARE(now.text("Thumb::URI"), expectedUri(path));
    QCOMPARE(now.text("Thumb::MTime").toLongLong(), secondsModified(path));
    QCOMPARE(now.size(), QSize(128, 85));
}

void TestGallery::writtenThumbnailFollowsTheStandard()
{
    WorkingDir dir;
    const QString path = savePicture(QStringLiteral("images/عکس یک.jpg"), QSize(3000, 2000), Blue);
    MainWindow window;
    QListWidget *list = window.findChild<QListWidget *>("listWidget");
    QVERIFY(list);
    QCOMPARE(list->count(), 1);

    const QString uri = expectedUri(path);
    QVERIFY(uri.startsWith("file:///"));
    QVERIFY(uri.contains("/images/%D8%B9%DA%A9%D8%B3%20%DB%8C%DA%A9.jpg"));
    const QString stored = expectedThumbnail(thumbnailRoot, path);
    QCOMPARE(QDir(thumbnailRoot + "/normal").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(stored).fileName()});
    QCOMPARE(modeOf(thumbnailRoot), 0700);
    QCOMPARE(modeOf(thumbnailRoot + "/normal"), 0700);
    QCOMPARE(modeOf(stored), 0600);

    QImageReader reader(stored);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage thumbnail = reader.read();
    QCOMPARE(thumbnail.size(), QSize(128, 85));
    QVERIFY(near(thumbnail.pixelColor(64, 42), Blue));
    QCOMPARE(thumbnail.text("Thumb::URI"), uri);
    QCOMPARE(thumbnail.text("Thumb::MTime"), QString::number(secondsModified(path)));
    QCOMPARE(thumbnail.text("Thumb::Size"), QString::number(QFileInfo(path).size()));
    QCOMPARE(thumbnail.text("Thumb::Image::Width"), QStringLiteral("3000"));
    QCOMPARE(thumbnail.text("Thumb::Image::Height"), QStringLiteral("2000"));
    // Plain text chunks, not compressed ones.
    QFile raw(stored);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    QVERIFY(bytes.contains(QByteArray("tEXtThumb::URI") + '\0' + uri.toLatin1()));
    QVERIFY(bytes.contains(QByteArray("tEXtThumb::MTime") + '\0'));
    QVERIFY(!bytes.contains("zTXt"));
}

void TestGallery::unwritableCache_data()
{
    QTest::addColumn<QString>("blocked");
    // As a read-only home would: the folders cannot be made.
    QTest::newRow("folder cannot be made") << "folder";
    // As a full disk would: a thumbnail cannot be written.
    QTest::newRow("thumbnail cannot be written") << "file";
}

void TestGallery::unwritableCache()
{
    QFETCH(QString, blocked);
    WorkingDir dir;
    const QFileInfoList pictures = threePictures();
    QString root = thumbnailRoot;
    if (blocked == "folder") {
        root = cacheFolder->filePath("file/thumbnails");
        writeBytes(cacheFolder->filePath("file"), "not a folder");
    } else {
        for (const QFileInfo &picture : pictures)
            QVERIFY(QDir().mkpath(expectedThumbnail(root, picture.absoluteFilePath())));
    }
    ThumbnailCache::shared().setRoot(root);
    const QList<QColor> colours{Red, Green, Blue};
    const auto checkGallery = [&](MainWindow &window) {
        QListWidget *list = galleryList(window);
        QVERIFY(list);
        QCOMPARE(list->count(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(near(shownInGallery(window, rowOf(window, pictures.at(i).fileName())), colours.at(i)));
    };
    MainWindow window;
    checkGallery(window);
    QVERIFY(!ThumbnailCache::shared().isWritable());
    if (blocked == "file") {
        // The thumbnail that could not be put in place leaves nothing behind.
        QStringList blockers;
        for (const QFileInfo &picture : pictures)
            blockers << QFileInfo(expectedThumbnail(root, picture.absoluteFilePath())).fileName();
        blockers.sort();
        QCOMPARE(QDir(root + "/normal").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 blockers);
    }

    // Once unblocked, the rest of this run still does not try again.
    QVERIFY(QFile::remove(cacheFolder->filePath("file")) || blocked == "file");
    for (const QFileInfo &picture : pictures)
        QDir(expectedThumbnail(root, picture.absoluteFilePath())).removeRecursively();
    ScaledPictureCache::shared().clear();
    window.galleryPage()->chargePics();
    checkGallery(window);
    QVERIFY(!QFileInfo::exists(expectedThumbnail(root, pictures.first().absoluteFilePath())));

    // A new start writes them.
    ThumbnailCache::shared().setRoot(root);
    ScaledPictureCache::shared().clear();
    MainWindow next;
    checkGallery(next);
    for (const QFileInfo &picture : pictures)
        QVERIFY(QFileInfo(expectedThumbnail(root, picture.absoluteFilePath())).isFile());
}

void TestGallery::layoutTable_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("viewer");
    QTest::addColumn<bool>("actualSize");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("shown");

    const QSize viewer(800, 640);
    QTest::newRow("small, centred") << QSize(300, 200) << viewer << false << QRect(250, 200, 300, 200)
                                    << QSize(300, 200);
    QTest::newRow("odd sizes") << QSize(301, 201) << QSize(801, 641) << false << QRect(250, 200, 301, 201)
                               << QSize(301, 201);
    QTest::newRow("exactly fits") << QSize(800, 600) << viewer << false << QRect(0, 0, 800, 600) << QSize(800, 600);
    QTest::newRow("one row too tall") << QSize(800, 601) << viewer << false << QRect(1, 0, 798, 600) << QSize(798, 600);
    QTest::newRow("tall") << QSize(1000, 2000) << viewer << false << QRect(250, 0, 300, 600) << QSize(300, 600);
    QTest::newRow("wide, height first then width")
        << QSize(2000, 1000) << viewer << false << QRect(0, 100, 800, 400) << QSize(800, 400);
    QTest::newRow("only too wide") << QSize(1000, 300) << viewer << false << QRect(0, 180, 800, 240) << QSize(800, 240);
    QTest::newRow("actual, small") << QSize(300, 200) << viewer << true << QRect(250, 200, 300, 200) << QSize(300, 200);
    // At its actual size a picture gets all the room it can use, centred
    // where it leaves some: no narrow strip with empty sides.
    QTest::newRow("actual, tall") << QSize(1000, 2000) << viewer << true << QRect(0, 0, 800, 600) << QSize(1000, 2000);
    QTest::newRow("actual, tall and narrow")
        << QSize(500, 2000) << viewer << true << QRect(150, 0, 500, 600) << QSize(500, 2000);
    QTest::newRow("actual, squarish") << QSize(1000, 900) << viewer << true << QRect(0, 0, 800, 600)
                                      << QSize(1000, 900);
    QTest::newRow("actual, wide") << QSize(2000, 1000) << viewer << true << QRect(0, 0, 800, 600) << QSize(2000, 1000);
    QTest::newRow("actual, wide and low")
        << QSize(2000, 300) << viewer << true << QRect(0, 150, 800, 300) << QSize(2000, 300);
    QTest::newRow("no room above the strip") << QSize(300, 200) << QSize(800, 40) << false << QRect() << QSize();
    QTest::newRow("actual, no room") << QSize(300, 200) << QSize(800, 30) << true << QRect() << QSize();
    QTest::newRow("empty viewer") << QSize(300, 200) << QSize(0, 0) << false << QRect() << QSize();
    QTest::newRow("no picture") << QSize(0, 0) << viewer << false << QRect() << QSize();
}

void TestGallery::layoutTable()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, viewer);
    QFETCH(bool, actualSize);
    QFETCH(QRect, area);
    QFETCH(QSize, shown);
    const PictureLayout placed = PictureLayouts::layout(picture, viewer, actualSize);
    QCOMPARE(placed.area, area);
    QCOMPARE(placed.shown, shown);
    // Scrolling is expected when the drawn picture exceeds its area in either direction, and not
    // for an empty result.
    QCOMPARE(placed.scrollable, !shown.isEmpty() && (shown.width() > area.width() || shown.height() > area.height()));
}

void TestGallery::viewerLaysOutAndPlacesButtons()
{
    WorkingDir dir;
    const QString path = savePicture("images/wide.png", QSize(2000, 1000), Red);
    WidgetImage viewer;
    viewer.openPicture(path, {QFileInfo(path)});
    showViewer(viewer, QSize(800, 640));

    QCOMPARE(scrollArea(viewer)->geometry(), QRect(0, 100, 800, 400));
    QCOMPARE(label(viewer)->pixmap().size(), QSize(800, 400));
    QCOMPARE(label(viewer)->size(), QSize(800, 400));
    QCOMPARE(shownColour(viewer), Red);
    // Three buttons of 40 pixels make a block 120 wide, so it starts at (800 - 120) / 2 = 340, on
    // row 640 - 40 = 600.
    QCOMPARE(button(viewer, "btPrevious")->geometry(), QRect(340, 600, 40, 40));
    QCOMPARE(button(viewer, "btRealSizeFitImage")->geometry(), QRect(380, 600, 40, 40));
    QCOMPARE(button(viewer, "btNext")->geometry(), QRect(420, 600, 40, 40));
    QCOMPARE(button(viewer, "btNext")->toolTip(), QStringLiteral("Next image"));
    QCOMPARE(button(viewer, "btPrevious")->toolTip(), QStringLiteral("Previous image"));
    QVERIFY(!button(viewer, "btRealSizeFitImage")->toolTip().isEmpty());
    const QList<QPair<const char *, QString>> icons{{"btPrevious", ":NavigationLeft_SelectionSubpicture.png"},
                                                    {"btRealSizeFitImage", ":Image_2.png"},
                                                    {"btNext", ":NavigationRight_SelectionSubpicture.png"}};
    for (const auto &[name, resource] : icons) {
        const QImage expected = QImage(resource).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(button(viewer, name)->icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32),
                 expected);
    }

    // A resize re-scales, re-centres and moves the buttons.
    viewer.resize(1000, 740);
    QCOMPARE(scrollArea(viewer)->geometry(), QRect(0, 100, 1000, 500));
    QCOMPARE(label(viewer)->pixmap().size(), QSize(1000, 500));
    QCOMPARE(button(viewer, "btPrevious")->pos(), QPoint(440, 700));
    QCOMPARE(button(viewer, "btRealSizeFitImage")->pos(), QPoint(480, 700));
    QCOMPARE(button(viewer, "btNext")->pos(), QPoint(520, 700));
}

// Forward to the end and back to the start; no wrap-around at either end.
void TestGallery::stepping()
{
    WorkingDir dir;
    const QFileInfoList pictures = threePictures();
    WidgetImage viewer;
    viewer.openPicture(pictures.at(0).filePath(), pictures);
    showViewer(viewer, QSize(800, 640));
    QToolButton *next = button(viewer, "btNext");
    QToolButton *previous = button(viewer, "btPrevious");

    // Colour and both buttons are checked together, so a step that changes the picture but forgets
    // a button is caught.
    const auto check = [&](const QColor &colour, bool nextEnabled, bool previousEnabled) {
        QCOMPARE(shownColour(viewer), colour);
        QCOMPARE(next->isEnabled(), nextEnabled);
        QCOMPARE(previous->isEnabled(), previousEnabled);
    };
    check(Red, true, false);
    next->click();
    check(Green, true, true);
    next->click();
    check(Blue, false, true);
    // The button is disabled at the end and would ignore click(). Calling the slot directly
    // reaches its own check of the bounds.
    viewer.btNext_Clicked();
    check(Blue, false, true);
    previous->click();
    previous->click();
    check(Red, true, false);
    viewer.btPrevious_Clicked();
    check(Red, true, false);
    // A stepped-to picture is laid out at once: 200 x 100 centred.
    next->click();
    // (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250. No resize happens here, so the step itself
    // must have laid the picture out.
    QCOMPARE(scrollArea(viewer)->geometry(), QRect(300, 250, 200, 100));
}

// A picture that is not in the list: next leads to the first one.
void TestGallery::pathOutsideTheList()
{
    WorkingDir dir;
    const QFileInfoList pictures = threePictures();
    const QString outside = savePicture("elsewhere/four.png", QSize(200, 100), Black);
    WidgetImage viewer;
    viewer.openPicture(outside, pictures);
    showViewer(viewer, QSize(800, 640));
    QCOMPARE(shownColour(viewer), Black);
    // The picture acts as if it stood before the first entry: there is something ahead of it and
    // nothing behind.
    QVERIFY(button(viewer, "btNext")->isEnabled());
    QVERIFY(!button(viewer, "btPrevious")->isEnabled());
    viewer.btNext_Clicked();
    QCOMPARE(shownColour(viewer), Red);
    // Once inside the list there is no way back to the picture that was opened.
    QVERIFY(!button(viewer, "btPrevious")->isEnabled());

    WidgetImage empty;
    empty.openPicture(outside, {});
    QVERIFY(!button(empty, "btNext")->isEnabled());
    QVERIFY(!button(empty, "btPrevious")->isEnabled());
    // With an empty list neither slot may reach for an entry. Both are called directly because the
    // disabled buttons would swallow a click.
    empty.btNext_Clicked();
    empty.btPrevious_Clicked();
}

void TestGallery::keys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("Right steps forward") << 0 << int(Qt::Key_Right) << 1 << false;
    QTest::newRow("Up steps forward") << 1 << int(Qt::Key_Up) << 2 << false;
    QTest::newRow("Left steps back") << 1 << int(Qt::Key_Left) << 0 << false;
    QTest::newRow("Down steps back") << 2 << int(Qt::Key_Down) << 1 << false;
    QTest::newRow("Right at the end") << 2 << int(Qt::Key_Right) << 2 << false;
    QTest::newRow("Up at the end") << 2 << int(Qt::Key_Up) << 2 << false;
    QTest::newRow("Left at the start") << 0 << int(Qt::Key_Left) << 0 << false;
    QTest::newRow("Down at the start") << 0 << int(Qt::Key_Down) << 0 << false;
    QTest::newRow("other key") << 1 << int(Qt::Key_Space) << 1 << false;
    QTest::newRow("page down") << 1 << int(Qt::Key_PageDown) << 1 << false;
    // Right to left, as the program's window is: the next picture's tile
    // is to the left, and Left goes there.
    QTest::newRow("right to left: Left steps forward") << 0 << int(Qt::Key_Left) << 1 << true;
    QTest::newRow("right to left: Right steps back") << 1 << int(Qt::Key_Right) << 0 << true;
    QTest::newRow("right to left: Up steps forward") << 1 << int(Qt::Key_Up) << 2 << true;
    QTest::newRow("right to left: Left at the end") << 2 << int(Qt::Key_Left) << 2 << true;
}

void TestGallery::keys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, shown);
    QFETCH(bool, rightToLeft);
    WorkingDir dir;
    const QFileInfoList pictures = threePictures();
    const QList<QColor> colours{Red, Green, Blue};
    WidgetImage viewer;
    viewer.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    viewer.openPicture(pictures.at(start).filePath(), pictures);
    showViewer(viewer, QSize(800, 640));
    QSignalSpy captions(&viewer, &WidgetImage::pictureShown);
    QCOMPARE(viewer.focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(&viewer, Qt::Key(key));
    QCOMPARE(shownColour(viewer), colours.at(shown));
    QCOMPARE(button(viewer, "btNext")->isEnabled(), shown < 2);
    QCOMPARE(button(viewer, "btPrevious")->isEnabled(), shown > 0);
    // The tab's caption hears of every step.
    if (shown != start) {
        QCOMPARE(captions.size(), 1);
        QCOMPARE(captions.first().first().toString(), pictures.at(shown).baseName());
    } else {
        QCOMPARE(captions.size(), 0);
    }
    // Next stands where the pictures go on.
    QCOMPARE(button(viewer, "btNext")->x() < button(viewer, "btPrevious")->x(), rightToLeft);
}

// An unreadable picture leaves the viewer empty; the buttons still step.
void TestGallery::unreadablePictureInViewer()
{
    WorkingDir dir;
    // The two unreadable pictures stand between readable ones, so stepping has to pass over to,
    // between and away from them.
    const QFileInfoList pictures{QFileInfo(savePicture("images/one.png", QSize(200, 100), Red)),
                                 QFileInfo(writeBytes("images/broken.png", QByteArray(512, '\x01'))),
                                 QFileInfo(writeBytes("images/flat.png", zeroHeightGif())),
                                 QFileInfo(savePicture("images/three.png", QSize(200, 100), Blue))};
    WidgetImage viewer;
    viewer.openPicture(pictures.at(1).filePath(), pictures);
    showViewer(viewer, QSize(800, 640));
    QVERIFY(label(viewer)->pixmap().isNull());
    QVERIFY(scrollArea(viewer)->geometry().isEmpty());
    QVERIFY(button(viewer, "btNext")->isEnabled());
    QVERIFY(button(viewer, "btPrevious")->isEnabled());
    // Switching the mode with no picture loaded must do nothing harmful. The step that follows
    // goes on from the same place in the list.
    button(viewer, "btRealSizeFitImage")->click();
    viewer.btNext_Clicked();
    QVERIFY(label(viewer)->pixmap().isNull());
    viewer.btNext_Clicked();
    QCOMPARE(shownColour(viewer), Blue);
    viewer.btPrevious_Clicked();
    QVERIFY(label(viewer)->pixmap().isNull());
}

// Too small for the button strip: nothing is shown, nothing breaks.
void TestGallery::tinyViewer()
{
    WorkingDir dir;
    const QString path = savePicture("images/one.png", QSize(200, 100), Red);
    WidgetImage viewer;
    viewer.openPicture(path, {QFileInfo(path)});
    // 20 rows are fewer than the button strip's 40, so no room is left for the picture.
    showViewer(viewer, QSize(30, 20));
    QVERIFY(label(viewer)->pixmap().isNull());
    // Actual size is laid out by another branch, which has to cope with the missing room as well.
    button(viewer, "btRealSizeFitImage")->click();
    QVERIFY(label(viewer)->pixmap().isNull());
    // The mode is now actual size, yet a 200 x 100 picture fits and lands where fitting would put
    // it.
    viewer.resize(800, 640);
    QCOMPARE(scrollArea(viewer)->geometry(), QRect(300, 250, 200, 100));
}

void TestGallery::actualSize()
{
    WorkingDir dir;
    const QFileInfoList pictures{QFileInfo(savePicture("images/wide.png", QSize(2000, 1000), Red)),
                                 QFileInfo(savePicture("images/wide2.png", QSize(2000, 1000), Blue)),
                                 QFileInfo(savePicture("images/small.png", QSize(200, 100), Green))};
    WidgetImage viewer;
    viewer.openPicture(pictures.at(0).filePath(), pictures);
    showViewer(viewer, QSize(800, 640));
    QToolButton *toggle = button(viewer, "btRealSizeFitImage");
    QScrollArea *area = scrollArea(viewer);

    toggle->click();
    // Fitted to 600 rows the area would be 1200 wide. It is kept to the viewer's 800, so it fills
    // all the room above the buttons.
    QCOMPARE(area->geometry(), QRect(0, 0, 800, 600));
    // A resizable scroll area would shrink the label to the viewport, and there would be nothing
    // to scroll.
    QVERIFY(!area->widgetResizable());
    QCOMPARE(label(viewer)->size(), QSize(2000, 1000));
    QCOMPARE(label(viewer)->pixmap().size(), QSize(2000, 1000));
    // Scrolled to the middle of the picture.
    for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum() / 2);
    }
    // At least the 1200 columns that do not fit; a vertical bar takes some of the viewport's width
    // and raises the maximum further.
    QVERIFY(area->horizontalScrollBar()->maximum() >= 2000 - 800);

    // The resize handler keeps the mode.
    viewer.resize(900, 640);
    QCOMPARE(area->geometry(), QRect(0, 0, 900, 600));
    QCOMPARE(label(viewer)->size(), QSize(2000, 1000));

    toggle->click();
    // Fitted to the new width of 900 the picture is 450 high and starts at (600 - 450) / 2 = 75.
    QCOMPARE(area->geometry(), QRect(0, 75, 900, 450));
    QVERIFY(area->widgetResizable());
    QCOMPARE(label(viewer)->size(), QSize(900, 450));

    // Stepping returns to fit-to-window.
    toggle->click();
    viewer.btNext_Clicked();
    QCOMPARE(shownColour(viewer), Blue);
    QCOMPARE(area->geometry(), QRect(0, 75, 900, 450));

    // A picture that fits looks the same in both modes.
    viewer.btNext_Clicked();
    const QRect fitted = area->geometry();
    toggle->click();
    QCOMPARE(area->geometry(), fitted);
    QCOMPARE(label(viewer)->pixmap().size(), QSize(200, 100));
}

// One mode for every viewer, reset whenever a viewer is built.
void TestGallery::actualSizeModeIsSharedAndReset()
{
    WorkingDir dir;
    const QString path = savePicture("images/wide.png", QSize(2000, 1000), Red);
    WidgetImage first;
    first.openPicture(path, {QFileInfo(path)});
    showViewer(first, QSize(800, 640));
    WidgetImage second;
    second.openPicture(path, {QFileInfo(path)});
    showViewer(second, QSize(800, 640));

    // Only the first viewer's button is clicked; the second keeps its old layout until something
    // makes it lay out again.
    button(first, "btRealSizeFitImage")->click();
    // One extra row is enough to trigger that layout. It now follows the shared mode and fills 641
    // - 40 = 601 rows.
    second.resize(800, 641);
    QCOMPARE(scrollArea(second)->geometry(), QRect(0, 0, 800, 601));

    // Building it is enough to reset the mode; it is neither shown nor given a picture.
    WidgetImage third;
    first.resize(801, 640);
    // Fitted again: 801 columns give 400 rows after rounding down, placed at (600 - 400) / 2 =
    // 100.
    QCOMPARE(scrollArea(first)->geometry(), QRect(0, 100, 801, 400));
}

void TestGallery::viewerKeepsTheKeyboard_data()
{
    // `clicked` names the part that receives the mouse click. The scroll bar row needs actual
    // size, as a fitted picture has nothing to scroll.
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("actualSize");
    QTest::newRow("picture") << "picture" << false;
    QTest::newRow("grey margin") << "margin" << false;
    QTest::newRow("picture shown at actual size") << "picture" << true;
    QTest::newRow("mode button") << "mode" << false;
    QTest::newRow("scroll bar") << "bar" << true;
}

// Wherever the viewer is clicked, the arrow keys step through the pictures.
void TestGallery::viewerKeepsTheKeyboard()
{
    QFETCH(QString, clicked);
    QFETCH(bool, actualSize);
    WorkingDir dir;
    const QFileInfoList pictures{QFileInfo(savePicture("images/one.png", QSize(1200, 1000), Red)),
                                 QFileInfo(savePicture("images/two.png", QSize(1200, 1000), Green)),
                                 QFileInfo(savePicture("images/three.png", QSize(1200, 1000), Blue))};
    QWidget window;
    window.resize(800, 700);
    // The viewer is a child here, so the window owns and deletes it, and another widget in the
    // same window can hold the focus.
    auto *viewer = new WidgetImage(&window);
    viewer->setGeometry(0, 0, 800, 640);
    auto *other = new QToolButton(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 650, 40, 40);
    viewer->openPicture(pictures.at(0).filePath(), pictures);
    window.show();
    window.activateWindow();
    // Qt reports a focus widget only for an active window, so the focus checks below depend on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (actualSize)
        button(*viewer, "btRealSizeFitImage")->click();
    // Takes the keyboard away from the viewer, so the focus found after the click must have been
    // won by that click.
    other->setFocus();
    QCOMPARE(QApplication::focusWidget(), other);

    QWidget *target = viewer;
    // The picture of 1200 x 1000 is fitted to 720 x 600 and starts at x = 40, so this point lies
    // in the margin beside it, on the viewer itself.
    QPoint at(5, 5);
    if (clicked == "picture") {
        target = label(*viewer);
        at = target->rect().center();
    } else if (clicked == "mode") {
        target = button(*viewer, "btRealSizeFitImage");
        at = target->rect().center();
    } else if (clicked == "bar") {
        target = scrollArea(*viewer)->verticalScrollBar();
        QTRY_VERIFY(target->isVisible());
        at = target->rect().center();
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QCOMPARE(QApplication::focusWidget(), viewer);
    // Sent to the window and not to the viewer, so Qt passes the key on to whichever widget has
    // the focus, as it does with a real keyboard.
    QTest::keyClick(window.windowHandle(), Qt::Key_Right);
    QCOMPARE(shownColour(*viewer), Green);
    QTest::keyClick(window.windowHandle(), Qt::Key_Right);
    QCOMPARE(shownColour(*viewer), Blue);
    QTest::keyClick(window.windowHandle(), Qt::Key_Left);
    QCOMPARE(shownColour(*viewer), Green);
}

// Creates the application object that widgets need and runs the slots. The moc output is included
// after it because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestGallery)
#include "TestGallery.moc"
