// Figures for the online lists and downloads: filling the update list from
// a large list file, and receiving a large file over loopback with the
// downloader (progress bar and label live) against a bare network request
// that only writes the body to a file.
// Then 1 GiB over loopback with the downloader against curl on the same
// server, with the peak memory the download added (VmHWM); the same 1 GiB
// broken at 90 % and continued, with what the server sent in all; and what
// a refresh pays for a dead or silent first source before the next.
// Usage: bench_online [megabytes] [large megabytes]   (default 200 and 1024)

#include "app/MainWindow.h"
#include "bench/BenchTiming.h"
#include "online/Downloader.h"
#include "online/RefreshFlow.h"
#include "online/UpdatePage.h"
#include "store/DBConnection.h"
#include "store/ListReader.h"
#include "store/Questions.h"
#include "store/Seeding.h"
#include "store/Utility.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProgressBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Builds the list by hand: each multiple of 100 closes the open group and starts the next, so
// entry 200 ends "Group 1" and opens "Group 2". The last group is closed in the return, which is
// why at least one entry is needed for well-formed XML. Names, sizes and addresses derive from the
// index, so a given count always yields the same bytes.
QByteArray listOf(int entries)
{
    static const char *kinds[] = {"pic", "app", "data", "other", "video"};
    QByteArray xml = "<list>";
    for (int i = 0; i < entries; ++i) {
        if (i % 100 == 0)
            xml += (i ? "</root>" : "") + QByteArray("<root Name=\"Group ") + QByteArray::number(i / 100) + "\">";
        xml += "<Item Name=\"Entry " + QByteArray::number(i) + "\" typep=\"" + kinds[i % 5] + "\" text=\"file"
            + QByteArray::number(i) + ".jpg\" size=\"" + QByteArray::number(i) + "\" url=\"http://127.0.0.1/f"
            + QByteArray::number(i) + "\"/>";
    }
    return xml + "</root></list>";
}

void benchLists()
{
    WorkingDir dir;
    {
        DBConnection db(QStringLiteral("db"));
        Seeding::seedIfNeeded(&db, Utility());
    }
    MainWindow window;
    std::printf("update list fill (parse, offered rule, rows), median of 5:\n");
    for (const int entries : {1000, 10000, ListReader::MaxEntries}) {
        const QByteArray xml = listOf(entries);
        QFile file(QStringLiteral("update.xml"));
        file.open(QIODevice::WriteOnly);
        file.write(xml);
        file.close();
        const double parse = medianMs(5, [&] { ListReader::parse(xml); });
        const double fill = medianMs(5, [&] { window.updatePage()->treeCharge(); });
        std::printf("  %6d entries (%5.1f MB): parse %7.1f ms, whole fill %7.1f ms\n", entries, xml.size() / 1e6, parse,
                    fill);
    }
}

// The bar and the label follow the downloader as on the update page.
void showOn(Downloader &downloader, QProgressBar &bar, QLabel &label)
{
    QObject::connect(&downloader, &Downloader::progressChanged, &bar, [&bar](int value, int maximum) {
        bar.setMaximum(maximum);
        bar.setValue(value);
    });
    QObject::connect(&downloader, &Downloader::statusChanged, &label, &QLabel::setText);
}

// Returns the seconds from issuing the request until the file is closed. Opening the file and
// creating the manager happen before the timer starts and are not counted.
double bareFetch(const QString &address, const QString &fileName)
{
    QNetworkAccessManager manager;
    QFile file(fileName);
    file.open(QIODevice::WriteOnly);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(address)));
    // The lambda holds the local file and reply by reference. That works because the nested event
    // loop below keeps this frame alive until the reply has finished.
    QObject::connect(reply, &QIODevice::readyRead, [&] { file.write(reply->readAll()); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Takes whatever is still buffered in the reply once the loop has ended, so the tail of the
    // body reaches the file before it is closed.
    file.write(reply->readAll());
    file.close();
    reply->deleteLater();
    return timer.nsecsElapsed() / 1e9;
}

void benchDownload(int megabytes)
{
    QTemporaryDir root;
    TestHttpServer server(root.path());
    if (!server.start()) {
        std::printf("test server did not start\n");
        return;
    }
    WorkingDir dir;
    const qint64 bytes = qint64(megabytes) * 1024 * 1024;
    const QString address = server.url(QStringLiteral("/bytes/%1").arg(bytes));

    QWidget panel;
    QProgressBar bar(&panel);
    QLabel label(&panel);
    panel.show();
    Downloader downloader(nullptr);
    showOn(downloader, bar, label);
    std::printf("download of %d MB over loopback, best of 3:\n", megabytes);
    double bestBare = 1e9, bestDownloader = 1e9;
    for (int run = 0; run < 3; ++run) {
        bestBare = qMin(bestBare, bareFetch(address, QStringLiteral("bare.bin")));
        QFile::remove(QStringLiteral("bare.bin"));
        QElapsedTimer timer;
        timer.start();
        downloader.fetchFile(address, QStringLiteral("downloaded.bin"));
        bestDownloader = qMin(bestDownloader, timer.nsecsElapsed() / 1e9);
        if (!downloader.downloadOk() || QFileInfo(QStringLiteral("downloaded.bin")).size() != bytes)
            std::printf("  the download failed\n");
        QFile::remove(QStringLiteral("downloaded.bin"));
    }
    std::printf("  bare request writing a file: %6.2f s, %7.1f MB/s\n", bestBare, megabytes / bestBare);
    std::printf("  Downloader with bar and label: %6.2f s, %7.1f MB/s\n", bestDownloader, megabytes / bestDownloader);
}

void benchLargeDownload(int megabytes)
{
    QTemporaryDir root;
    TestHttpServer server(root.path());
    if (!server.start()) {
        std::printf("test server did not start\n");
        return;
    }
    WorkingDir dir;
    const qint64 bytes = qint64(megabytes) * 1024 * 1024;
    const QString address = server.url(QStringLiteral("/bytes/%1").arg(bytes));
    std::printf("download of %d MB over loopback, downloader against curl:\n", megabytes);

    QElapsedTimer timer;
    timer.start();
    const int curl = QProcess::execute(
        QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("curl.bin"), address});
    const double curlSeconds = timer.nsecsElapsed() / 1e9;
    const qint64 curlSize = QFileInfo(QStringLiteral("curl.bin")).size();
    QFile::remove(QStringLiteral("curl.bin"));

    QWidget panel;
    QProgressBar bar(&panel);
    QLabel label(&panel);
    panel.show();
    QApplication::processEvents();
    // The peak is counted from here: writing 5 to clear_refs resets VmHWM.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const qint64 before = statusKb("VmRSS");
    Downloader downloader(nullptr);
    showOn(downloader, bar, label);
    downloader.sizeLimit = bytes + 1;
    timer.restart();
    downloader.fetchFile(address, QStringLiteral("downloaded.bin"));
    const double ourSeconds = timer.nsecsElapsed() / 1e9;
    const qint64 peak = statusKb("VmHWM");
    const bool whole = downloader.downloadOk() && QFileInfo(QStringLiteral("downloaded.bin")).size() == bytes;
    QFile::remove(QStringLiteral("downloaded.bin"));

    if (curl == 0 && curlSize == bytes)
        std::printf("  curl:       %6.2f s, %7.1f MB/s\n", curlSeconds, megabytes / curlSeconds);
    else
        std::printf("  curl did not fetch the file (exit %d)\n", curl);
    std::printf("  Downloader: %6.2f s, %7.1f MB/s%s, %.2f times curl's time\n", ourSeconds, megabytes / ourSeconds,
                whole ? "" : " (the download FAILED)", ourSeconds / curlSeconds);
    std::printf("  resident before %lld kB, peak during the download %lld kB%s: %.1f MB added\n", before, peak,
                reset ? "" : " (peak not reset: counted from the start)", (peak - before) / 1024.0);
}

// The server logs what it sent once a body is written; a moment after the
// client has it all.
qint64 settledSent(TestHttpServer &server, qint64 atLeast)
{
    QElapsedTimer waited;
    waited.start();
    qint64 sent = server.sentBytes();
    while (sent < atLeast && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        sent = server.sentBytes();
    }
    return sent;
}

void benchResume(int megabytes)
{
    QTemporaryDir root;
    TestHttpServer server(root.path());
    if (!server.start()) {
        std::printf("test server did not start\n");
        return;
    }
    WorkingDir dir;
    const qint64 bytes = qint64(megabytes) * 1024 * 1024;
    const qint64 breakAt = bytes / 10 * 9;
    const QString address = server.url(QStringLiteral("/breakonce/%1/bytes/%2").arg(breakAt).arg(bytes));
    std::printf("download of %d MB broken at 90 %% over loopback, continued with a range:\n", megabytes);
    Downloader downloader(nullptr);
    downloader.sizeLimit = bytes + 1;
    // The figure is the transfer's; the wait before the next try is the
    // program's choice (2 s), not its cost.
    downloader.waits.retryDelaysMs = {0, 0, 0};
    QElapsedTimer timer;
    timer.start();
    const bool ok = downloader.fetchFile(address, QStringLiteral("resumed.bin"));
    const double seconds = timer.nsecsElapsed() / 1e9;
    const bool whole = ok && QFileInfo(QStringLiteral("resumed.bin")).size() == bytes;
    QFile::remove(QStringLiteral("resumed.bin"));
    const qint64 sent = settledSent(server, bytes);
    std::printf("  %s after %d more try, %6.2f s; the server sent %.3f GiB in all (%.1f %% of the file, "
                "at most 115 %% allowed)\n",
                whole ? "whole" : "FAILED", downloader.retriesMade(), seconds, sent / double(1 << 30),
                100.0 * sent / bytes);
}

// Answers nothing and tells nothing: only the outcome is timed.
class SilentUser : public Questions
{
public:
    bool ask(const Question &) override { return false; }
    void tell(const Question &) override { }
};

double refreshSeconds(const QList<ContentSource> &order, const Downloader::Waits &waits, bool *ok)
{
    WorkingDir dir;
    SilentUser user;
    RefreshFlow flow(user, nullptr);
    flow.setWaits(waits);
    QElapsedTimer timer;
    timer.start();
    *ok = flow.run(order).has_value();
    return timer.nsecsElapsed() / 1e9;
}

void benchFailover()
{
    TestHttpServer server(QStringLiteral(SORVAND_CONTENT_DIR));
    if (!server.start()) {
        std::printf("test server did not start\n");
        return;
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    Downloader::Waits waits;
    waits.connectTimeoutMs = 1000;
    const ContentSource good = ContentSource::web(server.baseUrl());
    std::printf("a refresh whose first source fails, over loopback (connect timeout %d ms), median of 5:\n",
                waits.connectTimeoutMs);
    bool ok = true;
    const auto median = [&](const QList<ContentSource> &order) {
        return medianMs(5, [&] {
            bool each = false;
            refreshSeconds(order, waits, &each);
            ok = ok && each;
        });
    };
    const double straight = median({good});
    const double afterDead = median({ContentSource::web(dead), good});
    const double afterSilent = median({ContentSource::web(server.url(QStringLiteral("/hang"))), good});
    std::printf("  straight to the good source:      %7.1f ms\n", straight);
    std::printf("  after a dead one (refused):      %7.1f ms, %6.1f ms more\n", afterDead, afterDead - straight);
    std::printf("  after a silent one (no answer):  %7.1f ms, %6.1f ms more%s\n", afterSilent, afterSilent - straight,
                ok ? "" : " (a refresh FAILED)");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The flows' debug lines say why a source was left; here only figures.
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    const int large = argc > 2 ? QByteArray(argv[2]).toInt() : 1024;
    // First, while the process is small.
    benchLargeDownload(large > 0 ? large : 1024);
    benchResume(large > 0 ? large : 1024);
    benchFailover();
    benchLists();
    benchDownload(megabytes > 0 ? megabytes : 200);
    return 0;
}
