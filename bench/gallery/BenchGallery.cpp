// Cost of building the gallery over 300 photographs of 3000 x 2000 pixels:
// the first scan (listing images/ and drawing every thumbnail, as the gallery
// tab does, with no thumbnail stored anywhere) on one core
// and on all cores, the scan from the desktop's thumbnail cache as in a new
// start, the rebuild after one downloaded picture, and the picture reading
// inside a scan, asked of the decoder at thumbnail size against a full-size
// load scaled afterwards. Two sets, since decoding time follows the amount of
// compressed data: detailed photographs (fine lines and sensor-like noise,
// about the size a camera writes) and plain pictures (gradients and soft
// shapes only). A third set are camera photographs: the detailed ones with
// the small preview a camera embeds in its EXIF data, a quarter of them
// stored on their side with the orientation that turns them upright. The
// first scan is also measured on two cores. The thumbnail cache lives in
// the benchmark's own folder.
//
// Run as ./bench_gallery [detailed] [plain] [camera] (all three sets by
// default); the one- and two-core figures pin the process themselves, to the
// first cores it may use.

#include "bench/BenchTiming.h"
#include "gallery/GalleryTiles.h"
#include "gallery/ScaledPictureCache.h"
#include "gallery/ThumbnailCache.h"
#include "support/CameraPhoto.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sched.h>
#include <time.h>

namespace {

constexpr int PictureCount = 300;
const QSize PictureSize(3000, 2000);

// A photograph-like picture: sky and ground gradients and soft shapes; when
// `detailed`, also fine lines and sensor-like noise, so the encoder has real
// detail to keep.
QImage photograph(QRandomGenerator &random, bool detailed)
{
    QImage image(PictureSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, PictureSize.height());
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
    sky.setColorAt(0.6, QColor::fromHsv(random.bounded(360), 80, 200));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 160, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(60, 220), random.bounded(60, 255), 150));
        painter.drawEllipse(QPointF(random.bounded(PictureSize.width()), random.bounded(PictureSize.height())),
                            random.bounded(40, 500), random.bounded(40, 400));
    }
    if (detailed) {
        for (int i = 0; i < 400; ++i) {
            painter.setPen(QPen(QColor::fromHsv(random.bounded(360), 100, random.bounded(256)), random.bounded(1, 4)));
            painter.drawLine(random.bounded(PictureSize.width()), random.bounded(PictureSize.height()),
                             random.bounded(PictureSize.width()), random.bounded(PictureSize.height()));
        }
    }
    painter.end();
    if (!detailed)
        return image;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(25u)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    return image;
}

double medianSeconds(int runs, const std::function<void()> &work)
{
    return medianMs(runs, work) / 1000;
}

// Sets the CPUs of every thread of the process; threads started later
// inherit them from the thread that starts them.
void pinProcess(const cpu_set_t &cpus)
{
    const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads)
        sched_setaffinity(thread.toInt(), sizeof cpus, &cpus);
}

// Runs `work` with the whole process on the first `cores` cores it may use
// and the pool at as many threads.
double onCores(int cores, const std::function<double()> &work)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    cpu_set_t some;
    CPU_ZERO(&some);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
            ++taken;
        }
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(taken);
    pinProcess(some);
    const double seconds = work();
    pinProcess(all);
    pool->setMaxThreadCount(threads);
    return seconds;
}

double processSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Other work on the machine takes cores from the all-core figures.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("unknown");
}

int thumbnailWidth(const QSize &size)
{
    return int(double(size.width()) / size.height() * 65);
}

enum class Kind { Detailed, Plain, Camera };

// A photograph as `kind` says, written at `path`.
bool savePhotograph(QRandomGenerator &random, Kind kind, int index, const QString &path)
{
    const QImage picture = photograph(random, kind != Kind::Plain);
    if (kind != Kind::Camera)
        return picture.save(path, "JPEG", 90);
    const int orientation = index % 4 == 3 ? 6 : 1;
    const QImage stored = CameraPhoto::stored(picture, orientation);
    const QByteArray preview = CameraPhoto::jpeg(stored.scaled(stored.size().scaled(160, 160, Qt::KeepAspectRatio),
                                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                                 85);
    QFile file(path);
    const QByteArray bytes = CameraPhoto::withExif(CameraPhoto::jpeg(stored, 90), orientation, preview);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool measure(const char *title, Kind kind)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("images"))) {
        std::fprintf(stderr, "cannot make the picture folder\n");
        return false;
    }
    QRandomGenerator random(5);
    qint64 bytes = 0;
    for (int i = 0; i < PictureCount; ++i) {
        const QString path = dir.filePath(QStringLiteral("images/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        if (!savePhotograph(random, kind, i, path)) {
            std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
            return false;
        }
        bytes += QFileInfo(path).size();
    }
    std::printf("\n%s: %d JPEGs of %dx%d, %.2f MB each on average; load average now: %s\n", title, PictureCount,
                PictureSize.width(), PictureSize.height(), bytes / 1e6 / PictureCount, loadAverage().constData());

    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString thumbnails = dir.filePath(QStringLiteral("cache/thumbnails"));
    ThumbnailCache::shared().setRoot(thumbnails);
    // The gallery's scan: the files of images/, each drawn as its thumbnail.
    int drawn = 0;
    const auto scan = [&] {
        GalleryTiles::forEachThumbnail(GalleryTiles::pictureFiles(dir.filePath(QStringLiteral("images"))),
                                       [&](int, const QImage &thumbnail) { drawn += !thumbnail.isNull(); });
    };
    scan(); // also warms the file cache
    const QFileInfoList files = GalleryTiles::pictureFiles(dir.filePath(QStringLiteral("images")));
    if (files.size() != PictureCount || drawn != PictureCount) {
        std::fprintf(stderr, "the gallery found %d pictures and drew %d\n", int(files.size()), drawn);
        return false;
    }

    // Nothing read before, in memory or in the thumbnail cache.
    const auto firstScan = [&] {
        ScaledPictureCache::shared().clear();
        QDir(thumbnails).removeRecursively();
        ThumbnailCache::shared().setRoot(thumbnails);
        scan();
    };
    const double oneCoreScan = onCores(1, [&] { return medianSeconds(3, firstScan); });
    const double twoCoreScan = onCores(2, [&] { return medianSeconds(3, firstScan); });
    const double cpuBefore = processSeconds();
    const double coldScan = medianSeconds(3, firstScan);
    const double coldCpu = (processSeconds() - cpuBefore) / 3;
    const int written = int(QDir(thumbnails + QStringLiteral("/normal")).entryList(QDir::Files).size());
    // A new start: nothing in memory, every thumbnail stored.
    const double cacheScan = medianSeconds(5, [&] {
        ScaledPictureCache::shared().clear();
        scan();
    });
    // The downloader saves a picture into images/ and rescans.
    QDir(dir.path()).mkdir(QStringLiteral("downloads"));
    for (int i = 0; i < 5; ++i)
        savePhotograph(random, kind, i, dir.filePath(QStringLiteral("downloads/new%1.jpg").arg(i)));
    int added = 0;
    const double rebuild = medianSeconds(5, [&] {
        const QString name = QStringLiteral("new%1.jpg").arg(added++);
        QFile::rename(dir.filePath(QStringLiteral("downloads/") + name),
                      dir.filePath(QStringLiteral("images/") + name));
        scan();
    });
    // The reading step of a tile, as the gallery does it.
    const double scaledRead = medianSeconds(3, [&] {
        for (const QFileInfo &file : files) {
            QImageReader reader(file.filePath());
            reader.setScaledSize(QSize(thumbnailWidth(reader.size()), 65));
            if (reader.read().isNull())
                std::fprintf(stderr, "unreadable %s\n", qPrintable(file.fileName()));
        }
    });
    // The same picture loaded at full size and scaled afterwards.
    const double fullRead = medianSeconds(3, [&] {
        for (const QFileInfo &file : files) {
            const QImage full(file.filePath());
            if (full.scaled(thumbnailWidth(full.size()), 65, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).isNull())
                std::fprintf(stderr, "unreadable %s\n", qPrintable(file.fileName()));
        }
    });
    QDir::setCurrent(previous);

    std::printf("  first scan, %d pictures, 1 core (median of 3):      %.3f s (%.2f ms per picture)\n", PictureCount,
                oneCoreScan, oneCoreScan * 1000 / PictureCount);
    std::printf("  first scan, %d pictures, 2 cores (median of 3):     %.3f s (%.2f ms per picture)\n", PictureCount,
                twoCoreScan, twoCoreScan * 1000 / PictureCount);
    std::printf(
        "  first scan, %d pictures, %d cores (median of 3):    %.3f s (%.2f ms per picture), %d thumbnails written\n",
        PictureCount, QThread::idealThreadCount(), coldScan, coldScan * 1000 / PictureCount, written);
    std::printf("  processor time of one such scan, all threads:       %.3f s (%.1f cores busy on average)\n", coldCpu,
                coldCpu / coldScan);
    std::printf("  scan from the thumbnail cache (median of 5):        %.3f s\n", cacheScan);
    std::printf("  rebuild after one new picture (median of 5):        %.3f s\n", rebuild);
    std::printf("  scaled read (median of 3):                          %.3f s (%.2f ms per picture)\n", scaledRead,
                scaledRead * 1000 / PictureCount);
    std::printf("  full load + scale (median of 3):                    %.3f s (%.2f ms per picture)\n", fullRead,
                fullRead * 1000 / PictureCount);
    std::printf("  full load / scaled read:                            %.1f x\n", fullRead / scaledRead);
    std::printf("  targets (first scan <= 1 s on all cores, from the cache <= 0.15 s): first %s, cache %s\n",
                coldScan <= 1 ? "met" : "NOT met", cacheScan <= 0.15 ? "met" : "NOT met");
    if (kind == Kind::Camera)
        std::printf("  target for camera photographs (first scan <= 0.3 s on 2 cores): %s\n",
                    twoCoreScan <= 0.3 ? "met" : "NOT met");
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("threads available: %d; load average before: %s\n", QThread::idealThreadCount(),
                loadAverage().constData());
    // Sets named on the command line alone, all three by default.
    const QStringList named = app.arguments().mid(1);
    const auto wanted = [&named](const char *set) { return named.isEmpty() || named.contains(QLatin1String(set)); };
    const bool ok = (!wanted("detailed") || measure("detailed photographs", Kind::Detailed))
        && (!wanted("plain") || measure("plain pictures", Kind::Plain))
        && (!wanted("camera") || measure("camera photographs, with their previews", Kind::Camera));
    return ok ? 0 : 1;
}
