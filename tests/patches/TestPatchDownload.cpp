// The download of a library entry that lists patches, from a real server on
// loopback: only the patch arrives and is installed while the program runs,
// the tree and the search follow it, and every mismatch fetches the whole
// library instead; a full disk or another window leaves the library with a
// Persian message.

#include "OnlineFixtures.h"
#include "PatchFixtures.h"
#include "ScriptedQuestions.h"

#include "app/MainWindow.h"
#include "online/DownloadFlow.h"
#include "online/UpdatePage.h"
#include "search/DBSearch.h"
#include "store/DBConnection.h"
#include "store/FileDigest.h"
#include "store/FileLock.h"
#include "store/LibraryAccess.h"
#include "store/WorkingFiles.h"
#include "support/ModalAnswerer.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "tree/DBModel.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace PatchFixtures;
using Answer = ScriptedQuestions::Answer;

namespace {

const QString UpdateTitle = Texts::Attention;
const QString PatchedText = QString::fromUtf8(
    "کتابخانه به روز شد. تنها آن‌چه تغییر کرده بود دریافت شد، و کتاب‌ها، وبلاگ‌ها و عکس‌هایی که خودتان "
    "افزوده‌اید در آن ماندند.");
const QString AlreadyHereText = QString::fromUtf8(
    "کتابخانه‌ی شما همین کتابخانه است و چیزی برای دریافت ندارد.");
const QString NoRoomText = QString::fromUtf8(
    "کتابخانه به روز نشد: روی دیسک جای کافی نیست، یا نوشتن روی آن ممکن نشد. کتابخانه‌ی شما همان‌طور که "
    "بود ماند؛ پس از آزاد کردن جا دوباره دانلود کنید.");
const QString BusyText = QString::fromUtf8(
    "کتابخانه به روز نشد: برنامه در پنجره‌ی دیگری از همین پوشه هم باز است. آن پنجره را ببندید و دوباره "
    "دانلود کنید؛ کتابخانه‌ی شما همان‌طور که بود ماند.");
const QString Word = QStringLiteral("نوبرگ");

const QString LibraryPath = QStringLiteral("/Sorvand/data/db");
const QString PatchPath = QStringLiteral("/Sorvand/patches/p.patch");

// A server with the new library and the patch to it from the seed, and a
// reader whose "db" is the seed with the user's own contributions.
struct Published
{
    explicit Published(const QString &readerChange = QString())
    {
        writeLibrary(server.filePath("older"));
        QDir().mkpath(server.filePath("Sorvand/data"));
        QDir().mkpath(server.filePath("Sorvand/patches"));
        writeLibrary(server.filePath("Sorvand/data/db"), addedBookSql(Word));
        about = makePatch(server.filePath("older"), server.filePath("Sorvand/data/db"),
                          server.filePath("Sorvand/patches/p.patch"));
        writeReaderLibrary(WorkingFiles::Library, readerChange);
        before = readFile(WorkingFiles::Library);
        started = server.start();
    }

    QString library() const { return server.filePath("Sorvand/data/db"); }
    QString patch() const { return server.filePath("Sorvand/patches/p.patch"); }

    // The list's library entry with its patch, as the publishing script
    // writes it; `listed` are the patch's digests the list gives.
    void writeList(const LibraryPatch::About &listed) const
    {
        const QString patchEntry = QStringLiteral("<Patch url=\"%1\" size=\"%2\" sha256=\"%3\" from=\"%4\" to=\"%5\"/>")
                                       .arg(server.url(PatchPath))
                                       .arg(QFileInfo(patch()).size())
                                       .arg(FileDigest::sha256(patch()), listed.from, listed.to);
        writeFile(WorkingFiles::UpdateList,
                  QStringLiteral("<l><root Name=\"G\"><Item Name=\"Lib\" type=\"item\" typep=\"data\" text=\"db\" "
                                 "url=\"%1\" size=\"%2\" sha256=\"%3\" rows=\"%4\">%5</Item></root></l>")
                      .arg(server.url(LibraryPath))
                      .arg(QFileInfo(library()).size() + 1000000)
                      .arg(FileDigest::sha256(library()), about.to, patchEntry)
                      .toUtf8());
    }
    void writeList() const { writeList(about); }

    ServedFolder server;
    LibraryPatch::About about;
    QByteArray before;
    bool started = false;
};

// The tree's rows that show `name`, at any depth.
QModelIndexList shownAs(const QAbstractItemModel *tree, const QString &name)
{
    return tree->match(tree->index(0, 0), Qt::DisplayRole, name, -1, Qt::MatchExactly | Qt::MatchRecursive);
}

// Runs the download of the listed library through the flow, on the
// program's connection to "db".
DownloadFlow::Outcome download(ScriptedQuestions &user, LibraryAccess &access, FileLock *programLock = nullptr)
{
    const UpdateList list = listedEntries();
    DownloadFlow flow(user, WorkingFiles::Library, nullptr);
    flow.setWaits(oneTry());
    flow.setLibrary(&access, programLock);
    return flow.run(list.entries, [&list](int index) { return list.entries.at(index).name == "Lib"; });
}

} // namespace

class TestPatchDownload : public QObject
{
    Q_OBJECT

private slots:
    void onlyThePatchArrives();
    void mismatchFetchesTheWholeLibrary_data();
    void mismatchFetchesTheWholeLibrary();
    void fullDiskTellsTheUser();
    void anotherWindowTellsTheUser();
    void windowFollowsThePatch();
};

// The patch alone comes over the network, goes in while the program runs
// and keeps the user's own; the same entry then has nothing more to give.
void TestPatchDownload::onlyThePatchArrives()
{
    WorkingDir dir;
    Published published;
    QVERIFY(published.started);
    published.writeList();
    DBConnection db(WorkingFiles::Library);
    LibraryAccess access(&db);
    QSignalSpy changed(&access, &LibraryAccess::itemsChanged);
    ScriptedQuestions user;
    user.pressStarting(Answer::Yes, Texts::LibraryTitle, Texts::LibraryQuestion);
    user.press(Answer::Ok, UpdateTitle, PatchedText);

    const DownloadFlow::Outcome outcome = download(user, access);
    QVERIFY(outcome.libraryPatched);
    QVERIFY(!outcome.libraryReceived);
    QCOMPARE(published.server.requests(), QStringList{PatchPath});
    QVERIFY(published.server.sentBytes() < QFileInfo(published.library()).size() / 2);
    QCOMPARE(rowsDigest(WorkingFiles::Library), published.about.to);
    // The program's own connection reads the new rows.
    QCOMPARE(access.name(AddedBookId), QStringLiteral("کتاب تازه"));
    QCOMPARE(changed.size(), 1);
    const QStringList ids = changed.first().first().toStringList();
    for (const QString &id : {AddedBookId, QStringLiteral("600000002"), QStringLiteral("600000004")})
        QVERIFY2(ids.contains(id), qPrintable(id));
    const QStringList backups = filesLike(dir.path(), "db.backup-*");
    QCOMPARE(backups.size(), 1);
    DBConnection kept(backups.first());
    QCOMPARE(userRowsOf(db), userRowsOf(kept));
    QVERIFY(!QFile::exists(WorkingFiles::Received));
    QCOMPARE(filesLike(dir.path(), "db.patch*"), QStringList());

    // Asked again, the library is the listed one: nothing is fetched.
    ScriptedQuestions again;
    again.pressStarting(Answer::Yes, Texts::LibraryTitle, Texts::LibraryQuestion);
    again.press(Answer::Ok, UpdateTitle, AlreadyHereText);
    const DownloadFlow::Outcome second = download(again, access);
    QVERIFY(!second.libraryPatched && !second.libraryReceived);
    QCOMPARE(published.server.requests(), QStringList{PatchPath});
}

void TestPatchDownload::mismatchFetchesTheWholeLibrary_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("the patch altered on its way") << "altered";
    QTest::newRow("the patch missing on the server") << "missing";
    QTest::newRow("a patch for another library") << "another";
    QTest::newRow("a result digest that does not match") << "result";
}

// Whatever goes wrong with the patch, the whole library is fetched as it
// was before patches, and the library stays as it is until the updater.
void TestPatchDownload::mismatchFetchesTheWholeLibrary()
{
    QFETCH(QString, fault);
    WorkingDir dir;
    // In the "another" case this library is not the one the patch is for.
    Published published(fault == "another" ? publisherChanges().first().sql : QString());
    LibraryPatch::About listed = published.about;
    if (fault == "missing") {
        published.writeList();
        QVERIFY(QFile::remove(published.patch()));
    } else if (fault == "altered") {
        published.writeList();
        DBConnection patch(published.patch());
        QVERIFY(patch.run("UPDATE added_table1Value SET Text = 'x' WHERE seq = 1;"));
    } else if (fault == "another") {
        // The list sends this library to a patch that was made for another:
        // the file is the publisher's, its digest matches, its rows do not.
        listed.from = rowsDigest(WorkingFiles::Library);
        published.writeList(listed);
    } else {
        // The patch promises a library that its rows do not make.
        DBConnection patch(published.patch());
        QVERIFY(patch.run("UPDATE added_table1Value SET Text = 'x' WHERE seq = 1;"));
        published.writeList();
    }
    QVERIFY(published.started);
    DBConnection db(WorkingFiles::Library);
    LibraryAccess access(&db);
    QSignalSpy changed(&access, &LibraryAccess::itemsChanged);
    ScriptedQuestions user;
    user.pressStarting(Answer::Yes, Texts::LibraryTitle, Texts::LibraryQuestion);

    const DownloadFlow::Outcome outcome = download(user, access);
    QVERIFY(!outcome.libraryPatched);
    QVERIFY(outcome.libraryReceived);
    QCOMPARE(published.server.requests(), (QStringList{PatchPath, LibraryPath}));
    QVERIFY(readFile(WorkingFiles::Library) == published.before);
    QVERIFY(readFile(WorkingFiles::Received) == readFile(published.library()));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(filesLike(dir.path(), "db.patch*"), QStringList());
    QCOMPARE(filesLike(dir.path(), "db.backup-*"), QStringList());
}

// No room for the copy: the library stays, the user is told in Persian, and
// no whole library is fetched in its place (it would need more room still).
void TestPatchDownload::fullDiskTellsTheUser()
{
    WorkingDir dir;
    Published published;
    QVERIFY(published.started);
    published.writeList();
    DBConnection db(WorkingFiles::Library);
    LibraryAccess access(&db);
    ScriptedQuestions user;
    user.pressStarting(Answer::Yes, Texts::LibraryTitle, Texts::LibraryQuestion);
    user.press(Answer::Ok, UpdateTitle, NoRoomText);
    DownloadFlow::Outcome outcome;
    {
        // Room for the patch, not for a copy of the library.
        const FileSizeLimit disk(rlim_t(QFileInfo(published.patch()).size() + 4096));
        outcome = download(user, access);
    }
    QVERIFY(!outcome.libraryPatched && !outcome.libraryReceived);
    QCOMPARE(published.server.requests(), QStringList{PatchPath});
    QVERIFY(readFile(WorkingFiles::Library) == published.before);
    QCOMPARE(filesLike(dir.path(), "db.*"), QStringList());
}

// A second window of the folder has the library open: it is left alone.
void TestPatchDownload::anotherWindowTellsTheUser()
{
    WorkingDir dir;
    Published published;
    QVERIFY(published.started);
    published.writeList();
    FileLock mine(WorkingFiles::ProgramLock);
    QVERIFY(mine.lockShared(0));
    FileLock other(WorkingFiles::ProgramLock);
    QVERIFY(other.lockShared(0));
    DBConnection db(WorkingFiles::Library);
    LibraryAccess access(&db);
    ScriptedQuestions user;
    user.pressStarting(Answer::Yes, Texts::LibraryTitle, Texts::LibraryQuestion);
    user.press(Answer::Ok, UpdateTitle, BusyText);

    const DownloadFlow::Outcome outcome = download(user, access, &mine);
    QVERIFY(!outcome.libraryPatched && !outcome.libraryReceived);
    QVERIFY(readFile(WorkingFiles::Library) == published.before);
    QVERIFY(mine.isHeld());
    QCOMPARE(filesLike(dir.path(), "db.*"), QStringList());
}

// In the window: no restart, and the tree and the search show the new book.
void TestPatchDownload::windowFollowsThePatch()
{
    WorkingDir dir;
    Published published;
    QVERIFY(published.started);
    published.writeList();
    MainWindow window;
    window.search()->waitForTexts();
    QCOMPARE(window.search()->search(Word).hitCount(), 0);
    QVERIFY(shownAs(window.treeModel(), "کتاب تازه").isEmpty());
    QTreeWidgetItem *row = entryRow(window.findChild<QTreeWidget *>("treeWidgetUpdate"), "Lib");
    QVERIFY(row && isOffered(row));
    row->setCheckState(0, Qt::Checked);

    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Yes, Texts::LibraryTitle, Texts::LibraryQuestion);
    boxes.press(QMessageBox::Ok, UpdateTitle, PatchedText);
    window.findChild<QPushButton *>("pushButtonDownPic")->click();

    QVERIFY(!window.updatePage()->updaterPending());
    QCOMPARE(published.server.requests(), QStringList{PatchPath});
    const QModelIndexList books = shownAs(window.treeModel(), "کتاب تازه");
    QCOMPARE(books.size(), 1);
    QCOMPARE(window.treeModel()->rowCount(books.first()), 3);
    // The user's book is still below the user-books row.
    QCOMPARE(shownAs(window.treeModel(), UserBookName).size(), 1);
    QCOMPARE(window.search()->search(Word).hitCount(), 3);
}

QTEST_MAIN(TestPatchDownload)
#include "TestPatchDownload.moc"
