#include "gallery/CameraPreview.h"
#include "gallery/ThumbnailCache.h"
#include "gallery/TilePicture.h"
#include "gallery/WidgetImage.h"
#include "support/CameraPhoto.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QColor Red(255, 0, 0);
const QColor Green(0, 160, 0);
const QColor Blue(0, 0, 255);
const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);

// The picture as it is meant to be seen: red, green, blue and a last
// quadrant clockwise from the top left, so that every turn and mirror shows.
QImage upright(const QSize &size, const QColor &last)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Red);
    painter.fillRect(w, 0, size.width() - w, h, Green);
    painter.fillRect(0, h, w, size.height() - h, Blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, last);
    return image;
}

// The photograph's own last quadrant is white, its preview's black: a tile
// shows which of the two it was made from.
const QSize PhotoSize(300, 200);
const QSize PreviewSize(160, 107);

bool near(const QColor &shown, const QColor &expected)
{
    return qAbs(shown.red() - expected.red()) < 48 && qAbs(shown.green() - expected.green()) < 48
        && qAbs(shown.blue() - expected.blue()) < 48;
}

// What the quadrants of `image` show, compared with red, green, blue and
// `last`; empty when all four are right.
QString wrongQuadrants(const QImage &image, const QColor &last)
{
    if (image.isNull())
        return QStringLiteral("no picture");
    const int w = image.width();
    const int h = image.height();
    const QList<std::pair<QPoint, QColor>> probes{
        {{w / 4, h / 4}, Red}, {{3 * w / 4, h / 4}, Green}, {{w / 4, 3 * h / 4}, Blue}, {{3 * w / 4, 3 * h / 4}, last}};
    QStringList wrong;
    for (const auto &[at, colour] : probes) {
        const QColor shown = image.pixelColor(at);
        if (!near(shown, colour))
            wrong << QStringLiteral("(%1,%2) is %3, not %4").arg(at.x()).arg(at.y()).arg(shown.name(), colour.name());
    }
    return wrong.join(QLatin1String("; "));
}

enum class Preview { None, Fitting, Garbage, Truncated, TooSmall, Letterboxed, NoExif };

QByteArray previewBytes(Preview kind, int orientation)
{
    const QImage fitting = CameraPhoto::stored(upright(PreviewSize, Black), orientation);
    switch (kind) {
    case Preview::Fitting: return CameraPhoto::jpeg(fitting);
    case Preview::Garbage: return QByteArray("\xff\xd8\xff\xe0") + QByteArray(3000, '\x5a');
    case Preview::Truncated: {
        const QByteArray whole = CameraPhoto::jpeg(fitting);
        return whole.left(whole.size() / 2);
    }
    case Preview::TooSmall: return CameraPhoto::jpeg(fitting.scaled(PreviewSize / 2));
    case Preview::Letterboxed: {
        // A 4:3 preview with black bands, as some cameras make for 3:2 photographs.
        QImage boxed(160, 120, QImage::Format_RGB32);
        boxed.fill(Black);
        QPainter(&boxed).drawImage(0, 6, fitting);
        return CameraPhoto::jpeg(boxed);
    }
    case Preview::None:
    case Preview::NoExif: break;
    }
    return QByteArray();
}

QString writePhoto(const QString &name, int orientation, Preview preview)
{
    const QByteArray picture = CameraPhoto::jpeg(CameraPhoto::stored(upright(PhotoSize, White), orientation));
    const QByteArray bytes = preview == Preview::NoExif
        ? picture
        : CameraPhoto::withExif(picture, orientation, previewBytes(preview, orientation));
    const QString path = QDir::current().absoluteFilePath(name);
    writeFile(path, bytes);
    return path;
}

} // namespace

class TestExif : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void previewOrDecode_data();
    void previewOrDecode();
    void orientations_data();
    void orientations();
    void sidewaysThumbnailIsRemade();

private:
    std::unique_ptr<QTemporaryDir> cacheFolder;
    std::unique_ptr<ThumbnailCache> thumbnails;
};

void TestExif::init()
{
    cacheFolder = std::make_unique<QTemporaryDir>();
    thumbnails = std::make_unique<ThumbnailCache>(cacheFolder->filePath(QStringLiteral("thumbnails")));
    QVERIFY(thumbnails->prepare());
}

void TestExif::previewOrDecode_data()
{
    QTest::addColumn<Preview>("preview");
    // The colour of the last quadrant: black from the preview, white when
    // the photograph itself was decoded.
    QTest::addColumn<QColor>("last");
    QTest::newRow("preview large enough") << Preview::Fitting << Black;
    QTest::newRow("EXIF without a preview") << Preview::None << White;
    QTest::newRow("no EXIF at all") << Preview::NoExif << White;
    QTest::newRow("preview that is no picture") << Preview::Garbage << White;
    QTest::newRow("preview cut off halfway") << Preview::Truncated << White;
    QTest::newRow("preview smaller than the thumbnail") << Preview::TooSmall << White;
    QTest::newRow("preview of another shape") << Preview::Letterboxed << White;
}

// The tile comes from the preview only when it holds a whole thumbnail's
// worth of the photograph; the shared thumbnail is written either way.
void TestExif::previewOrDecode()
{
    QFETCH(Preview, preview);
    QFETCH(QColor, last);
    WorkingDir dir;
    const QString path = writePhoto("photo.jpg", 1, preview);

    const TilePicture tile = TilePicture::read(path, thumbnails.get());
    QCOMPARE(tile.width, 97);
    QCOMPARE(tile.picture.size(), QSize(97, 65));
    QCOMPARE(wrongQuadrants(tile.picture, last), QString());

    const QFileInfo file(path);
    const QImage stored = thumbnails->find(ThumbnailCache::uriFor(path), file.lastModified().toSecsSinceEpoch(),
                                           file.size());
    QCOMPARE(stored.size(), QSize(128, 85));
    QCOMPARE(wrongQuadrants(stored, last), QString());
    // Read again, the tile is the stored thumbnail's.
    QCOMPARE(wrongQuadrants(TilePicture::read(path, thumbnails.get()).picture, last), QString());
}

void TestExif::orientations_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("withPreview");
    const char *const names[] = {"",           "as stored",    "mirrored",    "turned half", "flipped",
                                 "transposed", "turned right", "transversed", "turned left"};
    for (int orientation = 1; orientation <= 8; ++orientation)
        for (const bool withPreview : {false, true})
            QTest::addRow("%d %s, %s", orientation, names[orientation], withPreview ? "preview" : "decoded")
                << orientation << withPreview;
}

// The tile, the shared thumbnail and the viewer all show the photograph the
// right way up, whether the tile came from the preview or the picture.
void TestExif::orientations()
{
    QFETCH(int, orientation);
    QFETCH(bool, withPreview);
    WorkingDir dir;
    const QString path = writePhoto("photo.jpg", orientation, withPreview ? Preview::Fitting : Preview::None);
    const QColor last = withPreview ? Black : White;

    const TilePicture tile = TilePicture::read(path, thumbnails.get());
    QCOMPARE(tile.picture.size(), QSize(97, 65));
    QCOMPARE(wrongQuadrants(tile.picture, last), QString());
    const QFileInfo file(path);
    const QImage stored = thumbnails->find(ThumbnailCache::uriFor(path), file.lastModified().toSecsSinceEpoch(),
                                           file.size());
    QCOMPARE(stored.size(), QSize(128, 85));
    QCOMPARE(wrongQuadrants(stored, last), QString());

    // The viewer shows the photograph itself, turned.
    WidgetImage viewer;
    viewer.openPicture(path, {file});
    viewer.resize(800, 640);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    const QImage shown = viewer.findChild<QLabel *>(QStringLiteral("label"))->pixmap().toImage();
    QCOMPARE(shown.size(), PhotoSize);
    QCOMPARE(wrongQuadrants(shown, White), QString());
}

// A thumbnail stored before orientations were read shows the picture as
// stored: its shape no longer fits the photograph, and it is made again.
void TestExif::sidewaysThumbnailIsRemade()
{
    WorkingDir dir;
    const QString path = writePhoto("photo.jpg", 6, Preview::None);
    const QFileInfo file(path);
    const QString uri = ThumbnailCache::uriFor(path);
    const QImage sideways = CameraPhoto::stored(upright(QSize(128, 85), White), 6);
    thumbnails->store(uri, file.lastModified().toSecsSinceEpoch(), file.size(), QSize(200, 300), sideways);
    QCOMPARE(thumbnails->find(uri, file.lastModified().toSecsSinceEpoch(), file.size()).size(), QSize(85, 128));

    QCOMPARE(wrongQuadrants(TilePicture::read(path, thumbnails.get()).picture, White), QString());
    const QImage remade = thumbnails->find(uri, file.lastModified().toSecsSinceEpoch(), file.size());
    QCOMPARE(remade.size(), QSize(128, 85));
    QCOMPARE(wrongQuadrants(remade, White), QString());
}

QTEST_MAIN(TestExif)
#include "TestExif.moc"
