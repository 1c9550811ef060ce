// Start-up of the real window on the seed library copied 1000 and 3000
// times: when the window shows, the longest pause of the event loop after
// the splash shows, when the texts and the word index are ready, a
// common-word and a rare-word search through the search tab, and the peak
// memory against the size of all the library's cells as UTF-16 text. Each
// run is a fresh process started the way the program starts; pin the
// benchmark with taskset and the runs inherit it.
//
//   bench_startup [copies...]     the library sizes (default: 1000 3000)

#include "bench/BenchTiming.h"
#include "bench/SeedLibrary.h"

#include "app/MainTab.h"
#include "app/MainWindow.h"
#include "app/ShowTimer.h"
#include "app/ToolkitTranslation.h"
#include "resources/AppFonts.h"
#include "search/DBSearch.h"
#include "search/SearchPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSplashScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

const char *const childFlag = "--run-in";

// Milliseconds since the kernel started this process.
double sinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Field 22, counted after the command name's closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (now.tv_sec + now.tv_nsec / 1e9) * 1000.0 - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// One start-up, as main() does it, in the current folder.
int runOnce(int argc, char *argv[], qint64 cellBytes)
{
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    ToolkitTranslation::install();
    const QPixmap splashPicture(QStringLiteral("images/logo.jpg"));
    AppFonts::registerFonts();
    QSplashScreen splash(splashPicture);
    splash.show();
    const double splashShown = sinceProcessStart();

    // Fires as often as the loop lets it; the longest interval between two
    // timeouts is the longest the loop did not run.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestGap = 0;
    qint64 longestGapAt = 0;
    QTimer gaps;
    gaps.setTimerType(Qt::PreciseTimer);
    gaps.setInterval(2);
    QObject::connect(&gaps, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - last > longestGap) {
            longestGap = now - last;
            longestGapAt = now;
        }
        last = now;
    });
    gaps.start();
    ShowTimer showTimer;

    MainWindow window;
    const double constructed = sinceProcessStart();

    double windowShown = -1;
    double textsReady = -1;
    double indexReady = -1;
    showTimer.begin(&window, &splash);
    QObject::connect(&showTimer, &QTimer::timeout, [&] {
        if (windowShown < 0 && window.isVisible())
            windowShown = sinceProcessStart();
    });

    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (textsReady < 0 && window.search()->textsReady())
            textsReady = sinceProcessStart();
        if (indexReady < 0 && window.search()->indexReady())
            indexReady = sinceProcessStart();
        // Watch the loop a while longer than everything start-up begins.
        if (windowShown >= 0 && indexReady >= 0 && sinceProcessStart() > std::max(windowShown, indexReady) + 500)
            app.quit();
    });
    watch.start();
    app.exec();
    gaps.stop();

    const long startupPeak = statusKb("VmHWM");
    const SearchTexts &texts = window.search()->texts();
    QStringList firstTexts;
    for (int row = 0; row < std::min(200, texts.rowCount()); ++row)
        firstTexts.append(texts.cell(row, DBSearch::TextColumn));
    const QString common = commonestWord(firstTexts);
    window.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(tabIndex(MainTab::Search));
    SearchPage *page = window.searchPage();
    auto *box = page->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    const auto *count = page->findChild<QLabel *>(QStringLiteral("label_2"));
    QString label;
    const auto search = [&](const QString &query) {
        return medianMs(7, [&] {
            box->setText(query);
            page->on_pushButton_clicked();
            label = count->text();
        });
    };
    const double commonMs = search(common);
    const QString commonLabel = label;
    const QString rare = rarestWord(firstTexts);
    const double rareMs = search(rare);
    std::printf("window shown %.0f ms after the process started (splash %.0f ms, constructor done %.0f ms)\n",
                windowShown, splashShown, constructed);
    std::printf("longest event-loop pause after the splash showed: %lld ms (at %lld ms)\n", longestGap, longestGapAt);
    std::printf("texts ready %.0f ms, word index ready %.0f ms after the process started: %.0f ms after the "
                "window\n",
                textsReady, indexReady, indexReady - windowShown);
    const qint64 peak = statusKb("VmHWM");
    std::printf("peak memory (VmHWM) after start-up: %.0f MiB; after the searches: %.0f MiB = %.2f x the cells\n",
                startupPeak / 1024.0, peak / 1024.0, cellBytes > 0 ? peak * 1024.0 / cellBytes : 0.0);
    std::printf("search tab, commonest word %s: %.2f ms (%s); the rarest word %s: %.2f ms (%s) (median of 7)\n",
                qPrintable(common), commonMs, qPrintable(commonLabel), qPrintable(rare), rareMs, qPrintable(label));
    return 0;
}

// Every cell of both tables as UTF-16 text, in bytes: what holding the
// library as strings costs at the least.
qint64 cellBytesOf(const QString &file)
{
    DBConnection db(file);
    // length() counts the characters of a value's text; a NULL counts none.
    const auto sumOf = [](const QString &table, const QStringList &columns) {
        QStringList totals;
        for (const QString &column : columns)
            totals << QStringLiteral("total(length(%1))").arg(column);
        return QStringLiteral("(SELECT %1 FROM %2)").arg(totals.join(QLatin1String(" + ")), table);
    };
    const QString sum = db.selectValue(
        QStringLiteral("SELECT %1 + %2;")
            .arg(sumOf(QStringLiteral("table1"),
                       {"id", "Name", "Parent_ID", "Type", "rating", "ordering", "Date", "BookId"}),
                 sumOf(QStringLiteral("table1Value"), {"id", "idText", "Text", "Page", "BookId"})));
    return qint64(sum.toDouble()) * 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], childFlag) == 0) {
        if (chdir(argv[2]) != 0)
            return 1;
        return runOnce(argc, argv, QByteArray(argv[3]).toLongLong());
    }
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int a = 1; a < argc; ++a)
        sizes.append(QByteArray(argv[a]).toInt());
    if (sizes.isEmpty())
        sizes = {1000, 3000};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY")) && !environment.contains(QStringLiteral("WAYLAND_DISPLAY"))
        && !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::printf("platform: %s\n\n",
                qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("display"))));
    for (const int copies : sizes) {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("db"));
        if (copies < 1 || !writeSeedLibrary(file, copies)) {
            std::printf("could not write the library x%d\n", copies);
            return 1;
        }
        const qint64 cells = cellBytesOf(file);
        std::printf("seed library x%d written (%.0f MB); all its cells as UTF-16: %.0f MiB\n\n", copies,
                    QFileInfo(file).size() / 1e6, cells / 1048576.0);
        const int runs = 3;
        for (int run = 1; run <= runs; ++run) {
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(childFlag), folder.path(), QString::number(cells)});
            std::printf("x%d, run %d of %d\n", copies, run, runs);
            std::fflush(stdout);
            child.waitForFinished(-1);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
