// The refresh of the two lists: through the window once, end to end; on
// the pages, where the lists and the refresh button show the outcome; and
// through the flow alone, with a scripted user.

#include "OnlineFixtures.h"
#include "ScriptedQuestions.h"

#include "app/MainWindow.h"
#include "online/ContentSources.h"
#include "online/Downloader.h"
#include "online/RefreshFlow.h"
#include "support/ModalAnswerer.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace Texts;
using Answer = ScriptedQuestions::Answer;

class TestRefresh : public QObject
{
    Q_OBJECT

private slots:
    void refreshReplacesBothLists();
    void refreshFailureKeepsLists_data();
    void refreshFailureKeepsLists();
    void signedRefreshRefused_data();
    void signedRefreshRefused();
    void secondListNotReplaced_data();
    void secondListNotReplaced();
    void newerSignedListReplaces();
    void demoContentServed();
    void lyingListBodies_data();
    void lyingListBodies();
    void shortWriteKeepsOldLists();
    void cancelledRefreshKeepsLists();
    void staleOrMixedListsAreNoted_data();
    void staleOrMixedListsAreNoted();
};

// The window's refresh: both lists and their signatures fetched in order,
// both lists replaced and both pages rebuilt after the success box; the
// buttons that would start another flow or add to a list wait meanwhile.
void TestRefresh::refreshReplacesBothLists()
{
    REQUIRE_DEMO_KEY();
    ServedFolder server;
    QVERIFY(serveSigned(server, "<l><root Name=\"NewUpdates\"/></l>",
                        "<l><root Name=\"NewBlogs\"><Item Name=\"B\" typep=\"weblog\" url=\"http://b/\"/></root></l>",
                        QDateTime::currentSecsSinceEpoch()));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"), "<l><root Name=\"OldUpdates\"/></l>");
    writeFile(dir.filePath("weblogs.xml-update"), "left over");
    writeFile(dir.filePath("update.xml.minisig-update"), "left over");
    MainWindow window;
    window.updatePage()->setContentServer(server.baseUrl() + QLatin1Char('/'));
    auto *updates = window.findChild<QTreeWidget *>("treeWidgetUpdate");
    auto *weblogs = window.findChild<QTreeWidget *>("treeWidgetWeblog");
    const auto button = [&window](const char *name) { return window.findChild<QPushButton *>(name); };
    QCOMPARE(updates->topLevelItem(0)->text(0), QStringLiteral("OldUpdates"));

    bool disabledDuringFlow = false;
    ModalAnswerer boxes;
    boxes.press(QMessageBox::Ok, Attention, RefreshDone);
    boxes.whileShowing = [&] {
        disabledDuringFlow = !button("pushButtonUpdate")->isEnabled() && !button("pushButtonDownPic")->isEnabled()
            && !button("pushButtonAddPic")->isEnabled() && !button("pushButtonAddWeblog")->isEnabled();
    };
    QTest::mouseClick(button("pushButtonUpdate"), Qt::LeftButton);

    QCOMPARE(boxes.lines(), QStringList{Attention + QLatin1Char('|') + RefreshDone});
    QVERIFY(disabledDuringFlow);
    QVERIFY(button("pushButtonUpdate")->isEnabled() && button("pushButtonAddPic")->isEnabled());
    QCOMPARE(server.requests(),
             (QStringList{"/Sorvand/update.xml", "/Sorvand/weblogs.xml", "/Sorvand/update.xml.minisig",
                          "/Sorvand/weblogs.xml.minisig"}));
    QCOMPARE(readFile("update.xml"), readFile(server.filePath("Sorvand/update.xml")));
    QCOMPARE(readFile("weblogs.xml"), readFile(server.filePath("Sorvand/weblogs.xml")));
    // The signatures are kept, against an older list served later.
    QCOMPARE(readFile("update.xml.minisig"), readFile(server.filePath("Sorvand/update.xml.minisig")));
    QCOMPARE(readFile("weblogs.xml.minisig"), readFile(server.filePath("Sorvand/weblogs.xml.minisig")));
    // The state file keeps where the lists came from.
    QCOMPARE(
        allFiles(dir.path()),
        (QStringList{"db", "sorvand.ini", "update.xml", "update.xml.minisig", "weblogs.xml", "weblogs.xml.minisig"}));
    QCOMPARE(window.updatePage()->contentSources()->listsSource(), ContentSource::web(server.baseUrl()));
    QCOMPARE(button("pushButtonUpdate")->toolTip(), SignedToday);
    QCOMPARE(updates->topLevelItem(0)->text(0), QStringLiteral("NewUpdates"));
    QCOMPARE(weblogs->topLevelItem(0)->child(0)->text(0), QStringLiteral("B"));
    QVERIFY(window.findChild<QWidget *>("progressBarTotal")->isHidden());
    QVERIFY(window.findChild<QWidget *>("widget")->isHidden());
    // The end is said in the status bar, for a screen reader too.
    QVERIFY(window.statusBar()->currentMessage().startsWith(QString::fromUtf8(
        "به روز رسانی لیست به پایان رسید؛ فهرست‌ها تازه شدند.")));
    // A finished flow leaves no downloader (and no network thread) behind.
    QTRY_COMPARE(window.findChildren<Downloader *>().size(), 0);
}

void TestRefresh::refreshFailureKeepsLists_data()
{
    QTest::addColumn<bool>("updateThere");
    QTest::addColumn<bool>("weblogsThere");
    QTest::newRow("first fails") << false << true;
    QTest::newRow("second fails") << true << false;
    QTest::newRow("both fail") << false << false;
}

void TestRefresh::refreshFailureKeepsLists()
{
    QFETCH(bool, updateThere);
    QFETCH(bool, weblogsThere);
    ServedFolder server;
    if (updateThere)
        server.put("Sorvand/update.xml", "<l><root Name=\"NewUpdates\"/></l>");
    if (weblogsThere)
        server.put("Sorvand/weblogs.xml", "<l><root Name=\"NewBlogs\"/></l>");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray oldUpdates = "<l><root Name=\"OldUpdates\"/></l>";
    const QByteArray oldWeblogs = "<l><root Name=\"OldBlogs\"/></l>";
    writeFile(dir.filePath("update.xml"), oldUpdates);
    writeFile(dir.filePath("weblogs.xml"), oldWeblogs);
    writeFile(dir.filePath("update.xml-update"), "left over");
    Pages pages;
    pages.update.setContentServer(server.baseUrl());
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ").press(QMessageBox::Ok, Attention, RefreshFailed);
    pages.control<QPushButton>("pushButtonUpdate")->click();

    QVERIFY(boxes.seen().size() >= 2);
    QVERIFY(boxes.lines().first().startsWith("HTTP|Download failed: "));
    QCOMPARE(boxes.lines().last(), Attention + QLatin1Char('|') + RefreshFailed);
    // One failure box from the downloader, then the flow's: a failed first
    // list is the failed refresh, and the second is not fetched.
    QCOMPARE(boxes.seen().size(), 2);
    QCOMPARE(server.requests().size(), updateThere ? 2 : 1);
    QCOMPARE(readFile("update.xml"), oldUpdates);
    QCOMPARE(readFile("weblogs.xml"), oldWeblogs);
    // A list that did arrive is removed with the failed refresh.
    QCOMPARE(allFiles(dir.path()), (QStringList{"db", "update.xml", "weblogs.xml"}));
    QCOMPARE(pages.updateList()->topLevelItem(0)->text(0), QStringLiteral("OldUpdates"));
    QCOMPARE(pages.weblogList()->topLevelItem(0)->text(0), QStringLiteral("OldBlogs"));
    QVERIFY(pages.control<QPushButton>("pushButtonUpdate")->isEnabled());
}

void TestRefresh::signedRefreshRefused_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("fault");
    for (const char *list : {"update.xml", "weblogs.xml"}) {
        for (const char *fault : {"bad signature", "missing signature", "truncated signature", "other key",
                                  "altered list", "older list", "signed as the other list", "signed two days ahead"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(list, fault))) << list << fault;
    }
}

// A list whose signature does not hold, that is older than the one in use
// or signed more than a day ahead of the clock, fails the refresh with the
// box that says so; the lists, their kept
// signatures and every other file stay exactly as they were.
void TestRefresh::signedRefreshRefused()
{
    REQUIRE_DEMO_KEY();
    QFETCH(QString, list);
    QFETCH(QString, fault);
    const qint64 accepted = QDateTime::currentSecsSinceEpoch() - 3 * 24 * 60 * 60;
    ServedFolder server;
    QVERIFY(
        serveSigned(server, "<l><root Name=\"NewUpdates\"/></l>", "<l><root Name=\"NewBlogs\"/></l>", accepted + 1000));
    const QString served = server.filePath("Sorvand/" + list);
    const QString signature = served + ".minisig";
    QTemporaryDir keys;
    if (fault == "bad signature") {
        QList<QByteArray> lines = readFile(signature).split('\n');
        lines[1][10] = lines[1][10] == 'A' ? 'B' : 'A';
        writeFile(signature, lines.join('\n'));
    } else if (fault == "missing signature") {
        QVERIFY(QFile::remove(signature));
    } else if (fault == "truncated signature") {
        writeFile(signature, readFile(signature).left(readFile(signature).size() / 2));
    } else if (fault == "other key") {
        const QString key = keys.filePath("other.key");
        QVERIFY(runMinisign({"-G", "-W", "-p", keys.filePath("other.pub"), "-s", key}));
        QVERIFY(signList(served, accepted + 1000, key));
    } else if (fault == "altered list") {
        writeFile(served, readFile(served).replace("New", "Bad"));
    } else if (fault == "older list") {
        QVERIFY(signList(served, accepted - 1));
    } else if (fault == "signed two days ahead") {
        QVERIFY(signList(served, QDateTime::currentSecsSinceEpoch() + 2 * 24 * 60 * 60));
    } else if (fault == "signed as the other list") {
        const QString other = list == "update.xml" ? "weblogs.xml" : "update.xml";
        QVERIFY(runMinisign({"-S", "-s", SORVAND_DEMO_SECRET_KEY, "-m", served, "-t",
                             QStringLiteral("timestamp:%1\tfile:%2").arg(accepted + 1000).arg(other)}));
    }
    QVERIFY(server.start());

    // Lists accepted three days ago, their signatures kept.
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"), "<l><root Name=\"OldUpdates\"/></l>");
    writeFile(dir.filePath("weblogs.xml"), "<l><root Name=\"OldBlogs\"/></l>");
    QVERIFY(signList(dir.filePath("update.xml"), accepted));
    QVERIFY(signList(dir.filePath("weblogs.xml"), accepted));
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    Pages pages;
    pages.update.setContentServer(server.baseUrl());
    auto *refresh = pages.control<QPushButton>("pushButtonUpdate");
    const QString age = QString::fromUtf8("فهرست‌ها 3 روز پیش امضا شده‌اند");
    QCOMPARE(refresh->toolTip(), age);

    // A missing signature is said to be missing, not a key that does not match.
    const QString missing = QString::fromUtf8(
        "درستی محتوای دریافتی تأیید نشد: امضای فهرست %1 نرسید (سرور با کد HTTP 404 پاسخ داد). "
        "فهرست‌های پیشین همان‌طور که بودند ماندند.");
    const QString ahead = QString::fromUtf8(
        "درستی محتوای دریافتی تأیید نشد: فهرست %1 با زمانی بیش از یک روز پس از ساعت این رایانه امضا شده است. "
        "اگر ساعت رایانه درست است، فهرست پذیرفتنی نیست. فهرست‌های پیشین همان‌طور که بودند ماندند.");
    const QString refusal = (fault == "older list"                  ? OlderList
                                 : fault == "missing signature"     ? missing
                                 : fault == "signed two days ahead" ? ahead
                                                                    : UnverifiedList)
                                .arg(isolated(list));
    ModalAnswerer boxes;
    if (fault == "missing signature")
        boxes.pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ");
    boxes.press(QMessageBox::Ok, Attention, refusal);
    refresh->click();
    QCOMPARE(boxes.seen().size(), fault == "missing signature" ? 2 : 1);
    QCOMPARE(boxes.last().icon, QMessageBox::Warning);
    QCOMPARE(boxes.lines().last(), Attention + QLatin1Char('|') + refusal);
    QCOMPARE(server.requests().size(), 4);
    QVERIFY(snapshot(dir.path()) == before);
    QCOMPARE(pages.updateList()->topLevelItem(0)->text(0), QStringLiteral("OldUpdates"));
    QCOMPARE(pages.weblogList()->topLevelItem(0)->text(0), QStringLiteral("OldBlogs"));
    QCOMPARE(refresh->toolTip(), age);
}

// When the second list cannot be put in place, the first is put back: both
// old lists and their signatures stay, and nothing received is left.
void TestRefresh::secondListNotReplaced_data()
{
    // The name in the working folder that is a folder holding something.
    QTest::addColumn<QString>("blocked");
    QTest::newRow("the second list") << "weblogs.xml";
    QTest::newRow("the first list's kept signature") << "update.xml.minisig";
    QTest::newRow("the second list's kept signature") << "weblogs.xml.minisig";
}

// A list or a kept signature that is a folder: no file can be renamed onto
// it, so neither list is replaced, and the box names what stands in the way.
void TestRefresh::secondListNotReplaced()
{
    REQUIRE_DEMO_KEY();
    QFETCH(QString, blocked);
    const qint64 accepted = QDateTime::currentSecsSinceEpoch() - 24 * 60 * 60;
    ServedFolder server;
    QVERIFY(
        serveSigned(server, "<l><root Name=\"NewUpdates\"/></l>", "<l><root Name=\"NewBlogs\"/></l>", accepted + 1000));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"), "<l><root Name=\"OldUpdates\"/></l>");
    if (blocked != "update.xml.minisig")
        QVERIFY(signList(dir.filePath("update.xml"), accepted));
    writeFile(dir.filePath(blocked + "/held"), "held");
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    Pages pages;
    pages.update.setContentServer(server.baseUrl());
    const QString told
        = QString::fromUtf8(
              "به روز رسانی موفق نبود: %1 در پوشه‌ی کاری فایل ساده نیست (پوشه، پیوند یا فایل ویژه "
              "است)، پس فهرست‌ها جایگزین نشدند و فهرست‌های پیشین همان‌طور که بودند ماندند. آن را "
              "بردارید یا نامش را تغییر دهید و دوباره به روز رسانی کنید.")
              .arg(isolated(blocked));
    ModalAnswerer boxes;
    boxes.press(QMessageBox::Ok, Attention, told);
    pages.control<QPushButton>("pushButtonUpdate")->click();
    QCOMPARE(boxes.lines(), QStringList{Attention + QLatin1Char('|') + told});
    QCOMPARE(boxes.last().icon, QMessageBox::Warning);
    QVERIFY(snapshot(dir.path()) == before);
    QCOMPARE(pages.updateList()->topLevelItem(0)->text(0), QStringLiteral("OldUpdates"));
}

// A list signed at the same time as the one held is the same list again,
// and a newer one replaces it; its signature becomes the one kept.
void TestRefresh::newerSignedListReplaces()
{
    REQUIRE_DEMO_KEY();
    const qint64 accepted = QDateTime::currentSecsSinceEpoch() - 10 * 24 * 60 * 60;
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"), "<l><root Name=\"OldUpdates\"/></l>");
    writeFile(dir.filePath("weblogs.xml"), "<l/>");
    QVERIFY(signList(dir.filePath("update.xml"), accepted));
    QVERIFY(signList(dir.filePath("weblogs.xml"), accepted));
    for (const qint64 signedAt : {accepted, accepted + 5 * 24 * 60 * 60}) {
        ServedFolder server;
        QVERIFY(serveSigned(server, "<l><root Name=\"NewUpdates\"/></l>", "<l/>", signedAt));
        QVERIFY(server.start());
        Pages pages;
        pages.update.setContentServer(server.baseUrl());
        ModalAnswerer boxes;
        boxes.press(QMessageBox::Ok, Attention, RefreshDone);
        pages.control<QPushButton>("pushButtonUpdate")->click();
        QCOMPARE(readFile("update.xml.minisig"), readFile(server.filePath("Sorvand/update.xml.minisig")));
        QCOMPARE(pages.updateList()->topLevelItem(0)->text(0), QStringLiteral("NewUpdates"));
        QCOMPARE(pages.control<QPushButton>("pushButtonUpdate")->toolTip(),
                 QString::fromUtf8("فهرست‌ها %1 روز پیش امضا شده‌اند")
                     .arg(signedAt == accepted ? 10 : 5));
    }
}

// The demo lists fetched from a server of the demo folder fill the pages.
void TestRefresh::demoContentServed()
{
    TestHttpServer server(QStringLiteral(SORVAND_CONTENT_DIR));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    Pages pages;
    pages.update.setContentServer(server.baseUrl());
    ModalAnswerer boxes;
    boxes.press(QMessageBox::Ok, Attention, RefreshDone);
    pages.control<QPushButton>("pushButtonUpdate")->click();
    QCOMPARE(boxes.lines(), QStringList{Attention + QLatin1Char('|') + RefreshDone});
    QTreeWidget *tree = pages.updateList();
    QCOMPARE(tree->topLevelItemCount(), 4);
    int offered = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        offered += isOffered(*it);
    // Three pictures, the library and the guide; the program is announced.
    QCOMPARE(offered, 5);
    QCOMPARE(pages.weblogList()->topLevelItem(0)->childCount(), 2);
}

void TestRefresh::lyingListBodies_data()
{
    QTest::addColumn<QByteArray>("response");
    const QByteArray list = "<l><root Name=\"New\"/></l>";
    const QByteArray ok = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    QTest::newRow("empty body") << ok + "Content-Length: 0\r\n\r\n";
    QTest::newRow("empty without length") << ok + "\r\n";
    QTest::newRow("length shorter than the body") << ok + "Content-Length: 10\r\n\r\n" + list;
    QTest::newRow("length longer than the body") << ok + "Content-Length: 400\r\n\r\n" + list;
    QTest::newRow("two lengths") << ok + "Content-Length: " + QByteArray::number(list.size())
            + "\r\nContent-Length: " + QByteArray::number(list.size() + 5) + "\r\n\r\n" + list;
    QTest::newRow("cut document") << ok + "\r\n" + list.left(list.size() - 4);
    QTest::newRow("not a document") << ok + "\r\nplain words";
    QTest::newRow("document type") << ok + "\r\n<!DOCTYPE l [<!ENTITY e \"x\">]><l><root Name=\"&e;\"/></l>";
}

// A list body that is empty, cut, not one document or not as long as its
// header says is not taken: the lists in use stay.
void TestRefresh::lyingListBodies()
{
    QFETCH(QByteArray, response);
    RawServer server(response);
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray oldUpdates = "<l><root Name=\"OldUpdates\"/></l>";
    writeFile(dir.filePath("update.xml"), oldUpdates);
    writeFile(dir.filePath("weblogs.xml"), "<l/>");
    ScriptedQuestions user;
    RefreshFlow flow(user, nullptr);
    flow.setWaits(oneTry());
    user.pressStarting(Answer::Ok, "HTTP", "Download failed: ").press(Answer::Ok, Attention, RefreshFailed);
    // Both lists come from the same lying server.
    QVERIFY(!flow.run({ContentSource::web(server.url().section('/', 0, 2))}));
    QCOMPARE(user.seen().size(), 2);
    QVERIFY2(user.lines().first().startsWith("HTTP|Download failed: "), qPrintable(user.lines().first()));
    QCOMPARE(user.seen().first().kind, Question::Kind::Warning);
    QCOMPARE(user.lines().last(), Attention + QLatin1Char('|') + RefreshFailed);
    QCOMPARE(user.last().kind, Question::Kind::Warning);
    QCOMPARE(readFile("update.xml"), oldUpdates);
    QCOMPARE(allFiles(dir.path()), (QStringList{"db", "update.xml", "weblogs.xml"}));
}

// A list the disk cannot hold whole is not taken, and neither list changes.
void TestRefresh::shortWriteKeepsOldLists()
{
    ServedFolder server;
    QByteArray big = "<l><root Name=\"NewUpdates\">";
    while (big.size() < 200000)
        big += "<Item Name=\"x\" typep=\"pic\" text=\"x.jpg\" url=\"http://h/x\"/>";
    big += "</root></l>";
    server.put("Sorvand/update.xml", big);
    server.put("Sorvand/weblogs.xml", "<l><root Name=\"NewBlogs\"/></l>");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray oldUpdates = "<l><root Name=\"OldUpdates\"/></l>";
    writeFile(dir.filePath("update.xml"), oldUpdates);
    writeFile(dir.filePath("weblogs.xml"), "<l/>");
    ScriptedQuestions user;
    RefreshFlow flow(user, nullptr);
    user.pressStarting(Answer::Ok, "HTTP", "Download failed: ").press(Answer::Ok, Attention, RefreshFailed);
    {
        const FileSizeLimit limit(64 * 1024);
        QVERIFY(!flow.run({ContentSource::web(server.baseUrl())}));
    }
    QCOMPARE(user.seen().size(), 2);
    QCOMPARE(user.lines().last(), Attention + QLatin1Char('|') + RefreshFailed);
    QCOMPARE(readFile("update.xml"), oldUpdates);
    QCOMPARE(readFile("weblogs.xml"), QByteArray("<l/>"));
    QCOMPARE(allFiles(dir.path()), (QStringList{"db", "update.xml", "weblogs.xml"}));
}

// A cancel while the first list arrives ends the refresh at once: the
// second list is not asked for, nothing received stays and the lists in
// use are kept; the user is told, not warned.
void TestRefresh::cancelledRefreshKeepsLists()
{
    ServedFolder server;
    server.put("Sorvand/update.xml", "<l><root Name=\"NewUpdates\">" + QByteArray(200000, ' ') + "</root></l>");
    server.put("Sorvand/weblogs.xml", "<l/>");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QMap<QString, QByteArray> before = [&] {
        writeFile(dir.filePath("update.xml"), "<l><root Name=\"OldUpdates\"/></l>");
        writeFile(dir.filePath("weblogs.xml"), "<l/>");
        return snapshot(dir.path());
    }();
    ScriptedQuestions user;
    RefreshFlow flow(user, nullptr);
    QSignalSpy running(&flow, &TransferFlow::transferRunning);
    connect(&flow, &TransferFlow::transferRunning, this, [&](bool started) {
        if (started)
            QTimer::singleShot(200, &flow, &TransferFlow::cancel);
    });
    user.pressStarting(Answer::Ok, Attention, Cancelled);
    // Four pieces a second apart below the slow path: still on its way
    // when the cancel comes.
    QVERIFY(!flow.run({ContentSource::web(server.url("/slow/1000"))}));
    QCOMPARE(user.seen().size(), 1);
    QCOMPARE(user.last().kind, Question::Kind::Information);
    QCOMPARE(server.requests(), QStringList{"/slow/1000/Sorvand/update.xml"});
    QVERIFY(snapshot(dir.path()) == before);
    QCOMPARE(running.size(), 2);
    QVERIFY(!flow.isRunning());
}

void TestRefresh::staleOrMixedListsAreNoted_data()
{
    // How many days ago each list was signed, and the notes told after the
    // success ("stale N", "apart N").
    QTest::addColumn<int>("updateDays");
    QTest::addColumn<int>("weblogDays");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("fresh, together") << 0 << 0 << QStringList();
    QTest::newRow("a month, together") << 29 << 29 << QStringList();
    QTest::newRow("a year old, served again") << 365 << 365 << QStringList{"stale 365"};
    QTest::newRow("two publications") << 0 << 5 << QStringList{"apart 5"};
    QTest::newRow("an old list beside a new one") << 40 << 0 << QStringList{"stale 40", "apart 40"};
}

// Genuine lists that were signed long ago, or far apart from each other,
// are taken, and the success box says what may be wrong with them.
void TestRefresh::staleOrMixedListsAreNoted()
{
    REQUIRE_DEMO_KEY();
    QFETCH(int, updateDays);
    QFETCH(int, weblogDays);
    QFETCH(QStringList, notes);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 day = 24 * 60 * 60;
    ServedFolder server;
    server.put("Sorvand/update.xml", "<l><root Name=\"NewUpdates\"/></l>");
    server.put("Sorvand/weblogs.xml", "<l><root Name=\"NewBlogs\"/></l>");
    QVERIFY(signList(server.filePath("Sorvand/update.xml"), now - updateDays * day - 60));
    QVERIFY(signList(server.filePath("Sorvand/weblogs.xml"), now - weblogDays * day - 60));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    Pages pages;
    pages.update.setContentServer(server.baseUrl());
    QString told = RefreshDone;
    if (!notes.isEmpty())
        told += "\n";
    for (const QString &note : notes) {
        const QString days = note.section(' ', 1);
        told += "\n"
            + (note.startsWith("stale")
                   ? QString::fromUtf8(
                       "اما فهرست‌های دریافتی %1 روز پیش امضا شده‌اند؛ شاید سرور فهرست‌های کهنه‌ای "
                       "را دوباره می‌دهد و محتوای تازه‌تری هست.")
                   : QString::fromUtf8(
                       "اما دو فهرست به فاصله‌ی %1 روز از هم امضا شده‌اند؛ شاید از دو انتشار جدا "
                       "آمده‌اند."))
                  .arg(days);
    }
    ModalAnswerer boxes;
    boxes.press(QMessageBox::Ok, Attention, told);
    pages.control<QPushButton>("pushButtonUpdate")->click();
    QCOMPARE(boxes.lines(), QStringList{Attention + QLatin1Char('|') + told});
    QCOMPARE(boxes.last().icon, notes.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
    QCOMPARE(pages.updateList()->topLevelItem(0)->text(0), QStringLiteral("NewUpdates"));
}

QTEST_MAIN(TestRefresh)
#include "TestRefresh.moc"
