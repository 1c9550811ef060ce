#include "app/BookmarkList.h"
#include "app/MainWindow.h"
#include "app/ReaderPage.h"
#include "app/ReaderState.h"
#include "store/DBConnection.h"
#include "store/Statement.h"
#include "store/WorkingFiles.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A book "900" with the text "901" and, below it, a chain of `depth`
// folders ending in the text "999".
void writeLibrary(const QString &file, int depth)
{
    DBConnection db(file);
    QVERIFY(db.run("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, "
                   "ordering NUMERIC, Date DATE, BookId NUMERIC);"
                   "CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);"
                   "BEGIN;"
                   "INSERT INTO table1 VALUES (900, 'کتاب', 0, 0, 0, 1, '', 0);"
                   "INSERT INTO table1 VALUES (901, 'متن', 900, 1, 0, 1, '', 0);"
                   "INSERT INTO table1Value VALUES (901, 901, 'متن یک', '', 0);"));
    Statement row(&db, "INSERT INTO table1 VALUES (?1, 'پوشه', ?2, 0, 0, 1, '', 0);");
    for (int level = 1; level <= depth; ++level) {
        row.bind(1, QString::number(100000 + level));
        row.bind(2, QString::number(level == 1 ? 900 : 100000 + level - 1));
        QVERIFY(row.run());
    }
    QVERIFY(db.run(QStringLiteral("INSERT INTO table1 VALUES (999, 'ته', %1, 1, 0, 1, '', 0);"
                                  "INSERT INTO table1Value VALUES (999, 999, 'متن ته', '', 0); COMMIT;")
                       .arg(depth ? 100000 + depth : 900)));
}

// A lock file as the toolkit writes one: the process, its name and host.
QByteArray lockHeldBy(qint64 pid)
{
    return QByteArray::number(pid) + "\nsorvand\n" + QHostInfo::localHostName().toUtf8() + "\n";
}

} // namespace

class TestStateFile : public QObject
{
    Q_OBJECT

private slots:
    void stateFileNotFollowed_data();
    void stateFileNotFollowed();
    void bookmarksDeepInAChain();
};

void TestStateFile::stateFileNotFollowed_data()
{
    // What "sorvand.ini" or its lock "sorvand.ini.lock" is made.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("made");
    for (const char *made : {"link", "dangling", "fifo", "folder"})
        QTest::addRow("state file, %s", made) << WorkingFiles::ReaderState << made;
    for (const char *made : {"link", "dangling", "fifo", "folder", "held"})
        QTest::addRow("its lock, %s", made) << WorkingFiles::ReaderState + WorkingFiles::LockSuffix << made;
}

// The state file and its lock as links, FIFOs and folders, or a lock that a
// live process holds: the program starts and closes without waiting, never
// reads or writes through a link, and writes the state wherever the state
// file itself is a plain file (or none).
void TestStateFile::stateFileNotFollowed()
{
    QFETCH(QString, name);
    QFETCH(QString, made);
    WorkingDir dir;
    writeLibrary(dir.filePath("db"), 0);
    QTemporaryDir outside;
    const QByteArray outsideState = "[window]\ninterfaceSize=20\n[reading]\ntext=901\n";
    writeFile(outside.filePath("other.ini"), outsideState);
    const QString path = dir.filePath(name);
    if (made == "link")
        QVERIFY(QFile::link(outside.filePath("other.ini"), path));
    else if (made == "dangling")
        QVERIFY(QFile::link(outside.filePath("made.ini"), path));
    else if (made == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (made == "folder")
        QVERIFY(QDir().mkpath(path + "/inside"));
    else if (made == "held")
        writeFile(path, lockHeldBy(QCoreApplication::applicationPid()));
    const QByteArray lockBytes = made == "held" ? readFile(path) : QByteArray();
    const bool stateRefused = name == WorkingFiles::ReaderState;
    {
        MainWindow window;
        // Nothing was read through the link.
        QCOMPARE(window.interfaceSize(), 10);
        QVERIFY(window.readerPage()->shownTextId() != QStringLiteral("901"));
        window.readerPage()->showStoredText("901");
        window.findChild<QAction *>("addBookmarkAct")->trigger();
        window.close();
    }
    QCOMPARE(readFile(outside.filePath("other.ini")), outsideState);
    QVERIFY(!QFile::exists(outside.filePath("made.ini")));
    if (made == "link" || made == "dangling")
        QVERIFY(QFileInfo(path).isSymLink());
    if (made == "folder")
        QVERIFY(QFileInfo(path + "/inside").isDir());
    if (made == "held")
        QCOMPARE(readFile(path), lockBytes);
    if (stateRefused)
        return;
    const ReaderState written = ReaderState::load(dir.filePath(WorkingFiles::ReaderState));
    QCOMPARE(written.textId, QStringLiteral("901"));
    QCOMPARE(written.bookmarks.size(), 1);
}

// 500 bookmarks to texts far down one long chain of folders, read at the
// start: every one is listed, the book found where it lies within reach of
// the walk up (the chain's rows are read once for all of them; the figures
// are bench_startup's).
void TestStateFile::bookmarksDeepInAChain()
{
    WorkingDir dir;
    writeLibrary(dir.filePath("db"), 3000);
    ReaderState state;
    state.bookmarks.append({QStringLiteral("901"), "نشانک", {}, 0, {}});
    for (int k = 1; k < ReaderState::MaxBookmarks; ++k)
        state.bookmarks.append({k % 2 ? QStringLiteral("999") : QString::number(103000 - k), "نشانک", {}, k, {}});
    QVERIFY(state.save(dir.filePath(WorkingFiles::ReaderState)));
    MainWindow window;
    BookmarkList *list = window.bookmarkList();
    QCOMPARE(list->bookmarks().size(), ReaderState::MaxBookmarks);
    QCOMPARE(list->count(), ReaderState::MaxBookmarks);
    QCOMPARE(list->item(0)->text(), QStringLiteral("متن\nکتاب"));
    // Far below the book: the walk ends before it and names none.
    QCOMPARE(list->item(1)->text(), QStringLiteral("ته"));
    // Opened, the text shows; the tree, which shows no row that deep, is
    // not unfolded 3000 levels down to it.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    emit list->itemClicked(list->item(1));
    QCOMPARE(window.readerPage()->shownTextId(), QStringLiteral("999"));
    QTest::qWait(50);
}

QTEST_MAIN(TestStateFile)
#include "TestStateFile.moc"
