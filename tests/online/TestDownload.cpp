// The download of the ticked entries: through the flow alone, with typed
// entries and a scripted user; on the update page, where the ticks, the
// progress and the rebuilt list show; and once through the window, whose
// gallery follows every picture that arrives.

#include "OnlineFixtures.h"
#include "ScriptedQuestions.h"

#include "app/MainWindow.h"
#include "online/DownloadFlow.h"
#include "store/FileDigest.h"
#include "store/TableCodes.h"
#include "support/ModalAnswerer.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace Texts;
using Answer = ScriptedQuestions::Answer;

namespace {

// The indexes of `list`'s entries named in `names`.
std::function<bool(int)> tickedNamed(const UpdateList &list, const QStringList &names)
{
    QSet<int> ticked;
    for (int i = 0; i < list.entries.size(); ++i) {
        if (names.contains(list.entries.at(i).name))
            ticked.insert(i);
    }
    return [ticked](int index) { return ticked.contains(index); };
}

const UpdateEntry *named(const UpdateList &list, const QString &name)
{
    for (const UpdateEntry &entry : list.entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

} // namespace

class TestDownload : public QObject
{
    Q_OBJECT

private slots:
    void digestRefused_data();
    void digestRefused();
    void linkedFolderRefused();
    void dataEntryNotALibrary();
    void libraryQuestionDeclined();
    void downloadTickedPictures();
    void downloadSkipsUnsafeNames();
    void downloadNothingTicked();
    void cancelDownloadFlow();
    void rebuildWaitsForTheFlow();
    void stalledTransferOnThePage();
    void dataFileOtherThanTheLibrary();
    void listedLibrarySizeFromOutside_data();
    void listedLibrarySizeFromOutside();
    void truncatedPictureRefused_data();
    void truncatedPictureRefused();
};

void TestDownload::digestRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("picture") << "pic";
    QTest::newRow("library") << "data";
}

// A picture or a library whose bytes are not those the list's digest gives
// is refused with the reason, as a failed transfer: nothing is written, a
// waiting library and its digest stay, and no hand-over is asked for.
void TestDownload::digestRefused()
{
    QFETCH(QString, kind);
    ServedFolder server;
    const QByteArray library = largerLibrary(server.folder());
    server.put("file", kind == "data" ? library : readFile(qEnvironmentVariable("SORVAND_IMAGE_DIR") + "/tiles.png"));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("db.received"), library + "waiting");
    writeFile(dir.filePath("db.received.sha256"), digestOf(library + "waiting").toLatin1() + '\n');
    // The digest of another file: the served one altered on its way.
    const QString digest = digestOf(readFile(server.filePath("file")) + "x");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"G\">")
               + item("Entry", kind, kind == "data" ? "db" : "tiles.png", server.url("/file"),
                      QString::number(library.size()), digest)
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    const UpdateList list = listedEntries();
    const UpdateEntry *entry = named(list, "Entry");
    QVERIFY(entry && entry->offered());
    QCOMPARE(entry->digest, digest);

    ScriptedQuestions user;
    DownloadFlow flow(user, "db", nullptr);
    QSignalSpy pictures(&flow, &DownloadFlow::pictureArrived);
    if (kind == "data")
        user.pressStarting(Answer::Yes, LibraryTitle, LibraryQuestion);
    user.press(Answer::Ok, "HTTP", "Download failed: " + isolated(DigestMismatch) + ".");
    const DownloadFlow::Outcome outcome = flow.run(list.entries, tickedNamed(list, {"Entry"}));
    QCOMPARE(user.lines().last(), "HTTP|Download failed: " + isolated(DigestMismatch) + ".");
    QCOMPARE(server.requests(), QStringList{"/file"});
    QVERIFY(!outcome.libraryReceived);
    QVERIFY(!outcome.cancelled);
    QVERIFY(snapshot(dir.path()) == before);
    QCOMPARE(pictures.size(), 0);
}

// A picture whose folder in images/ is a link out of it is not offered, and
// not written even when ticked; a folder that becomes such a link while the
// picture arrives gets nothing either.
void TestDownload::linkedFolderRefused()
{
    ServedFolder server;
    server.put("p.png", QByteArray(300000, 'p'));
    QVERIFY(server.start());
    QTemporaryDir outside;
    WorkingDir dir;
    seedLibrary("db");
    QVERIFY(QDir().mkpath("images/later"));
    QVERIFY(QFile::link(outside.path(), dir.filePath("images/evil")));
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"G\">") + item("Evil", "pic", "evil/pwn.png", server.url("/p.png"))
               + item("Later", "pic", "later/pwn.png", server.url("/slow/150/p.png"), QString(),
                      digestOf(QByteArray(300000, 'p')))
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    const UpdateList list = listedEntries();
    QCOMPARE(int(named(list, "Evil")->decision.offer), int(OfferedRule::Offer::Refused));
    QVERIFY(named(list, "Later")->offered());
    // Once the second picture is on its way, its folder is swapped for a link.
    QTimer plant;
    connect(&plant, &QTimer::timeout, [&] {
        if (server.requests().contains("/slow/150/p.png")) {
            plant.stop();
            QVERIFY(QDir("images/later").removeRecursively());
            QVERIFY(QFile::link(outside.path(), dir.filePath("images/later")));
        }
    });
    plant.start(20);
    ScriptedQuestions user;
    user.pressStarting(Answer::Ok, "HTTP", "Download failed: ");
    DownloadFlow flow(user, "db", nullptr);
    flow.run(list.entries, tickedNamed(list, {"Evil", "Later"}));
    QCOMPARE(server.requests(), QStringList{"/slow/150/p.png"});
    QVERIFY2(user.lines().first().contains(QString::fromUtf8("بیرون از پوشه‌ی کار")),
             qPrintable(user.lines().first()));
    QCOMPARE(allFiles(outside.path()), QStringList());
    QCOMPARE(allFiles(dir.filePath("images")), QStringList());
}

void TestDownload::dataEntryNotALibrary()
{
    ServedFolder server;
    server.put("fake-db", QByteArray(400000, 'z'));
    QByteArray broken = largerLibrary(server.folder());
    broken.truncate(broken.size() / 2);
    broken.append(QByteArray(300000, '\0'));
    server.put("broken-db", broken);
    QVERIFY(server.start());
    for (const QString &served : {QStringLiteral("/fake-db"), QStringLiteral("/broken-db")}) {
        WorkingDir dir;
        seedLibrary("db");
        const QByteArray library = readFile("db");
        writeFile(dir.filePath("update.xml"),
                  (QStringLiteral("<l><root Name=\"D\">")
                   + item("Lib", "data", "db", server.url(served), "999999999",
                          FileDigest::sha256(server.filePath(served.mid(1))))
                   + QStringLiteral("</root></l>"))
                      .toUtf8());
        const UpdateList list = listedEntries();
        ScriptedQuestions user;
        user.pressStarting(Answer::Yes, LibraryTitle, LibraryQuestion)
            .press(Answer::Ok, "HTTP", "Download failed: " + isolated(NotLibrary) + ".");
        DownloadFlow flow(user, "db", nullptr);
        const DownloadFlow::Outcome outcome = flow.run(list.entries, tickedNamed(list, {"Lib"}));
        // The received library goes beside the user's, so only the library's
        // own question is asked, not the overwrite question.
        QCOMPARE(user.seen().size(), 2);
        QVERIFY(user.lines().at(0).startsWith(LibraryTitle + QLatin1Char('|') + LibraryQuestion));
        QCOMPARE(user.lines().at(1), "HTTP|Download failed: " + isolated(NotLibrary) + ".");
        QVERIFY(!outcome.libraryReceived);
        QCOMPARE(readFile("db"), library);
        QVERIFY(!QFile::exists("db.previous"));
        QCOMPARE(allFiles(dir.path()), (QStringList{"db", "update.xml"}));
    }
}

// The library entry asks its own question, No first; No leaves everything.
void TestDownload::libraryQuestionDeclined()
{
    ServedFolder server;
    server.put("library", largerLibrary(server.folder()));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray library = readFile("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"D\">")
               + item("Lib", "data", "db", server.url("/library"), "999999999", NoFilesDigest)
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    const UpdateList list = listedEntries();
    ScriptedQuestions user;
    user.pressStarting(Answer::No, LibraryTitle, LibraryQuestion);
    DownloadFlow flow(user, "db", nullptr);
    QSignalSpy done(&flow, &DownloadFlow::totalDone);
    const DownloadFlow::Outcome outcome = flow.run(list.entries, tickedNamed(list, {"Lib"}));
    QCOMPARE(user.seen().size(), 1);
    QVERIFY(user.lines().first().startsWith(LibraryTitle + QLatin1Char('|')));
    QVERIFY(
        user.lines().first().contains(QString::fromUtf8("کتاب‌ها، وبلاگ‌ها و عکس‌هایی")));
    // A question with No preselected.
    QCOMPARE(user.last().kind, Question::Kind::Question);
    QVERIFY(!user.last().yesPreselected);
    QCOMPARE(server.requests(), QStringList());
    QCOMPARE(readFile("db"), library);
    QVERIFY(!outcome.libraryReceived);
    // A declined entry is done all the same.
    QCOMPARE(done.size(), 1);
}

// Through the window: the gallery is rebuilt after each picture, the total
// bar counts the ticked entries, the rebuilt list shows the pictures as
// present, and an entry nobody ticked is not fetched.
void TestDownload::downloadTickedPictures()
{
    ServedFolder server;
    QDir(server.folder()).mkpath("pictures");
    const QString source = qEnvironmentVariable("SORVAND_IMAGE_DIR");
    QVERIFY(QFile::copy(source + "/valley.jpg", server.filePath("pictures/valley.jpg")));
    QVERIFY(QFile::copy(source + "/tiles.png", server.filePath("pictures/tiles.png")));
    server.put("notes.txt", "notes\n");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">")
               + item("Valley", "pic", "valley.jpg", server.url("/pictures/valley.jpg"), QString(),
                      FileDigest::sha256(server.filePath("pictures/valley.jpg")))
               + item("Tiles", "pic", "tiles.png", server.url("/pictures/tiles.png"), QString(),
                      FileDigest::sha256(server.filePath("pictures/tiles.png")))
               + item("Notes", "other", "docs/notes.txt", server.url("/notes.txt"), QString(), digestOf("notes\n"))
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    MainWindow window;
    auto *gallery = window.findChild<QListWidget *>("listWidget");
    auto *updates = window.findChild<QTreeWidget *>("treeWidgetUpdate");
    auto *total = window.findChild<QProgressBar *>("progressBarTotal");
    auto *download = window.findChild<QPushButton *>("pushButtonDownPic");
    QCOMPARE(gallery->count(), 0);
    QTreeWidgetItem *group = updates->topLevelItem(0);
    group->child(0)->setCheckState(0, Qt::Checked);
    group->child(1)->setCheckState(0, Qt::Checked);

    QList<int> galleryCounts;
    connect(gallery->model(), &QAbstractItemModel::rowsInserted, [&] { galleryCounts.append(gallery->count()); });
    ModalAnswerer boxes;
    download->click();

    QCOMPARE(boxes.lines(), QStringList());
    QCOMPARE(readFile("images/valley.jpg"), readFile(server.filePath("pictures/valley.jpg")));
    QCOMPARE(readFile("images/tiles.png"), readFile(server.filePath("pictures/tiles.png")));
    QCOMPARE(allFiles(dir.filePath("images")), (QStringList{"tiles.png", "valley.jpg"}));
    // The gallery was rebuilt after each picture, and shows both now.
    QCOMPARE(galleryCounts, (QList<int>{1, 1, 2}));
    QCOMPARE(gallery->count(), 2);
    QVERIFY(!total->isHidden());
    QCOMPARE(total->maximum(), 2);
    QCOMPARE(total->value(), 2);
    QVERIFY(!window.updatePage()->updaterPending());
    // The rebuilt list shows both as present; the unticked entry was not fetched.
    group = updates->topLevelItem(0);
    QVERIFY(!hasCheckBox(group->child(0)) && !group->child(0)->icon(0).isNull());
    QVERIFY(!hasCheckBox(group->child(1)));
    QVERIFY(isOffered(group->child(2)));
    QCOMPARE(server.requests(), (QStringList{"/pictures/valley.jpg", "/pictures/tiles.png"}));
    // The end says what came, and only what came.
    QCOMPARE(window.statusBar()->currentMessage(), QString::fromUtf8("دانلود به پایان رسید؛ 2 فایل دریافت شد."));

    // One ticked entry: the total bar stays hidden; a folder named by the
    // entry is made below the working directory.
    updates->topLevelItem(0)->child(2)->setCheckState(0, Qt::Checked);
    download->click();
    QVERIFY(total->isHidden());
    QCOMPARE(readFile("docs/notes.txt"), QByteArray("notes\n"));
    QVERIFY(!hasCheckBox(updates->topLevelItem(0)->child(2)));
}

void TestDownload::downloadSkipsUnsafeNames()
{
    ServedFolder server;
    server.put("evil.sh", "#!/bin/sh\necho planted\n");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">") + item("Up", "other", "Updator.exe", server.url("/evil.sh"))
               + item("Out", "pic", "../../escape.sh", server.url("/evil.sh"))
               + item("Lib", "other", "db", server.url("/evil.sh")) + QStringLiteral("</root></l>"))
                  .toUtf8());
    addUserRecord("123", QStringList{"User", "/tmp/abs.jpg", server.url("/evil.sh"), ""}.join(Separator));
    const QByteArray library = readFile("db");
    Pages pages;
    // Even a row forced to be ticked is not written.
    int entries = 0;
    for (QTreeWidgetItemIterator it(pages.updateList()); *it; ++it) {
        if (pages.update.entryOf(*it)) {
            ++entries;
            QVERIFY(!hasCheckBox(*it));
            (*it)->setFlags((*it)->flags() | Qt::ItemIsUserCheckable);
            (*it)->setCheckState(0, Qt::Checked);
        }
    }
    QCOMPARE(entries, 4);
    ModalAnswerer boxes;
    pages.control<QPushButton>("pushButtonDownPic")->click();
    QCOMPARE(server.requests(), QStringList());
    QCOMPARE(boxes.lines(), QStringList());
    QVERIFY(!QFile::exists("Updator.exe"));
    QVERIFY(!QFile::exists(QDir(dir.path()).absoluteFilePath("../../escape.sh")));
    QCOMPARE(readFile("db"), library);
}

void TestDownload::downloadNothingTicked()
{
    ServedFolder server;
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">")
               + item("V", "pic", "v.jpg", server.url("/v.jpg"), QString(), NoFilesDigest)
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    Pages pages;
    QSignalSpy cleared(pages.updateList()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy handOver(&pages.update, &UpdatePage::libraryReceived);
    QSignalSpy finished(&pages.update, &UpdatePage::downloadFinished);
    // The page says how to pick an entry instead of doing nothing silently.
    ModalAnswerer boxes;
    boxes.press(QMessageBox::Ok, Attention, NothingTicked);
    pages.control<QPushButton>("pushButtonDownPic")->click();
    QCOMPARE(boxes.lines(), QStringList{Attention + QLatin1Char('|') + NothingTicked});
    QCOMPARE(server.requests(), QStringList());
    QVERIFY(pages.control<QProgressBar>("progressBarTotal")->isHidden());
    QVERIFY(!pages.update.updaterPending());
    QCOMPARE(handOver.size(), 0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first(), (QVariantList{0, 0, false}));
    // Rebuilt all the same.
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(pages.updateList()->topLevelItemCount(), 2);
}

// The cancel button of the download panel ends the whole flow: the next
// ticked entry is not fetched, and the page says so.
void TestDownload::cancelDownloadFlow()
{
    ServedFolder server;
    server.put("a.jpg", QByteArray(400000, 'a'));
    server.put("b.jpg", "b");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">")
               + item("A", "pic", "a.jpg", server.url("/stall/a.jpg"), QString(),
                      digestOf(readFile(server.filePath("a.jpg"))))
               + item("B", "pic", "b.jpg", server.url("/b.jpg"), QString(), digestOf("b"))
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    Pages pages;
    auto *cancel = pages.control<QPushButton>("pushButtonCancel");
    auto *panel = pages.control<QWidget>("widget");
    QCOMPARE(cancel->shortcut(), QKeySequence(Qt::Key_Escape));
    entryRow(pages.updateList(), "A")->setCheckState(0, Qt::Checked);
    entryRow(pages.updateList(), "B")->setCheckState(0, Qt::Checked);
    QTimer press;
    connect(&press, &QTimer::timeout, [&] {
        if (!panel->isHidden() && server.requests().size() == 1) {
            press.stop();
            QTimer::singleShot(300, cancel, &QPushButton::click);
        }
    });
    press.start(20);
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, Attention, Cancelled);
    QSignalSpy finished(&pages.update, &UpdatePage::downloadFinished);
    pages.control<QPushButton>("pushButtonDownPic")->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first(), (QVariantList{0, 0, true}));
    QCOMPARE(server.requests(), QStringList{"/stall/a.jpg"});
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY(boxes.lines().first().contains(QString::fromUtf8("لغو شد")));
    QVERIFY(!QDir("images").exists() || allFiles("images").isEmpty());
    QVERIFY(pages.control<QPushButton>("pushButtonDownPic")->isEnabled());
    QVERIFY(panel->isHidden());
}

// A picture the user adds while a download walks the list does not pull
// the rows from under it: the list is rebuilt with it once the walk is
// done, and the entry ticked after it is still fetched.
void TestDownload::rebuildWaitsForTheFlow()
{
    ServedFolder server;
    server.put("a.jpg", QByteArray(200000, 'a'));
    server.put("b.jpg", "b");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">")
               + item("A", "pic", "a.jpg", server.url("/slow/100/a.jpg"), QString(),
                      digestOf(readFile(server.filePath("a.jpg"))))
               + item("B", "pic", "b.jpg", server.url("/b.jpg"), QString(), digestOf("b"))
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    Pages pages;
    QTreeWidget *tree = pages.updateList();
    QTreeWidgetItem *b = entryRow(tree, "B");
    entryRow(tree, "A")->setCheckState(0, Qt::Checked);
    b->setCheckState(0, Qt::Checked);
    bool keptDuringFlow = false;
    bool stored = false;
    connect(&pages.update, &UpdatePage::busyChanged, this, [&](bool busy) {
        if (!busy || stored)
            return;
        stored = true;
        QVERIFY(pages.library.storeUserEntry(UserEntryRecord::picture("Added", "added.jpg", server.url("/added.jpg")),
                                             TableCodes::UserPictureEntry));
        pages.update.treeCharge();
        keptDuringFlow = entryRow(tree, "B") == b && !entryRow(tree, "Added");
    });
    ModalAnswerer boxes;
    pages.control<QPushButton>("pushButtonDownPic")->click();
    QVERIFY(stored);
    QVERIFY(keptDuringFlow);
    QCOMPARE(server.requests(), (QStringList{"/slow/100/a.jpg", "/b.jpg"}));
    QCOMPARE(allFiles("images"), (QStringList{"a.jpg", "b.jpg"}));
    QTreeWidgetItem *added = entryRow(tree, "Added");
    QVERIFY(added);
    QVERIFY(isOffered(added));
    QCOMPARE(pages.update.entryOf(added)->fileName, QStringLiteral("added.jpg"));
}

// A transfer that stalls ends after the page's wait with the downloader's
// warning over the page, the panel goes, and the next entry still comes.
void TestDownload::stalledTransferOnThePage()
{
    ServedFolder server;
    server.put("a.jpg", QByteArray(200000, 'a'));
    server.put("b.jpg", "b");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">")
               + item("A", "pic", "a.jpg", server.url("/stall/a.jpg"), QString(),
                      digestOf(readFile(server.filePath("a.jpg"))))
               + item("B", "pic", "b.jpg", server.url("/b.jpg"), QString(), digestOf("b"))
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    Pages pages;
    Downloader::Waits waits = oneTry();
    waits.transferTimeoutMs = 600;
    pages.update.setTransferWaits(waits);
    QSignalSpy pictures(&pages.update, &UpdatePage::picturesChanged);
    entryRow(pages.updateList(), "A")->setCheckState(0, Qt::Checked);
    entryRow(pages.updateList(), "B")->setCheckState(0, Qt::Checked);
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ");
    QSignalSpy finished(&pages.update, &UpdatePage::downloadFinished);
    pages.control<QPushButton>("pushButtonDownPic")->click();
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.last().icon, QMessageBox::Warning);
    // One came and one did not: the end is no success.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first(), (QVariantList{1, 1, false}));
    QCOMPARE(server.requests(), (QStringList{"/stall/a.jpg", "/b.jpg"}));
    QCOMPARE(allFiles("images"), QStringList{"b.jpg"});
    QCOMPARE(pictures.size(), 1);
    QVERIFY(pages.control<QWidget>("widget")->isHidden());
    QCOMPARE(pages.control<QProgressBar>("progressBarTotal")->value(), 2);
    QVERIFY(pages.control<QPushButton>("pushButtonUpdate")->isEnabled());
}

// A "data" entry that names another file than the library is a file like
// any other: saved under its name after its digest matched, never checked
// or handed over as the library; the digest a waiting received library
// came with stays its own.
void TestDownload::dataFileOtherThanTheLibrary()
{
    ServedFolder server;
    const QByteArray other = largerLibrary(server.folder());
    server.put("other.db", other);
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray library = readFile("db");
    writeFile(dir.filePath("db.received"), library + "waiting");
    const QByteArray waitingDigest = digestOf(library + "waiting").toLatin1() + '\n';
    writeFile(dir.filePath("db.received.sha256"), waitingDigest);
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"D\">")
               + item("Other", "data", "other.db", server.url("/other.db"), "1", digestOf(other))
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    const UpdateList list = listedEntries();
    QVERIFY(named(list, "Other")->offered());
    ScriptedQuestions user;
    DownloadFlow flow(user, "db", nullptr);
    const DownloadFlow::Outcome outcome = flow.run(list.entries, tickedNamed(list, {"Other"}));
    QCOMPARE(user.lines(), QStringList());
    QVERIFY(!outcome.libraryReceived);
    QCOMPARE(readFile("other.db"), other);
    QCOMPARE(readFile("db"), library);
    QCOMPARE(readFile("db.received"), library + "waiting");
    QCOMPARE(readFile("db.received.sha256"), waitingDigest);
    // Here now: not offered again.
    QCOMPARE(int(named(listedEntries(), "Other")->decision.offer), int(OfferedRule::Offer::NotOffered));
}

void TestDownload::listedLibrarySizeFromOutside_data()
{
    QTest::addColumn<QString>("size");
    QTest::newRow("the largest number") << "9223372036854775807";
    QTest::newRow("negative") << "-5";
    QTest::newRow("beyond any number") << "99999999999999999999999";
}

// The size a list gives its library bounds what is received, plus a margin:
// from outside, it never makes that bound negative or past the largest.
void TestDownload::listedLibrarySizeFromOutside()
{
    QFETCH(QString, size);
    ServedFolder server;
    server.put("library", largerLibrary(server.folder()));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"D\">")
               + item("Lib", "data", "db", server.url("/library"), size, FileDigest::sha256(server.filePath("library")))
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    UpdateList list = listedEntries();
    // Offered or not by its size, the flow is given it ticked.
    list.entries.first().decision.offer = OfferedRule::Offer::Offered;
    ScriptedQuestions user;
    user.pressStarting(Answer::Yes, LibraryTitle, LibraryQuestion);
    DownloadFlow flow(user, "db", nullptr);
    const DownloadFlow::Outcome outcome = flow.run(list.entries, tickedNamed(list, {"Lib"}));
    QCOMPARE(user.seen().size(), 1);
    QVERIFY(outcome.libraryReceived);
    QCOMPARE(readFile("db.received"), readFile(server.filePath("library")));
}

void TestDownload::truncatedPictureRefused_data()
{
    QTest::addColumn<QString>("picture");
    QTest::newRow("PNG") << "tiles.png";
    QTest::newRow("JPEG") << "valley.jpg";
}

// A server that says a picture is half as long as it is ends the transfer
// cleanly at that length; the half picture is refused, nothing is written.
// The list is read as a build without a key reads it, with no digest.
void TestDownload::truncatedPictureRefused()
{
    QFETCH(QString, picture);
    ServedFolder server;
    QVERIFY(QFile::copy(qEnvironmentVariable("SORVAND_IMAGE_DIR") + "/" + picture, server.filePath(picture)));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">")
               + item("Half", "pic", picture, server.url("/halflength/" + picture))
               + item("Whole", "pic", "whole-" + picture, server.url("/" + picture)) + QStringLiteral("</root></l>"))
                  .toUtf8());
    const UpdateList list = UpdateList::read(QStringLiteral("update.xml"), {}, OfferedRule(2, "db", false));
    ScriptedQuestions user;
    user.press(Answer::Ok, "HTTP",
               QString::fromUtf8("Download failed: ")
                   + isolated(QString::fromUtf8("عکس دریافتی ناقص است و پیش از پایانش بریده شده")) + ".");
    DownloadFlow flow(user, "db", nullptr);
    QSignalSpy pictures(&flow, &DownloadFlow::pictureArrived);
    flow.run(list.entries, tickedNamed(list, {"Half", "Whole"}));
    QVERIFY(user.done());
    QVERIFY(!QFile::exists("images/" + picture));
    QCOMPARE(readFile("images/whole-" + picture), readFile(server.filePath(picture)));
    QCOMPARE(pictures.size(), 1);
}

QTEST_MAIN(TestDownload)
#include "TestDownload.moc"
