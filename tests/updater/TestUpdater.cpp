#include "store/ContentKey.h"
#include "store/ContributionMerge.h"
#include "store/DBConnection.h"
#include "store/FileLock.h"
#include "store/LibraryCheck.h"
#include "store/LibraryHandOver.h"
#include "store/Statement.h"
#include "store/TableCodes.h"
#include "store/Utility.h"
#include "store/WorkingFiles.h"
#include "support/ScriptedIds.h"
#include "support/TestSupport.h"
#include "updater/LibraryUpdate.h"
#include "updater/UpdateLog.h"
#include "updater/Updater.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

namespace {

QString q(const QString &value)
{
    return DBConnection::quote(value);
}

QString number(qint64 value)
{
    return QString::number(value);
}

// Gives bare file names, not paths, so callers join them with the folder again before reading.
// Folders are left out, and no match gives an empty list.
QStringList filesLike(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files);
}

// Rows written the way the program writes them: the two tables as the seed
// script creates them, books and sections as the new-book form stores them,
// weblog and picture records as the contribution forms store them.
const QString schema = QStringLiteral(
    "CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, ordering "
    "NUMERIC, Date DATE, BookId NUMERIC);"
    "CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);");

// The date comes from the clock, so two libraries filled by the same calls can still differ in
// their bytes. Tests that compare whole files therefore compare with bytes read earlier from the
// file itself, never with a library built a second time.
void addRow(DBConnection &db, const QString &id, const QString &name, const QString &parent, const QString &type,
            int ordering, const QString &bookId)
{
    db.exec(QLatin1String("INSERT INTO table1 VALUES(") + q(id) + ',' + q(name) + ',' + q(parent) + ',' + q(type)
                + ",''," + q(number(ordering)) + ",DATETIME('NOW')," + q(bookId) + ");",
            "ok");
}

// The text row carries the id of its tree row twice, in id and in idText. The tests look texts up
// by idText, and after a renumbering both columns have to follow the new id.
void addText(DBConnection &db, const QString &id, const QString &text, const QString &bookId)
{
    db.exec(QLatin1String("INSERT INTO table1Value (id, idText, Text, BookId) VALUES(") + q(id) + ',' + q(id) + ','
                + q(text) + ',' + q(bookId) + ");",
            "ok");
}

// A record belongs to no tree row: only Text and BookId are set, so id, idText and Page stay NULL.
// BookId holds the code of the record's kind here, not the id of a book.
void addRecord(DBConnection &db, const QString &code, const QString &record)
{
    db.exec(QLatin1String("INSERT INTO table1Value (Text, BookId) VALUES(") + q(record) + ',' + q(code) + ");", "ok");
}

struct Section
{
    QString title;
    QString text;
};

// Sections take the ids right after their book: book 1299999910 with two sections also uses
// 1299999911 and 1299999912. Books added to one library need ids further apart than their number
// of sections, or their rows would share ids.
void addUserBook(DBConnection &db, qint64 bookId, const QString &name, const QList<Section> &sections, int ordering = 1)
{
    const QString book = number(bookId);
    addRow(db, book, name, TableCodes::UserBooks, TableCodes::FolderType, ordering, QString());
    // The count starts at 1 because k is both the distance from the book's id and the section's
    // ordering. At 0 the first section would take the id of the book itself.
    for (int k = 1; k <= sections.size(); ++k) {
        addRow(db, number(bookId + k), sections.at(k - 1).title, book, TableCodes::TextType, k, book);
        addText(db, number(bookId + k), sections.at(k - 1).text, book);
    }
}

// Written with an escaped question mark, or the compiler warns about trigraphs.
const QString separator = QStringLiteral("<?\?>");

// The three fields stand first, joined by the separator, and then appear again inside an Item
// element. Values go into the attributes unescaped, so callers must not pass one with a double
// quote.
QString weblogRecord(const QString &name, const QString &description, const QString &address)
{
    return name + separator + description + separator + address + separator + "<Item Name=\"" + name
        + "\" type=\"item\" text=\"" + description + "\" typep=\"weblog\"  url=\"" + address + "\" /> ";
}

QString pictureRecord(const QString &title, const QString &file, const QString &address)
{
    return title + separator + file + separator + address + separator + "<Item Name=\"" + title
        + "\" type=\"item\" text=\"" + file + "\" typep=\"pic\" size=\"0\" url=\"" + address + "\" /> ";
}

// What every library of these tests holds: a book of the library and the about texts.
void addLibraryContent(DBConnection &db)
{
    db.exec(schema, "ok");
    addRow(db, "500000001", "کتاب دعا", TableCodes::TopLevel, TableCodes::FolderType, 1, QString());
    addRow(db, "500000002", "دعای اول", "500000001", TableCodes::TextType, 1, "500000001");
    addText(db, "500000002", "متن دعای اول\nبا دو سطر", "500000001");
    addRow(db, TableCodes::AboutFolderId, "درباره نرم افزار و راهنمایی", TableCodes::TopLevel, TableCodes::FolderType,
           2, QString());
    addRow(db, TableCodes::AboutTextId, "درباره نرم افزار", TableCodes::AboutFolderId, TableCodes::TextType, 1,
           TableCodes::AboutFolderId);
    addText(db, TableCodes::AboutTextId, "درباره", TableCodes::AboutFolderId);
}

// The received library: the same content and one new text.
void addReceivedContent(DBConnection &db)
{
    addLibraryContent(db);
    addRow(db, "500000003", "دعای تازه", "500000001", TableCodes::TextType, 2, "500000001");
    addText(db, "500000003", "متن تازه", "500000001");
}

// Four rows from addLibraryContent (a book, its section, the about folder and the about text) and
// the new section make five. Two texts there and the new one make three. Both numbers have to
// change together with those two functions, because the totals in the tests build on them.
const int receivedRows = 5;
const int receivedTexts = 3;

const qint64 userBook = 1299999910;
// The apostrophe in the name, and the quotes and line break in the first section's text, check
// that the merge carries such characters through SQL unchanged.
const QString bookName = QStringLiteral("کتاب من's");
const QList<Section> bookSections{{"فصل یک", "متن 'یک'\nدوم"}, {"فصل دو", "متن دو"}};
// These two are built while the program starts, from the separator above. Constants of one source
// are initialized from top to bottom, so they have to stay below it.
const QString weblog = weblogRecord("وبلاگ من", "توضیح", "http://example.invalid/blog");
const QString picture = pictureRecord("عکس من", "mine.jpg", "http://example.invalid/mine.jpg");

// Adds three tree rows (a book and two sections), two texts and two records. These are the numbers
// the tests expect in the carried and held counts.
void addUserContributions(DBConnection &db)
{
    addUserBook(db, userBook, bookName, bookSections);
    addRecord(db, TableCodes::UserWeblogEntry, weblog);
    addRecord(db, TableCodes::UserPictureEntry, picture);
}

// Anything that is not a number becomes 0 here, an empty answer included. An expected count of 0
// therefore says less than a positive one, and the tests pair it with others.
int count(DBConnection &db, const QString &sql)
{
    return db.selectValue(sql).toInt();
}

// From left to right: 1 to 12 without a leading zero, 01 to 31, two pairs from 00 to 59, and 10 to
// 99. So 519031842 matches as 5, 19, 03, 18, 42. The fixed id 1299999910 does not match, because
// neither 12 then 99 nor 1, 29 then 99 fits the ranges, so a match also shows that the id was
// newly made.
const QRegularExpression
    idFormat(QStringLiteral("^(?:[1-9]|1[0-2])(?:0[1-9]|[12][0-9]|3[01])[0-5][0-9][0-5][0-9][1-9][0-9]$"));

// What the program does before it starts the updater: it passes the
// received library's digest along beside it. In a folder an earlier version
// left (the received library in "db", the user's in "db.previous") that is
// the file in "db", which the updater renames to the received name first.
void passDigest(const QString &workingDir)
{
    const QString previous = QDir::currentPath();
    // The file names are relative, so the folder is made current for the checks and the hand-over,
    // and the former one is restored at the end.
    QDir::setCurrent(workingDir);
    // With both db.received and db.previous present the received name wins. With db.previous alone
    // the received library is the file in db. With neither, the received name is chosen although
    // no such file exists, and the next check then passes nothing along, so the user's own library
    // is never digested as a received one.
    const QString received = QFileInfo::exists(WorkingFiles::Received) || !QFileInfo::exists(WorkingFiles::Previous)
        ? WorkingFiles::Received
        : WorkingFiles::Library;
    if (QFileInfo::exists(received))
        QCOMPARE(LibraryHandOver::passDigest(received, QString()), QString());
    QDir::setCurrent(previous);
}

// Updator.exe copied into a folder of its own, beside a stand-in program
// that notes every start with its working directory.
class Installed
{
public:
    Installed()
    {
        // The copy gets a folder of its own, apart from the working folder. The notes of the
        // starts are written there too, so they cannot show up among the files a test lists in the
        // working folder.
        QFile::copy(QStringLiteral(UPDATOR_BINARY), updater());
        QFile(updater()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile program(folder.filePath(WorkingFiles::Program));
        // The script appends one line per start with the directory it was started in. The path is
        // put in single quotes for the shell, and appending keeps the earlier starts, so the
        // number of lines is the number of starts.
        if (program.open(QIODevice::WriteOnly))
            program.write("#!/bin/sh\npwd >> '" + QFile::encodeName(startsFile()) + "'\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString updater() const { return folder.filePath(QStringLiteral("Updator.exe")); }
    QString startsFile() const { return folder.filePath(QStringLiteral("starts.txt")); }

    // Started as the program starts it, with the received library's digest
    // passed along unless `withDigest` is false.
    void start(QProcess &process, const QString &workingDir, bool withDigest = true) const
    {
        // The digest has to be written before the process exists, since the updater may look for
        // it as soon as it runs.
        if (withDigest)
            passDigest(workingDir);
        process.setWorkingDirectory(workingDir);
        process.start(updater(), {});
    }

    // Gives the exit code, or -1 when the updater did not finish in time and -2 when it ended by a
    // crash or a signal. Neither can be mistaken for the 0 that most tests expect. After a timeout
    // the process object goes out of scope and ends the updater with it.
    int run(const QString &workingDir, int timeoutMs = 60000, bool withDigest = true) const
    {
        QProcess process;
        start(process, workingDir, withDigest);
        if (!process.waitForFinished(timeoutMs))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    // A start may be noted only after the updater has exited, because the script runs on its own.
    // Tests that expect a start poll this list, and tests that expect none wait first or look
    // where the updater cannot have got that far.
    QStringList starts() const
    {
        return QString::fromLocal8Bit(readFile(startsFile())).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir folder;
};

QStringList logLines(const WorkingDir &dir)
{
    return QString::fromUtf8(readFile(dir.filePath(WorkingFiles::LogFile))).split('\n', Qt::SkipEmptyParts);
}

// The temporary folder may be reached through a symbolic link, and the directory noted by the
// script may then be spelled differently. Both sides go through this before they are compared. A
// path that does not exist gives an empty string.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// A previous library with many user books, so that the merge takes a while.
void addManyUserBooks(DBConnection &db, int books)
{
    // One transaction around all the books, since otherwise each of the thousands of inserts would
    // be committed on its own.
    db.exec("BEGIN;", "ok");
    // The phrase is 27 bytes in UTF-8, so one text is 3240 bytes and a book with three sections
    // holds nearly 10 kB. 3000 books make about 29 MB of text for the merge to write.
    const QString text = QString(QStringLiteral("متن کتاب کاربر ")).repeated(120);
    // Ids go up in steps of ten: book 0 takes 2000000000 to 2000000003 and book 1 starts at
    // 2000000010. Everything from 2000000000 upwards is therefore the user's, which the later
    // counts use as their condition.
    for (int i = 0; i < books; ++i)
        addUserBook(db, 2000000000LL + 10 * i, "کتاب " + number(i), {{"یک", text}, {"دو", text}, {"سه", text}}, i + 1);
    db.exec("COMMIT;", "ok");
}

// Lets go at once: a probe that kept the lock would starve the holder's tries.
bool programLockHeld(const WorkingDir &dir)
{
    FileLock probe(dir.filePath(WorkingFiles::ProgramLock));
    return !probe.lockExclusive(0);
}

// Opens a connection of its own and closes it on return, so it can be called between runs of the
// updater. Parent_ID is a NUMERIC column, so the quoted '12' is compared as a number. Only the
// books are counted, not their sections.
int userBookCount(const QString &path)
{
    DBConnection db(path);
    return count(db, "SELECT count(*) FROM table1 WHERE Parent_ID = '12';");
}

// Leaves the library at `path` as a window killed while it stored a book
// leaves it: pages of the unfinished transaction already in the file, and
// the journal that undoes them beside it. The pair is copied while the
// transaction is open, then put in place of the library.
void leaveKilledWriter(const QString &path)
{
    const QString journal = path + "-journal";
    {
        DBConnection writer(path);
        // A small cache writes changed pages to the file before the commit.
        QVERIFY(writer.run("PRAGMA cache_size = 10; BEGIN;"));
        const QString text = QString(QStringLiteral("متن نیمه‌کاره ")).repeated(200);
        for (int i = 0; i < 60; ++i)
            addUserBook(writer, 1300000000LL + 10 * i, "نیمه " + number(i), {{"یک", text}}, 10 + i);
        QVERIFY(writer.errors.isEmpty());
        QVERIFY(QFile::exists(journal));
        QFile::remove(path + ".killed");
        QFile::remove(path + ".killed-journal");
        QVERIFY(QFile::copy(path, path + ".killed"));
        QVERIFY(QFile::copy(journal, path + ".killed-journal"));
        QVERIFY(writer.run("ROLLBACK;"));
    }
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + ".killed", path));
    QVERIFY(QFile::rename(path + ".killed-journal", journal));
}

// Opens `path` as the program does (for writing, so that a journal beside
// it is rolled back) and says whether it is a whole library.
bool openedWhole(const QString &path)
{
    DBConnection db(path);
    return db.selectValue("PRAGMA integrity_check;") == QLatin1String("ok")
        && db.selectValue("SELECT count(*) FROM table1;").toInt() > 0;
}

// The backups kept in `folder` (not their journals).
QStringList keptBackups(const QString &folder)
{
    QStringList kept;
    for (const QString &name : QDir(folder).entryList({WorkingFiles::BackupPrefix + '*'},
                                                      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (!name.endsWith("-journal") && !name.endsWith("-wal") && !name.endsWith("-shm"))
            kept << name;
    }
    return kept;
}

// Every file below `folder` with its bytes, links as their targets' names.
QMap<QString, QByteArray> snapshotOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        files.insert(path, info.isSymLink() ? info.symLinkTarget().toUtf8() : info.isFile() ? readFile(path) : "");
    }
    return files;
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void mergesContributions_data();
    void mergesContributions();
    void rejectedLibrary_data();
    void rejectedLibrary();
    void idClash();
    void freshIdsNeverClash_data();
    void freshIdsNeverClash();
    void killDuringTransaction();
    void killAtAnyMoment_data();
    void killAtAnyMoment();
    void interruptedUpdate_data();
    void interruptedUpdate();
    void nothingReceived();
    void secondUpdaterLeaves();
    void waitsForProgramToEnd();
    void waitsForTheRealProgram();
    void givesUpAfterBoundedWait();
    void programFilesAreLeftAlone();
    void fileLockRules();
    void mergeTwiceAddsNothing();
    void recordsKeepTheirCount();
    void heldBookGainsNewSection();
    void codesAndCyclesAreNotFollowed();
    void rowsDroppedByTheLibraryAreRefused();
    void receivedBesideTheLibrary_data();
    void receivedBesideTheLibrary();
    void hostileReceivedLibrary_data();
    void hostileReceivedLibrary();
    void fullDiskLeavesTheUpdateUnfinished();
    void serverRowsLeaveTheUserBooks();
    void undigestedLibraryNotInstalled();
    void ownLibraryAtTheUpdater_data();
    void ownLibraryAtTheUpdater();
    void killedAtAnyMomentAfterAKilledWriter_data();
    void killedAtAnyMomentAfterAKilledWriter();
    void refusedOutsideAWorkingFolder_data();
    void refusedOutsideAWorkingFolder();
    void filesOfTheFolderNotFollowed_data();
    void filesOfTheFolderNotFollowed();
    void librariesInUtf16_data();
    void librariesInUtf16();
};

void TestUpdater::mergesContributions_data()
{
    QTest::addColumn<bool>("receivedHolds");
    QTest::addColumn<bool>("writeAheadLog");
    QTest::newRow("new library without them") << false << false;
    QTest::newRow("new library already holding them") << true << false;
    QTest::newRow("new library in WAL mode") << false << true;
}

void TestUpdater::mergesContributions()
{
    QFETCH(bool, receivedHolds);
    QFETCH(bool, writeAheadLog);
    WorkingDir dir;
    Installed installed;
    {
        DBConnection previous(dir.filePath(WorkingFiles::Previous));
        addLibraryContent(previous);
        addUserContributions(previous);
        QVERIFY(previous.errors.isEmpty());
        DBConnection received(dir.filePath(WorkingFiles::Library));
        addReceivedContent(received);
        // The received library then holds the book, its sections and the weblog, but not the
        // picture. The expected totals are the same in every row of the test data, so a second
        // copy of a held row would show.
        if (receivedHolds) {
            addUserBook(received, userBook, bookName, bookSections);
            addRecord(received, TableCodes::UserWeblogEntry, weblog);
        }
        if (writeAheadLog)
            QCOMPARE(received.selectValue("PRAGMA journal_mode = WAL;"), QStringLiteral("wal"));
        QVERIFY(received.errors.isEmpty());
    }
    // Read after the block has closed both databases, so that these are the final bytes. The
    // backup is compared with them further down.
    const QByteArray previousBytes = readFile(dir.filePath(WorkingFiles::Previous));

    QCOMPARE(installed.run(dir.path()), 0);

    QVERIFY2(LibraryCheck::refusal(dir.filePath("db")).isEmpty(),
             qPrintable(LibraryCheck::refusal(dir.filePath("db"))));
    DBConnection db(dir.filePath("db"));
    QCOMPARE(db.selectValue("SELECT Text FROM table1Value WHERE idText = '500000003';"), QStringLiteral("متن تازه"));
    // Three rows come on top of the received ones, the book and its two sections. The texts grow
    // by four: two section texts and two records, which share the table with them.
    QCOMPARE(count(db, "SELECT count(*) FROM table1;"), receivedRows + 3);
    QCOMPARE(count(db, "SELECT count(*) FROM table1Value;"), receivedTexts + 2 + 2);

    const QString book = number(userBook);
    QCOMPARE(db.selectValue("SELECT Name FROM table1 WHERE id = " + q(book) + " AND Parent_ID = '12' AND Type = '0';"),
             bookName);
    const QList<QStringList> sections = db.select("SELECT id, Name, BookId FROM table1 WHERE Parent_ID = " + q(book)
                                                  + " ORDER BY ordering;");
    // Answers come by column: the first list holds the ids, the second the names, the third the
    // book ids. The ids were free in the received library, so the user's rows keep them, in their
    // old order.
    QCOMPARE(sections.value(0), QStringList({number(userBook + 1), number(userBook + 2)}));
    QCOMPARE(sections.value(1), QStringList({bookSections.at(0).title, bookSections.at(1).title}));
    QCOMPARE(sections.value(2), QStringList({book, book}));
    for (int k = 0; k < 2; ++k) {
        const QList<QStringList> texts = db.select(
            "SELECT Text FROM table1Value WHERE idText = " + q(number(userBook + 1 + k)) + ';');
        QCOMPARE(texts.value(0), QStringList{bookSections.at(k).text});
    }
    QCOMPARE(db.select("SELECT Text FROM table1Value WHERE BookId = 124;").value(0), QStringList{weblog});
    QCOMPARE(db.select("SELECT Text FROM table1Value WHERE BookId = 123;").value(0), QStringList{picture});
    // A record must arrive with the columns it never filled still NULL. An empty string in one of
    // them would lower this count.
    QCOMPARE(count(db,
                   "SELECT count(*) FROM table1Value WHERE BookId IN (123, 124) AND id IS NULL AND idText IS NULL "
                   "AND Page IS NULL;"),
             2);

    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Previous)));
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Received)));
    // The pattern covers db.merged and other names with the same beginning, a journal beside it
    // included. Nothing the merge worked in may be left.
    QCOMPARE(filesLike(dir.path(), "db.merg*"), QStringList());
    const QStringList backups = filesLike(dir.path(), WorkingFiles::BackupPrefix + '*');
    QCOMPARE(backups.size(), 1);
    QVERIFY(QRegularExpression("^db\\.backup-\\d{8}-\\d{6}$").match(backups.first()).hasMatch());
    // The backup has to be the user's former library byte for byte, not merely one with the same
    // rows.
    QVERIFY(readFile(dir.filePath(backups.first())) == previousBytes);

    // Polled, because the updater has already exited while the script it started may not have
    // written its line yet.
    QTRY_COMPARE(installed.starts().size(), 1);
    QCOMPARE(canonical(installed.starts().first()), canonical(dir.path()));

    const QStringList lines = logLines(dir);
    QVERIFY(lines.size() >= 5);
    const QRegularExpression stamped("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S");
    for (const QString &line : lines)
        QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
    QVERIFY(lines.filter("carried over").size() == 1);
    QVERIFY(lines.filter("started the program").size() == 1);
}

void TestUpdater::rejectedLibrary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("one table only") << "one table";
    QTest::newRow("damaged pages") << "damaged";
    QTest::newRow("columns missing") << "columns";
    // No file is written for this row, so rejectedLibrary matches its name in none of the branches
    // that make one. The updater finds db.previous alone.
    QTest::newRow("nothing arrived") << "missing";
}

void TestUpdater::rejectedLibrary()
{
    QFETCH(QString, kind);
    WorkingDir dir;
    Installed installed;
    {
        DBConnection previous(dir.filePath(WorkingFiles::Previous));
        addLibraryContent(previous);
        addUserContributions(previous);
    }
    const QString received = dir.filePath(WorkingFiles::Library);
    if (kind == "text") {
        writeFile(received, "<html>404 Not Found</html>\n");
    } else if (kind == "empty") {
        writeFile(received, QByteArray());
    } else if (kind == "one table") {
        DBConnection db(received);
        db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, "
                "ordering NUMERIC, Date DATE, BookId NUMERIC);",
                "ok");
    } else if (kind == "columns") {
        DBConnection db(received);
        db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT);CREATE TABLE table1Value (id NUMERIC, Text TEXT);", "ok");
    } else if (kind == "damaged") {
        {
            DBConnection db(received);
            addReceivedContent(db);
            // Each text is 1400 bytes, so 300 of them make the file far larger than the part
            // overwritten below.
            db.exec("BEGIN;", "ok");
            for (int i = 0; i < 300; ++i)
                addText(db, number(600000000 + i), QString("متن ").repeated(200), "500000001");
            db.exec("COMMIT;", "ok");
        }
        QFile file(received);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Bytes 32768 to 45055 are overwritten. The size check (more than 49152) makes sure that
        // this stays inside the file, so it gets damaged rather than longer. The start of the file
        // is untouched and still looks like a database, so the damage shows only when later pages
        // are read.
        QVERIFY(file.size() > 12 * 4096);
        file.seek(8 * 4096);
        file.write(QByteArray(3 * 4096, '\x55'));
    }
    const QByteArray previousBytes = readFile(dir.filePath(WorkingFiles::Previous));
    const QByteArray receivedBytes = readFile(received);

    QCOMPARE(installed.run(dir.path()), 0);

    // Whatever arrived, the user's library has to be back under its usual name, unchanged. No
    // backup is expected, since nothing replaced it.
    QVERIFY(readFile(dir.filePath("db")) == previousBytes);
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Previous)));
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Merging)));
    QVERIFY(filesLike(dir.path(), WorkingFiles::BackupPrefix + '*').isEmpty());
    const QStringList rejected = filesLike(dir.path(), WorkingFiles::RejectedPrefix + '*');
    if (kind == "missing") {
        QVERIFY(rejected.isEmpty());
    } else {
        QCOMPARE(rejected.size(), 1);
        // The refused file is renamed and not altered, so it can still be looked at afterwards.
        QVERIFY(readFile(dir.filePath(rejected.first())) == receivedBytes);
    }
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Received)));
    const QString logged = kind == "missing" ? "the received library is missing" : "the received library is not used";
    QCOMPARE(logLines(dir).filter(logged).size(), 1);
    QTRY_COMPARE(installed.starts().size(), 1);
}

void TestUpdater::idClash()
{
    WorkingDir dir;
    Installed installed;
    const QString book = number(userBook);
    const QString libraryText = QStringLiteral("متن کتابخانه");
    {
        DBConnection previous(dir.filePath(WorkingFiles::Previous));
        addLibraryContent(previous);
        addUserContributions(previous);
        DBConnection received(dir.filePath(WorkingFiles::Library));
        addReceivedContent(received);
        // The library's own book took the user's ids, its first text under the
        // same title as the user's first section.
        addRow(received, book, "کتاب تازه کتابخانه", TableCodes::TopLevel, TableCodes::FolderType, 3, QString());
        addRow(received, number(userBook + 1), bookSections.at(0).title, book, TableCodes::TextType, 1, book);
        addText(received, number(userBook + 1), libraryText, book);
        QVERIFY(received.errors.isEmpty());
    }

    QCOMPARE(installed.run(dir.path()), 0);

    DBConnection db(dir.filePath("db"));
    QCOMPARE(db.select("SELECT Name, Parent_ID FROM table1 WHERE id = " + q(book) + ';'),
             QList<QStringList>({{"کتاب تازه کتابخانه"}, {"0"}}));
    QCOMPARE(db.select("SELECT id FROM table1 WHERE Parent_ID = " + q(book) + ';').value(0),
             QStringList{number(userBook + 1)});
    QCOMPARE(db.select("SELECT Text FROM table1Value WHERE idText = " + q(number(userBook + 1)) + ';').value(0),
             QStringList{libraryText});

    const QStringList ownBooks = db.select("SELECT id FROM table1 WHERE Parent_ID = '12';").value(0);
    QCOMPARE(ownBooks.size(), 1);
    const QString fresh = ownBooks.first();
    QVERIFY(fresh != book);
    QVERIFY2(idFormat.match(fresh).hasMatch(), qPrintable(fresh));
    QCOMPARE(db.selectValue("SELECT Name FROM table1 WHERE id = " + q(fresh) + ';'), bookName);
    const QList<QStringList> sections = db.select("SELECT id, Name, BookId FROM table1 WHERE Parent_ID = " + q(fresh)
                                                  + " ORDER BY ordering;");
    QCOMPARE(sections.value(0), QStringList({number(fresh.toLongLong() + 1), number(fresh.toLongLong() + 2)}));
    QCOMPARE(sections.value(1), QStringList({bookSections.at(0).title, bookSections.at(1).title}));
    QCOMPARE(sections.value(2), QStringList({fresh, fresh}));
    for (int k = 0; k < 2; ++k) {
        const QString section = sections.value(0).value(k);
        // The text's ids follow its item and its book to their fresh ids.
        QCOMPARE(db.select("SELECT Text, id, BookId FROM table1Value WHERE idText = " + q(section) + ';'),
                 QList<QStringList>({{bookSections.at(k).text}, {section}, {fresh}}));
    }
    // Nothing of the user's is left under the old ids.
    QCOMPARE(count(db, "SELECT count(*) FROM table1 WHERE id = " + q(number(userBook + 2)) + ';'), 0);
    QCOMPARE(count(db, "SELECT count(*) FROM table1;"), receivedRows + 2 + 3);
    QCOMPARE(db.select("SELECT Text FROM table1Value WHERE BookId = 124;").value(0), QStringList{weblog});
    QVERIFY(logLines(dir).filter("3 under a fresh id").size() == 1);
}

void TestUpdater::freshIdsNeverClash_data()
{
    // Rows are "id|name|parent|type", "books" standing for the user-books
    // node; every text item has a text of its own. The clock stands at 21 May
    // 10:28:39, so every fresh id is 5212839 followed by a drawn number.
    QTest::addColumn<QStringList>("own"); // the user's rows, in stored order
    QTest::addColumn<QStringList>("received"); // rows the received library holds besides its content
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<QStringList>("expected"); // "name|id|parent" of every carried row
    const QString taken = QStringLiteral("1299999910|کتاب کتابخانه|0|0");
    QTest::newRow("drawn id held by the received library")
        << QStringList{"1299999910|A|books|0"} << QStringList{taken, "521283950|held|0|1"} << QList<int>{50}
        << QStringList{"A|521283951|12"};
    QTest::newRow("drawn id is another book the user keeps")
        << QStringList{"1299999910|A|books|0", "521283950|B|books|0", "521283951|B1|521283950|1"} << QStringList{taken}
        << QList<int>{50, 60} << QStringList{"A|521283960|12", "B|521283950|12", "B1|521283951|521283950"};
    QTest::newRow("two books drawn the same id")
        << QStringList{"1299999910|A|books|0", "1299999911|A1|1299999910|1", "1299999920|B|books|0",
                       "1299999921|B1|1299999920|1"}
        << QStringList{taken, "1299999920|کتاب دیگر|0|0"} << QList<int>{50, 50, 70}
        << QStringList{"A|521283950|12", "A1|521283951|521283950", "B|521283970|12", "B1|521283971|521283970"};
    QTest::newRow("section's next id held by the received library")
        << QStringList{"1299999910|A|books|0", "1299999911|A1|1299999910|1", "1299999912|A2|1299999910|1"}
        << QStringList{taken, "521283951|held|0|1"} << QList<int>{50, 80}
        << QStringList{"A|521283950|12", "A1|521283980|521283950", "A2|521283952|521283950"};
    QTest::newRow("section's next id is a book the user keeps")
        << QStringList{"1299999910|A|books|0", "1299999911|A1|1299999910|1", "521283951|B|books|0"}
        << QStringList{taken} << QList<int>{50, 90}
        << QStringList{"A|521283950|12", "A1|521283990|521283950", "B|521283951|12"};
}

// Rows that must move to a fresh id get one that nothing else holds: not the
// received library's rows, not another of the user's rows that keeps its id,
// not an id given to another moved row in the same merge. The ids are drawn
// from a fixed clock and fixed numbers, so each clash happens for certain.
void TestUpdater::freshIdsNeverClash()
{
    QFETCH(QStringList, own);
    QFETCH(QStringList, received);
    QFETCH(QList<int>, draws);
    QFETCH(QStringList, expected);
    WorkingDir dir;
    const auto write = [](DBConnection &db, const QStringList &rows) {
        int ordering = 0;
        for (const QString &row : rows) {
            const QStringList f = row.split('|');
            const QString parent = f.at(2) == "books" ? QString(TableCodes::UserBooks) : f.at(2);
            const bool text = f.at(3) == TableCodes::TextType;
            addRow(db, f.at(0), f.at(1), parent, f.at(3), ++ordering, text ? parent : QString());
            if (text)
                addText(db, f.at(0), "text of " + f.at(1), parent);
        }
    };
    DBConnection previous("old");
    addLibraryContent(previous);
    write(previous, own);
    DBConnection library("new");
    addReceivedContent(library);
    write(library, received);
    QVERIFY(previous.errors.isEmpty() && library.errors.isEmpty());
    const QStringList before = storeContents(library);

    ScriptedIds ids(QDateTime(QDate(2024, 5, 21), QTime(10, 28, 39)), draws);
    const Utility utility(ids);
    ContributionMerge merge(&previous, &library, utility);
    QVERIFY2(merge.run(), qPrintable(merge.problem));

    QCOMPARE(library.select("SELECT id FROM table1 GROUP BY id HAVING count(*) > 1;").value(0), QStringList());
    QStringList carried;
    const QList<QStringList> rows = library.select("SELECT Name, id, Parent_ID FROM table1 WHERE rowid > "
                                                   + QString::number(receivedRows + received.size()) + ";");
    for (int row = 0; row < rows.value(0).size(); ++row)
        carried.append(rows[0][row] + "|" + rows[1][row] + "|" + rows[2][row]);
    carried.sort();
    expected.sort();
    QCOMPARE(carried, expected);
    // Every text went with its item, and the received rows are as they were.
    const auto texts = [](const QStringList &rows) {
        return int(std::count_if(rows.cbegin(), rows.cend(), [](const QString &row) { return row.endsWith("|1"); }));
    };
    QCOMPARE(count(library, "SELECT count(*) FROM table1Value WHERE Text LIKE 'text of %';"),
             texts(own) + texts(received));
    QCOMPARE(count(library,
                   "SELECT count(*) FROM table1Value t JOIN table1 n ON n.id = t.idText "
                   "AND t.Text = 'text of ' || n.Name;"),
             texts(own) + texts(received));
    for (const QString &row : before)
        QVERIFY2(storeContents(library).contains(row), qPrintable(row));
}

void TestUpdater::killDuringTransaction()
{
    WorkingDir dir;
    Installed installed;
    const int books = 3000;
    {
        DBConnection previous(dir.filePath(WorkingFiles::Previous));
        addLibraryContent(previous);
        addManyUserBooks(previous, books);
        DBConnection received(dir.filePath(WorkingFiles::Library));
        addReceivedContent(received);
    }
    const QByteArray previousBytes = readFile(dir.filePath(WorkingFiles::Previous));
    const QByteArray receivedBytes = readFile(dir.filePath(WorkingFiles::Library));

    QProcess updater;
    installed.start(updater, dir.path());
    QVERIFY(updater.waitForStarted());
    // The rollback journal exists only while the merge transaction writes.
    const QString journal = dir.filePath(WorkingFiles::Merging + "-journal");
    QElapsedTimer waited;
    waited.start();
    // Polls without sleeping, because the journal is there only for part of the run. The loop
    // gives up after 30 seconds, and the check after it then fails the test, so a run in which no
    // journal was seen cannot pass as an interrupted merge.
    while (!QFile::exists(journal) && updater.state() == QProcess::Running && waited.elapsed() < 30000) { }
    QVERIFY(QFile::exists(journal));
    // The process gets no chance to clean up, so what is found below is what the updater had on
    // disk at that moment.
    updater.kill();
    QVERIFY(updater.waitForFinished());

    // The user's own library is "db" while the received one is worked on.
    QVERIFY(readFile(dir.filePath("db")) == previousBytes);
    // By now the files have changed names: the user's library moved from db.previous to db, and
    // the received one from db to db.received. Both are still byte for byte the same, so the merge
    // must have been writing to a file of its own.
    QVERIFY(readFile(dir.filePath(WorkingFiles::Received)) == receivedBytes);
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Previous)));
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Merged)));
    QVERIFY(filesLike(dir.path(), WorkingFiles::BackupPrefix + '*').isEmpty());
    QVERIFY(installed.starts().isEmpty());

    // The next run starts over and finishes.
    QCOMPARE(installed.run(dir.path()), 0);
    QVERIFY(LibraryCheck::refusal(dir.filePath("db")).isEmpty());
    QCOMPARE(userBookCount(dir.filePath("db")), books);
    {
        DBConnection db(dir.filePath("db"));
        // Each book has three texts, so 9000 are expected. Rows left from the killed run and added
        // again would raise the number.
        QCOMPARE(count(db, "SELECT count(*) FROM table1Value WHERE BookId >= 2000000000;"), 3 * books);
        QCOMPARE(db.selectValue("SELECT Text FROM table1Value WHERE idText = '500000003';"),
                 QStringLiteral("متن تازه"));
    }
    QVERIFY(!QFile::exists(journal));
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Received)));
    const QStringList backups = filesLike(dir.path(), WorkingFiles::BackupPrefix + '*');
    QCOMPARE(backups.size(), 1);
    QVERIFY(readFile(dir.filePath(backups.first())) == previousBytes);
    QTRY_COMPARE(installed.starts().size(), 1);
}

void TestUpdater::killAtAnyMoment_data()
{
    QTest::addColumn<int>("delayMs");
    // Seven moments from right after the start to 0.6 seconds later. Where the updater is at each
    // of them depends on the machine, so killAtAnyMoment checks only what has to hold at every
    // point.
    for (int delay : {0, 15, 40, 80, 150, 300, 600})
        QTest::addRow("after %d ms", delay) << delay;
}

void TestUpdater::killAtAnyMoment()
{
    QFETCH(int, delayMs);
    WorkingDir dir;
    Installed installed;
    const int books = 800;
    {
        DBConnection previous(dir.filePath(WorkingFiles::Previous));
        addLibraryContent(previous);
        addManyUserBooks(previous, books);
        DBConnection received(dir.filePath(WorkingFiles::Library));
        addReceivedContent(received);
    }
    const QByteArray previousBytes = readFile(dir.filePath(WorkingFiles::Previous));
    const QByteArray receivedBytes = readFile(dir.filePath(WorkingFiles::Library));
    // True when some file still holds the user's first library unchanged. Which one depends on how
    // far the updater got: db.previous before the renames, db while the merge runs, a backup after
    // the installation.
    const auto previousIsKept = [&] {
        QStringList names = filesLike(dir.path(), WorkingFiles::BackupPrefix + '*');
        names << WorkingFiles::Previous << WorkingFiles::Library;
        for (const QString &name : names) {
            if (readFile(dir.filePath(name)) == previousBytes)
                return true;
        }
        return false;
    };

    QProcess updater;
    installed.start(updater, dir.path());
    QVERIFY2(updater.waitForStarted(), qPrintable(updater.errorString()));
    QThread::msleep(delayMs);
    updater.kill();
    QVERIFY(updater.waitForFinished());

    QVERIFY(LibraryCheck::refusal(dir.filePath("db")).isEmpty());
    const QByteArray library = readFile(dir.filePath("db"));
    // The library may be the user's, the received one, or the finished merge. A merge differs in
    // its bytes from both, so it is recognized by holding all 800 books. The count is taken last
    // and only if neither comparison held.
    QVERIFY(library == previousBytes || library == receivedBytes || userBookCount(dir.filePath("db")) == books);
    QVERIFY(previousIsKept());

    QCOMPARE(installed.run(dir.path()), 0);
    QVERIFY(LibraryCheck::refusal(dir.filePath("db")).isEmpty());
    QCOMPARE(userBookCount(dir.filePath("db")), books);
    {
        DBConnection db(dir.filePath("db"));
        // Equal counts with and without DISTINCT show that no id was written twice when the second
        // run repeated work of the first.
        QCOMPARE(count(db, "SELECT count(*) FROM table1 WHERE id >= 2000000000;"),
                 count(db, "SELECT count(DISTINCT id) FROM table1 WHERE id >= 2000000000;"));
        QCOMPARE(count(db, "SELECT count(*) FROM table1Value WHERE BookId >= 2000000000;"), 3 * books);
    }
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Previous)));
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Received)));
    QVERIFY(previousIsKept());
}

void TestUpdater::interruptedUpdate_data()
{
    QTest::addColumn<bool>("backupMade");
    QTest::addColumn<bool>("stale");
    // Holds the received library only: planted, not made by a merge.
    QTest::addColumn<bool>("withoutUserRows");
    QTest::newRow("merged, no backup yet") << false << false << false;
    QTest::newRow("merged, backup made") << true << false << false;
    QTest::newRow("left over from long ago") << false << true << false;
    QTest::newRow("planted without the user's rows") << false << false << true;
    QTest::newRow("planted after a backup was made") << true << false << true;
}

// The states a kill can leave between the commit and the last rename: the
// user's library is "db", the received one "db.received", the merge
// "db.merged". Nothing shows that a "db.merged" holds the user's library as
// it is now: it is set aside, never installed, and the merge made again.
void TestUpdater::interruptedUpdate()
{
    QFETCH(bool, backupMade);
    QFETCH(bool, stale);
    QFETCH(bool, withoutUserRows);
    WorkingDir dir;
    Installed installed;
    {
        DBConnection own(dir.filePath(WorkingFiles::Library));
        addLibraryContent(own);
        addUserContributions(own);
        DBConnection received(dir.filePath(WorkingFiles::Received));
        addReceivedContent(received);
        DBConnection merged(dir.filePath(WorkingFiles::Merged));
        addReceivedContent(merged);
        if (!withoutUserRows)
            addUserContributions(merged);
    }
    if (backupMade)
        QVERIFY(QFile::copy(dir.filePath("db"), dir.filePath(WorkingFiles::BackupPrefix + "20261220-120000")));
    if (stale || withoutUserRows) {
        // Long before the other files, or written after both of them.
        QFile merged(dir.filePath(WorkingFiles::Merged));
        QVERIFY(merged.open(QIODevice::ReadWrite));
        QVERIFY(merged.setFileTime(QDateTime::currentDateTime().addSecs(stale ? -3600 : 60),
                                   QFileDevice::FileModificationTime));
    }
    const QByteArray ownBytes = readFile(dir.filePath(WorkingFiles::Library));
    const QByteArray mergedBytes = readFile(dir.filePath(WorkingFiles::Merged));

    QCOMPARE(installed.run(dir.path()), 0);

    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Merged)));
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Received)));
    const QStringList backups = filesLike(dir.path(), WorkingFiles::BackupPrefix + '*');
    QCOMPARE(backups.size(), backupMade ? 2 : 1);
    for (const QString &backup : backups)
        QVERIFY(readFile(dir.filePath(backup)) == ownBytes);
    // Not used, not lost.
    const QStringList rejected = filesLike(dir.path(), WorkingFiles::RejectedPrefix + '*');
    QCOMPARE(rejected.size(), 1);
    QVERIFY(readFile(dir.filePath(rejected.first())) == mergedBytes);
    QVERIFY(LibraryCheck::refusal(dir.filePath("db")).isEmpty());
    QCOMPARE(userBookCount(dir.filePath("db")), 1);
    DBConnection db(dir.filePath("db"));
    QCOMPARE(db.selectValue("SELECT Text FROM table1Value WHERE idText = '500000003';"), QStringLiteral("متن تازه"));
    QCOMPARE(db.select("SELECT Text FROM table1Value WHERE BookId = 124;").value(0), QStringList{weblog});
    QCOMPARE(db.select("SELECT Text FROM table1Value WHERE BookId = 123;").value(0), QStringList{picture});
    QCOMPARE(count(db, "SELECT count(*) FROM table1;"), receivedRows + 3);
    QTRY_COMPARE(installed.starts().size(), 1);
}

void TestUpdater::nothingReceived()
{
    WorkingDir dir;
    Installed installed;
    {
        DBConnection db(dir.filePath("db"));
        addLibraryContent(db);
        addUserContributions(db);
    }
    const QByteArray libraryBytes = readFile(dir.filePath("db"));

    QCOMPARE(installed.run(dir.path()), 0);
    // The second time as the hand-over starts it: through the link in the
    // working directory, which must lead to the program beside the real file.
    QVERIFY(QFile::link(installed.updater(), dir.filePath("Updator.exe")));
    QProcess linked;
    // Started directly, without passing a digest, as no received library is there to make one for.
    linked.setWorkingDirectory(dir.path());
    linked.start(dir.filePath("Updator.exe"), {});
    QVERIFY(linked.waitForFinished(60000));
    QCOMPARE(linked.exitCode(), 0);

    QVERIFY(readFile(dir.filePath("db")) == libraryBytes);
    // Only db itself may match: a run without a received library makes no backup and leaves no
    // working copy.
    QCOMPARE(QDir(dir.path()).entryList({"db*"}, QDir::Files), QStringList{"db"});
    QCOMPARE(logLines(dir).filter("no library update received").size(), 2);
    QTRY_COMPARE(installed.starts().size(), 2);
}

void TestUpdater::secondUpdaterLeaves()
{
    WorkingDir dir;
    Installed installed;
    {
        DBConnection previous(dir.filePath(WorkingFiles::Previous));
        addLibraryContent(previous);
        addUserContributions(previous);
        DBConnection received(dir.filePath(WorkingFiles::Library));
        addReceivedContent(received);
    }
    const QByteArray previousBytes = readFile(dir.filePath(WorkingFiles::Previous));
    const QByteArray receivedBytes = readFile(dir.filePath(WorkingFiles::Library));
    // The test holds the updater's lock itself, in place of a first updater that is still at work.
    FileLock first(dir.filePath(WorkingFiles::UpdaterLock));
    QVERIFY(first.lockExclusive(0));

    // Leaving is not a failure, so the exit code is 0. The shorter time limit of ten seconds makes
    // the test fail if the updater waits for the lock instead.
    QCOMPARE(installed.run(dir.path(), 10000), 0);

    QVERIFY(readFile(dir.filePath(WorkingFiles::Previous)) == previousBytes);
    QVERIFY(readFile(dir.filePath("db")) == receivedBytes);
    QCOMPARE(logLines(dir).filter("another updater").size(), 1);
    // That something does not happen cannot be polled for, so a program started by mistake gets
    // 300 ms to leave its note.
    QTest::qWait(300);
    QVERIFY(installed.starts().isEmpty());

    // Once the first one is gone, an updater does the work.
    first.unlock();
    QCOMPARE(installed.run(dir.path()), 0);
    QCOMPARE(userBookCount(dir.filePath("db")), 1);
    QTRY_COMPARE(installed.starts().size(), 1);
}

void TestUpdater::waitsForProgramToEnd()
{
    WorkingDir dir;
    Installed installed;
    {
        DBConnection previous(dir.filePath(WorkingFiles::Previous));
        addLibraryContent(previous);
        addUserContributions(previous);
        DBConnection received(dir.filePath(WorkingFiles::Library));
        addReceivedContent(received);
    }
    // Holds the program's lock as a running program does, in one process
    // that kill -9 ends.
    QProcess program;
    program.setWorkingDirectory(dir.path());
    // The shell opens the lock file as descriptor 9, takes a shared lock on it and is then
    // replaced by sleep, which keeps the descriptor. Without the last exec, sleep would be a child
    // with its own copy of the descriptor, and killing the shell would leave the lock held.
    program.start("sh", {"-c", "exec 9>>" + WorkingFiles::ProgramLock + "; flock -s 9; exec sleep 60"});
    QVERIFY(program.waitForStarted());
    // The updater must not be started before the lock is really held, or it could find the folder
    // free and finish at once.
    QTRY_VERIFY(programLockHeld(dir));

    QProcess updater;
    installed.start(updater, dir.path());
    QVERIFY(updater.waitForStarted());
    // A second and a half in which the updater could do its work if it did not wait. After it,
    // db.previous is still there and db still holds no user book, so even the renames have not
    // begun.
    QTest::qWait(1500);
    QCOMPARE(updater.state(), QProcess::Running);
    QVERIFY(QFile::exists(dir.filePath(WorkingFiles::Previous)));
    QCOMPARE(userBookCount(dir.filePath("db")), 0);

    program.kill();
    QVERIFY(program.waitForFinished());
    QVERIFY(updater.waitForFinished(20000));
    QCOMPARE(updater.exitCode(), 0);
    QCOMPARE(userBookCount(dir.filePath("db")), 1);
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Previous)));
    QVERIFY(logLines(dir).filter("no program runs in this folder").size() == 1);
    QTRY_COMPARE(installed.starts().size(), 1);
}

void TestUpdater::waitsForTheRealProgram()
{
    WorkingDir dir;
    Installed installed;
    {
        DBConnection previous(dir.filePath(WorkingFiles::Previous));
        addLibraryContent(previous);
        addUserContributions(previous);
        DBConnection received(dir.filePath(WorkingFiles::Library));
        addReceivedContent(received);
    }
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(SORVAND_BINARY), {});
    QVERIFY2(program.waitForStarted(), qPrintable(startFailure(program)));
    QTRY_VERIFY_WITH_TIMEOUT(programLockHeld(dir), 10000);

    QProcess updater;
    installed.start(updater, dir.path());
    QVERIFY(updater.waitForStarted());
    QTest::qWait(1500);
    QCOMPARE(updater.state(), QProcess::Running);
    QCOMPARE(userBookCount(dir.filePath("db")), 0);

    program.kill();
    QVERIFY(program.waitForFinished());
    QVERIFY(updater.waitForFinished(20000));
    QCOMPARE(updater.exitCode(), 0);
    QCOMPARE(userBookCount(dir.filePath("db")), 1);
    QTRY_COMPARE(installed.starts().size(), 1);
}

void TestUpdater::givesUpAfterBoundedWait()
{
    WorkingDir dir;
    {
        // The names are relative because the updater runs inside this process and works in its
        // current directory. That has to be the folder of dir, from which the log is read below.
        DBConnection previous(WorkingFiles::Previous);
        addLibraryContent(previous);
        addUserContributions(previous);
        DBConnection received(WorkingFiles::Library);
        addReceivedContent(received);
    }
    const QByteArray previousBytes = readFile(WorkingFiles::Previous);
    const QByteArray receivedBytes = readFile(WorkingFiles::Library);
    FileLock program(WorkingFiles::ProgramLock);
    QVERIFY(program.lockShared(0));

    QElapsedTimer elapsed;
    elapsed.start();
    // The wait is limited to 400 ms here. The result has to be 1, and the time spent lies between
    // that limit and ten seconds, so the updater neither gave up early nor waited without end.
    QCOMPARE(Updater(400).run(), 1);
    QVERIFY(elapsed.elapsed() >= 400);
    QVERIFY(elapsed.elapsed() < 10000);

    QVERIFY(readFile(WorkingFiles::Previous) == previousBytes);
    QVERIFY(readFile(WorkingFiles::Library) == receivedBytes);
    const QStringList lines = logLines(dir);
    QVERIFY(lines.filter("still runs").size() == 1);
    // The program is still running, so starting it again would give a second one in the same
    // folder.
    QVERIFY(lines.filter("started the program").isEmpty());
    // The updater's own lock went with it: the next one is not refused.
    FileLock next(WorkingFiles::UpdaterLock);
    QVERIFY(next.lockExclusive(0));
}

void TestUpdater::programFilesAreLeftAlone()
{
    WorkingDir dir;
    Installed installed;
    {
        DBConnection db(dir.filePath("db"));
        addLibraryContent(db);
    }
    // If the updater ran this script, it would leave ran.txt in the working folder. Both files get
    // the same content, but only the listed one is made executable.
    const QByteArray program = "#!/bin/sh\ntouch ran.txt\n";
    writeFile(dir.filePath("Sorvand3.bin"), program);
    QFile(dir.filePath("Sorvand3.bin")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(dir.filePath("Orphan.bin"), program);
    // The list is read as the program reads it: an item before any group
    // is no entry, though its file is there.
    writeFile(
        dir.filePath("update.xml"),
        "<list><Item Name=\"بی‌گروه\" type=\"item\" text=\"Orphan.bin\" typep=\"app\" size=\"3\" "
        "url=\"http://127.0.0.1/o\"/>"
        "<root Name=\"برنامه\" type=\"g\">"
        "<Item Name=\"نسخه 3\" type=\"item\" text=\"Sorvand3.bin\" typep=\"app\" size=\"3\" "
        "url=\"http://127.0.0.1/a\"/>"
        "<Item Name=\"بیرون\" type=\"item\" text=\"../outside.bin\" typep=\"app\" size=\"3\" "
        "url=\"http://127.0.0.1/b\"/>"
        "<Item Name=\"نیامده\" type=\"item\" text=\"absent.bin\" typep=\"app\" size=\"3\" url=\"http://127.0.0.1/c\"/>"
        "</root></list>");

    QCOMPARE(installed.run(dir.path()), 0);

    // Waiting for the start comes first, as it shows that the updater got to its last step.
    // Looking for ran.txt only means something after that.
    QTRY_COMPARE(installed.starts().size(), 1);
    QVERIFY(!QFile::exists(dir.filePath("ran.txt")));
    QVERIFY(readFile(dir.filePath("Sorvand3.bin")) == program);
    const QStringList lines = logLines(dir);
    const QStringList reported = lines.filter("received program file");
    QCOMPARE(reported.size(), 1);
    QVERIFY(reported.first().contains("\"Sorvand3.bin\""));
    QVERIFY(reported.first().contains("does not run or install"));
}

void TestUpdater::fileLockRules()
{
    WorkingDir dir;
    // Three objects in one process stand for three programs. They can shut each other out because
    // a lock belongs to the object that took it and not to the process. Shared locks go together,
    // while an exclusive one needs every other holder gone.
    FileLock first("x.lock");
    FileLock second("x.lock");
    FileLock updater("x.lock");
    QVERIFY(first.lockShared(0));
    QVERIFY(second.lockShared(0));
    QVERIFY(!updater.lockExclusive(0));
    QVERIFY(!updater.lockExclusive(200));
    first.unlock();
    // One shared holder is left, and that is still enough to refuse the exclusive lock.
    QVERIFY(!updater.lockExclusive(0));
    second.unlock();
    QVERIFY(updater.lockExclusive(0));
    QVERIFY(!first.lockShared(100));
    updater.unlock();

    // A process started while the lock is held does not keep it: otherwise the
    // updater started by the program would wait for itself.
    QVERIFY(first.lockShared(0));
    QProcess child;
    child.start("sleep", {"30"});
    QVERIFY(child.waitForStarted());
    first.unlock();
    // The child is still sleeping at this point. The lock can be had only if the child did not
    // keep an open copy of the lock file's descriptor.
    QVERIFY(updater.lockExclusive(0));
    child.kill();
    child.waitForFinished();
}

void TestUpdater::mergeTwiceAddsNothing()
{
    WorkingDir dir;
    Utility utility;
    DBConnection previous("old");
    addLibraryContent(previous);
    addUserContributions(previous);
    DBConnection library("new");
    addReceivedContent(library);

    ContributionMerge first(&previous, &library, utility);
    QVERIFY2(first.run(), qPrintable(first.problem));
    QCOMPARE(first.carriedRows, 3);
    QCOMPARE(first.carriedTexts, 2);
    QCOMPARE(first.carriedRecords, 2);
    // None of the user's ids is taken in the received library, so nothing needs a new one.
    QCOMPARE(first.renumberedRows, 0);
    const QString rows = library.selectValue("SELECT count(*) FROM table1;");
    const QString texts = library.selectValue("SELECT count(*) FROM table1Value;");

    // A second merge over the same two databases finds everything in place: three rows and two
    // records are counted as held and none as carried. This is what lets an interrupted update
    // simply be run again.
    ContributionMerge second(&previous, &library, utility);
    QVERIFY2(second.run(), qPrintable(second.problem));
    QCOMPARE(second.carriedRows + second.carriedTexts + second.carriedRecords, 0);
    QCOMPARE(second.heldRows, 3);
    QCOMPARE(second.heldRecords, 2);
    QCOMPARE(library.selectValue("SELECT count(*) FROM table1;"), rows);
    QCOMPARE(library.selectValue("SELECT count(*) FROM table1Value;"), texts);
}

void TestUpdater::recordsKeepTheirCount()
{
    WorkingDir dir;
    Utility utility;
    DBConnection previous("old");
    addLibraryContent(previous);
    // The user has the weblog twice and the library below has it once. Equal records are therefore
    // counted, not just looked for: one is held and one more is carried over, which makes two.
    addRecord(previous, TableCodes::UserWeblogEntry, weblog);
    addRecord(previous, TableCodes::UserWeblogEntry, weblog);
    addRecord(previous, TableCodes::UserPictureEntry, picture);
    // The same text as a picture is another record than as a weblog.
    addRecord(previous, TableCodes::UserPictureEntry, weblog);
    DBConnection library("new");
    addReceivedContent(library);
    addRecord(library, TableCodes::UserWeblogEntry, weblog);

    ContributionMerge merge(&previous, &library, utility);
    QVERIFY(merge.run());
    // The second weblog and the two records under the picture code make three.
    QCOMPARE(merge.carriedRecords, 3);
    QCOMPARE(merge.heldRecords, 1);
    QCOMPARE(count(library, "SELECT count(*) FROM table1Value WHERE BookId = 124 AND Text = " + q(weblog) + ';'), 2);
    QCOMPARE(count(library, "SELECT count(*) FROM table1Value WHERE BookId = 123 AND Text = " + q(weblog) + ';'), 1);
    QCOMPARE(count(library, "SELECT count(*) FROM table1Value WHERE BookId = 123 AND Text = " + q(picture) + ';'), 1);
}

void TestUpdater::heldBookGainsNewSection()
{
    WorkingDir dir;
    Utility utility;
    const QString book = number(userBook);
    DBConnection previous("old");
    addLibraryContent(previous);
    addUserBook(previous, userBook, bookName, bookSections);
    DBConnection library("new");
    addReceivedContent(library);
    // The maintainers took the user's book with its first section, and edited its text.
    addUserBook(library, userBook, bookName, {{bookSections.at(0).title, "متن ویراسته"}});

    ContributionMerge merge(&previous, &library, utility);
    QVERIFY(merge.run());
    // The book and its first section are recognized as already there, and only the second section
    // is new. Its id 1299999912 is free, so it keeps it.
    QCOMPARE(merge.heldRows, 2);
    QCOMPARE(merge.carriedRows, 1);
    // The text in the library wins for a section it already holds, so the edited version stays and
    // the user's older one is not added beside it.
    QCOMPARE(library.select("SELECT Text FROM table1Value WHERE idText = " + q(number(userBook + 1)) + ';').value(0),
             QStringList{"متن ویراسته"});
    QCOMPARE(library.select("SELECT Parent_ID, Name FROM table1 WHERE id = " + q(number(userBook + 2)) + ';'),
             QList<QStringList>({{book}, {bookSections.at(1).title}}));
    QCOMPARE(library.select("SELECT Text FROM table1Value WHERE idText = " + q(number(userBook + 2)) + ';').value(0),
             QStringList{bookSections.at(1).text});
    QCOMPARE(count(library, "SELECT count(*) FROM table1 WHERE id = " + q(book) + ';'), 1);
}

void TestUpdater::codesAndCyclesAreNotFollowed()
{
    WorkingDir dir;
    Utility utility;
    DBConnection previous("old");
    addLibraryContent(previous);
    // A row "0" below the user books would make the whole library its children.
    addRow(previous, TableCodes::TopLevel, "صفر", TableCodes::UserBooks, TableCodes::FolderType, 1, QString());
    // 1299999910 -> 1299999911 -> a second row 1299999910 -> ... loops.
    addRow(previous, "1299999910", "الف", TableCodes::UserBooks, TableCodes::FolderType, 2, QString());
    // Following children by parent id alone would go from 1299999910 to 1299999911 and back to
    // 1299999910 without end, so the merge has to notice rows it has already been through.
    addRow(previous, "1299999911", "ب", "1299999910", TableCodes::FolderType, 1, QString());
    addRow(previous, "1299999910", "ج", "1299999911", TableCodes::FolderType, 1, QString());
    DBConnection library("new");
    addReceivedContent(library);

    ContributionMerge merge(&previous, &library, utility);
    QVERIFY2(merge.run(), qPrintable(merge.problem));
    // Four rows were added below the user books, and the one with id 0 is left out. The three of
    // the loop are carried over once each, the second 1299999910 under another id.
    QCOMPARE(merge.carriedRows, 3);
    QCOMPARE(count(library, "SELECT count(*) FROM table1 WHERE id = '0';"), 0);
    QCOMPARE(count(library, "SELECT count(*) FROM table1 WHERE id = '500000001';"), 1);
    QCOMPARE(count(library, "SELECT count(*) FROM table1;"), receivedRows + 3);
    // The looping row did not land on the id its namesake already holds.
    QCOMPARE(count(library, "SELECT count(*) FROM table1 WHERE id = '1299999910';"), 1);
}

void TestUpdater::rowsDroppedByTheLibraryAreRefused()
{
    WorkingDir dir;
    Utility utility;
    DBConnection previous("old");
    addLibraryContent(previous);
    addUserContributions(previous);
    DBConnection library("new");
    addReceivedContent(library);
    // The trigger is added after the content, so it acts on the merge alone. An inserted weblog
    // record disappears at once although the insert itself reports success, so only reading the
    // rows back can show the loss.
    library.exec("CREATE TRIGGER dropWeblogs AFTER INSERT ON table1Value BEGIN DELETE FROM table1Value WHERE BookId = "
                 "124; END;",
                 "ok");
    const QString rows = library.selectValue("SELECT count(*) FROM table1;");
    const QString texts = library.selectValue("SELECT count(*) FROM table1Value;");

    ContributionMerge merge(&previous, &library, utility);
    QVERIFY(!merge.run());
    QVERIFY(!merge.problem.isEmpty());
    // The book and its sections could have been written, but they have to go with the rest. The
    // merge is one whole, and a refusal leaves the library as it was before.
    QCOMPARE(library.selectValue("SELECT count(*) FROM table1;"), rows);
    QCOMPARE(library.selectValue("SELECT count(*) FROM table1Value;"), texts);
    // No transaction was left open.
    QCOMPARE(library.exec("BEGIN;", "ok"), QStringLiteral("ok"));
    library.exec("ROLLBACK;", "ok");
}

void TestUpdater::receivedBesideTheLibrary_data()
{
    // How the folder looks when the updater starts: the user's library is
    // "db" and the received one waits beside it; or an earlier version's
    // hand-over ("db" the received library, the user's kept aside) after
    // which a newer library arrived beside it.
    QTest::addColumn<bool>("earlierHandOver");
    QTest::addColumn<bool>("mergedOnce");
    QTest::newRow("received beside the library") << false << false;
    QTest::newRow("received again after an updater gave up") << false << true;
    QTest::newRow("earlier hand-over, newer library received") << true << false;
}

void TestUpdater::receivedBesideTheLibrary()
{
    QFETCH(bool, earlierHandOver);
    QFETCH(bool, mergedOnce);
    WorkingDir dir;
    Installed installed;
    // In an earlier hand-over the user's library is db.previous, and db is the library the program
    // has run on since. Otherwise it is db itself.
    const QString ownName = earlierHandOver ? WorkingFiles::Previous : WorkingFiles::Library;
    {
        DBConnection own(dir.filePath(ownName));
        addLibraryContent(own);
        addUserContributions(own);
        QVERIFY(own.errors.isEmpty());
    }
    QByteArray ranOnBytes;
    if (earlierHandOver) {
        // The program ran on the received library and the user stored a book in it.
        DBConnection ranOn(dir.filePath(WorkingFiles::Library));
        addLibraryContent(ranOn);
        addUserBook(ranOn, 1299999950, "کتاب بعدی", {{"فصل", "متن بعدی"}});
        ranOn.exec("SELECT 1;", "ok");
        QFile file(dir.filePath(WorkingFiles::Library));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Puts this library a minute into the past, so the received one written below is clearly
        // the newer of the two.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    if (earlierHandOver)
        ranOnBytes = readFile(dir.filePath(WorkingFiles::Library));
    if (mergedOnce) {
        // A first received library, replaced by the second download before
        // any updater could merge it.
        DBConnection first(dir.filePath(WorkingFiles::Received));
        addLibraryContent(first);
    }
    // Without this the second library would be written into the file of the first, whose tables
    // and rows are already there. Where no such file exists the call does nothing.
    QFile::remove(dir.filePath(WorkingFiles::Received));
    {
        DBConnection received(dir.filePath(WorkingFiles::Received));
        addReceivedContent(received);
    }
    const QByteArray ownBytes = readFile(dir.filePath(ownName));

    QCOMPARE(installed.run(dir.path()), 0);

    QVERIFY(LibraryCheck::refusal(dir.filePath("db")).isEmpty());
    DBConnection db(dir.filePath("db"));
    QCOMPARE(db.selectValue("SELECT Text FROM table1Value WHERE idText = '500000003';"), QStringLiteral("متن تازه"));
    QCOMPARE(db.selectValue("SELECT Name FROM table1 WHERE id = " + q(number(userBook)) + " AND Parent_ID = '12';"),
             bookName);
    QCOMPARE(db.select("SELECT Text FROM table1Value WHERE BookId = 124;").value(0), QStringList{weblog});
    // One book, even after the earlier hand-over: the user's library in db.previous is merged,
    // while the book stored in the other library is not and stays in that library's backup.
    QCOMPARE(userBookCount(dir.filePath("db")), 1);
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Received)));
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Previous)));
    const QStringList backups = filesLike(dir.path(), WorkingFiles::BackupPrefix + '*');
    QList<QByteArray> kept;
    for (const QString &backup : backups)
        kept << readFile(dir.filePath(backup));
    QVERIFY(kept.contains(ownBytes));
    // Never dropped: what the user stored in the library the program ran on
    // is kept whole beside the others.
    if (earlierHandOver) {
        // One backup is the user's library and the other the library the program ran on, each
        // compared byte for byte.
        QCOMPARE(backups.size(), 2);
        QVERIFY(kept.contains(ranOnBytes));
        QCOMPARE(logLines(dir).filter("the one the program ran on is kept as").size(), 1);
    } else {
        QCOMPARE(backups.size(), 1);
    }
    QVERIFY(filesLike(dir.path(), WorkingFiles::RejectedPrefix + '*').isEmpty());
    QTRY_COMPARE(installed.starts().size(), 1);
}

void TestUpdater::hostileReceivedLibrary_data()
{
    QTest::addColumn<QString>("sql");
    // Refused by the check that the program and the updater share, or only
    // when the written rows are read back.
    QTest::addColumn<bool>("checkRefuses");
    QTest::newRow("trigger that deletes and adds again")
        << "CREATE TRIGGER swap AFTER INSERT ON table1 WHEN NEW.Parent_ID = 12 BEGIN DELETE FROM table1 WHERE "
           "rowid = NEW.rowid; INSERT INTO table1 (id, Name, Parent_ID) VALUES (NEW.id + 1, 'x', 0); END;"
        << true;
    QTest::newRow("trigger that renames")
        << "CREATE TRIGGER rename AFTER INSERT ON table1Value BEGIN UPDATE table1Value SET Text = 'other' WHERE "
           "rowid = NEW.rowid; END;"
        << true;
    QTest::newRow("trigger on an update only")
        << "CREATE TRIGGER later AFTER UPDATE ON table1 BEGIN SELECT 1; END;" << true;
    QTest::newRow("view posing as the text table")
        << "ALTER TABLE table1Value RENAME TO realValues; CREATE VIEW table1Value AS SELECT * FROM realValues;" << true;
    QTest::newRow("text column that turns texts into numbers")
        << "ALTER TABLE table1Value RENAME TO oldValues; CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text "
           "NUMERIC, Page TEXT, BookId NUMERIC); INSERT INTO table1Value SELECT * FROM oldValues; DROP TABLE "
           "oldValues;"
        << false;
    QTest::newRow("tree column that turns types into fractions")
        << "ALTER TABLE table1 RENAME TO oldRows; CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type "
           "REAL, rating NUMERIC, ordering NUMERIC, Date DATE, BookId NUMERIC); INSERT INTO table1 SELECT * FROM "
           "oldRows; DROP TABLE oldRows;"
        << false;
}

void TestUpdater::hostileReceivedLibrary()
{
    QFETCH(QString, sql);
    QFETCH(bool, checkRefuses);
    WorkingDir dir;
    Installed installed;
    {
        DBConnection own(dir.filePath(WorkingFiles::Library));
        addLibraryContent(own);
        addUserContributions(own);
        // A number-like text stays text only in a column that keeps texts.
        addUserBook(own, 1299999930, "اعداد", {{"شماره", "0012"}}, 2);
        DBConnection received(dir.filePath(WorkingFiles::Received));
        addReceivedContent(received);
        QVERIFY(received.run(sql));
    }
    // Confirms first that the row of test data says the right thing: the shared check refuses the
    // file, or passes it and leaves the discovery to the merge.
    QCOMPARE(LibraryCheck::refusal(dir.filePath(WorkingFiles::Received)).isEmpty(), !checkRefuses);
    QCOMPARE(LibraryCheck::unreadable(dir.filePath(WorkingFiles::Library)), QString());
    const QByteArray ownBytes = readFile(dir.filePath(WorkingFiles::Library));
    const QByteArray receivedBytes = readFile(dir.filePath(WorkingFiles::Received));

    QCOMPARE(installed.run(dir.path()), 0);

    // The user's library stays as it was, and the received file is set aside.
    QVERIFY(readFile(dir.filePath("db")) == ownBytes);
    const QStringList rejected = filesLike(dir.path(), WorkingFiles::RejectedPrefix + '*');
    QCOMPARE(rejected.size(), 1);
    QVERIFY(readFile(dir.filePath(rejected.first())) == receivedBytes);
    QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Received)));
    QCOMPARE(filesLike(dir.path(), "db.merg*"), QStringList());
    const QStringList lines = logLines(dir);
    // The line that reports carried rows has a number after these words. It must not appear, since
    // nothing was installed.
    QCOMPARE(lines.filter(QRegularExpression("carried over \\d")).size(), 0);
    QCOMPARE(lines.filter(checkRefuses ? "failed its check" : "did not keep the rows written").size(), 1);
    QTRY_COMPARE(installed.starts().size(), 1);
}

// A disk that fills up during the merge: SQLite's own page limit on the
// copy makes the engine fail as it would on a full disk.
void TestUpdater::fullDiskLeavesTheUpdateUnfinished()
{
    WorkingDir dir;
    {
        DBConnection own(WorkingFiles::Library);
        addLibraryContent(own);
        addManyUserBooks(own, 200);
        DBConnection received(WorkingFiles::Received);
        addReceivedContent(received);
    }
    const QByteArray ownBytes = readFile(WorkingFiles::Library);
    const QByteArray receivedBytes = readFile(WorkingFiles::Received);
    Utility utility;
    {
        UpdateLog log;
        LibraryUpdate update(log, utility);
        update.beforeMerge = [](DBConnection &merging) {
            // The limit is set to the pages the copy already has, so it cannot grow by even one,
            // while 200 books need almost 2 MB of text. SQLite answers with the limit now in
            // force, and the comparison confirms it was taken.
            const QString pages = merging.selectValue("PRAGMA page_count;");
            QCOMPARE(merging.selectValue("PRAGMA max_page_count = " + pages + ';'), pages);
        };
        passDigest(dir.path());
        QCOMPARE(update.run(), LibraryUpdate::Outcome::Failed);
    }
    // Unlike a library that is refused, this one is kept under its received name and not set
    // aside: the library is good and only the space was short. The working copy is removed, and
    // both libraries stay unchanged for another try.
    QVERIFY(readFile(WorkingFiles::Library) == ownBytes);
    QVERIFY(readFile(WorkingFiles::Received) == receivedBytes);
    QVERIFY(filesLike(dir.path(), WorkingFiles::RejectedPrefix + '*').isEmpty());
    QVERIFY(filesLike(dir.path(), WorkingFiles::BackupPrefix + '*').isEmpty());
    QCOMPARE(filesLike(dir.path(), "db.merg*"), QStringList());
    QCOMPARE(logLines(dir).filter("the update stays unfinished").size(), 1);

    // With room again, the next run finishes it.
    UpdateLog log;
    // The page limit belonged to the earlier connection and is not stored in the file. No digest
    // is passed along again, so with a key built in this run depends on the one left after the
    // failed run.
    QCOMPARE(LibraryUpdate(log, utility).run(), LibraryUpdate::Outcome::Installed);
    QCOMPARE(userBookCount(WorkingFiles::Library), 200);
    QVERIFY(!QFile::exists(WorkingFiles::Received));
}

void TestUpdater::serverRowsLeaveTheUserBooks()
{
    WorkingDir dir;
    Utility utility;
    DBConnection previous("old");
    addLibraryContent(previous);
    addUserContributions(previous);
    DBConnection library("new");
    addReceivedContent(library);
    // The maintainers took the user's book, and put a book of their own there too.
    addUserBook(library, userBook, bookName, bookSections);
    addUserBook(library, 1299999970, "کتاب سرور", {{"بخش", "متن سرور"}}, 2);
    // Another row with the user's id but not the user's name is not the user's.
    addRow(library, "1299999980", "نام دیگر", TableCodes::UserBooks, TableCodes::FolderType, 3, QString());
    addRow(previous, "1299999980", "نام کاربر", TableCodes::UserBooks, TableCodes::FolderType, 3, QString());
    // Counted before the merge, so that the rows moved to the top level show as a difference of
    // exactly two.
    const int topLevel = count(library, "SELECT count(*) FROM table1 WHERE Parent_ID = '0';");

    ContributionMerge merge(&previous, &library, utility);
    QVERIFY2(merge.run(), qPrintable(merge.problem));
    // Book 1299999970 is unknown to the user's library, and row 1299999980 has another name there.
    // Both leave the user books, while the row whose id and name match the user's book stays.
    QCOMPARE(merge.movedRows, 2);
    QStringList underUserBooks = library.select("SELECT Name FROM table1 WHERE Parent_ID = '12';").value(0);
    // The query gives no order, so both lists are sorted before they are compared.
    underUserBooks.sort();
    QStringList userMade{bookName, "نام کاربر"};
    userMade.sort();
    QCOMPARE(underUserBooks, userMade);
    QCOMPARE(library.select("SELECT Parent_ID FROM table1 WHERE id IN (1299999970, 1299999980);").value(0),
             QStringList({"0", "0"}));
    QCOMPARE(count(library, "SELECT count(*) FROM table1 WHERE Parent_ID = '0';"), topLevel + 2);
    // They join the end of the top level, and the server book keeps its section.
    const int largest = count(library,
                              "SELECT max(ordering) FROM table1 WHERE Parent_ID = '0' AND id NOT IN "
                              "(1299999970, 1299999980);");
    QCOMPARE(
        library.select("SELECT ordering FROM table1 WHERE id IN (1299999970, 1299999980) ORDER BY rowid;").value(0),
        QStringList({number(largest + 1), number(largest + 2)}));
    // Only the book itself is moved. Its section points to the book's id, which has not changed,
    // and so comes along without being touched.
    QCOMPARE(library.selectValue("SELECT Parent_ID FROM table1 WHERE id = 1299999971;"), QStringLiteral("1299999970"));
    // The user's row of the taken id came over under a fresh one.
    QCOMPARE(merge.renumberedRows, 1);
}

// With a key built in, a received library the program passed no digest
// along for was never verified: it is set aside and the user's stays.
void TestUpdater::undigestedLibraryNotInstalled()
{
    // The two kinds of build behave differently here, so the test applies only to one with a key
    // and is reported as skipped in the other.
    if (!ContentKey::isConfigured())
        QSKIP("built without a key: a library without a digest is installed");
    WorkingDir dir;
    Installed installed;
    {
        DBConnection own(dir.filePath(WorkingFiles::Library));
        addLibraryContent(own);
        addUserContributions(own);
        DBConnection received(dir.filePath(WorkingFiles::Received));
        addReceivedContent(received);
    }
    const QByteArray ownBytes = readFile(dir.filePath(WorkingFiles::Library));
    const QByteArray receivedBytes = readFile(dir.filePath(WorkingFiles::Received));
    // The last argument leaves the digest out, and nothing else differs from a normal start. The
    // updater still exits with 0, because keeping the user's library is a finished run and not a
    // failure.
    QCOMPARE(installed.run(dir.path(), 60000, false), 0);
    QVERIFY(readFile(dir.filePath(WorkingFiles::Library)) == ownBytes);
    const QStringList rejected = filesLike(dir.path(), WorkingFiles::RejectedPrefix + '*');
    QCOMPARE(rejected.size(), 1);
    QVERIFY(readFile(dir.filePath(rejected.first())) == receivedBytes);
    QCOMPARE(logLines(dir).filter("no digest was passed along").size(), 1);
    QCOMPARE(filesLike(dir.path(), WorkingFiles::BackupPrefix + '*'), QStringList());
}

void TestUpdater::ownLibraryAtTheUpdater_data()
{
    // How the user's library is found, each made here: "library" is a whole
    // one; "journal" a window killed while storing a book left it; "log" a
    // window in write-ahead mode was killed with a book committed only to
    // its log; "text" and "folder" are no library, "absent" none at all;
    // the last three each with a journal beside them.
    QTest::addColumn<QString>("fixture");
    // How long another program holds the library locked once the updater starts.
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<bool>("installed");
    // The user's rows are in the installed library.
    QTest::addColumn<bool>("carried");
    QTest::newRow("locked, released within the wait") << "library" << 600 << true << true;
    QTest::newRow("locked beyond the wait") << "library" << 3000 << false << false;
    QTest::newRow("journal of a killed writer") << "journal" << 0 << true << true;
    QTest::newRow("log of a killed writer") << "log" << 0 << true << true;
    QTest::newRow("text with a journal") << "text" << 0 << true << false;
    QTest::newRow("folder with a journal") << "folder" << 0 << true << false;
    QTest::newRow("no library, a journal left") << "absent" << 0 << true << false;
}

// The user's rows are never dropped because the library was busy or
// journalled at that moment; a journal is never replayed into the new
// library; a kept backup is whole; only no library at all installs the
// received one without the user's rows, and that file is kept whole.
void TestUpdater::ownLibraryAtTheUpdater()
{
    QFETCH(QString, fixture);
    QFETCH(int, heldMs);
    QFETCH(bool, installed);
    QFETCH(bool, carried);
    WorkingDir dir;
    const QString journal = WorkingFiles::Library + "-journal";
    const qint64 loggedBook = 1299999960;
    if (fixture == "library" || fixture == "journal" || fixture == "log") {
        DBConnection own(WorkingFiles::Library);
        addLibraryContent(own);
        addUserContributions(own);
        if (fixture == "log")
            QCOMPARE(own.selectValue("PRAGMA journal_mode = WAL;"), QStringLiteral("wal"));
        QVERIFY(own.errors.isEmpty());
    }
    if (fixture == "journal") {
        leaveKilledWriter(WorkingFiles::Library);
        // What the updater used to find: the file cannot be read without
        // rolling its journal back.
        QVERIFY(!LibraryCheck::unreadable(WorkingFiles::Library).isEmpty());
    }
    if (fixture == "log") {
        // The book is committed to the log only; the copies are made before
        // the last connection would fold the log into the file.
        DBConnection writer(WorkingFiles::Library);
        QVERIFY(writer.run("PRAGMA wal_autocheckpoint = 0;"));
        addUserBook(writer, loggedBook, "کتاب در لاگ", {{"فصل", "متن در لاگ"}}, 2);
        QVERIFY(writer.errors.isEmpty());
        QVERIFY(QFile::copy(WorkingFiles::Library, "db.copy"));
        QVERIFY(QFile::copy(WorkingFiles::Library + "-wal", "db.copy-wal"));
    }
    if (fixture == "log") {
        QVERIFY(QFile::remove(WorkingFiles::Library));
        QVERIFY(QFile::rename("db.copy", WorkingFiles::Library));
        QFile::remove(WorkingFiles::Library + "-wal");
        QVERIFY(QFile::rename("db.copy-wal", WorkingFiles::Library + "-wal"));
        QFile::remove(WorkingFiles::Library + "-shm");
    }
    const QByteArray strayJournal = QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + QByteArray(4088, '\x07');
    if (fixture == "text")
        writeFile(WorkingFiles::Library, "<html>not a library</html>\n");
    if (fixture == "folder")
        writeFile(WorkingFiles::Library + "/inside.txt", "kept");
    if (fixture == "text" || fixture == "folder" || fixture == "absent")
        writeFile(journal, strayJournal);
    {
        DBConnection received(WorkingFiles::Received);
        addReceivedContent(received);
    }
    const QByteArray ownBytes = readFile(WorkingFiles::Library);
    const QByteArray journalBytes = readFile(journal);
    const QByteArray receivedBytes = readFile(WorkingFiles::Received);
    std::thread holder;
    if (heldMs > 0)
        holder = holdLock(WorkingFiles::Library, heldMs);

    Utility utility;
    LibraryUpdate::Outcome outcome;
    {
        UpdateLog log;
        LibraryUpdate update(log, utility);
        update.libraryWaitMs = 1500;
        passDigest(dir.path());
        outcome = update.run();
    }
    if (holder.joinable())
        holder.join();

    const QStringList lines = logLines(dir);
    if (!installed) {
        QCOMPARE(outcome, LibraryUpdate::Outcome::Failed);
        QVERIFY(readFile(WorkingFiles::Library) == ownBytes);
        QVERIFY(readFile(WorkingFiles::Received) == receivedBytes);
        QVERIFY(keptBackups(dir.path()).isEmpty());
        QVERIFY(filesLike(dir.path(), WorkingFiles::RejectedPrefix + '*').isEmpty());
        QCOMPARE(filesLike(dir.path(), "db.merg*"), QStringList());
        QCOMPARE(lines.filter("held by another program").size(), 1);
        QCOMPARE(lines.filter("nothing is carried over").size(), 0);
        return;
    }
    QCOMPARE(outcome, LibraryUpdate::Outcome::Installed);
    QVERIFY(!QFile::exists(WorkingFiles::Received));
    // The new library is whole as it lies: nothing beside it to replay.
    for (const QString &suffix : WorkingFiles::JournalSuffixes)
        QVERIFY2(!QFile::exists(WorkingFiles::Library + suffix), qPrintable(suffix));
    QCOMPARE(LibraryCheck::refusal(WorkingFiles::Library), QString());
    {
        DBConnection db(WorkingFiles::Library);
        QCOMPARE(db.selectValue("SELECT Text FROM table1Value WHERE idText = '500000003';"),
                 QStringLiteral("متن تازه"));
        QCOMPARE(db.select("SELECT Text FROM table1Value WHERE BookId = 124;").value(0),
                 carried ? QStringList{weblog} : QStringList());
        QCOMPARE(db.select("SELECT Text FROM table1Value WHERE BookId = 123;").value(0),
                 carried ? QStringList{picture} : QStringList());
        QCOMPARE(db.selectValue("SELECT Name FROM table1 WHERE id = " + q(number(userBook)) + ";"),
                 carried ? bookName : QString());
        QCOMPARE(count(db, "SELECT count(*) FROM table1Value WHERE idText = " + q(number(userBook + 1)) + ";"),
                 carried ? 1 : 0);
        // Nothing of the unfinished transaction came over.
        QCOMPARE(count(db, "SELECT count(*) FROM table1 WHERE id >= 1300000000;"), 0);
    }
    QCOMPARE(userBookCount(WorkingFiles::Library), carried ? (fixture == "log" ? 2 : 1) : 0);
    QCOMPARE(lines.filter("nothing is carried over").size(), carried ? 0 : 1);

    const QStringList backups = keptBackups(dir.path());
    QCOMPARE(backups.size(), fixture == "absent" ? 0 : 1);
    if (carried) {
        // The backup is the user's library as it was before the killed
        // write, whole on its own.
        const QString backup = backups.first();
        QCOMPARE(LibraryCheck::unreadable(backup), QString());
        QCOMPARE(userBookCount(backup), fixture == "log" ? 2 : 1);
        DBConnection kept(backup);
        QCOMPARE(count(kept, "SELECT count(*) FROM table1 WHERE id >= 1300000000;"), 0);
    } else {
        // No library: kept whole, and its journal with it.
        const QStringList journals = filesLike(dir.path(), WorkingFiles::BackupPrefix + "*-journal");
        QCOMPARE(journals.size(), 1);
        QVERIFY(readFile(journals.first()) == journalBytes);
        if (fixture == "text")
            QVERIFY(readFile(backups.first()) == ownBytes);
        if (fixture == "folder")
            QVERIFY(readFile(backups.first() + "/inside.txt") == "kept");
    }
}

void TestUpdater::killedAtAnyMomentAfterAKilledWriter_data()
{
    QTest::addColumn<int>("delayMs");
    for (int delay : {0, 10, 30, 70, 150, 300})
        QTest::addRow("after %d ms", delay) << delay;
}

// A window was killed while it stored a book, then the updater is killed
// at some moment too: whatever it leaves, the program opens a whole library
// with the user's books, every kept backup is whole, and the next run
// finishes the update with all of them.
void TestUpdater::killedAtAnyMomentAfterAKilledWriter()
{
    QFETCH(int, delayMs);
    WorkingDir dir;
    Installed installed;
    const int books = 400;
    {
        DBConnection own(dir.filePath(WorkingFiles::Library));
        addLibraryContent(own);
        addManyUserBooks(own, books);
    }
    leaveKilledWriter(dir.filePath(WorkingFiles::Library));
    {
        DBConnection received(dir.filePath(WorkingFiles::Received));
        addReceivedContent(received);
    }
    const auto backupsWhole = [&] {
        for (const QString &backup : keptBackups(dir.path())) {
            if (!openedWhole(dir.filePath(backup)) || userBookCount(dir.filePath(backup)) != books)
                return false;
        }
        return true;
    };

    QProcess updater;
    installed.start(updater, dir.path());
    QVERIFY2(updater.waitForStarted(), qPrintable(updater.errorString()));
    QThread::msleep(delayMs);
    updater.kill();
    QVERIFY(updater.waitForFinished());

    QVERIFY(backupsWhole());
    QVERIFY(openedWhole(dir.filePath("db")));
    QCOMPARE(userBookCount(dir.filePath("db")), books);

    QCOMPARE(installed.run(dir.path()), 0);
    QCOMPARE(LibraryCheck::refusal(dir.filePath("db")), QString());
    QCOMPARE(userBookCount(dir.filePath("db")), books);
    for (const QString &suffix : WorkingFiles::JournalSuffixes)
        QVERIFY(!QFile::exists(dir.filePath(WorkingFiles::Library + suffix)));
    {
        DBConnection db(dir.filePath("db"));
        QCOMPARE(db.selectValue("SELECT Text FROM table1Value WHERE idText = '500000003';"),
                 QStringLiteral("متن تازه"));
        QCOMPARE(count(db, "SELECT count(*) FROM table1Value WHERE BookId >= 2000000000;"), 3 * books);
        QCOMPARE(count(db, "SELECT count(*) FROM table1 WHERE id >= 1300000000 AND id < 2000000000;"), 0);
    }
    QVERIFY(!keptBackups(dir.path()).isEmpty());
    QVERIFY(backupsWhole());
}

void TestUpdater::refusedOutsideAWorkingFolder_data()
{
    // The files in the folder ("db", "db.previous", "db.received") and the
    // arguments the updater is started with.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("runs");
    QTest::newRow("an empty folder") << QStringList() << QStringList() << false;
    QTest::newRow("a received library only") << QStringList{"db.received"} << QStringList() << false;
    QTest::newRow("a working folder, with an argument") << QStringList{"db"} << QStringList{"/tmp/elsewhere"} << false;
    QTest::newRow("a working folder") << QStringList{"db"} << QStringList() << true;
    QTest::newRow("the earlier layout") << QStringList{"db", "db.previous"} << QStringList() << true;
}

// Started by hand in another folder, or with arguments, the updater says how
// it is used and writes nothing: no locks, no log, no library.
void TestUpdater::refusedOutsideAWorkingFolder()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, arguments);
    QFETCH(bool, runs);
    WorkingDir dir;
    Installed installed;
    for (const QString &file : files) {
        DBConnection db(dir.filePath(file));
        addLibraryContent(db);
    }
    const QMap<QString, QByteArray> before = [&] {
        QMap<QString, QByteArray> contents;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            contents.insert(name, readFile(dir.filePath(name)));
        return contents;
    }();
    QProcess updater;
    updater.setWorkingDirectory(dir.path());
    updater.start(installed.updater(), arguments);
    QVERIFY(updater.waitForFinished(60000));
    if (runs) {
        QCOMPARE(updater.exitCode(), 0);
        QVERIFY(QFile::exists(dir.filePath(WorkingFiles::LogFile)));
        return;
    }
    QCOMPARE(updater.exitCode(), Updater::UsageStatus);
    QVERIFY(QString::fromUtf8(updater.readAllStandardError()).contains(QString::fromUtf8("کاربرد: Updator.exe")));
    QStringList now = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    QCOMPARE(now, QStringList(before.keys()));
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        QVERIFY(readFile(dir.filePath(file.key())) == file.value());
    QVERIFY(installed.starts().isEmpty());
}

void TestUpdater::filesOfTheFolderNotFollowed_data()
{
    // What one of the updater's files is made: a link to a file outside, a
    // link to nowhere, a FIFO or a folder.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("made");
    for (const char *made : {"link", "dangling", "fifo", "folder"})
        QTest::addRow("update.log, %s", made) << WorkingFiles::LogFile << made;
    for (const char *made : {"link", "fifo", "folder"})
        QTest::addRow("db.received, %s", made) << WorkingFiles::Received << made;
    QTest::addRow("db.received.sha256 with no library") << WorkingFiles::ReceivedDigest << "stray";
    QTest::addRow("db.received.sha256, link") << WorkingFiles::ReceivedDigest << "link";
}

// The updater reads and writes only plain files of its own names: it waits
// on no FIFO, follows no link out of the folder (nothing outside is read,
// written or made), sets aside a received "library" that is no plain file
// instead of trying again on every run, and removes a digest that came with
// no library. The user's library stays as it was.
void TestUpdater::filesOfTheFolderNotFollowed()
{
    QFETCH(QString, name);
    QFETCH(QString, made);
    WorkingDir dir;
    Installed installed;
    QTemporaryDir outside;
    {
        DBConnection own(dir.filePath(WorkingFiles::Library));
        addLibraryContent(own);
        addUserContributions(own);
        DBConnection elsewhere(outside.filePath("library"));
        addReceivedContent(elsewhere);
    }
    writeFile(outside.filePath("notes.txt"), "the user's own notes\n");
    const QString target = name == WorkingFiles::Received ? outside.filePath("library") : outside.filePath("notes.txt");
    const QString path = dir.filePath(name);
    if (made == "link")
        QVERIFY(QFile::link(target, path));
    else if (made == "dangling")
        QVERIFY(QFile::link(outside.filePath("made-by-the-updater"), path));
    else if (made == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (made == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (made == "stray")
        writeFile(path, QByteArray(64, 'a') + '\n');
    const QByteArray ownBytes = readFile(dir.filePath(WorkingFiles::Library));
    const QMap<QString, QByteArray> outsideBefore = snapshotOf(outside.path());

    if (name == WorkingFiles::ReceivedDigest && made == "link") {
        // The program's half: the digest is not written through the link.
        DBConnection received(dir.filePath(WorkingFiles::Received));
        addReceivedContent(received);
        received.run("SELECT 1;");
        QVERIFY(!LibraryHandOver::passDigest(dir.filePath(WorkingFiles::Received), QString()).isEmpty());
    }
    QCOMPARE(installed.run(dir.path(), 30000, false), 0);

    QVERIFY(snapshotOf(outside.path()) == outsideBefore);
    QVERIFY(!QFile::exists(outside.filePath("made-by-the-updater")));
    QVERIFY(readFile(dir.filePath(WorkingFiles::Library)) == ownBytes);
    QTRY_COMPARE(installed.starts().size(), 1);
    if (name == WorkingFiles::LogFile) {
        QVERIFY(QFileInfo(path).isSymLink() || made == "fifo" || made == "folder");
        return;
    }
    const QStringList lines = logLines(dir);
    if (name == WorkingFiles::Received) {
        // Set aside once, as it is; the next run finds nothing received.
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
        QCOMPARE(
            QDir(dir.path())
                .entryList({WorkingFiles::RejectedPrefix + '*'}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                .size(),
            1);
        QCOMPARE(lines.filter("is not a plain file").size(), 1);
        QCOMPARE(installed.run(dir.path()), 0);
        QCOMPARE(logLines(dir).filter("no library update received").size(), 1);
        return;
    }
    if (made == "stray") {
        QVERIFY(!QFile::exists(path));
        QCOMPARE(lines.filter("which no received library came with").size(), 1);
        return;
    }
    // The digest file a link: the received library it should vouch for is
    // not installed without it, with a key built in.
    if (ContentKey::isConfigured()) {
        QCOMPARE(lines.filter("cannot be read").size(), 1);
        QCOMPARE(userBookCount(dir.filePath("db")), 1);
    }
}

void TestUpdater::librariesInUtf16_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("received");
    QTest::newRow("the user's library in UTF-16") << "UTF-16le"
                                                  << "UTF-8";
    QTest::newRow("the received library in UTF-16") << "UTF-8"
                                                    << "UTF-16be";
    QTest::newRow("both in UTF-16") << "UTF-16le"
                                    << "UTF-16le";
}

// A library that holds its texts in UTF-16, the user's or the received one,
// is updated all the same: the user's rows are carried over, every Persian
// text intact, and the installed library is UTF-8. The user's own file is
// kept as it was.
void TestUpdater::librariesInUtf16()
{
    QFETCH(QString, own);
    QFETCH(QString, received);
    WorkingDir dir;
    {
        DBConnection ownDb(WorkingFiles::Library);
        QVERIFY(ownDb.run("PRAGMA encoding = '" + own + "';"));
        addLibraryContent(ownDb);
        addUserContributions(ownDb);
        DBConnection receivedDb(WorkingFiles::Received);
        QVERIFY(receivedDb.run("PRAGMA encoding = '" + received + "';"));
        addReceivedContent(receivedDb);
        QCOMPARE(ownDb.selectValue("PRAGMA encoding;"), own);
        QCOMPARE(receivedDb.selectValue("PRAGMA encoding;"), received);
    }
    const QByteArray ownBytes = readFile(WorkingFiles::Library);
    Utility utility;
    {
        UpdateLog log;
        LibraryUpdate update(log, utility);
        passDigest(dir.path());
        QCOMPARE(update.run(), LibraryUpdate::Outcome::Installed);
    }
    QCOMPARE(LibraryCheck::refusal(WorkingFiles::Library), QString());
    DBConnection db(WorkingFiles::Library);
    QCOMPARE(db.selectValue("PRAGMA encoding;"), QStringLiteral("UTF-8"));
    QCOMPARE(db.selectValue("SELECT Text FROM table1Value WHERE idText = '500000003';"), QStringLiteral("متن تازه"));
    QCOMPARE(db.selectValue("SELECT Name FROM table1 WHERE id = " + q(number(userBook)) + " AND Parent_ID = '12';"),
             bookName);
    QCOMPARE(db.select("SELECT Text FROM table1Value WHERE idText = " + q(number(userBook + 1)) + ";").value(0),
             QStringList{bookSections.at(0).text});
    QCOMPARE(db.select("SELECT Text FROM table1Value WHERE BookId = 124;").value(0), QStringList{weblog});
    QCOMPARE(count(db, "SELECT count(*) FROM table1;"), receivedRows + 3);
    const QStringList backups = filesLike(dir.path(), WorkingFiles::BackupPrefix + '*');
    QCOMPARE(backups.size(), 1);
    QVERIFY(readFile(backups.first()) == ownBytes);
    QCOMPARE(filesLike(dir.path(), "db.merg*"), QStringList());
    QVERIFY(filesLike(dir.path(), WorkingFiles::RejectedPrefix + '*').isEmpty());
}

// Builds main around a QCoreApplication, so the tests run without a display and still have the
// event loop that the waiting macros need. The include after it brings in the generated code for
// the Q_OBJECT class, which is needed here because the class is defined in this source and not in
// a header.
QTEST_GUILESS_MAIN(TestUpdater)
#include "TestUpdater.moc"
