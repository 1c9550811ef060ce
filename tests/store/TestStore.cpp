#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "store/Transaction.h"
#include "store/Utility.h"
#include "support/ScriptedIds.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QResource>
#include <QTest>

#include <sqlite3.h>

#include <thread>

namespace {

// The result already carries its enclosing quotes, so SQL built with it must not add another pair.
QString q(const QString &value)
{
    return DBConnection::quote(value);
}

// A query that fails or finds no row yields an empty string, which toInt() turns into 0. Where 0
// is the expected count, a check of the errors list tells a real zero from a failed query.
int count(DBConnection &db, const QString &sql)
{
    return db.selectValue(sql).toInt();
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void quoting_data();
    void quoting();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void scriptStopsAtFailingStatement();
    void queriesWithoutRows();
    void selectIsColumnMajor();
    void failuresAreRecordedOnce();
    void unopenableFileKeepsNoHandle();
    void transaction_data();
    void transaction();
    void setClause();
    void update_data();
    void update();
    void newIdFormat();
    void newIdSkipsTakenIds();
    void idsFromAFixedSource_data();
    void idsFromAFixedSource();
    void readLines();
    void seedsNewDatabase();
    void seedShape();
    void seedResourceIsCompressed();
    void twoTablesAreNeverReseeded();
    void oneTableIsLeftWhole_data();
    void lockedLibraryIsWaitedFor();
    void lockedPastTheWaitFails();
    void lockedLibraryIsNotSeeded();
    void oneTableIsLeftWhole();
    void notADatabase();
};

// The literal column holds the complete SQL literal, enclosing quotes included.
void TestStore::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "abc"
                           << "'abc'";
    QTest::newRow("empty") << ""
                           << "''";
    QTest::newRow("one quote") << "O'Reilly"
                               << "'O''Reilly'";
    // Two quotes double to four, and the enclosing pair makes six.
    QTest::newRow("only quotes") << "''"
                                 << "''''''";
    // The leading quote is doubled behind the opening one, giving three in a row, so the literal
    // does not end before the closing quote and the DROP stays text.
    QTest::newRow("injection") << "'); DROP TABLE table1; --"
                               << "'''); DROP TABLE table1; --'";
}

void TestStore::quoting()
{
    QFETCH(QString, value);
    QFETCH(QString, literal);
    QCOMPARE(DBConnection::quote(value), literal);
}

// There is no column for an expected result, because the value itself must come back unchanged.
void TestStore::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("injection") << "'); DROP TABLE table1; --";
    QTest::newRow("quotes") << "it's ''quoted'' '";
    QTest::newRow("line breaks") << "line one\nline two\n";
    QTest::newRow("persian") << QString::fromUtf8("عَلِيّ و کتاب «ك»");
    // exec() accepts several statements in one string, so a semicolon inside a literal must not be
    // taken for the end of a statement.
    QTest::newRow("semicolons") << "a; b; COMMIT;";
}

// Values reach SQL only through the quoting helper, so hostile text is
// stored and found exactly as typed and the table survives.
void TestStore::valuesRoundTrip()
{
    QFETCH(QString, value);
    // Locals are destroyed in reverse order, so declaring the folder first means the connection is
    // gone before the folder is. The other tests keep the same order.
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    // exec() returns its second argument when the whole script succeeds and the error message
    // otherwise, so comparing with that word checks for success.
    QCOMPARE(db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT);", "ok"), QStringLiteral("ok"));
    QCOMPARE(db.exec("INSERT INTO table1 VALUES(1," + q(value) + ");", "ok"), QStringLiteral("ok"));
    // The quoted '1' still finds the number 1, because SQLite applies the column's NUMERIC
    // affinity to the text it is compared with.
    QCOMPARE(db.selectValue("SELECT Name FROM table1 WHERE id='1';"), value);
    QCOMPARE(db.selectValue("SELECT id FROM table1 WHERE Name=" + q(value) + ";"), QStringLiteral("1"));
    // Writing the value twice over shows that update() quotes as well and that the row really
    // changed. The four empty strings are the unused second and third conditions.
    QCOMPARE(db.update("table1", {"Name"}, {value + value}, "id", "1", "=", "", "", "", ""), QStringLiteral("ok"));
    QCOMPARE(db.selectValue("SELECT Name FROM table1;"), value + value);
    QCOMPARE(count(db, "SELECT count(*) FROM sqlite_master WHERE type='table';"), 1);
    QVERIFY(db.errors.isEmpty());
}

// The script has no transaction of its own, so the row inserted before the failure stays, while
// the statement after it never runs. The message returned is also the one recorded.
void TestStore::scriptStopsAtFailingStatement()
{
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    const QString result = db.exec("CREATE TABLE t (a TEXT);\nINSERT INTO t VALUES('one');\n"
                                   "INSERT INTO missing VALUES('two');\nINSERT INTO t VALUES('three');",
                                   "ok");
    QCOMPARE(result, QStringLiteral("no such table: missing"));
    QCOMPARE(db.errors, QStringList{result});
    QCOMPARE(db.select("SELECT a FROM t;"), (QList<QStringList>{{"one"}}));
}

void TestStore::queriesWithoutRows()
{
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    db.exec("CREATE TABLE t (a TEXT, b TEXT, c TEXT);", "ok");
    // A successful query without rows still gives one empty list per column, three here, so
    // callers can index the columns. A failed query gives no lists at all, which is how the two
    // can be told apart.
    QCOMPARE(db.select("SELECT a,b,c FROM t;"), (QList<QStringList>{{}, {}, {}}));
    QVERIFY(db.errors.isEmpty());
    QCOMPARE(db.selectValue("SELECT a FROM t;"), QString());
    // A value query that finds nothing records an empty message.
    QCOMPARE(db.errors, QStringList{QString()});
}

// The outer index is the column and the inner one the row: result[1][2] is b of the third row,
// 'z'.
void TestStore::selectIsColumnMajor()
{
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    db.exec("CREATE TABLE t (a NUMERIC, b TEXT); INSERT INTO t VALUES(1,'x'); INSERT INTO t VALUES(2,NULL);"
            "INSERT INTO t VALUES('0101010101','z');",
            "ok");
    // NULL reads as an empty string; numeric text reads back as its number.
    QCOMPARE(db.select("SELECT a,b FROM t;"), (QList<QStringList>{{"1", "2", "101010101"}, {"x", "", "z"}}));
    // The NUMERIC affinity of the column is applied to the quoted code too, so a leading zero does
    // not prevent the match with the stored number.
    QCOMPARE(db.selectValue("SELECT count(*) FROM t WHERE a=" + q(TableCodes::Trash) + ";"), QStringLiteral("1"));
}

// Five calls are made and four fail, so a size of 4 shows that each failure adds one message and
// the successful SELECT adds none. Every kind of call has its own sign of failure: no lists, an
// empty string, the message, or false.
void TestStore::failuresAreRecordedOnce()
{
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    QCOMPARE(db.select("SELECT * FROM nowhere;"), QList<QStringList>());
    QCOMPARE(db.selectValue("SELEC 1;"), QString());
    QCOMPARE(db.exec("DROP TABLE nowhere;", "ok"), QStringLiteral("no such table: nowhere"));
    QVERIFY(!db.run("DROP TABLE nowhere;"));
    QVERIFY(db.run("SELECT 1;"));
    QCOMPARE(db.errors.size(), 4);
    QVERIFY(db.errors.at(0).contains("no such table"));
    QVERIFY(db.errors.at(1).contains("syntax error"));
    QCOMPARE(db.errors.at(3), QStringLiteral("no such table: nowhere"));
}

void TestStore::unopenableFileKeepsNoHandle()
{
    WorkingDir dir;
    DBConnection db(dir.filePath("no/such/folder/db"));
    QVERIFY(!db.handle);
    // The failed opening records the first error. Each of the four calls below adds one more
    // without a handle to work on, which makes the 5 checked further down.
    QCOMPARE(db.errors.size(), 1);
    QVERIFY(db.exec("SELECT 1;", "ok") != QStringLiteral("ok"));
    QCOMPARE(db.selectValue("SELECT 1;"), QString());
    QCOMPARE(db.select("SELECT 1;"), QList<QStringList>());
    QVERIFY(!db.run("SELECT 1;"));
    QCOMPARE(db.errors.size(), 5);
    QVERIFY(!Transaction(&db).began());
}

// The way column picks the branch taken in the test, began is what the helper should report after
// its constructor, and kept says whether the inserted row survives.
void TestStore::transaction_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("began");
    QTest::addColumn<bool>("kept");
    QTest::newRow("committed") << "commit" << true << true;
    QTest::newRow("left without a commit") << "leave" << true << false;
    QTest::newRow("ended by a statement") << "statement" << true << false;
    QTest::newRow("commit refused") << "refused" << true << false;
    QTest::newRow("inside an open transaction") << "nested" << false << false;
    QTest::newRow("library locked") << "locked" << false << false;
}

// Every way out but a commit leaves the library as it was and no
// transaction open, and adds no error of its own: a transaction that a
// statement already ended is not rolled back a second time.
void TestStore::transaction()
{
    QFETCH(QString, way);
    QFETCH(bool, began);
    QFETCH(bool, kept);
    WorkingDir dir;
    DBConnection db("db");
    DBConnection other("db");
    // The deferred foreign key lets a row without a parent be inserted and is checked only at
    // COMMIT. That makes a commit fail after every statement before it has succeeded.
    QVERIFY(db.run("CREATE TABLE p (id INTEGER PRIMARY KEY);"
                   "CREATE TABLE t (a TEXT REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);"));
    if (way == "refused")
        QVERIFY(db.run("PRAGMA foreign_keys = ON;"));
    if (way == "nested")
        QVERIFY(db.run("BEGIN;"));
    // The second connection takes the write lock, and a wait of 0 makes the refusal immediate. A
    // plain BEGIN would still succeed here, so this case also requires the helper to ask for the
    // write lock at the start and not at the first write.
    if (way == "locked") {
        QVERIFY(other.run("BEGIN IMMEDIATE;"));
        db.setBusyTimeout(0);
    }
    const qsizetype errors = db.errors.size();
    {
        // The inner block ends the helper's life before the checks below, so they see the state
        // after its destructor has run.
        Transaction transaction(&db);
        QCOMPARE(transaction.began(), began);
        if (began) {
            QVERIFY(db.run("INSERT INTO t VALUES('x');"));
            if (way == "commit" || way == "refused")
                QCOMPARE(transaction.commit(), kept);
            if (way == "statement")
                QVERIFY(db.run("ROLLBACK;"));
        } else {
            // Committing a transaction that never began must report false. In the nested case it
            // must also leave the outer transaction alone.
            QVERIFY(!transaction.commit());
        }
    }
    // The transaction that was open before is not the helper's to end.
    if (way == "nested") {
        // sqlite3_get_autocommit() returns 0 while a transaction is open and nonzero otherwise.
        QVERIFY(!sqlite3_get_autocommit(db.handle));
        QVERIFY(db.run("COMMIT;"));
    }
    if (way == "locked")
        QVERIFY(other.run("ROLLBACK;"));
    QVERIFY(sqlite3_get_autocommit(db.handle));
    QCOMPARE(count(db, "SELECT count(*) FROM t;"), kept ? 1 : 0);
    // Only the refused begin or commit is recorded, nothing after it.
    const bool refused = !began || way == "refused";
    QCOMPARE(db.errors.size(), errors + (refused ? 1 : 0));
    if (way == "refused")
        QVERIFY(db.errors.constLast().contains("FOREIGN KEY"));
}

// Numbers are quoted like any other value; the column's affinity turns '1' back into a number when
// it is stored. Empty lists give an empty string, with no stray comma.
void TestStore::setClause()
{
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    QCOMPARE(db.setClause({"Name", "Type"}, {"abc", "1"}), QStringLiteral("Name='abc',Type='1'"));
    QCOMPARE(db.setClause({"Name"}, {"a'b"}), QStringLiteral("Name='a''b'"));
    QCOMPARE(db.setClause({}, {}), QString());
}

// Pairs with an empty column name are left out and the others are joined with AND. Parent_ID 7
// matches rows 1, 2 and 3; adding Type 1 drops row 2, and adding id 3 leaves only row 3.
void TestStore::update_data()
{
    QTest::addColumn<QStringList>("condition"); // column1, value1, column2, value2, column3, value3
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("changed");
    QTest::newRow("one condition") << QStringList{"Parent_ID", "7", "", "", "", ""} << "="
                                   << QStringList{"1", "2", "3"};
    QTest::newRow("two conditions") << QStringList{"Parent_ID", "7", "Type", "1", "", ""} << "="
                                    << QStringList{"1", "3"};
    QTest::newRow("three conditions") << QStringList{"Parent_ID", "7", "Type", "1", "id", "3"} << "="
                                      << QStringList{"3"};
    QTest::newRow("other operator") << QStringList{"id", "2", "", "", "", ""} << ">" << QStringList{"3", "4"};
    QTest::newRow("quote in condition") << QStringList{"Name", "it's", "", "", "", ""} << "=" << QStringList{"4"};
}

void TestStore::update()
{
    QFETCH(QStringList, condition);
    QFETCH(QString, op);
    QFETCH(QStringList, changed);
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC);"
            "INSERT INTO table1 VALUES(1,'a',7,1); INSERT INTO table1 VALUES(2,'b',7,0);"
            "INSERT INTO table1 VALUES(3,'c',7,1); INSERT INTO table1 VALUES(4,'it''s',8,1);",
            "ok");
    const QString result = db.update("table1", {"Name", "Type"}, {"new", "5"}, condition[0], condition[1], op,
                                     condition[2], condition[3], condition[4], condition[5]);
    QCOMPARE(result, QStringLiteral("ok"));
    // value(0) takes the id column and gives an empty list if the query failed, so a failure shows
    // as a mismatch instead of an index out of range. Asking for both new values proves that each
    // assignment was written.
    QCOMPARE(db.select("SELECT id FROM table1 WHERE Name='new' AND Type=5 ORDER BY id;").value(0), changed);
    QVERIFY(db.errors.isEmpty());
}

// An id is the month without a leading zero, then day, minutes and seconds, then a number from 10
// to 99. On 3 July at 04 minutes and 05 seconds the stamp is 7030405, and with 57 the id is
// 703040557. The hour is not part of it.
void TestStore::newIdFormat()
{
    const Utility utility;
    // The clock may tick while the id is made, so a stamp from either side of the call is
    // accepted.
    const QString before = QDateTime::currentDateTime().toString("Mddmmss");
    const QString id = utility.newId();
    const QString after = QDateTime::currentDateTime().toString("Mddmmss");
    QVERIFY2(QRegularExpression("^[1-9][0-9]{6,7}[1-9][0-9]$").match(id).hasMatch(), qPrintable(id));
    const QString stamp = id.left(id.size() - 2);
    QVERIFY(stamp == before || stamp == after);
    // A two-digit month makes the id one digit longer: ten from October to December, nine before.
    QCOMPARE(id.size(), QDate::currentDate().month() >= 10 ? 10 : 9);
}

void TestStore::newIdSkipsTakenIds()
{
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    const Utility utility;
    db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT);", "ok");
    // Every number but 57 is taken in this second and the next four, so the
    // one free id is known whichever of them the clock has reached.
    const QDateTime start = QDateTime::currentDateTime();
    QStringList free;
    // One transaction around the 445 inserts, 89 for each of five seconds, saves a commit per row
    // and helps the test stay within the time it has.
    QString inserts = "BEGIN;";
    for (int second = 0; second < 5; ++second) {
        const QString stamp = start.addSecs(second).toString("Mddmmss");
        free.append(stamp + "57");
        for (int n = 10; n <= 99; ++n)
            if (n != 57)
                inserts += "INSERT INTO table1 VALUES(" + q(stamp + QString::number(n)) + ",'');";
    }
    QCOMPARE(db.exec(inserts + "COMMIT;", "ok"), QStringLiteral("ok"));

    const QString id = utility.newId(&db, "table1");
    // Five stamps are prepared but fewer than four seconds may pass, because the start can lie
    // late in its second. Starting at 10.9 and ending just before 14.9 still falls in second 14,
    // the fifth stamp.
    QVERIFY2(start.secsTo(QDateTime::currentDateTime()) < 4, "the store was too slow to tell");
    QVERIFY2(free.contains(id), qPrintable(id));
    QCOMPARE(count(db, "SELECT count(*) FROM table1 WHERE id=" + q(id) + ";"), 0);

    // Two adds in a row never share an id.
    db.exec("INSERT INTO table1 VALUES(" + q(id) + ",'');", "ok");
    // If the clock has not moved on, all 90 endings of this second are now taken, so the call
    // cannot succeed with the same stamp.
    const QString next = utility.newId(&db, "table1");
    QVERIFY(next != id);
    QCOMPARE(count(db, "SELECT count(*) FROM table1 WHERE id=" + q(next) + ";"), 0);
}

void TestStore::idsFromAFixedSource_data()
{
    QTest::addColumn<QDateTime>("clock");
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<QStringList>("taken"); // ids of tree rows
    QTest::addColumn<QStringList>("texts"); // idText of text rows, or "id:idText"
    QTest::addColumn<int>("run"); // -1: newId(), 0: newId(db), n: newIdRun(n)
    QTest::addColumn<QString>("expected");
    const QDateTime may(QDate(2024, 5, 21), QTime(10, 28, 39, 123));
    const QDateTime november(QDate(2024, 11, 3), QTime(7, 5, 9));
    QStringList wholeSecond;
    for (int n = 10; n <= 99; ++n)
        wholeSecond.append("5212839" + QString::number(n));
    QTest::newRow("stamp and number") << may << QList<int>{57} << QStringList() << QStringList() << -1 << "521283957";
    QTest::newRow("two-digit month") << november << QList<int>{10} << QStringList() << QStringList() << -1
                                     << "1103050910";
    QTest::newRow("free at once") << may << QList<int>{57} << QStringList{"521283956"} << QStringList() << 0
                                  << "521283957";
    QTest::newRow("drawn number taken") << may << QList<int>{57} << QStringList{"521283957", "521283958"}
                                        << QStringList() << 0 << "521283959";
    QTest::newRow("walk wraps from 99 to 10")
        << may << QList<int>{99} << QStringList{"521283999"} << QStringList() << 0 << "521283910";
    QTest::newRow("whole second taken") << may << QList<int>{40, 41} << wholeSecond << QStringList() << 0
                                        << "521284041";
    QTest::newRow("run blocked by a text's item")
        << may << QList<int>{57} << QStringList() << QStringList{"521283958"} << 3 << "521283959";
    QTest::newRow("run blocked by a text's own id")
        << may << QList<int>{57} << QStringList() << QStringList{"521283958:1"} << 3 << "521283959";
    QTest::newRow("run reaching into the next hundred")
        << may << QList<int>{99} << QStringList{"521284000"} << QStringList() << 2 << "521283910";
    QTest::newRow("run blocked by a row, walk wraps")
        << may << QList<int>{98} << QStringList{"521283999"} << QStringList() << 2 << "521283910";
    QTest::newRow("run moves to the next second")
        << may << QList<int>{10} << wholeSecond << QStringList() << 1 << "521284010";
}

// With the clock and the numbers fixed, every id is known in advance: how it
// is stamped, how a taken one is walked past, and how a full second gives way
// to the next one without waiting for it.
void TestStore::idsFromAFixedSource()
{
    QFETCH(QDateTime, clock);
    QFETCH(QList<int>, draws);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, texts);
    QFETCH(int, run);
    QFETCH(QString, expected);
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    QString sql = "CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC);"
                  "CREATE TABLE table1Value (id NUMERIC, idText NUMERIC);";
    for (const QString &id : taken)
        sql += "INSERT INTO table1 VALUES(" + q(id) + ",'', 0);";
    for (const QString &text : texts) {
        const QStringList ids = text.split(':');
        sql += "INSERT INTO table1Value VALUES(" + (ids.size() == 2 ? q(ids.first()) : "1") + "," + q(ids.last())
            + ");";
    }
    QCOMPARE(db.exec(sql, "ok"), QStringLiteral("ok"));
    ScriptedIds ids(clock, draws);
    const Utility utility(ids);
    const QString id = run < 0 ? utility.newId()
        : run == 0             ? utility.newId(&db, "table1")
                               : utility.newIdRun(&db, "table1", run);
    QCOMPARE(id, expected);
    QVERIFY(db.errors.isEmpty());
}

// Lines are trimmed at both ends, a blank line is kept as an empty string so that positions hold,
// and a last line without a line break still counts. A missing file gives an empty list.
void TestStore::readLines()
{
    WorkingDir dir;
    writeFile("lines.txt", "  first\r\n\tsecond  \r\n\r\nfourth");
    const Utility utility;
    QCOMPARE(utility.readLines("lines.txt"), (QStringList{"first", "second", "", "fourth"}));
    QCOMPARE(utility.readLines("missing.txt"), QStringList());
}

void TestStore::seedsNewDatabase()
{
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    Seeding::seedIfNeeded(&db, Utility());
    QVERIFY2(db.errors.isEmpty(), qPrintable(db.errors.join('\n')));
    QVERIFY(QFile::exists("db"));
    QCOMPARE(Seeding::tableCount(&db), 2);
    // The 134 rows are 5 root entries and 129 texts, and the 129 rows of table1Value match the
    // latter.
    QCOMPARE(count(db, "SELECT count(*) FROM table1;"), 134);
    QCOMPARE(count(db, "SELECT count(*) FROM table1Value;"), 129);
    QCOMPARE(db.selectValue("Select Name From table1 Where id ='522442373';"), QString::fromUtf8("درباره نرم افزار"));
    QCOMPARE(count(db, "SELECT count(*) FROM table1Value WHERE idText='522442373';"), 1);
    QVERIFY(sqlite3_get_autocommit(db.handle));
    // Line breaks arrive as "\n"; the script's CR LF ends do not reach the texts.
    QVERIFY(count(db, "SELECT count(*) FROM table1Value WHERE instr(Text, char(10)) > 0;") > 0);
    QCOMPARE(count(db, "SELECT count(*) FROM table1Value WHERE instr(Text, char(13)) > 0;"), 0);
}

// The library's shape that the tree, the search and the about page rely on.
void TestStore::seedShape()
{
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    Seeding::seedIfNeeded(&db, Utility());
    const QList<QStringList> roots = db.select(
        "SELECT id, Name, ordering FROM table1 WHERE Parent_ID='0' ORDER BY ordering;");
    // value(2) is the ordering column. This check comes first because the lines below index the
    // lists directly and need all five roots to be there.
    QCOMPARE(roots.value(2), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(roots[0][3], QStringLiteral("521072886"));
    QCOMPARE(roots[0][4], QStringLiteral("522442372"));
    QCOMPARE(roots[1][0], QString::fromUtf8("زندگی نامه حضرت"));
    QCOMPARE(roots[1][2], QString::fromUtf8("داستان ها و حکايات "));
    QCOMPARE(roots[1][4], QString::fromUtf8("درباره نرم افزار و راهنمایی"));
    // Number of texts directly under each root, in root order. They add up to 129.
    const QList<int> texts{13, 40, 24, 48, 4};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(count(db, "SELECT count(*) FROM table1 WHERE Type=1 AND Parent_ID=" + q(roots[0][i]) + ";"), texts[i]);
    QCOMPARE(db.select("SELECT id, Name FROM table1 WHERE Parent_ID='522442372';"),
             (QList<QStringList>{{"522442373", "522442374", "522442375", "522442376"},
                                 {QString::fromUtf8("درباره نرم افزار"), QString::fromUtf8("راهنمایی"),
                                  QString::fromUtf8("دیگر محصولات"), QString::fromUtf8("ارتباط با ما")}}));
    // The four counts add up to 129 again. The empty BookId comes last because SQLite sorts text
    // after numbers, whereas NULL, which also reads as an empty string, would come first.
    QCOMPARE(db.select("SELECT BookId, count(*) FROM table1Value GROUP BY BookId ORDER BY BookId;"),
             (QList<QStringList>{{"0", "521072886", "522442372", ""}, {"1", "48", "4", "76"}}));
    // Counts the text entries whose number of matching texts is not exactly one, so both a missing
    // text and a duplicate would show up.
    QCOMPARE(count(db,
                   "SELECT count(*) FROM table1 WHERE Type=1 AND "
                   "(SELECT count(*) FROM table1Value WHERE idText=table1.id) <> 1;"),
             0);
    QCOMPARE(count(db, "SELECT count(*) FROM table1 WHERE id IN ('12') OR Parent_ID IN ('12','123','124');"), 0);
    QVERIFY(count(db, "SELECT min(length(Text)) FROM table1Value;") < 100);
    QVERIFY(count(db, "SELECT max(length(Text)) FROM table1Value;") > 20000);
    QCOMPARE(count(db, "SELECT count(*) FROM table1Value WHERE instr(Text, '<') > 0;"), 1);
}

// Code that reads the seed must go through something that unpacks it, such as QFile;
// QResource::data() would return the compressed bytes.
void TestStore::seedResourceIsCompressed()
{
    const QResource seed(":/Data.sql");
    QVERIFY(seed.isValid());
    QVERIFY(seed.compressionAlgorithm() != QResource::NoCompression);
}

// The table names here are unrelated to the library's own, which shows that the decision rests on
// the number of tables and not on their names.
void TestStore::twoTablesAreNeverReseeded()
{
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    db.exec("CREATE TABLE a (x TEXT); CREATE TABLE b (y TEXT);", "ok");
    Seeding::seedIfNeeded(&db, Utility());
    QCOMPARE(Seeding::tableCount(&db), 2);
    QCOMPARE(count(db, "SELECT count(*) FROM sqlite_master WHERE name='table1';"), 0);
    QVERIFY(db.errors.isEmpty());
}

// The script creates both tables, so having either one beforehand makes it fail.
void TestStore::oneTableIsLeftWhole_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("tree table only") << "table1";
    QTest::newRow("text table only") << "table1Value";
}

// A seed that fails part-way is rolled back: the one table keeps its rows,
// nothing of the script stays and no transaction is left open.
void TestStore::oneTableIsLeftWhole()
{
    QFETCH(QString, table);
    WorkingDir dir;
    DBConnection db(QStringLiteral("db"));
    db.exec("CREATE TABLE " + table + " (id NUMERIC, Name TEXT); INSERT INTO " + table + " VALUES(7,'mine');", "ok");
    Seeding::seedIfNeeded(&db, Utility());
    // A single error means the rollback after the failed CREATE recorded nothing further.
    QCOMPARE(db.errors.size(), 1);
    QVERIFY(db.errors.first().contains("already exists"));
    QVERIFY(sqlite3_get_autocommit(db.handle));
    QCOMPARE(Seeding::tableCount(&db), 1);
    QCOMPARE(db.select("SELECT id, Name FROM " + table + ";"), (QList<QStringList>{{"7"}, {"mine"}}));
    // The connection is usable afterwards: a new transaction can begin.
    QCOMPARE(db.exec("BEGIN; INSERT INTO " + table + " VALUES(8,'x'); COMMIT;", "ok"), QStringLiteral("ok"));
}

void TestStore::notADatabase()
{
    WorkingDir dir;
    // SQLite reads the file header at the first access and not on opening, so this file is only
    // rejected once a query runs. The table count is then 0, the same as for an empty library.
    writeFile("db", QByteArray(4096, 'x'));
    DBConnection db(QStringLiteral("db"));
    Seeding::seedIfNeeded(&db, Utility());
    QVERIFY(!db.errors.isEmpty());
    QCOMPARE(Seeding::tableCount(&db), 0);
    QVERIFY(db.errors.last().contains("not a database"));
}

// A lock held for a moment by another program delays the query instead of
// failing it.
void TestStore::lockedLibraryIsWaitedFor()
{
    WorkingDir dir;
    {
        // The seeding connection lives in its own block so that it is closed before the lock is
        // taken.
        DBConnection seed(QStringLiteral("db"));
        QVERIFY(Seeding::seedIfNeeded(&seed, Utility()));
    }
    DBConnection db(QStringLiteral("db"));
    // No timeout is set on this connection, so its default wait has to outlast the lock. Both the
    // read and the write that follow must succeed without recording an error.
    std::thread holder = holdLock(dir.filePath("db"), 1000);
    QCOMPARE(db.selectValue("SELECT count(*) FROM table1;"), QStringLiteral("134"));
    QCOMPARE(db.exec("UPDATE table1 SET Name='x' WHERE id='522442373';", "ok"), QStringLiteral("ok"));
    holder.join();
    QVERIFY2(db.errors.isEmpty(), qPrintable(db.errors.join('\n')));
}

void TestStore::lockedPastTheWaitFails()
{
    WorkingDir dir;
    {
        DBConnection seed(QStringLiteral("db"));
        QVERIFY(Seeding::seedIfNeeded(&seed, Utility()));
    }
    DBConnection db(QStringLiteral("db"));
    // The wait is far shorter than the time the lock is held, so the query gives up while the file
    // is still locked.
    db.setBusyTimeout(100);
    std::thread holder = holdLock(dir.filePath("db"), 1000);
    QCOMPARE(db.selectValue("SELECT count(*) FROM table1;"), QString());
    QCOMPARE(db.errors, QStringList{"database is locked"});
    // Joining waits until the lock is released; the same connection must then read normally, with
    // nothing to reset after the earlier failure.
    holder.join();
    QCOMPARE(db.selectValue("SELECT count(*) FROM table1;"), QStringLiteral("134"));
}

// A new library that another program keeps locked is neither counted as
// empty nor seeded: the start-up cannot read it and writes nothing.
void TestStore::lockedLibraryIsNotSeeded()
{
    WorkingDir dir;
    {
        // Leaves a library without tables, which would be seeded if it could be read.
        DBConnection create(QStringLiteral("db"));
        QVERIFY(create.handle);
    }
    DBConnection db(QStringLiteral("db"));
    db.setBusyTimeout(100);
    std::thread holder = holdLock(dir.filePath("db"), 1000);
    QVERIFY(!Seeding::seedIfNeeded(&db, Utility()));
    holder.join();
    // The failed read is the only error, so no seeding was attempted after it. The count of 0
    // below, taken once the lock is gone, confirms that nothing was written.
    QCOMPARE(db.errors, QStringList{"database is locked"});
    QCOMPARE(Seeding::tableCount(&db), 0);
    // Readable again, it is seeded as a new library.
    QVERIFY(Seeding::seedIfNeeded(&db, Utility()));
    QCOMPARE(Seeding::tableCount(&db), 2);
}

// Starts the tests with a QCoreApplication, so they need no display. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStore)
#include "TestStore.moc"
