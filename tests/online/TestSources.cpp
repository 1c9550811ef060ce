// Content from several sources: the order they are tried in and why each
// is left, the lists and the files they name from one source, a folder or
// USB stick with no network at all, and the sources kept between runs.

#include "OnlineFixtures.h"

#include "app/MainWindow.h"
#include "app/ReaderState.h"
#include "online/ContentSources.h"
#include "online/ContentSourcesDialog.h"
#include "online/UpdatePage.h"
#include "store/WorkingFiles.h"
#include "support/ModalAnswerer.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace Texts;

namespace {

const QString SourcesTried = QString::fromUtf8(
    "هیچ منبعی فهرست‌های کامل و امضاشده نداد و فهرست‌های پیشین همان‌طور که بودند ماندند. "
    "منبع‌هایی که آزموده شدند:");
const QString NotFetched = QString::fromUtf8(
    "فایل %1 از هیچ منبعی دریافت نشد. منبع‌هایی که آزموده شدند:");
const QString ListFailed = QString::fromUtf8("فهرست %1 نرسید: %2");
const QString Refused = QString::fromUtf8("اتصال به سرور برقرار نشد");
const QString NotFound = QString::fromUtf8("سرور با کد HTTP 404 پاسخ داد");
const QString BadSignature = QString::fromUtf8(
    "امضای فهرست %1 با کلید ناشر برنامه نمی‌خواند");
const QString NotInFolder = QString::fromUtf8("فایل در پوشه نیست");
const QString AnsweredMark = QString::fromUtf8("آخرین پاسخ از این‌جا");

constexpr qint64 Day = 24 * 60 * 60;

// A base address on loopback where nothing listens: a server that is down
// or filtered.
QString refusingBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// A copy of the publisher's folder below `prefix` of `folder`: the two
// lists in Sorvand/, each signed at `seconds`.
bool publish(const QString &folder, const QString &prefix, const QByteArray &update, const QByteArray &weblogs,
             qint64 seconds)
{
    const QString lists = folder + QLatin1Char('/') + (prefix.isEmpty() ? QString() : prefix + QLatin1Char('/'))
        + QStringLiteral("Sorvand/");
    writeFile(lists + "update.xml", update);
    writeFile(lists + "weblogs.xml", weblogs);
    return signList(lists + "update.xml", seconds) && signList(lists + "weblogs.xml", seconds);
}

QByteArray updateList(const QString &group, const QString &items = QString())
{
    return (QStringLiteral("<l><root Name=\"%1\">").arg(group) + items + QStringLiteral("</root></l>")).toUtf8();
}

// Lists in use, signed at `seconds`, with their signatures kept.
void holdLists(const WorkingDir &dir, qint64 seconds)
{
    writeFile(dir.filePath("update.xml"), updateList("OldUpdates"));
    writeFile(dir.filePath("weblogs.xml"), "<l/>");
    QVERIFY(signList(dir.filePath("update.xml"), seconds));
    QVERIFY(signList(dir.filePath("weblogs.xml"), seconds));
}

// One line of the sources message.
QString triedLine(const QString &label, const QString &reason)
{
    return QChar(0x200f) + QStringLiteral("• ") + isolated(label) + QStringLiteral(": ") + reason;
}

// Another try at once, and a dead or silent server found in a moment.
Downloader::Waits fastWaits()
{
    Downloader::Waits waits = quickRetries();
    waits.connectTimeoutMs = 400;
    waits.transferTimeoutMs = 400;
    return waits;
}

void tick(QTreeWidget *list, const QStringList &captions)
{
    for (const QString &caption : captions) {
        QTreeWidgetItem *row = entryRow(list, caption);
        QVERIFY2(row && isOffered(row), qPrintable(caption));
        row->setCheckState(0, Qt::Checked);
    }
}

QString refreshLine(const QString &text)
{
    return Attention + QLatin1Char('|') + text;
}

QByteArray guideBytes(char fill)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < 120000; ++i)
        bytes += QByteArray::number(i) + fill;
    return bytes;
}

} // namespace

class TestSources : public QObject
{
    Q_OBJECT

private slots:
    void addressBelowSource_data();
    void addressBelowSource();
    void sourceFailures_data();
    void sourceFailures();
    void allSourcesFail();
    void cancelStopsEverything();
    void filesFromTheListsSource_data();
    void filesFromTheListsSource();
    void folderUpdate_data();
    void folderUpdate();
    void folderRefreshRefused_data();
    void folderRefreshRefused();
    void stateFileBounds_data();
    void stateFileBounds();
    void sourcesDialog();
    void sourcesKeptByTheWindow();
};

void TestSources::addressBelowSource_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("below"); // "-" for none
    QTest::newRow("a file below") << "http://h/copy"
                                  << "http://h/copy/Sorvand/x.jpg"
                                  << "Sorvand/x.jpg";
    QTest::newRow("host in capitals") << "http://h/copy"
                                      << "http://H/copy/Sorvand/x.jpg"
                                      << "Sorvand/x.jpg";
    QTest::newRow("the default port written") << "http://h:80"
                                              << "http://h/Sorvand/x"
                                              << "Sorvand/x";
    QTest::newRow("another port") << "http://h:8080"
                                  << "http://h/Sorvand/x"
                                  << "-";
    QTest::newRow("another scheme") << "https://h"
                                    << "http://h/Sorvand/x"
                                    << "-";
    QTest::newRow("another host") << "http://h"
                                  << "http://h.evil/Sorvand/x"
                                  << "-";
    QTest::newRow("a longer name is no folder") << "http://h/copy"
                                                << "http://h/copyright/x"
                                                << "-";
    QTest::newRow("the base itself") << "http://h/copy"
                                     << "http://h/copy/"
                                     << "-";
    QTest::newRow("dot steps taken") << "http://h/copy"
                                     << "http://h/copy/Sorvand/../x"
                                     << "x";
    QTest::newRow("dot steps out") << "http://h/copy"
                                   << "http://h/copy/../secret"
                                   << "-";
    QTest::newRow("encoded dot steps out") << "http://h/copy"
                                           << "http://h/copy/%2e%2e/secret"
                                           << "-";
    QTest::newRow("query kept") << "http://h/copy"
                                << "http://h/copy/Sorvand/x.jpg?v=2"
                                << "Sorvand/x.jpg?v=2";
    QTest::newRow("user in the address") << "http://h"
                                         << "http://me@h/Sorvand/x"
                                         << "-";
    QTest::newRow("not a web address") << "http://h"
                                       << "file:///Sorvand/x"
                                       << "-";
}

// Which addresses of a list lie below a source, and at which path: the
// path a mirror or a folder holds the same file at.
void TestSources::addressBelowSource()
{
    QFETCH(QString, base);
    QFETCH(QString, address);
    QFETCH(QString, below);
    const std::optional<QString> path = ContentAddress::pathBelow(ContentAddress::normalizedBase(base), address);
    QCOMPARE(path.value_or(QStringLiteral("-")), below);
}

void TestSources::sourceFailures_data()
{
    QTest::addColumn<QString>("fault");
    for (const char *fault :
         {"refused", "not found", "no answer", "stalled", "server error", "bad signature",
          "list rewritten by another mirror", "older than the lists in use", "second list missing", "not a list"})
        QTest::newRow(fault) << fault;
}

// The first source fails in one way or another; the second gives both
// lists and both signatures, and they are taken from it alone, even where
// the first gave one list whole. The second is then tried first, and the
// first is not asked again.
void TestSources::sourceFailures()
{
    REQUIRE_DEMO_KEY();
    QFETCH(QString, fault);
    const qint64 accepted = QDateTime::currentSecsSinceEpoch() - 3 * Day;
    ServedFolder server;
    // Its port is known once it runs; it reads the files as they are asked for.
    QVERIFY(server.start());
    QVERIFY(publish(server.folder(), "b", updateList("FromB"), "<l><root Name=\"BlogsB\"/></l>", accepted + 2000));
    QString first = server.url("/a");
    if (fault == "refused") {
        first = refusingBase();
    } else if (fault == "not found") {
        first = server.url("/none");
    } else if (fault == "no answer") {
        first = server.url("/hang");
    } else if (fault == "stalled") {
        first = server.url("/stall/b");
    } else if (fault == "server error") {
        first = server.url("/status/503");
    } else {
        QVERIFY(publish(server.folder(), "a", updateList("FromA"), "<l><root Name=\"BlogsA\"/></l>", accepted + 1000));
        const QString list = server.filePath("a/Sorvand/update.xml");
        if (fault == "bad signature") {
            QList<QByteArray> lines = readFile(list + ".minisig").split('\n');
            lines[1][10] = lines[1][10] == 'A' ? 'B' : 'A';
            writeFile(list + ".minisig", lines.join('\n'));
        } else if (fault == "list rewritten by another mirror") {
            // A mirror that put its own addresses in: no longer what was signed.
            writeFile(list, updateList("FromA", item("P", "pic", "p.jpg", server.url("/a/Sorvand/p.jpg"))));
        } else if (fault == "older than the lists in use") {
            QVERIFY(signList(list, accepted - 1000));
        } else if (fault == "second list missing") {
            QVERIFY(QFile::remove(server.filePath("a/Sorvand/weblogs.xml")));
        } else if (fault == "not a list") {
            writeFile(list, "<html><body>a filter's page");
        }
    }

    WorkingDir dir;
    seedLibrary("db");
    holdLists(dir, accepted);
    const QString second = server.url("/b");
    Pages pages;
    pages.update.setContentServer(first + QLatin1Char(' ') + second);
    pages.update.setTransferWaits(fastWaits());
    {
        ModalAnswerer boxes;
        boxes.press(QMessageBox::Ok, Attention, RefreshDone);
        pages.control<QPushButton>("pushButtonUpdate")->click();
        QCOMPARE(boxes.lines(), QStringList{refreshLine(RefreshDone)});
    }
    const QStringList fromSecond{"/b/Sorvand/update.xml", "/b/Sorvand/weblogs.xml", "/b/Sorvand/update.xml.minisig",
                                 "/b/Sorvand/weblogs.xml.minisig"};
    QStringList requests = server.requests();
    // The first source was asked first (a refused one leaves no trace),
    // then the second gave all four files.
    QCOMPARE(requests.size() > fromSecond.size(), fault != "refused");
    QCOMPARE(requests.mid(requests.size() - fromSecond.size()), fromSecond);
    QCOMPARE(requests.filter(QRegularExpression("^/b/")), fromSecond);
    QCOMPARE(readFile("update.xml"), readFile(server.filePath("b/Sorvand/update.xml")));
    QCOMPARE(readFile("weblogs.xml"), readFile(server.filePath("b/Sorvand/weblogs.xml")));
    QCOMPARE(readFile("update.xml.minisig"), readFile(server.filePath("b/Sorvand/update.xml.minisig")));
    QCOMPARE(pages.updateList()->topLevelItem(0)->text(0), QStringLiteral("FromB"));
    QCOMPARE(pages.weblogList()->topLevelItem(0)->text(0), QStringLiteral("BlogsB"));
    const ContentSources *sources = pages.update.contentSources();
    QVERIFY(sources->listsSource() == ContentSource::web(second));
    QVERIFY(sources->lastAnswered() == ContentSource::web(second));
    QCOMPARE(allFiles(dir.path()),
             (QStringList{"db", "update.xml", "update.xml.minisig", "weblogs.xml", "weblogs.xml.minisig"}));

    // The one that answered is tried first next time.
    {
        ModalAnswerer boxes;
        boxes.press(QMessageBox::Ok, Attention, RefreshDone);
        pages.control<QPushButton>("pushButtonUpdate")->click();
    }
    QCOMPARE(server.requests().mid(requests.size()), fromSecond);
}

// Every source fails: one warning says which were tried, in order, and why
// each failed; the lists in use and every file stay as they were.
void TestSources::allSourcesFail()
{
    REQUIRE_DEMO_KEY();
    const qint64 accepted = QDateTime::currentSecsSinceEpoch() - Day;
    ServedFolder server;
    QVERIFY(publish(server.folder(), "a", updateList("FromA"), "<l/>", accepted + 1000));
    writeFile(server.filePath("a/Sorvand/weblogs.xml"), "<l><root Name=\"Changed\"/></l>");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    holdLists(dir, accepted);
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    const QString dead = refusingBase();
    Pages pages;
    pages.update.setContentServer(dead + QLatin1Char(' ') + server.url("/none") + QLatin1Char(' ') + server.url("/a"));
    pages.update.setTransferWaits(fastWaits());
    const QString text = RefreshFailed + "\n\n" + SourcesTried + '\n'
        + QStringList{triedLine(dead, ListFailed.arg(isolated("update.xml"), Refused)),
                      triedLine(server.url("/none"), ListFailed.arg(isolated("update.xml"), NotFound)),
                      triedLine(server.url("/a"), BadSignature.arg(isolated("weblogs.xml")))}
              .join('\n');
    ModalAnswerer boxes;
    boxes.press(QMessageBox::Ok, Attention, text);
    pages.control<QPushButton>("pushButtonUpdate")->click();
    QCOMPARE(boxes.lines(), QStringList{refreshLine(text)});
    QCOMPARE(boxes.last().icon, QMessageBox::Warning);
    QVERIFY(snapshot(dir.path()) == before);
    QCOMPARE(pages.updateList()->topLevelItem(0)->text(0), QStringLiteral("OldUpdates"));
    QVERIFY(!pages.update.contentSources()->lastAnswered().isValid());
    QVERIFY(!pages.update.contentSources()->listsSource().isValid());
}

// A cancel while a broken transfer waits for its next try ends the whole
// refresh at once: no other source is tried, and nothing changes.
void TestSources::cancelStopsEverything()
{
    ServedFolder server;
    server.put("b/Sorvand/update.xml", updateList("FromB"));
    server.put("b/Sorvand/weblogs.xml", "<l/>");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"), updateList("OldUpdates"));
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    Pages pages;
    pages.update.setContentServer(server.url("/status/503") + QLatin1Char(' ') + server.url("/b"));
    Downloader::Waits waits = fastWaits();
    waits.retryDelaysMs = {20000};
    pages.update.setTransferWaits(waits);
    auto *status = pages.control<QLabel>("labelDown");
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (status->text().contains(QString::fromUtf8("دوباره آزموده می‌شود"))) {
            watch.stop();
            pages.control<QPushButton>("pushButtonCancel")->click();
        }
    });
    watch.start(10);
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, Attention, Cancelled);
    QElapsedTimer waited;
    waited.start();
    pages.control<QPushButton>("pushButtonUpdate")->click();
    QVERIFY(waited.elapsed() < 10000);
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.last().icon, QMessageBox::Information);
    QCOMPARE(server.requests(), QStringList{"/status/503/Sorvand/update.xml"});
    QVERIFY(snapshot(dir.path()) == before);
    QVERIFY(pages.control<QWidget>("widget")->isHidden());
}

void TestSources::filesFromTheListsSource_data()
{
    QTest::addColumn<QString>("mirror"); // the lists' source, below the server
    QTest::addColumn<QString>("onMirror"); // its copy of the file: good, changed, missing
    QTest::addColumn<QString>("onNext"); // the next mirror's
    QTest::addColumn<bool>("publishersAddress"); // the entry names the publisher, or a host of its own
    QTest::addColumn<QStringList>("fetched"); // the paths asked for the file, in order
    QTest::addColumn<QString>("answered"); // the mirror that gave it, or none
    const QString file = "/Sorvand/files/guide.bin";
    QTest::newRow("from the lists' source") << "/b"
                                            << "good"
                                            << "good" << true << QStringList{"/b" + file} << "/b";
    QTest::newRow("missing there: from the next") << "/b"
                                                  << "missing"
                                                  << "good" << true << QStringList{"/b" + file, "/c" + file} << "/c";
    QTest::newRow("another file there: from the next")
        << "/b"
        << "changed"
        << "good" << true << QStringList{"/b" + file, "/c" + file} << "/c";
    QTest::newRow("broken there: resumed")
        << "/breakonce/30000/b"
        << "good"
        << "good" << true << QStringList{"/breakonce/30000/b" + file, "/breakonce/30000/b" + file}
        << "/breakonce/30000/b";
    QTest::newRow("nowhere") << "/b"
                             << "missing"
                             << "missing" << true << QStringList{"/b" + file, "/c" + file} << "";
    QTest::newRow("an address below no source") << "/b"
                                                << "good"
                                                << "good" << false << QStringList{"/elsewhere/guide.bin"} << "";
}

// The publisher is filtered; its mirrors hold copies of its folder, with
// the publisher's addresses in the lists. The lists come from the first
// mirror that answers, and so does the file they name, at the same path
// below it; where that mirror fails, the next one gives it.
void TestSources::filesFromTheListsSource()
{
    REQUIRE_DEMO_KEY();
    QFETCH(QString, mirror);
    QFETCH(QString, onMirror);
    QFETCH(QString, onNext);
    QFETCH(bool, publishersAddress);
    QFETCH(QStringList, fetched);
    QFETCH(QString, answered);
    const QByteArray guide = guideBytes('g');
    const QString publisher = refusingBase();
    ServedFolder server;
    // Its port is known once it runs; the lists are written then.
    QVERIFY(server.start());
    const QString address = publishersAddress ? publisher + "/Sorvand/files/guide.bin"
                                              : server.url("/elsewhere/guide.bin");
    const QByteArray list = updateList("Files",
                                       item("Guide", "other", "guide.bin", address, QString(), digestOf(guide)));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const char *copy : {"b", "c"})
        QVERIFY(publish(server.folder(), copy, list, "<l/>", now));
    const auto place = [&](const QString &copy, const QString &state) {
        if (state != "missing")
            server.put(copy + "/Sorvand/files/guide.bin", state == "good" ? guide : guideBytes('x'));
    };
    place("b", onMirror);
    place("c", onNext);
    server.put("elsewhere/guide.bin", guide);
    WorkingDir dir;
    seedLibrary("db");
    Pages pages;
    pages.update.setContentServer(publisher + QLatin1Char(' ') + server.url(mirror) + QLatin1Char(' ')
                                  + server.url("/c"));
    pages.update.setTransferWaits(fastWaits());
    {
        ModalAnswerer boxes;
        boxes.press(QMessageBox::Ok, Attention, RefreshDone);
        pages.control<QPushButton>("pushButtonUpdate")->click();
    }
    const int listRequests = int(server.requests().size());
    QVERIFY(pages.update.contentSources()->listsSource() == ContentSource::web(server.url(mirror)));

    tick(pages.updateList(), {"Guide"});
    {
        ModalAnswerer boxes;
        if (answered.isEmpty() && publishersAddress) {
            const QString text = NotFetched.arg(isolated("Guide")) + '\n'
                + QStringList{triedLine(server.url("/b"), NotFound), triedLine(publisher, Refused),
                              triedLine(server.url("/c"), NotFound)}
                      .join('\n');
            boxes.press(QMessageBox::Ok, Attention, text);
        }
        pages.control<QPushButton>("pushButtonDownPic")->click();
    }
    QCOMPARE(server.requests().mid(listRequests), fetched);
    const bool arrived = !answered.isEmpty() || !publishersAddress;
    QCOMPARE(readFile("guide.bin"), arrived ? guide : QByteArray());
    const ContentSource last = pages.update.contentSources()->lastAnswered();
    QVERIFY(last == ContentSource::web(server.url(answered.isEmpty() ? mirror : answered)));
    if (mirror.startsWith("/breakonce"))
        QCOMPARE(server.ranges().filter("guide.bin").size(), 1);
}

void TestSources::folderUpdate_data()
{
    QTest::addColumn<bool>("pickTheListsFolder");
    QTest::newRow("a copy of the server's folder") << false;
    QTest::newRow("a copy of its Sorvand folder") << true;
}

// A USB stick with a copy of the server's folder: the lists are taken from
// it with every check, and the files they name come from it too; nothing
// goes to the network, though the same files are served there.
void TestSources::folderUpdate()
{
    REQUIRE_DEMO_KEY();
    QFETCH(bool, pickTheListsFolder);
    const QByteArray guide = guideBytes('g');
    ServedFolder network;
    network.put("pub/Sorvand/files/guide.bin", guide);
    network.put("pub/Sorvand/files/missing.bin", guide);
    network.put("elsewhere/else.bin", guide);
    QVERIFY(network.start());
    const QString publisher = network.url("/pub");
    QTemporaryDir stick;
    const QByteArray list = updateList(
        "Files",
        item("Guide", "other", "guide.bin", publisher + "/Sorvand/files/guide.bin", QString(), digestOf(guide))
            + item("Missing", "other", "missing.bin", publisher + "/Sorvand/files/missing.bin", QString(),
                   digestOf(guide))
            + item("Elsewhere", "other", "else.bin", network.url("/elsewhere/else.bin"), QString(), digestOf(guide)));
    QVERIFY(
        publish(stick.path(), QString(), list, "<l><root Name=\"Blogs\"/></l>", QDateTime::currentSecsSinceEpoch()));
    writeFile(stick.filePath("Sorvand/files/guide.bin"), guide);
    WorkingDir dir;
    seedLibrary("db");
    Pages pages;
    pages.update.setContentServer(publisher);
    const QString picked = pickTheListsFolder ? stick.filePath("Sorvand") : stick.path();
    {
        ModalAnswerer boxes;
        boxes.press(QMessageBox::Ok, Attention, RefreshDone);
        pages.update.updateFromFolder(picked);
    }
    QCOMPARE(readFile("update.xml"), list);
    QCOMPARE(readFile("weblogs.xml.minisig"), readFile(stick.filePath("Sorvand/weblogs.xml.minisig")));
    QCOMPARE(pages.weblogList()->topLevelItem(0)->text(0), QStringLiteral("Blogs"));
    const ContentSource source = pages.update.contentSources()->listsSource();
    QVERIFY(source.isFolder());
    QCOMPARE(source.kind, pickTheListsFolder ? ContentSource::Kind::ListsFolder : ContentSource::Kind::Folder);
    QCOMPARE(source.location, QFileInfo(picked).canonicalFilePath());

    tick(pages.updateList(), {"Guide", "Missing", "Elsewhere"});
    {
        ModalAnswerer boxes;
        boxes.press(QMessageBox::Ok, "HTTP", "Download failed: " + isolated(NotInFolder) + ".");
        boxes.pressStarting(
            QMessageBox::Ok, Attention,
            QString::fromUtf8(
                "فایل %1 دریافت نشد: فهرست‌ها از پوشه‌ی %2 آمده‌اند")
                .arg(isolated("Elsewhere"), isolated(source.location)));
        pages.control<QPushButton>("pushButtonDownPic")->click();
    }
    QCOMPARE(readFile("guide.bin"), guide);
    QVERIFY(!QFile::exists("missing.bin"));
    QVERIFY(!QFile::exists("else.bin"));
    QCOMPARE(network.requests(), QStringList());
    // A folder is no server to try first.
    QVERIFY(!pages.update.contentSources()->lastAnswered().isValid());
}

void TestSources::folderRefreshRefused_data()
{
    QTest::addColumn<QString>("fault");
    for (const char *fault : {"no lists", "list a link out of the folder", "list a pipe", "bad signature"})
        QTest::newRow(fault) << fault;
}

// A folder whose lists are missing, lead out of it, are no plain files or
// do not verify is refused with the same message as a server, naming the
// folder; nothing changes, and a pipe does not hang the window.
void TestSources::folderRefreshRefused()
{
    REQUIRE_DEMO_KEY();
    QFETCH(QString, fault);
    QTemporaryDir stick;
    QTemporaryDir elsewhere;
    QVERIFY(publish(elsewhere.path(), QString(), updateList("Outside"), "<l/>", QDateTime::currentSecsSinceEpoch()));
    QDir(stick.path()).mkpath("Sorvand");
    const QString list = stick.filePath("Sorvand/update.xml");
    if (fault == "list a link out of the folder") {
        QVERIFY(QFile::link(elsewhere.filePath("Sorvand/update.xml"), list));
    } else if (fault == "list a pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    } else if (fault == "bad signature") {
        QVERIFY(publish(stick.path(), QString(), updateList("Stick"), "<l/>", QDateTime::currentSecsSinceEpoch()));
        writeFile(list, updateList("Altered"));
    }
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"), updateList("OldUpdates"));
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    Pages pages;
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, Attention, RefreshFailed + "\n\n" + SourcesTried + '\n');
    pages.update.updateFromFolder(stick.path());
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY2(boxes.last().text.contains(isolated(QFileInfo(stick.path()).canonicalFilePath())),
             qPrintable(boxes.last().text));
    QVERIFY(snapshot(dir.path()) == before);
    QCOMPARE(pages.updateList()->topLevelItem(0)->text(0), QStringLiteral("OldUpdates"));
    QVERIFY(!pages.update.contentSources()->listsSource().isValid());
}

void TestSources::stateFileBounds_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("answered");
    QTest::addColumn<QString>("listsFrom");
    QTest::newRow("kept as written") << QByteArray("[content]\nsources=http://a.example/copy, https://b.example\n"
                                                   "answered=https://b.example\nlistsFrom=folder:/media/stick\n")
                                     << QStringList{"http://a.example/copy", "https://b.example"} << "https://b.example"
                                     << "folder:/media/stick";
    QTest::newRow("written another way") << QByteArray(
        "[content]\nsources=http://A.example/copy/, http://a.example/copy\n"
        "listsFrom=lists-folder:/media/stick/Sorvand/\n")
                                         << QStringList{"http://a.example/copy"} << ""
                                         << "lists-folder:/media/stick/Sorvand";
    QTest::newRow("no web addresses") << QByteArray("[content]\nsources=file:///etc/passwd, javascript:alert(1), "
                                                    "http://user@h.example, http://h.example/?q, http://ok.example\n"
                                                    "answered=folder:/tmp\nlistsFrom=ftp://h.example\n")
                                      << QStringList{"http://ok.example"} << ""
                                      << "";
    QByteArray many = "[content]\nsources=";
    QStringList kept;
    for (int i = 0; i < 30; ++i) {
        many += QByteArray(i ? ", " : "") + "http://m" + QByteArray::number(i) + ".example";
        if (i < ContentSources::MaxSources)
            kept.append(QStringLiteral("http://m%1.example").arg(i));
    }
    QTest::newRow("too many") << many + "\n"
                              << kept << ""
                              << "";
    QTest::newRow("relative folder") << QByteArray("[content]\nlistsFrom=folder:media/stick\n") << QStringList() << ""
                                     << "";
    QTest::newRow("too long") << "[content]\nlistsFrom=http://h.example/" + QByteArray(5000, 'a')
            + "\nanswered=http://h" + QByteArray(3000, 'a') + ".example\n"
                              << QStringList() << ""
                              << "";
}

// The state file is outside input: what it keeps of the sources is read
// back within bounds, as addresses the program may use, or not at all.
void TestSources::stateFileBounds()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, addresses);
    QFETCH(QString, answered);
    QFETCH(QString, listsFrom);
    WorkingDir dir;
    writeFile(dir.filePath(WorkingFiles::ReaderState), ini);
    const ReaderState state = ReaderState::load(WorkingFiles::ReaderState);
    QCOMPARE(state.contentSources.addresses, addresses);
    QCOMPARE(state.contentSources.answered, answered);
    QCOMPARE(state.contentSources.listsFrom, listsFrom);
    // What was read is written back the same.
    QVERIFY(state.save(WorkingFiles::ReaderState));
    QVERIFY(ReaderState::load(WorkingFiles::ReaderState).contentSources == state.contentSources);
}

// The dialog adds and removes addresses at once, refuses what is no
// address with a reason, keeps one at least, and marks the one that
// answered last.
void TestSources::sourcesDialog()
{
    ContentSources sources;
    sources.setAddresses({"http://a.example"});
    QSignalSpy changed(&sources, &ContentSources::changed);
    ContentSourcesDialog dialog(&sources, nullptr);
    auto *list = dialog.findChild<QListWidget *>("sourceList");
    auto *address = dialog.findChild<QLineEdit *>("sourceAddress");
    auto *add = dialog.findChild<QPushButton *>("addSourceButton");
    auto *remove = dialog.findChild<QPushButton *>("removeSourceButton");
    auto *problem = dialog.findChild<QLabel *>("sourceProblem");
    QVERIFY(list && address && add && remove && problem);
    QCOMPARE(list->count(), 1);

    for (const char *wrong : {"ftp://mirror.example", "mirror.example", "http://a.example/"}) {
        address->setText(wrong);
        add->click();
        QVERIFY2(!problem->isHidden() && !problem->text().isEmpty(), wrong);
        QCOMPARE(sources.addresses(), QStringList{"http://a.example"});
    }
    QCOMPARE(changed.size(), 0);
    address->setText(" https://mirror.example/copy/ ");
    add->click();
    QVERIFY(problem->isHidden());
    QVERIFY(address->text().isEmpty());
    QCOMPARE(sources.addresses(), (QStringList{"http://a.example", "https://mirror.example/copy"}));
    QCOMPARE(list->count(), 2);
    QCOMPARE(changed.size(), 1);

    sources.answeredBy(ContentSource::web("https://mirror.example/copy"));
    QVERIFY(list->item(1)->text().contains(AnsweredMark));
    QVERIFY(!list->item(0)->text().contains(AnsweredMark));

    list->setCurrentRow(0);
    QVERIFY(remove->isEnabled());
    remove->click();
    QCOMPARE(sources.addresses(), QStringList{"https://mirror.example/copy"});
    // The last one stays: there is always a source to try.
    list->setCurrentRow(0);
    QVERIFY(!remove->isEnabled());
    QVERIFY(!sources.remove("https://mirror.example/copy"));
}

// The window offers both actions on the update page and keeps the user's
// sources in the state file, for the next start.
void TestSources::sourcesKeptByTheWindow()
{
    WorkingDir dir;
    seedLibrary("db");
    {
        MainWindow window;
        for (const char *name : {"contentSourcesAct", "updateFromFolderAct"}) {
            auto *action = window.findChild<QAction *>(name);
            QVERIFY2(action && action->isEnabled(), name);
        }
        QVERIFY(window.findChild<QToolButton *>("contentSourcesButton"));
        QVERIFY(window.findChild<QToolButton *>("updateFromFolderButton"));
        QVERIFY(window.updatePage()->contentSources()->add("https://mirror.example/copy"));
    }
    QVERIFY(ReaderState::load(WorkingFiles::ReaderState)
                .contentSources.addresses.contains(QStringLiteral("https://mirror.example/copy")));
    MainWindow again;
    QCOMPARE(again.updatePage()->contentSources()->addresses(),
             ContentSources::builtIn() + QStringList{"https://mirror.example/copy"});
}

QTEST_MAIN(TestSources)
#include "TestSources.moc"
