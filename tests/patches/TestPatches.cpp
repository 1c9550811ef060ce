// Patches between published libraries, below the window: the digest of the
// publisher's rows, a patch made and applied as the updater would merge the
// whole library, the patches the program refuses, a full disk, a second
// program, and kills at every step of the install.

#include "PatchFixtures.h"

#include "bench/SeedLibrary.h"
#include "store/ContributionMerge.h"
#include "store/DBConnection.h"
#include "store/FileDigest.h"
#include "store/FileLock.h"
#include "store/LibraryCheck.h"
#include "store/ListReader.h"
#include "store/PatchInstall.h"
#include "store/PublisherRows.h"
#include "store/Utility.h"
#include "store/WorkingFiles.h"
#include "support/ScriptedIds.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <optional>

using namespace PatchFixtures;
using LibraryPatch::Outcome;

namespace {

const QDateTime IdClock(QDate(2026, 3, 14), QTime(15, 9, 26));

// The install as the program runs it on "db" of the working directory.
LibraryPatch::Result install(const QString &patchFile, const LibraryPatch::About &listed,
                             const std::function<void(PatchInstall &)> &prepare = {})
{
    ScriptedIds ids(IdClock, {42, 43, 44, 45});
    Utility utility(ids);
    DBConnection db(WorkingFiles::Library);
    PatchInstall patch(&db, utility, nullptr);
    if (prepare)
        prepare(patch);
    return patch.run(patchFile, listed);
}

// The library's files beside it once an install is over: no copy, journal
// or patch of its own left.
QStringList scratchFiles(const QString &folder)
{
    return filesLike(folder, QStringLiteral("db.patching*"));
}

// What the updater makes of the whole library `received` and the user's
// library `own`, with the same ids.
QStringList mergedByTheUpdater(const QString &own, const QString &received)
{
    const QString copy = received + QStringLiteral(".merging");
    QFile::remove(copy);
    [&] { QVERIFY(QFile::copy(received, copy)); }();
    ScriptedIds ids(IdClock, {42, 43, 44, 45});
    Utility utility(ids);
    DBConnection previous(own);
    DBConnection library(copy);
    ContributionMerge merge(&previous, &library, utility);
    [&] { QVERIFY2(merge.run(), qPrintable(merge.problem)); }();
    return rowsOf(library);
}

const char *const StepNames[] = {"copied", "applied", "checked", "kept", "replaced"};

} // namespace

class TestPatches : public QObject
{
    Q_OBJECT

private slots:
    void digestReadsThePublishersRows_data();
    void digestReadsThePublishersRows();
    void appliedAsTheUpdaterMerges_data();
    void appliedAsTheUpdaterMerges();
    void patchForAnotherLibraryRefused();
    void tamperedPatchRefused_data();
    void tamperedPatchRefused();
    void fullDiskLeavesTheLibrary();
    void anotherProgramLeavesTheLibrary();
    void waitingLibrarySetAside();
    void killAtEachStep_data();
    void killAtEachStep();
    void killAtAnyMoment_data();
    void killAtAnyMoment();
    void listCarriesPatches();
    void publishingMakesPatches();
};

void TestPatches::digestReadsThePublishersRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("same");
    QTest::newRow("the user's book, weblog and picture") << QString() << true;
    QTest::newRow("a user's section moved up to the user books")
        << "UPDATE table1 SET Parent_ID = 12 WHERE id = 1299999911;" << true;
    // Stored again in another order, under other rowids.
    QTest::newRow("rows stored in another order")
        << "CREATE TEMP TABLE t AS SELECT * FROM table1 ORDER BY rowid DESC; DELETE FROM table1; "
           "INSERT INTO table1 SELECT * FROM t; DROP TABLE t;"
        << true;
    QTest::newRow("a text changed") << "UPDATE table1Value SET Text = Text || '.' WHERE idText = 522442373;" << false;
    QTest::newRow("a name changed") << "UPDATE table1 SET Name = 'دیگر' WHERE id = 522442373;" << false;
    QTest::newRow("a number stored as text") << "UPDATE table1 SET rating = 5 WHERE id = 522442373;" << false;
    QTest::newRow("an empty Page for NULL") << "UPDATE table1Value SET Page = NULL WHERE idText = 522442373;" << false;
    QTest::newRow("a row stored twice") << "INSERT INTO table1 SELECT * FROM table1 WHERE id = 522442373;" << false;
    QTest::newRow("a publisher's row with a user's code as its book")
        << "UPDATE table1Value SET BookId = 124 WHERE idText = 522442373;" << false;
}

// The digest is the publisher's rows alone: whatever the user stored, and
// wherever the rows lie, it is the published library's; any value of the
// publisher's, or its type, changes it.
void TestPatches::digestReadsThePublishersRows()
{
    QFETCH(QString, sql);
    QFETCH(bool, same);
    WorkingDir dir;
    writeLibrary("published");
    writeReaderLibrary("reader");
    if (!sql.isEmpty()) {
        DBConnection db("reader");
        QVERIFY2(db.run(sql), qPrintable(db.lastError()));
    }
    const QString published = rowsDigest("published");
    QVERIFY(PublisherRows::isDigest(published));
    QCOMPARE(rowsDigest("reader") == published, same);
    // The same digest through the program's own connection.
    DBConnection reader("reader");
    QCOMPARE(PublisherRows::digest(&reader), rowsDigest("reader"));
}

void TestPatches::appliedAsTheUpdaterMerges_data()
{
    QTest::addColumn<QString>("sql");
    for (const Change &change : publisherChanges())
        QTest::newRow(change.name) << change.sql;
}

// The patched library holds the publisher's new rows, and the user's rows
// exactly as the updater would have carried them into the whole library:
// the same rows, the same ids, a clashing id renumbered the same way.
void TestPatches::appliedAsTheUpdaterMerges()
{
    QFETCH(QString, sql);
    WorkingDir dir;
    writeLibrary("older");
    writeLibrary("newer", sql);
    // One reader's library, copied: its rows carry the dates they were
    // stored at, and a second write could fall in the next second.
    writeReaderLibrary(WorkingFiles::Library);
    QVERIFY(QFile::copy(WorkingFiles::Library, "own"));
    const LibraryPatch::About about = makePatch("older", "newer", "db.patch");
    QCOMPARE(about.from, rowsDigest("older"));
    QCOMPARE(about.to, rowsDigest("newer"));
    QVERIFY(QFileInfo("db.patch").size() < QFileInfo("newer").size() / 2);

    const LibraryPatch::Result result = install("db.patch", about);
    QCOMPARE(result.outcome, Outcome::Applied);
    QVERIFY2(result.problem.isEmpty(), qPrintable(result.problem));
    QVERIFY(!result.changedIds.isEmpty());
    QCOMPARE(rowsDigest(WorkingFiles::Library), about.to);
    QCOMPARE(LibraryCheck::refusal(WorkingFiles::Library), QString());
    DBConnection patched(WorkingFiles::Library);
    QCOMPARE(rowsOf(patched), mergedByTheUpdater("own", "newer"));
    DBConnection own("own");
    QCOMPARE(userRowsOf(patched), userRowsOf(own));
    QCOMPARE(userRowsOf(patched).size(), 5);
    // The library is kept, as the updater keeps it; nothing else is left.
    const QStringList backups = filesLike(dir.path(), WorkingFiles::backupPrefix(WorkingFiles::Library) + '*');
    QCOMPARE(backups.size(), 1);
    QCOMPARE(readFile(backups.first()), readFile("own"));
    QCOMPARE(scratchFiles(dir.path()), QStringList());
}

// A patch made from another library than the one here changes nothing,
// whatever the list says it is for.
void TestPatches::patchForAnotherLibraryRefused()
{
    WorkingDir dir;
    const QString rewritten = publisherChanges().first().sql;
    writeLibrary("older");
    writeLibrary("newer", PatchFixtures::addedBookSql("نوبرگ"));
    writeReaderLibrary(WorkingFiles::Library, rewritten);
    const LibraryPatch::About about = makePatch("older", "newer", "db.patch");
    const QByteArray before = readFile(WorkingFiles::Library);

    const LibraryPatch::Result result = install("db.patch", about);
    QCOMPARE(result.outcome, Outcome::NotForThisLibrary);
    QVERIFY2(result.problem.contains("another library"), qPrintable(result.problem));
    QVERIFY(readFile(WorkingFiles::Library) == before);
    QCOMPARE(scratchFiles(dir.path()), QStringList());
    QCOMPARE(filesLike(dir.path(), "db.backup-*"), QStringList());

    // Listed for this library but made for the other: refused as well.
    const LibraryPatch::Result relisted = install("db.patch", {rowsDigest(WorkingFiles::Library), about.to});
    QCOMPARE(relisted.outcome, Outcome::NotForThisLibrary);
    QVERIFY(readFile(WorkingFiles::Library) == before);
}

void TestPatches::tamperedPatchRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("an added text changed")
        << "UPDATE added_table1Value SET Text = Text || 'x' WHERE seq = 1;" << QByteArray() << Outcome::ResultDiffers;
    QTest::newRow("a changed text changed otherwise")
        << "UPDATE added_table1Value SET Text = 'x' WHERE replaces IS NOT NULL;" << QByteArray()
        << Outcome::ResultDiffers;
    QTest::newRow("a changed row no library holds")
        << "UPDATE added_table1Value SET replaces = zeroblob(32) WHERE replaces IS NOT NULL;" << QByteArray()
        << Outcome::ResultDiffers;
    QTest::newRow("a removed row no library holds")
        << "UPDATE removed SET row = zeroblob(32) WHERE rowid = 1;" << QByteArray() << Outcome::ResultDiffers;
    QTest::newRow("a row added twice")
        << "INSERT INTO added_table1 SELECT 999, replaces, id, Name, Parent_ID, Type, rating, ordering, Date, BookId "
           "FROM added_table1 WHERE seq = 1;"
        << QByteArray() << Outcome::ResultDiffers;
    QTest::newRow("the digests it states") << "UPDATE about SET value = '" + QString(64, 'a') + "' WHERE name = 'to';"
                                           << QByteArray() << Outcome::NotForThisLibrary;
    QTest::newRow("another format") << "UPDATE about SET value = '2' WHERE name = 'format';" << QByteArray()
                                    << Outcome::NotForThisLibrary;
    QTest::newRow("a trigger") << "CREATE TRIGGER t AFTER INSERT ON removed BEGIN DELETE FROM removed; END;"
                               << QByteArray() << Outcome::NotForThisLibrary;
    QTest::newRow("no SQLite file") << QString() << QByteArray("not a patch at all") << Outcome::NotForThisLibrary;
    QTest::newRow("cut short") << QString() << QByteArray("cut") << Outcome::NotForThisLibrary;
}

// A patch that is not the publisher's as it was made (its digest would tell
// on the way; here it reached the install all the same) never changes the
// library: its rows do not give the promised digest, or it is no patch.
void TestPatches::tamperedPatchRefused()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, bytes);
    QFETCH(Outcome, outcome);
    WorkingDir dir;
    writeLibrary("older");
    // Removes a book, changes a text and adds a book: the patch has rows of
    // every kind.
    writeLibrary("newer",
                 PatchFixtures::addedBookSql("نوبرگ") + publisherChanges().at(2).sql + publisherChanges().at(0).sql);
    writeReaderLibrary(WorkingFiles::Library);
    const LibraryPatch::About about = makePatch("older", "newer", "db.patch");
    if (!sql.isEmpty()) {
        DBConnection patch("db.patch");
        QVERIFY2(patch.run(sql), qPrintable(patch.lastError()));
    }
    if (bytes == "cut")
        QVERIFY(QFile::resize("db.patch", QFileInfo("db.patch").size() / 2));
    else if (!bytes.isEmpty())
        writeFile("db.patch", bytes);
    const QByteArray before = readFile(WorkingFiles::Library);

    const LibraryPatch::Result result = install("db.patch", about);
    QCOMPARE(result.outcome, outcome);
    QVERIFY(!result.problem.isEmpty());
    QVERIFY(readFile(WorkingFiles::Library) == before);
    QCOMPARE(scratchFiles(dir.path()), QStringList());
}

// The copy's pages run out as on a full disk: the library stays, nothing
// of the copy is left.
void TestPatches::fullDiskLeavesTheLibrary()
{
    WorkingDir dir;
    writeLibrary("older");
    // A book whose text needs more pages than the user's rows leave free.
    writeLibrary("newer",
                 PatchFixtures::addedBookSql("نوبرگ") + "INSERT INTO table1Value VALUES(600000009,600000002,"
                     + DBConnection::quote(QString(100000, 'w')) + ",'',600000001);");
    writeReaderLibrary(WorkingFiles::Library);
    const LibraryPatch::About about = makePatch("older", "newer", "db.patch");
    const QByteArray before = readFile(WorkingFiles::Library);

    const LibraryPatch::Result result = install("db.patch", about, [](PatchInstall &patch) {
        patch.beforeApply = [](DBConnection &copy) {
            const QString pages = copy.selectValue("PRAGMA page_count;");
            QCOMPARE(copy.selectValue("PRAGMA max_page_count = " + pages + ';'), pages);
        };
    });
    QCOMPARE(result.outcome, Outcome::NoRoom);
    QVERIFY(readFile(WorkingFiles::Library) == before);
    QCOMPARE(scratchFiles(dir.path()), QStringList());
    QCOMPARE(filesLike(dir.path(), "db.backup-*"), QStringList());

    // With room again it goes in.
    QCOMPARE(install("db.patch", about).outcome, Outcome::Applied);
    QCOMPARE(rowsDigest(WorkingFiles::Library), about.to);
}

// While another program of the folder has the library open, its file is
// not replaced; the program's own lock stays held as it was.
void TestPatches::anotherProgramLeavesTheLibrary()
{
    WorkingDir dir;
    writeLibrary("older");
    writeLibrary("newer", PatchFixtures::addedBookSql("نوبرگ"));
    writeReaderLibrary(WorkingFiles::Library);
    const LibraryPatch::About about = makePatch("older", "newer", "db.patch");
    const QByteArray before = readFile(WorkingFiles::Library);
    FileLock mine(WorkingFiles::ProgramLock);
    QVERIFY(mine.lockShared(0));
    std::optional<FileLock> other(WorkingFiles::ProgramLock);
    QVERIFY(other->lockShared(0));

    Utility utility;
    DBConnection db(WorkingFiles::Library);
    PatchInstall patch(&db, utility, &mine);
    QCOMPARE(patch.run("db.patch", about).outcome, Outcome::Busy);
    QVERIFY(readFile(WorkingFiles::Library) == before);
    QVERIFY(mine.isHeld());
    FileLock probe(WorkingFiles::ProgramLock);
    QVERIFY(!probe.lockExclusive(0));

    // The other program ended: the patch goes in, the library is the
    // patched one on the same connection, and the lock is shared again.
    other.reset();
    QCOMPARE(patch.run("db.patch", about).outcome, Outcome::Applied);
    QCOMPARE(PublisherRows::digest(&db), about.to);
    QCOMPARE(db.selectValue("SELECT Name FROM table1 WHERE id = 600000001;"), QStringLiteral("کتاب تازه"));
    QVERIFY(mine.isHeld());
    QVERIFY(!probe.lockExclusive(0));
    QVERIFY(probe.lockShared(0));
}

// A whole library received before and never merged would replace the
// patched one at the next hand-over: it is kept aside instead.
void TestPatches::waitingLibrarySetAside()
{
    WorkingDir dir;
    writeLibrary("older");
    writeLibrary("newer", PatchFixtures::addedBookSql("نوبرگ"));
    writeReaderLibrary(WorkingFiles::Library);
    QVERIFY(QFile::copy("older", WorkingFiles::Received));
    writeFile(WorkingFiles::ReceivedDigest, FileDigest::sha256("older").toLatin1() + '\n');
    const LibraryPatch::About about = makePatch("older", "newer", "db.patch");

    QCOMPARE(install("db.patch", about).outcome, Outcome::Applied);
    QVERIFY(!QFile::exists(WorkingFiles::Received));
    QVERIFY(!QFile::exists(WorkingFiles::ReceivedDigest));
    const QStringList aside = filesLike(dir.path(), WorkingFiles::RejectedPrefix + '*');
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(aside.first()), readFile("older"));

    // A patch refused leaves a waiting library where it is.
    QVERIFY(QFile::copy("older", WorkingFiles::Received));
    QCOMPARE(install("db.patch", about).outcome, Outcome::NotForThisLibrary);
    QVERIFY(QFile::exists(WorkingFiles::Received));
}

void TestPatches::killAtEachStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("installed");
    for (const char *step : StepNames)
        QTest::newRow(step) << QString::fromLatin1(step) << (QByteArray(step) == "replaced");
    QTest::newRow("inside the transaction") << "journal" << false;
}

// Killed at any step, the library is as it was or the checked result, never
// anything between; the next install starts over and finishes.
void TestPatches::killAtEachStep()
{
    QFETCH(QString, step);
    QFETCH(bool, installed);
    WorkingDir dir;
    // Large enough that the transaction takes a while.
    QVERIFY(writeSeedLibrary("older", 20));
    QVERIFY(QFile::copy("older", "newer"));
    {
        DBConnection newer("newer");
        QVERIFY(newer.run("BEGIN;" + PatchFixtures::addedBookSql("نوبرگ") + "COMMIT;"));
    }
    QVERIFY(QFile::copy("older", WorkingFiles::Library));
    {
        DBConnection own(WorkingFiles::Library);
        addUserContributions(own);
    }
    const LibraryPatch::About about = makePatch("older", "newer", "db.patch");
    writeFile("listed", (about.from + '\n' + about.to + '\n').toLatin1());
    const QByteArray before = readFile(WorkingFiles::Library);
    QStringList userRows;
    {
        DBConnection own(WorkingFiles::Library);
        userRows = userRowsOf(own);
    }

    QProcess driver;
    driver.setWorkingDirectory(dir.path());
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(SORVAND_PATCH_DRIVER), {step == "journal" ? QStringLiteral("none") : step});
    QVERIFY(driver.waitForStarted());
    if (step == "journal") {
        // The copy's journal lives only while the transaction writes.
        const QString journal = dir.filePath(WorkingFiles::patchingLibrary(WorkingFiles::Library) + "-journal");
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(journal) && driver.state() == QProcess::Running && waited.elapsed() < 30000) { }
        QVERIFY(QFile::exists(journal));
        driver.kill();
    }
    QVERIFY(driver.waitForFinished(60000));
    QCOMPARE(driver.exitStatus(), QProcess::CrashExit);

    if (installed) {
        QCOMPARE(rowsDigest(WorkingFiles::Library), about.to);
        QCOMPARE(LibraryCheck::refusal(WorkingFiles::Library), QString());
        DBConnection db(WorkingFiles::Library);
        QCOMPARE(userRowsOf(db), userRows);
        return;
    }
    QVERIFY(readFile(WorkingFiles::Library) == before);
    QVERIFY(!QFile::exists(WorkingFiles::Merged));

    // The next install clears what the killed one left and finishes.
    QProcess again;
    again.setWorkingDirectory(dir.path());
    again.start(QStringLiteral(SORVAND_PATCH_DRIVER), {QStringLiteral("none")});
    QVERIFY(again.waitForFinished(60000));
    QCOMPARE(again.exitStatus(), QProcess::NormalExit);
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(rowsDigest(WorkingFiles::Library), about.to);
    DBConnection db(WorkingFiles::Library);
    QCOMPARE(userRowsOf(db), userRows);
    QCOMPARE(scratchFiles(dir.path()), QStringList());
}

void TestPatches::killAtAnyMoment_data()
{
    QTest::addColumn<int>("delayMs");
    for (int delay : {0, 10, 25, 50, 100, 200, 400})
        QTest::addRow("after %d ms", delay) << delay;
}

void TestPatches::killAtAnyMoment()
{
    QFETCH(int, delayMs);
    WorkingDir dir;
    QVERIFY(writeSeedLibrary("older", 20));
    QVERIFY(QFile::copy("older", "newer"));
    {
        DBConnection newer("newer");
        QVERIFY(newer.run("BEGIN;" + publisherChanges().at(2).sql + PatchFixtures::addedBookSql("نوبرگ") + "COMMIT;"));
    }
    QVERIFY(QFile::copy("older", WorkingFiles::Library));
    {
        DBConnection own(WorkingFiles::Library);
        addUserContributions(own);
    }
    const LibraryPatch::About about = makePatch("older", "newer", "db.patch");
    writeFile("listed", (about.from + '\n' + about.to + '\n').toLatin1());
    const QByteArray before = readFile(WorkingFiles::Library);
    QStringList userRows;
    {
        DBConnection own(WorkingFiles::Library);
        userRows = userRowsOf(own);
    }

    QProcess driver;
    driver.setWorkingDirectory(dir.path());
    driver.start(QStringLiteral(SORVAND_PATCH_DRIVER), {QStringLiteral("none")});
    QVERIFY(driver.waitForStarted());
    QThread::msleep(delayMs);
    driver.kill();
    QVERIFY(driver.waitForFinished(60000));

    const bool asItWas = readFile(WorkingFiles::Library) == before;
    if (!asItWas) {
        QCOMPARE(LibraryCheck::refusal(WorkingFiles::Library), QString());
        QCOMPARE(rowsDigest(WorkingFiles::Library), about.to);
        DBConnection db(WorkingFiles::Library);
        QCOMPARE(userRowsOf(db), userRows);
    }
}

// The list reads the patches inside a library's entry, and only there.
void TestPatches::listCarriesPatches()
{
    const QString from(64, 'a');
    const QString to(64, 'b');
    QString patches;
    for (int i = 0; i <= ListReader::MaxPatchesPerEntry; ++i)
        patches += QStringLiteral("<Patch url=\"http://h/Sorvand/patches/%1\" size=\"%1\" sha256=\"%2\" from=\"%3\" "
                                  "to=\"%4\"/>")
                       .arg(i)
                       .arg(QString(64, 'c'), from, to);
    const QByteArray xml = (QStringLiteral("<l><Patch url=\"before-any\"/><root Name=\"G\">"
                                           "<Item Name=\"L\" typep=\"data\" text=\"db\" rows=\"")
                            + to + QStringLiteral("\">") + patches
                            + QStringLiteral("<x><Patch url=\"nested\"/></x></Item><Patch url=\"after\"/>"
                                             "<Item Name=\"P\" typep=\"pic\" text=\"p.png\"/></root></l>"))
                               .toUtf8();
    const ListReader::Reading reading = ListReader::examine(xml);
    QVERIFY2(reading.whole(), qPrintable(reading.problem));
    const QList<ListEntry> entries = reading.groups.value(0).entries;
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).rows, to);
    QCOMPARE(entries.at(0).patches.size(), ListReader::MaxPatchesPerEntry);
    const ListPatch &first = entries.at(0).patches.first();
    QCOMPARE(first.url, "http://h/Sorvand/patches/0");
    QCOMPARE(first.size, "0");
    QCOMPARE(first.sha256, QString(64, 'c'));
    QCOMPARE(first.from, from);
    QCOMPARE(first.to, to);
    QVERIFY(entries.at(1).patches.isEmpty());
}

// The publisher's script on two earlier libraries of our own: one patch
// each, listed with the file's size and digest and the two libraries'
// digests, each giving the new library when applied; an earlier library
// like the new one gets none, and a patch no entry lists any more goes.
void TestPatches::publishingMakesPatches()
{
    WorkingDir dir;
    const QString folder = dir.filePath("Sorvand");
    QVERIFY(QDir().mkpath(folder + "/previous"));
    QVERIFY(QDir().mkpath(folder + "/data"));
    QVERIFY(QDir().mkpath(folder + "/patches"));
    writeLibrary(folder + "/data/db", PatchFixtures::addedBookSql("نوبرگ") + publisherChanges().first().sql);
    writeLibrary(folder + "/previous/1-seed");
    writeLibrary(folder + "/previous/2-rewritten", publisherChanges().first().sql);
    QVERIFY(QFile::copy(folder + "/data/db", folder + "/previous/3-same"));
    writeFile(folder + "/patches/old.patch", "a patch of an earlier run");
    writeFile(folder + "/update.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sorvand><root Name=\"کتابخانه\">"
              "<Item Name=\"کتابخانه\" typep=\"data\" text=\"db\" size=\"1\" url=\"http://host/base/Sorvand/data/db\">"
              "<Patch url=\"http://host/base/Sorvand/patches/old.patch\"/></Item></root></Sorvand>\n");
    writeFile(folder + "/weblogs.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sorvand/>\n");
    QProcess keys;
    keys.start(QStringLiteral(SORVAND_MINISIGN),
               {"-G", "-W", "-p", dir.filePath("key.pub"), "-s", dir.filePath("key.sec")});
    QVERIFY(keys.waitForFinished(60000) && keys.exitCode() == 0);

    QProcess publish;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SORVAND_PATCH_TOOL", QStringLiteral(SORVAND_PATCH_TOOL));
    publish.setProcessEnvironment(environment);
    publish.setProcessChannelMode(QProcess::MergedChannels);
    publish.start(QStringLiteral(SORVAND_PUBLISH_SCRIPT), {folder, dir.filePath("key.sec")});
    QVERIFY(publish.waitForFinished(120000));
    QVERIFY2(publish.exitCode() == 0, publish.readAll().constData());

    const QList<ListEntry> entries = ListReader::read(folder + "/update.xml").value(0).entries;
    QCOMPARE(entries.size(), 1);
    const ListEntry &library = entries.first();
    QCOMPARE(library.rows, rowsDigest(folder + "/data/db"));
    QCOMPARE(library.patches.size(), 2);
    const QStringList earlier{folder + "/previous/1-seed", folder + "/previous/2-rewritten"};
    QStringList listedFiles;
    for (int i = 0; i < library.patches.size(); ++i) {
        const ListPatch &patch = library.patches.at(i);
        QVERIFY2(patch.url.startsWith("http://host/base/Sorvand/patches/"), qPrintable(patch.url));
        const QString file = folder + "/" + patch.url.mid(QStringLiteral("http://host/base/Sorvand/").size());
        listedFiles << QFileInfo(file).fileName();
        QCOMPARE(patch.size, QString::number(QFileInfo(file).size()));
        QCOMPARE(patch.sha256, FileDigest::sha256(file));
        QCOMPARE(patch.from, rowsDigest(earlier.at(i)));
        QCOMPARE(patch.to, library.rows);
        // Each gives the new library from its own.
        const QString reader = dir.filePath("reader-" + QString::number(i));
        QVERIFY(QFile::copy(earlier.at(i), reader));
        DBConnection copy(reader);
        DBConnection own(earlier.at(i));
        const LibraryPatch::Result applied = LibraryPatch::apply(&copy, &own, file, {patch.from, patch.to}, Utility());
        QCOMPARE(applied.outcome, Outcome::Applied);
        QCOMPARE(PublisherRows::digest(&copy), library.rows);
    }
    listedFiles.sort();
    QCOMPARE(filesLike(folder + "/patches", "*"), listedFiles);
    QVERIFY(QFile::exists(folder + "/update.xml.minisig"));
}

QTEST_GUILESS_MAIN(TestPatches)
#include "TestPatches.moc"
