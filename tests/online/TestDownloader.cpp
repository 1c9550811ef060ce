// The downloader on its own, against the loopback server: what it writes,
// what it asks, what it reports, and what it leaves when a fetch fails.

#include "OnlineFixtures.h"
#include "ScriptedQuestions.h"

#include "online/Downloader.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <sys/stat.h>

namespace {

using Answer = ScriptedQuestions::Answer;

// A downloader asking a scripted user, fetching into a fresh working
// directory from a served folder of its own. The test puts what it offers
// into `served` and starts it. A broken transfer is tried once, unless the
// test is about trying again.
struct Fixture
{
    Fixture() { downloader.waits = oneTry(); }

    ServedFolder served;
    WorkingDir dir;
    ScriptedQuestions user;
    Downloader downloader{&user};
};

// "title|text" of the notice the last fetch left, or nothing.
QString noticeLine(const Downloader &downloader)
{
    const Question notice = downloader.failureNotice();
    return notice.text.isEmpty() ? QString() : notice.title + QLatin1Char('|') + notice.text;
}

// Bytes that show where a piece of them came from: a file glued together
// from the wrong offsets differs from them.
QByteArray patterned(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// An address on loopback where nothing listens.
QString refusingAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/file").arg(port);
}

} // namespace

class TestDownloader : public QObject
{
    Q_OBJECT

private slots:
    void messagesInPersian();
    void progressLabel_data();
    void progressLabel();
    void fetchOutcomes_data();
    void fetchOutcomes();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void redirectChain_data();
    void redirectChain();
    void failureKeepsOldFile();
    void twoFetchesOnOneObject();
    void stalledTransferEnds();
    void slowTransferCompletes();
    void noLengthBody();
    void longRedirectChain();
    void cancelSlowBody();
    void downloadLimits_data();
    void downloadLimits();
    void shortWriteKeepsOldFile();
    void brokenTransferResumes_data();
    void brokenTransferResumes();
    void changedFileBetweenTries_data();
    void changedFileBetweenTries();
    void retryPolicy_data();
    void retryPolicy();
    void cancelWhileWaitingToRetry();
    void folderCopy_data();
    void folderCopy();
};

// With the program's translation installed, as the program installs it at
// its start, the downloader's boxes read in Persian: the wrappers the first
// design gave in English included, with the reason and never the
// toolkit's English error text.
void TestDownloader::messagesInPersian()
{
    QTranslator persian;
    QVERIFY(persian.load(QStringLiteral(":/translations/sorvand_fa.qm")));
    QVERIFY(QCoreApplication::installTranslator(&persian));
    const auto removed = qScopeGuard([&persian] { QCoreApplication::removeTranslator(&persian); });
    Fixture fixture;
    fixture.served.put("files/final.txt", "final\n");
    QVERIFY(fixture.served.start());
    const QString title = QString::fromUtf8("دریافت فایل");
    QVERIFY(!fixture.downloader.fetchFile(fixture.served.url("/files/missing.txt"), "got.txt"));
    QCOMPARE(noticeLine(fixture.downloader),
             title + QString::fromUtf8("|دریافت نشد: ") + isolated(QString::fromUtf8("سرور با کد HTTP 404 پاسخ داد"))
                 + ".");
    const QString hop = fixture.served.url("/files/final.txt");
    fixture.user.press(Answer::Yes, title,
                       QString::fromUtf8("سرور دریافت را به %1 می‌فرستد. دنبال شود؟")
                           .arg(isolated(hop)));
    QVERIFY(fixture.downloader.fetchFile(fixture.served.url("/redirect/1/files/final.txt"), "got.txt"));
    QVERIFY(fixture.user.done());
    writeFile(fixture.dir.filePath("old.txt"), "old\n");
    fixture.user.press(
        Answer::No, title,
        QString::fromUtf8("فایلی به نام %1 در پوشه‌ی کاری هست. جایگزین شود؟")
            .arg(isolated("old.txt")));
    fixture.downloader.fetchFile(fixture.served.url("/files/final.txt"), "old.txt");
    QVERIFY(fixture.user.done());
    for (const QString &line : fixture.user.lines())
        QVERIFY2(!line.contains(QRegularExpression("Download|Redirect|Overwrite|Unable|Error")), qPrintable(line));
}

void TestDownloader::progressLabel_data()
{
    QTest::addColumn<qint64>("read");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::newRow("megabytes, cut") << qint64(1572864) << qint64(123456789) << "1.5 MB of 117.7 MB" << 123456789
                                    << 1572864;
    QTest::newRow("no length") << qint64(2048) << qint64(-1) << "0.001 MB of 0 MB" << -1 << 2048;
    QTest::newRow("below a kilobyte") << qint64(1000) << qint64(1000) << "0 MB of 0 MB" << 1000 << 1000;
    QTest::newRow("whole") << qint64(10485760) << qint64(10485760) << "10 MB of 10 MB" << 10485760 << 10485760;
    QTest::newRow("beyond 32 bits") << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024
                                    << "3072 MB of 6144 MB" << 6 * 1024 * 1024 << 3 * 1024 * 1024;
    // Whole megabytes, never five digits of a figure with an exponent.
    QTest::newRow("2^62 bytes") << (qint64(1) << 61) << (qint64(1) << 62) << "2199023255552 MB of 4398046511104 MB"
                                << int((qint64(1) << 62) >> 40) << int((qint64(1) << 61) >> 40);
}

void TestDownloader::progressLabel()
{
    QFETCH(qint64, read);
    QFETCH(qint64, total);
    QFETCH(QString, label);
    QFETCH(int, maximum);
    QFETCH(int, value);
    Downloader downloader(nullptr);
    QSignalSpy status(&downloader, &Downloader::statusChanged);
    QSignalSpy bar(&downloader, &Downloader::progressChanged);
    downloader.updateDataReadProgress(read, total);
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.last().at(0).toString(), label);
    QCOMPARE(bar.size(), 1);
    QCOMPARE(bar.last().at(0).toInt(), value);
    QCOMPARE(bar.last().at(1).toInt(), maximum);
    // The same text again is no change to show.
    downloader.updateDataReadProgress(read, total);
    QCOMPARE(status.size(), 1);
    QCOMPARE(bar.size(), 2);
}

void TestDownloader::fetchOutcomes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("notice"); // start of the failure's notice, or empty
    QTest::newRow("file") << "/files/a.txt"
                          << "got.txt" << true << "";
    QTest::newRow("empty name is index.html") << "/files/a.txt"
                                              << "" << true << "";
    QTest::newRow("404") << "/files/missing.txt"
                         << "got.txt" << false << "HTTP|Download failed: ";
    QTest::newRow("server error") << "/status/500"
                                  << "got.txt" << false << "HTTP|Download failed: ";
    QTest::newRow("unsavable") << "/files/a.txt"
                               << "no/such/folder/got.txt" << false
                               << "HTTP|Unable to save the file " + isolated("no/such/folder/got.txt") + ": ";
    QTest::newRow("redirect to a local file") << "/redirect-to?file:///etc/hostname"
                                              << "got.txt" << false
                                              << QStringLiteral("HTTP|Download failed: ") + QChar(0x2068)
            + QString::fromUtf8("سرور به ") + isolated("file:///etc/hostname");
    QTest::newRow("local file address") << "file:///etc/hostname"
                                        << "got.txt" << false
                                        << QStringLiteral("HTTP|Download failed: ") + QChar(0x2068)
            + QString::fromUtf8("فقط نشانی‌های http و https");
}

void TestDownloader::fetchOutcomes()
{
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    QFETCH(bool, ok);
    QFETCH(QString, notice);
    Fixture fixture;
    fixture.served.put("files/a.txt", "alpha\n");
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    QSignalSpy progress(&downloader, &Downloader::progressEvent);
    QSignalSpy status(&downloader, &Downloader::statusChanged);
    QCOMPARE(downloader.fetchFile(path.startsWith('/') ? fixture.served.url(path) : path, fileName), ok);
    QCOMPARE(downloader.downloadOk(), ok);
    QVERIFY2(notice.isEmpty() ? noticeLine(downloader).isEmpty() : noticeLine(downloader).startsWith(notice),
             qPrintable(noticeLine(downloader)));
    QCOMPARE(downloader.failureNotice().kind, Question::Kind::Warning);
    QCOMPARE(fixture.user.seen().size(), 0);
    const QString saved = fileName.isEmpty() ? QStringLiteral("index.html") : fileName;
    if (ok) {
        QCOMPARE(readFile(saved), QByteArray("alpha\n"));
        QCOMPARE(allFiles(fixture.dir.path()), QStringList{saved});
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress.at(0).at(0).toBool(), true);
        QCOMPARE(progress.at(1).at(0).toBool(), false);
        QCOMPARE(status.first().at(0).toString(), QString::fromUtf8("در حال دریافت فایل"));
        QCOMPARE(status.last().at(0).toString(), QString());
    } else {
        QCOMPARE(allFiles(fixture.dir.path()), QStringList());
    }
}

void TestDownloader::overwriteQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestDownloader::overwriteQuestion()
{
    QFETCH(bool, yes);
    Fixture fixture;
    fixture.served.put("a.txt", "new\n");
    QVERIFY(fixture.served.start());
    writeFile(fixture.dir.filePath("a.txt"), "old\n");
    const QString question = "There already exists a file called " + isolated("a.txt")
        + " in the current directory. Overwrite?";
    fixture.user.press(yes ? Answer::Yes : Answer::No, "HTTP", question);
    fixture.downloader.fetchFile(fixture.served.url("/a.txt"), "a.txt");
    QCOMPARE(fixture.user.lines(), QStringList{"HTTP|" + question});
    // No is the answer a closed box gives, and the one preselected.
    QVERIFY(!fixture.user.last().yesPreselected);
    QCOMPARE(fixture.downloader.downloadOk(), yes);
    // A declined overwrite is no failure to report.
    QCOMPARE(noticeLine(fixture.downloader), QString());
    QCOMPARE(readFile("a.txt"), yes ? QByteArray("new\n") : QByteArray("old\n"));
    QCOMPARE(fixture.served.requests(), yes ? QStringList{"/a.txt"} : QStringList{});
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"a.txt"});
}

void TestDownloader::redirectChain_data()
{
    // Where the fetch starts, the addresses asked about in order ("A" the
    // server at 127.0.0.1, "B" the same server named localhost: another
    // host), the answers, and what is saved.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QByteArray>("content");
    const QString toB = QStringLiteral("A/redirect-to?A/redirect-to%3FB/files/final.txt");
    QTest::newRow("a chain on one host, yes")
        << "A/redirect/3/files/final.txt" << QStringList{"A/redirect/2/files/final.txt"} << QList<bool>{true}
        << QByteArray("final\n");
    QTest::newRow("first no") << "A/redirect/3/files/final.txt" << QStringList{"A/redirect/2/files/final.txt"}
                              << QList<bool>{false} << QByteArray("redirect body\n");
    QTest::newRow("another host later, no")
        << toB << QStringList{"A/redirect-to?B/files/final.txt", "B/files/final.txt"} << QList<bool>{true, false}
        << QByteArray("redirect body\n");
    QTest::newRow("another host later, yes")
        << toB << QStringList{"A/redirect-to?B/files/final.txt", "B/files/final.txt"} << QList<bool>{true, true}
        << QByteArray("final\n");
}

// A redirect is asked about once for each host its chain leads to: further
// hops on a host the user let it go to follow without asking again.
void TestDownloader::redirectChain()
{
    QFETCH(QString, start);
    QFETCH(QStringList, asked);
    QFETCH(QList<bool>, answers);
    QFETCH(QByteArray, content);
    Fixture fixture;
    fixture.served.put("files/final.txt", "final\n");
    QVERIFY(fixture.served.start());
    const QString a = fixture.served.baseUrl();
    QString b = a;
    b.replace("127.0.0.1", "localhost");
    const auto address = [&](QString text) { return text.replace("A/", a + "/").replace("B/", b + "/"); };
    Downloader &downloader = fixture.downloader;
    for (int i = 0; i < answers.size(); ++i)
        fixture.user.press(answers.at(i) ? Answer::Yes : Answer::No, "HTTP",
                           QStringLiteral("Redirect to %1 ?").arg(isolated(address(asked.at(i)))));
    downloader.fetchFile(address(start), "got.txt");
    QCOMPARE(fixture.user.seen().size(), asked.size());
    for (int i = 0; i < asked.size(); ++i)
        QCOMPARE(fixture.user.lines().at(i),
                 QStringLiteral("HTTP|Redirect to %1 ?").arg(isolated(address(asked.at(i)))));
    // A declined redirect keeps what came with it.
    QVERIFY(downloader.downloadOk());
    QCOMPARE(readFile("got.txt"), content);
    if (content == "final\n")
        QVERIFY(downloader.url().toString().endsWith("/files/final.txt"));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"got.txt"});
}

void TestDownloader::failureKeepsOldFile()
{
    Fixture fixture;
    QVERIFY(fixture.served.start());
    writeFile(fixture.dir.filePath("keep.txt"), "precious\n");
    fixture.user.pressStarting(Answer::Yes, "HTTP", "There already exists a file called " + isolated("keep.txt"));
    fixture.downloader.fetchFile(fixture.served.url("/missing.txt"), "keep.txt");
    QVERIFY(!fixture.downloader.downloadOk());
    QCOMPARE(fixture.user.seen().size(), 1);
    QVERIFY(noticeLine(fixture.downloader).startsWith("HTTP|Download failed: "));
    QVERIFY(noticeLine(fixture.downloader).endsWith("."));
    QCOMPARE(readFile("keep.txt"), QByteArray("precious\n"));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"keep.txt"});
}

void TestDownloader::twoFetchesOnOneObject()
{
    Fixture fixture;
    fixture.served.put("a.txt", "a\n");
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    downloader.fetchFile(fixture.served.url("/a.txt"), "first.txt");
    QVERIFY(downloader.downloadOk());
    downloader.fetchFile(fixture.served.url("/missing"), "second.txt");
    QVERIFY(!downloader.downloadOk());
    QVERIFY(noticeLine(downloader).startsWith("HTTP|Download failed: "));
    downloader.fetchFile(fixture.served.url("/a.txt"), "third.txt");
    QVERIFY(downloader.downloadOk());
    QCOMPARE(noticeLine(downloader), QString());
    QCOMPARE(allFiles(fixture.dir.path()), (QStringList{"first.txt", "third.txt"}));
}

void TestDownloader::stalledTransferEnds()
{
    Fixture fixture;
    fixture.served.put("big.bin", QByteArray(200000, 'b'));
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    downloader.waits.transferTimeoutMs = 700;
    QElapsedTimer waited;
    waited.start();
    downloader.fetchFile(fixture.served.url("/stall/big.bin"), "big.bin");
    QVERIFY(!downloader.downloadOk());
    QVERIFY(waited.elapsed() < 20000);
    QVERIFY(noticeLine(downloader).startsWith("HTTP|Download failed: "));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList());
}

void TestDownloader::slowTransferCompletes()
{
    Fixture fixture;
    fixture.served.put("slow.bin", QByteArray(4000, 's'));
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    // Four pieces 250 ms apart: longer in all than the timeout, but never
    // silent for that long.
    downloader.waits.transferTimeoutMs = 800;
    QVERIFY(downloader.fetchFile(fixture.served.url("/slow/250/slow.bin"), "slow.bin"));
    QCOMPARE(noticeLine(downloader), QString());
    QCOMPARE(readFile("slow.bin"), QByteArray(4000, 's'));
}

void TestDownloader::noLengthBody()
{
    Fixture fixture;
    fixture.served.put("n.bin", QByteArray(3000000, 'n'));
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    QSignalSpy status(&downloader, &Downloader::statusChanged);
    downloader.fetchFile(fixture.served.url("/nolength/n.bin"), "n.bin");
    QVERIFY(downloader.downloadOk());
    QCOMPARE(readFile("n.bin"), QByteArray(3000000, 'n'));
    QStringList labels;
    for (const QList<QVariant> &shown : std::as_const(status))
        labels.append(shown.at(0).toString());
    QVERIFY2(!labels.filter(QRegularExpression(QStringLiteral("^[0-9.]+ MB of 0 MB$"))).isEmpty(),
             qPrintable(labels.join(QLatin1Char(','))));
}

// A chain longer than the hop limit ends with a notice after the limit,
// each hop asked in turn, and leaves no file.
void TestDownloader::longRedirectChain()
{
    ServedFolder served;
    served.put("files/final.txt", "final\n");
    QVERIFY(served.start());
    WorkingDir dir;
    // A chain of `length` redirects on one host is asked about once.
    const auto askOnce = [&](ScriptedQuestions &user, int length) {
        user.press(Answer::Yes, "HTTP",
                   QStringLiteral("Redirect to %1 ?")
                       .arg(isolated(served.url(QStringLiteral("/redirect/%1/files/final.txt").arg(length - 1)))));
    };
    {
        ScriptedQuestions user;
        Downloader downloader(&user);
        askOnce(user, 30);
        downloader.fetchFile(served.url("/redirect/30/files/final.txt"), "got.txt");
        QVERIFY(!downloader.downloadOk());
        QCOMPARE(user.seen().size(), 1);
        QCOMPARE(user.lines().filter("HTTP|Redirect to ").size(), 1);
        QVERIFY2(noticeLine(downloader).startsWith(QStringLiteral("HTTP|Download failed: ") + QChar(0x2068))
                     && noticeLine(downloader).contains(QString::fromUtf8("بیش از")),
                 qPrintable(noticeLine(downloader)));
        QCOMPARE(served.requests().size(), Downloader::MaxRedirects + 1);
        QCOMPARE(allFiles(dir.path()), QStringList());
    }

    // Within the limit the chain ends at the file.
    ScriptedQuestions user;
    Downloader downloader(&user);
    askOnce(user, 20);
    downloader.fetchFile(served.url("/redirect/20/files/final.txt"), "got.txt");
    QVERIFY(downloader.downloadOk());
    QCOMPARE(user.seen().size(), 1);
    QCOMPARE(readFile("got.txt"), QByteArray("final\n"));
}

// A cancel in the middle of a slow body ends it at once, quietly, and keeps
// the file that was there.
void TestDownloader::cancelSlowBody()
{
    Fixture fixture;
    fixture.served.put("slow.bin", QByteArray(400000, 's'));
    QVERIFY(fixture.served.start());
    writeFile(fixture.dir.filePath("keep.bin"), "old\n");
    Downloader &downloader = fixture.downloader;
    downloader.askOverwrite = false;
    bool partReceived = false;
    QElapsedTimer waited;
    waited.start();
    connect(&downloader, &Downloader::received, this, [&] {
        if (!partReceived) {
            partReceived = true;
            QTimer::singleShot(100, &downloader, &Downloader::cancel);
        }
    });
    // Half the body at once, then silence for half a minute.
    downloader.fetchFile(fixture.served.url("/stall/slow.bin"), "keep.bin");
    QVERIFY(partReceived);
    QVERIFY(waited.elapsed() < 10000);
    QVERIFY(!downloader.downloadOk());
    QVERIFY(downloader.cancelled());
    QCOMPARE(noticeLine(downloader), QString());
    QCOMPARE(readFile("keep.bin"), QByteArray("old\n"));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"keep.bin"});
}

void TestDownloader::downloadLimits_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("sizeLimit");
    QTest::addColumn<int>("slowStretchMs");
    QTest::addColumn<QString>("reason"); // a part of the failure's text
    QTest::newRow("body beyond the limit")
        << "/nolength/big.bin" << qint64(100000) << 60000 << QString::fromUtf8("بزرگ‌تر است");
    QTest::newRow("announced beyond the limit")
        << "/big.bin" << qint64(100000) << 60000 << QString::fromUtf8("پذیرفته نمی‌شود");
    QTest::newRow("too slow for too long") << "/slow/300/big.bin" << qint64(1) << 0 << QString::fromUtf8("کندتر");
    // Sizes that read the same in megabytes are told in bytes.
    QTest::newRow("announced one byte beyond the limit")
        << "/big.bin" << qint64(399999) << 60000
        << QString::fromUtf8("فایل %1 است و بیش از %2 پذیرفته نمی‌شود")
               .arg(isolated(QString::fromUtf8("400000 بایت")), isolated(QString::fromUtf8("399999 بایت")));
}

// A file larger than its limit, or one that drips, ends with a Persian
// reason; the old file stays and no part is left.
void TestDownloader::downloadLimits()
{
    QFETCH(QString, path);
    QFETCH(qint64, sizeLimit);
    QFETCH(int, slowStretchMs);
    QFETCH(QString, reason);
    Fixture fixture;
    fixture.served.put("big.bin", QByteArray(400000, 'b'));
    QVERIFY(fixture.served.start());
    writeFile(fixture.dir.filePath("keep.bin"), "old\n");
    Downloader &downloader = fixture.downloader;
    downloader.askOverwrite = false;
    if (slowStretchMs == 0) {
        // Pieces of 100 kB 300 ms apart, against 400 kB/s over a fifth of a
        // second: some stretch gets no piece long before the last arrives.
        downloader.waits.slowStretchMs = 200;
        downloader.waits.minimumBytesPerSecond = 400000;
    } else {
        downloader.sizeLimit = sizeLimit;
    }
    downloader.fetchFile(fixture.served.url(path), "keep.bin");
    QVERIFY(!downloader.downloadOk());
    QVERIFY2(noticeLine(downloader).startsWith(QStringLiteral("HTTP|Download failed: ") + QChar(0x2068))
                 && noticeLine(downloader).contains(reason),
             qPrintable(noticeLine(downloader)));
    QCOMPARE(readFile("keep.bin"), QByteArray("old\n"));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"keep.bin"});
}

// A write that the disk cuts short fails the download; the old file stays.
void TestDownloader::shortWriteKeepsOldFile()
{
    Fixture fixture;
    fixture.served.put("big.bin", QByteArray(300000, 'b'));
    QVERIFY(fixture.served.start());
    writeFile(fixture.dir.filePath("keep.bin"), "old\n");
    Downloader &downloader = fixture.downloader;
    downloader.askOverwrite = false;
    {
        const FileSizeLimit limit(64 * 1024);
        downloader.fetchFile(fixture.served.url("/big.bin"), "keep.bin");
    }
    QVERIFY(!downloader.downloadOk());
    QVERIFY2(noticeLine(downloader).startsWith(QStringLiteral("HTTP|Download failed: ") + QChar(0x2068))
                 && noticeLine(downloader).contains(QString::fromUtf8("دیسک")),
             qPrintable(noticeLine(downloader)));
    QCOMPARE(readFile("keep.bin"), QByteArray("old\n"));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"keep.bin"});
}

void TestDownloader::brokenTransferResumes_data()
{
    QTest::addColumn<QString>("prefix");
    // What If-Range carries: "ETag", "Last-Modified", or nothing when no
    // range may be asked for.
    QTest::addColumn<QString>("validator");
    // Whether the server sends only the rest.
    QTest::addColumn<bool>("continued");
    QTest::newRow("on the ETag") << "/breakonce/150000"
                                 << "ETag" << true;
    QTest::newRow("on Last-Modified") << "/breakonce/150000/lastmodified"
                                      << "Last-Modified" << true;
    QTest::newRow("server ignores ranges") << "/breakonce/150000/noranges"
                                           << "ETag" << false;
    QTest::newRow("no validator: the whole file again") << "/breakonce/150000/novalidators"
                                                        << "" << false;
}

// A transfer cut off after a quarter of the file is tried again: it asks
// for the rest on the version the server named, and the file is whole
// either way, spliced from the two answers or taken again from the start.
void TestDownloader::brokenTransferResumes()
{
    QFETCH(QString, prefix);
    QFETCH(QString, validator);
    QFETCH(bool, continued);
    Fixture fixture;
    const QByteArray content = patterned(600000, 1);
    fixture.served.put("big.bin", content);
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    downloader.waits = quickRetries();
    QSignalSpy status(&downloader, &Downloader::statusChanged);
    const QString path = prefix + "/big.bin";
    QVERIFY2(downloader.fetchFile(fixture.served.url(path), "big.bin"), qPrintable(noticeLine(downloader)));
    QCOMPARE(readFile("big.bin"), content);
    QCOMPARE(downloader.retriesMade(), 1);
    QCOMPARE(downloader.failure(), Downloader::Failure::None);
    QCOMPARE(fixture.served.requests(), (QStringList{path, path}));
    const QStringList ranges = fixture.served.ranges();
    if (validator.isEmpty()) {
        QCOMPARE(ranges, QStringList());
    } else {
        QCOMPARE(ranges.size(), 1);
        QVERIFY2(ranges.first().startsWith(path + " bytes=150000- "), qPrintable(ranges.first()));
        const QString condition = ranges.first().section(' ', 2);
        QVERIFY2(validator == "ETag" ? condition.startsWith('"') : condition.endsWith("GMT"), qPrintable(condition));
    }
    QTRY_COMPARE(fixture.served.sentBytes(), qint64(continued ? content.size() : 150000 + content.size()));
    bool waitShown = false;
    for (const QList<QVariant> &shown : std::as_const(status))
        waitShown = waitShown
            || shown.at(0).toString().contains(QString::fromUtf8("دوباره آزموده می‌شود"));
    QVERIFY(waitShown);
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"big.bin"});
}

void TestDownloader::changedFileBetweenTries_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("named by its ETag") << "/breakonce/150000";
    QTest::newRow("named by its Last-Modified") << "/breakonce/150000/lastmodified";
}

// The file changes on the server between the break and the next try: the
// range asked for on the old version gets the new file whole, never the
// old file's start glued to the new one's end.
void TestDownloader::changedFileBetweenTries()
{
    QFETCH(QString, prefix);
    Fixture fixture;
    const QByteArray first = patterned(600000, 2);
    const QByteArray second = patterned(600000, 3);
    fixture.served.put("big.bin", first);
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    downloader.waits = quickRetries();
    bool changed = false;
    connect(&downloader, &Downloader::progressEvent, this, [&](bool running) {
        if (running || changed)
            return;
        changed = true;
        fixture.served.put("big.bin", second);
        // Later than the first version by more than Last-Modified's second.
        QFile file(fixture.served.filePath("big.bin"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    });
    const QString path = prefix + "/big.bin";
    QVERIFY2(downloader.fetchFile(fixture.served.url(path), "big.bin"), qPrintable(noticeLine(downloader)));
    QVERIFY(changed);
    QCOMPARE(fixture.served.ranges().size(), 1);
    QVERIFY(fixture.served.ranges().first().startsWith(path + " bytes=150000- "));
    QVERIFY(readFile("big.bin") == second);
}

void TestDownloader::retryPolicy_data()
{
    QTest::addColumn<QString>("path"); // below the server, or a whole address
    QTest::addColumn<int>("requests");
    QTest::addColumn<Downloader::Failure>("failure");
    using F = Downloader::Failure;
    QTest::newRow("server error") << "/status/500" << 4 << F::Broken;
    QTest::newRow("service unavailable") << "/status/503" << 4 << F::Broken;
    QTest::newRow("too many requests") << "/status/429" << 4 << F::Broken;
    QTest::newRow("stalled") << "/stall/big.bin" << 4 << F::Broken;
    QTest::newRow("not found") << "/status/404" << 1 << F::NotThere;
    QTest::newRow("forbidden") << "/status/403" << 1 << F::NotThere;
    QTest::newRow("no answer") << "/hang/big.bin" << 1 << F::Unreachable;
    QTest::newRow("refused") << refusingAddress() << 0 << F::Unreachable;
}

// A transfer that broke or met a server error is tried three times more;
// a server that cannot be reached or lacks the file is not: the caller goes
// on to the next source at once. Each way ends with a Persian reason.
void TestDownloader::retryPolicy()
{
    QFETCH(QString, path);
    QFETCH(int, requests);
    QFETCH(Downloader::Failure, failure);
    Fixture fixture;
    fixture.served.put("big.bin", QByteArray(200000, 'b'));
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    downloader.waits = quickRetries();
    downloader.waits.connectTimeoutMs = 300;
    downloader.waits.transferTimeoutMs = 300;
    QVERIFY(!downloader.fetchFile(path.startsWith('/') ? fixture.served.url(path) : path, "got.bin"));
    QCOMPARE(downloader.failure(), failure);
    QCOMPARE(fixture.served.requests().size(), requests);
    QCOMPARE(downloader.retriesMade(), failure == Downloader::Failure::Broken ? 3 : 0);
    QVERIFY(!downloader.failureReason().isEmpty());
    // Persian, but for the protocol's name.
    QVERIFY2(!QString(downloader.failureReason()).remove("HTTP").contains(QRegularExpression("[A-Za-z]{3}")),
             qPrintable(downloader.failureReason()));
    QVERIFY(noticeLine(downloader).startsWith("HTTP|Download failed: "));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList());
}

// A cancel while the next try waits ends the fetch at once and quietly.
void TestDownloader::cancelWhileWaitingToRetry()
{
    Fixture fixture;
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    downloader.waits.retryDelaysMs = {20000};
    QSignalSpy running(&downloader, &Downloader::progressEvent);
    connect(&downloader, &Downloader::statusChanged, this, [&](const QString &text) {
        if (text.contains(QString::fromUtf8("دوباره آزموده می‌شود")))
            QTimer::singleShot(50, &downloader, &Downloader::cancel);
    });
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!downloader.fetchFile(fixture.served.url("/status/500"), "got.bin"));
    QVERIFY(waited.elapsed() < 10000);
    QVERIFY(downloader.cancelled());
    QCOMPARE(downloader.failure(), Downloader::Failure::Cancelled);
    QCOMPARE(noticeLine(downloader), QString());
    QCOMPARE(fixture.served.requests(), QStringList{"/status/500"});
    QCOMPARE(running.last().at(0).toBool(), false);
    QCOMPARE(allFiles(fixture.dir.path()), QStringList());
}

void TestDownloader::folderCopy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Downloader::Failure>("failure");
    using F = Downloader::Failure;
    QTest::newRow("plain file") << "Sorvand/a.txt" << F::None;
    QTest::newRow("link inside the folder") << "Sorvand/inside" << F::None;
    QTest::newRow("missing") << "Sorvand/missing.txt" << F::NotThere;
    QTest::newRow("dangling link") << "Sorvand/dangling" << F::NotThere;
    QTest::newRow("link to a file outside") << "Sorvand/outside" << F::Refused;
    QTest::newRow("through a linked folder") << "Sorvand/away/secret.txt" << F::Refused;
    QTest::newRow("parent steps") << "Sorvand/../../secret.txt" << F::Refused;
    QTest::newRow("absolute") << "/etc/hostname" << F::Refused;
    QTest::newRow("a pipe") << "Sorvand/pipe" << F::Refused;
    QTest::newRow("a folder") << "Sorvand/folder" << F::Refused;
    QTest::newRow("larger than taken") << "Sorvand/large.bin" << F::Refused;
}

// A file of a folder the user brought is copied with the checks of a
// download; its names may lead nowhere but to plain files inside it, and
// a pipe under a name neither blocks nor is read.
void TestDownloader::folderCopy()
{
    QFETCH(QString, name);
    QFETCH(Downloader::Failure, failure);
    QTemporaryDir stick;
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath("secret.txt"), "secret\n");
    writeFile(stick.filePath("Sorvand/a.txt"), "alpha\n");
    writeFile(stick.filePath("Sorvand/large.bin"), QByteArray(5000, 'l'));
    QDir(stick.path()).mkpath("Sorvand/folder");
    QVERIFY(QFile::link(stick.filePath("Sorvand/a.txt"), stick.filePath("Sorvand/inside")));
    QVERIFY(QFile::link(elsewhere.filePath("secret.txt"), stick.filePath("Sorvand/outside")));
    QVERIFY(QFile::link(elsewhere.path(), stick.filePath("Sorvand/away")));
    QVERIFY(QFile::link(stick.filePath("Sorvand/nothing"), stick.filePath("Sorvand/dangling")));
    QCOMPARE(::mkfifo(QFile::encodeName(stick.filePath("Sorvand/pipe")).constData(), 0600), 0);
    WorkingDir dir;
    writeFile(dir.filePath("got.txt"), "old\n");
    ScriptedQuestions user;
    Downloader downloader(&user);
    downloader.askOverwrite = false;
    downloader.sizeLimit = 4096;
    QSignalSpy running(&downloader, &Downloader::progressEvent);
    const bool copied = downloader.copyFile(stick.path(), name, "got.txt");
    QCOMPARE(copied, failure == Downloader::Failure::None);
    QCOMPARE(downloader.failure(), failure);
    QCOMPARE(readFile("got.txt"), copied ? QByteArray("alpha\n") : QByteArray("old\n"));
    QCOMPARE(allFiles(dir.path()), QStringList{"got.txt"});
    if (copied) {
        QCOMPARE(running.size(), 2);
    } else {
        QVERIFY(!downloader.failureReason().isEmpty());
        QVERIFY(noticeLine(downloader).startsWith("HTTP|Download failed: "));
    }
    QCOMPARE(readFile(elsewhere.filePath("secret.txt")), QByteArray("secret\n"));
}

QTEST_GUILESS_MAIN(TestDownloader)
#include "TestDownloader.moc"
