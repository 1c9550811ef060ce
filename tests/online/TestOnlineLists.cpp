// The rules beneath the online pages: the entry name check and the
// working directory's reserved names, the list reader and its kinds, the
// offered rule, the library check and the demo content folder.

#include "OnlineFixtures.h"

#include "online/OfferedRule.h"
#include "online/UpdateList.h"
#include "online/WeblogList.h"
#include "store/DBConnection.h"
#include "store/EntryKind.h"
#include "store/EntryPath.h"
#include "store/LibraryCheck.h"
#include "store/ListReader.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestOnlineLists : public QObject
{
    Q_OBJECT

private slots:
    void entryPath_data();
    void entryPath();
    void reservedNames_data();
    void reservedNames();
    void listReader_data();
    void listReader();
    void entryKinds_data();
    void entryKinds();
    void hostileLists_data();
    void hostileLists();
    void offeredRule_data();
    void offeredRule();
    void undigestedLibrary_data();
    void undigestedLibrary();
    void undigestedFile_data();
    void undigestedFile();
    void typedLists();
    void libraryCheck_data();
    void libraryCheck();
    void demoContent();
};

// --- the entry name check ---------------------------------------------------

void TestOnlineLists::entryPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "photo.jpg" << true;
    QTest::newRow("below a folder") << "sub/photo.jpg" << true;
    QTest::newRow("persian") << QString::fromUtf8("عکس.jpg") << true;
    QTest::newRow("dot inside") << "a..b.jpg" << true;
    QTest::newRow("library") << "db" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("parent") << "../x.jpg" << false;
    QTest::newRow("parent inside") << "a/../../x" << false;
    QTest::newRow("parent at end") << "a/.." << false;
    QTest::newRow("backslash") << "a\\b.jpg" << false;
    QTest::newRow("windows parent") << "..\\x.jpg" << false;
    QTest::newRow("drive letter") << "C:x.jpg" << false;
    QTest::newRow("scheme") << "file:///etc/passwd" << false;
    QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
    QTest::newRow("updater") << "Updator.exe" << false;
    QTest::newRow("updater other case") << "updator.EXE" << false;
    QTest::newRow("updater below a folder") << "x/Updator.exe" << false;
    QTest::newRow("program") << "sorvand" << false;
    QTest::newRow("program exe") << "Sorvand.exe" << false;
    QTest::newRow("folder") << "images/" << false;
    QTest::newRow("dot") << "." << false;
}

void TestOnlineLists::entryPath()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(EntryPath::isSafe(name), safe);
    QCOMPARE(EntryPath::refusal(name).isEmpty(), safe);
}

// The one table of the working directory's own names, whatever their case:
// the library's journals and companions, the locks, the log, the reader's
// state and its temporary forms, the lists and the program's own files.
// The names the working directory keeps at its top are free in a folder.
void TestOnlineLists::reservedNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    // Refused only because it names the library, which a data entry may.
    QTest::addColumn<bool>("library");
    QTest::newRow("journal") << "other"
                             << "db-journal" << false << false;
    QTest::newRow("journal, other case") << "other"
                                         << "DB-Journal" << false << false;
    QTest::newRow("write-ahead log") << "data"
                                     << "db-wal" << false << false;
    QTest::newRow("shared memory") << "other"
                                   << "db-shm" << false << false;
    QTest::newRow("received library") << "data"
                                      << "db.received" << false << false;
    QTest::newRow("received library's journal") << "other"
                                                << "db.received-journal" << false << false;
    QTest::newRow("kept library, other case") << "data"
                                              << "DB.Previous" << false << false;
    QTest::newRow("library in capitals") << "other"
                                         << "DB" << false << true;
    QTest::newRow("library in capitals as data") << "data"
                                                 << "DB" << true << true;
    QTest::newRow("a name that starts like the library") << "other"
                                                         << "dbx.txt" << true << false;
    QTest::newRow("journal-like name in a folder") << "other"
                                                   << "notes/db-journal" << true << false;
    QTest::newRow("program lock") << "other"
                                  << "sorvand.lock" << false << false;
    QTest::newRow("updater lock, other case") << "other"
                                              << "Updater.LOCK" << false << false;
    QTest::newRow("any lock") << "app"
                              << "x.lock" << false << false;
    QTest::newRow("lock in a folder") << "other"
                                      << "sub/x.lock" << true << false;
    QTest::newRow("log, other case") << "other"
                                     << "Update.Log" << false << false;
    QTest::newRow("log in a folder") << "other"
                                     << "logs/update.log" << true << false;
    QTest::newRow("state") << "other"
                           << "sorvand.ini" << false << false;
    QTest::newRow("state, other case") << "data"
                                       << "SORVAND.INI" << false << false;
    QTest::newRow("state's temporary form") << "other"
                                            << "sorvand.ini.Xy12ab" << false << false;
    QTest::newRow("state's lock") << "other"
                                  << "sorvand.ini.lock" << false << false;
    QTest::newRow("picture named like the state") << "pic"
                                                  << "SORVAND.INI" << true << false;
    QTest::newRow("notes") << "other"
                           << "notes.db" << false << false;
    QTest::newRow("notes, other case") << "data"
                                       << "Notes.DB" << false << false;
    QTest::newRow("notes' journal") << "other"
                                    << "notes.db-journal" << false << false;
    QTest::newRow("notes kept aside") << "other"
                                      << "notes.db.damaged-20260101-000000" << false << false;
    QTest::newRow("notes in a folder") << "other"
                                       << "mine/notes.db" << true << false;
    QTest::newRow("update list") << "other"
                                 << "update.xml" << false << false;
    QTest::newRow("weblog list, other case") << "other"
                                             << "Weblogs.XML" << false << false;
    QTest::newRow("received list") << "other"
                                   << "weblogs.xml-update" << false << false;
    QTest::newRow("received signature") << "other"
                                        << "update.xml.minisig-update" << false << false;
    QTest::newRow("signature in a folder") << "other"
                                           << "sub/WEBLOGS.XML.MINISIG" << false << false;
    QTest::newRow("a list-like name") << "other"
                                      << "update.xml.txt" << true << false;
    QTest::newRow("updater as a picture") << "pic"
                                          << "updator.exe" << false << false;
    QTest::newRow("list as a picture") << "pic"
                                       << "update.xml" << true << false;
}

void TestOnlineLists::reservedNames()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, written);
    QFETCH(bool, library);
    WorkingDir dir;
    const EntryKind entryKind = EntryKinds::fromText(kind);
    const QString refusal = OfferedRule::refusal(entryKind, name, QStringLiteral("db"));
    QVERIFY2(refusal.isEmpty() == written, qPrintable(refusal));
    // The name check gives the same answer wherever the library is not the
    // reason.
    const EntryPath::Below below = entryKind == EntryKind::Picture ? EntryPath::Below::Pictures
                                                                   : EntryPath::Below::WorkingDirectory;
    QCOMPARE(EntryPath::isSafe(name, below), written || library);
}

// --- the list reader --------------------------------------------------------

void TestOnlineLists::listReader_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected"); // "group:" rows and "  entry" rows
    QTest::newRow("plain") << QByteArray("<x><root Name=\"G\" type=\"t\"><Item Name=\"A\" url=\"u\"/></root></x>")
                           << QStringList{"group:G/t", "  A|u||"};
    QTest::newRow("any depth") << QByteArray("<a><b><root Name=\"G\"><c><Item Name=\"A\" typep=\"pic\" text=\"f\"/>"
                                             "</c></root></b><root Name=\"H\"/></a>")
                               << QStringList{"group:G/", "  A||pic|f", "group:H/"};
    QTest::newRow("item follows last root")
        << QByteArray("<x><root Name=\"G\"/><Item Name=\"A\"/></x>") << QStringList{"group:G/", "  A|||"};
    QTest::newRow("no name, no row") << QByteArray("<x><root type=\"t\"/><root Name=\"G\"><Item url=\"u\"/></root></x>")
                                     << QStringList{"group:G/"};
    QTest::newRow("case matters") << QByteArray("<x><Root Name=\"G\"/><root Name=\"H\"><item Name=\"A\"/></root></x>")
                                  << QStringList{"group:H/"};
    QTest::newRow("item before any root")
        << QByteArray("<x><Item Name=\"A\"/><root Name=\"G\"/></x>") << QStringList{"group:G/"};
    QTest::newRow("malformed keeps rows so far")
        << QByteArray("<x><root Name=\"G\"><Item Name=\"A\"/><Item Name=\"B\" </root><root Name=\"H\"/></x>")
        << QStringList{"group:G/", "  A|||"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("escaped attributes") << QByteArray("<x><root Name=\"&lt;G&amp;&quot;\"/></x>")
                                        << QStringList{"group:<G&\"/"};
}

void TestOnlineLists::listReader()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);
    QStringList rows;
    for (const ListGroup &group : ListReader::parse(xml)) {
        rows.append(QStringLiteral("group:") + group.name + QLatin1Char('/') + group.type);
        for (const ListEntry &entry : group.entries)
            rows.append(QStringLiteral("  ") + QStringList{entry.name, entry.url, entry.typep, entry.text}.join('|'));
    }
    QCOMPARE(rows, expected);
}

// The kind is read once, from the exact spelling; the text stays as written.
void TestOnlineLists::entryKinds_data()
{
    QTest::addColumn<QString>("typep");
    QTest::addColumn<int>("kind");
    QTest::newRow("picture") << "pic" << int(EntryKind::Picture);
    QTest::newRow("library") << "data" << int(EntryKind::Data);
    QTest::newRow("program") << "app" << int(EntryKind::Program);
    QTest::newRow("weblog") << "weblog" << int(EntryKind::Weblog);
    QTest::newRow("other file") << "other" << int(EntryKind::Other);
    QTest::newRow("unknown") << "video" << int(EntryKind::Unknown);
    QTest::newRow("none") << "" << int(EntryKind::Unknown);
    QTest::newRow("other case") << "PIC" << int(EntryKind::Unknown);
    QTest::newRow("with blanks") << " pic" << int(EntryKind::Unknown);
}

void TestOnlineLists::entryKinds()
{
    QFETCH(QString, typep);
    QFETCH(int, kind);
    const QList<ListGroup> groups = ListReader::parse(
        QStringLiteral("<l><root Name=\"G\"><Item Name=\"E\" typep=\"%1\"/></root></l>").arg(typep).toUtf8());
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().entries.size(), 1);
    QCOMPARE(int(groups.first().entries.first().kind), kind);
    QCOMPARE(groups.first().entries.first().typep, typep);
    if (kind != int(EntryKind::Unknown))
        QCOMPARE(EntryKinds::text(EntryKind(kind)), typep);
}

void TestOnlineLists::hostileLists_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("maxEntries");

    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    deep += "<root Name=\"deep\"/>";
    // Read only as deep as the bound: the group lies beyond it.
    QTest::newRow("deep nesting") << deep << 0 << 0;

    QTest::newRow("huge attribute") << (QByteArray("<x><root Name=\"G\"><Item Name=\"") + QByteArray(8 << 20, 'n')
                                        + "\"/></root></x>")
                                    << 1 << 1;

    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">";
    for (int level = 1; level < 10; ++level)
        laughs += QStringLiteral("<!ENTITY %1 \"%2\">")
                      .arg(QChar('a' + level))
                      .arg(QStringLiteral("&%1;").arg(QChar('a' + level - 1)).repeated(10))
                      .toLatin1();
    laughs += "]><x><root Name=\"G\"><Item Name=\"&j;\"/></root></x>";
    // A list carries no DTD: reading stops at it.
    QTest::newRow("entity expansion") << laughs << 0 << 0;

    QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                          "<x><root Name=\"G\"><Item Name=\"&e;\"/></root></x>";
    QTest::newRow("external entity") << external << 0 << 0;

    QByteArray million = "<x><root Name=\"G\">";
    million.reserve(20 << 20);
    for (int i = 0; i < 1000000; ++i)
        million += "<Item Name=\"x\"/>";
    million += "</root></x>";
    QTest::newRow("a million items") << million << 1 << ListReader::MaxEntries;
}

void TestOnlineLists::hostileLists()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, groups);
    QFETCH(int, maxEntries);
    const QList<ListGroup> read = ListReader::parse(xml);
    QCOMPARE(read.size(), groups);
    for (const ListEntry &entry : read.value(0).entries) {
        // No local file is read into a caption ("root:" opens /etc/passwd),
        // and no entity grows one beyond what the file itself holds.
        QVERIFY(!entry.name.contains(QLatin1String("root:")));
        QVERIFY(entry.name.size() <= xml.size());
    }
    QVERIFY(read.value(0).entries.size() <= maxEntries);
}

// --- the offered rule -------------------------------------------------------

void TestOnlineLists::offeredRule_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("offer");
    using O = OfferedRule::Offer;
    QTest::newRow("pic missing") << "pic"
                                 << "new.jpg"
                                 << "" << int(O::Offered);
    QTest::newRow("pic present") << "pic"
                                 << "here.jpg"
                                 << "" << int(O::Present);
    QTest::newRow("pic named like a file outside images") << "pic"
                                                          << "other.txt"
                                                          << "" << int(O::Offered);
    QTest::newRow("app same version") << "app"
                                      << "sorvand-2.pkg"
                                      << "2" << int(O::NotOffered);
    QTest::newRow("app newer") << "app"
                               << "sorvand-3.pkg"
                               << "3" << int(O::Announced);
    QTest::newRow("app not a number") << "app"
                                      << "sorvand-x.pkg"
                                      << "three" << int(O::NotOffered);
    QTest::newRow("data same size") << "data"
                                    << "db"
                                    << "=" << int(O::NotOffered);
    QTest::newRow("data one byte more") << "data"
                                        << "db"
                                        << "+1" << int(O::Offered);
    QTest::newRow("data not a number") << "data"
                                       << "db"
                                       << "big" << int(O::NotOffered);
    QTest::newRow("other missing") << "other"
                                   << "notes.txt"
                                   << "" << int(O::Offered);
    QTest::newRow("other present") << "other"
                                   << "other.txt"
                                   << "" << int(O::NotOffered);
    QTest::newRow("unknown kind") << "video"
                                  << "film.mkv"
                                  << "" << int(O::NotOffered);
    QTest::newRow("pic traversal") << "pic"
                                   << "../../x.jpg"
                                   << "" << int(O::Refused);
    QTest::newRow("other absolute") << "other"
                                    << "/tmp/x"
                                    << "" << int(O::Refused);
    QTest::newRow("app as the updater") << "app"
                                        << "Updator.exe"
                                        << "3" << int(O::Refused);
    QTest::newRow("other onto the library") << "other"
                                            << "db"
                                            << "" << int(O::Refused);
    QTest::newRow("other onto the kept library") << "other"
                                                 << "db.previous"
                                                 << "" << int(O::Refused);
    QTest::newRow("data onto the kept library") << "data"
                                                << "./db.previous"
                                                << "+1" << int(O::Refused);
    QTest::newRow("other onto the journal") << "other"
                                            << "db-journal"
                                            << "" << int(O::Refused);
    QTest::newRow("data onto the write-ahead log") << "data"
                                                   << "db-wal"
                                                   << "+1" << int(O::Refused);
    QTest::newRow("other onto the updater's copy") << "other"
                                                   << "db.merged"
                                                   << "" << int(O::Refused);
    QTest::newRow("other onto a backup") << "other"
                                         << "db.backup-20260101-000000"
                                         << "" << int(O::Refused);
    QTest::newRow("other onto the update log") << "other"
                                               << "update.log"
                                               << "" << int(O::Refused);
    QTest::newRow("other onto a lock") << "other"
                                       << "sorvand.lock"
                                       << "" << int(O::Refused);
    QTest::newRow("other onto the reader's state") << "other"
                                                   << "sorvand.ini"
                                                   << "" << int(O::Refused);
    QTest::newRow("data onto the reader's state") << "data"
                                                  << "./sorvand.ini"
                                                  << "+1" << int(O::Refused);
    QTest::newRow("app onto the state's temporary name") << "app"
                                                         << "sorvand.ini.Ab12Cd"
                                                         << "3" << int(O::Refused);
    QTest::newRow("other onto the notes") << "other"
                                          << "notes.db"
                                          << "" << int(O::Refused);
    QTest::newRow("pic named like the reader's state") << "pic"
                                                       << "sorvand.ini"
                                                       << "" << int(O::Offered);
    QTest::newRow("pic named like the log") << "pic"
                                            << "update.log"
                                            << "" << int(O::Offered);
    QTest::newRow("other in a folder of its own") << "other"
                                                  << "books/db.txt"
                                                  << "" << int(O::Offered);
    QTest::newRow("unknown kind, unsafe name") << "video"
                                               << "a\\b"
                                               << "" << int(O::Refused);
    // images/linked and linked lead out of the working directory.
    QTest::newRow("pic through a linked folder") << "pic"
                                                 << "linked/pwn.png"
                                                 << "" << int(O::Refused);
    QTest::newRow("other through a linked folder") << "other"
                                                   << "linked/deeper/pwn.txt"
                                                   << "" << int(O::Refused);
    QTest::newRow("other through a linked folder of images") << "other"
                                                             << "images/linked/pwn.txt"
                                                             << "" << int(O::Refused);
}

void TestOnlineLists::offeredRule()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, size);
    QFETCH(int, offer);
    WorkingDir dir;
    writeFile(dir.filePath("db"), QByteArray(5000, 'd'));
    writeFile(dir.filePath("images/here.jpg"), "jpg");
    writeFile(dir.filePath("other.txt"), "other");
    if (size == QLatin1String("="))
        size = QStringLiteral("5000");
    else if (size == QLatin1String("+1"))
        size = QStringLiteral("5001");
    QTemporaryDir outside;
    QVERIFY(QFile::link(outside.path(), dir.filePath("images/linked")));
    QVERIFY(QFile::link(outside.path(), dir.filePath("linked")));
    // A digest changes nothing, whether the rule requires one or not.
    const QString digest(64, QLatin1Char('a'));
    for (bool required : {false, true}) {
        const OfferedRule rule(2, QStringLiteral("db"), required);
        const OfferedRule::Decision decision = rule.decide(
            ListEntry{"N", "http://x/", EntryKinds::fromText(kind), text, size, digest});
        QCOMPARE(int(decision.offer), offer);
        QCOMPARE(decision.reason.isEmpty(), offer != int(OfferedRule::Offer::Refused));
    }
    QCOMPARE(allFiles(outside.path()), QStringList());
}

// With a key built in, a library the list gives no digest for (or no digest
// in hex) is not offered; without a key it is, as before.
void TestOnlineLists::undigestedLibrary_data()
{
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("required");
    QTest::addColumn<int>("offer");
    using O = OfferedRule::Offer;
    const QString valid(64, QLatin1Char('F'));
    QTest::newRow("no digest, key") << QString() << true << int(O::Undigested);
    QTest::newRow("short digest, key") << valid.left(63) << true << int(O::Undigested);
    QTest::newRow("not hex, key") << QString(64, QLatin1Char('g')) << true << int(O::Undigested);
    QTest::newRow("digest, key") << valid << true << int(O::Offered);
    QTest::newRow("no digest, no key") << QString() << false << int(O::Offered);
}

void TestOnlineLists::undigestedLibrary()
{
    QFETCH(QString, digest);
    QFETCH(bool, required);
    QFETCH(int, offer);
    WorkingDir dir;
    writeFile(dir.filePath("db"), QByteArray(5000, 'd'));
    const OfferedRule rule(2, QStringLiteral("db"), required);
    QCOMPARE(int(rule.decide(ListEntry{"N", "http://x/", EntryKind::Data, "db", "9000", digest}).offer), offer);
}

// With a key built in, no listed file is offered without its digest: a
// picture or any other file would otherwise be taken from whatever server
// answers the address. A picture already here is shown as present.
void TestOnlineLists::undigestedFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("required");
    QTest::addColumn<int>("offer");
    using O = OfferedRule::Offer;
    const QString valid(64, QLatin1Char('a'));
    QTest::newRow("picture, no digest, key") << "pic"
                                             << "new.jpg" << QString() << true << int(O::Undigested);
    QTest::newRow("picture, short digest, key") << "pic"
                                                << "new.jpg" << valid.left(10) << true << int(O::Undigested);
    QTest::newRow("picture, digest, key") << "pic"
                                          << "new.jpg" << valid << true << int(O::Offered);
    QTest::newRow("picture, no digest, no key") << "pic"
                                                << "new.jpg" << QString() << false << int(O::Offered);
    QTest::newRow("picture here, no digest, key") << "pic"
                                                  << "here.jpg" << QString() << true << int(O::Present);
    QTest::newRow("other, no digest, key") << "other"
                                           << "notes.txt" << QString() << true << int(O::Undigested);
    QTest::newRow("other, digest, key") << "other"
                                        << "notes.txt" << valid << true << int(O::Offered);
    QTest::newRow("other here, no digest, key") << "other"
                                                << "here.txt" << QString() << true << int(O::NotOffered);
}

void TestOnlineLists::undigestedFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QFETCH(bool, required);
    QFETCH(int, offer);
    WorkingDir dir;
    writeFile(dir.filePath("db"), QByteArray(5000, 'd'));
    writeFile(dir.filePath("images/here.jpg"), "jpg");
    writeFile(dir.filePath("here.txt"), "here");
    const OfferedRule rule(2, QStringLiteral("db"), required);
    QCOMPARE(int(rule.decide(ListEntry{"N", "http://x/", EntryKinds::fromText(kind), text, QString(), digest}).offer),
             offer);
}

// The lists as the pages hold them: each entry with its group, what the
// rule decided for it and the user record it comes from; the user's own
// group last, every user picture offered unless its name is unsafe.
void TestOnlineLists::typedLists()
{
    WorkingDir dir;
    writeFile(dir.filePath("db"), QByteArray(5000, 'd'));
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"A\" type=\"ta\">") + item("P", "pic", "p.jpg", "http://h/p", "", "ab")
               + QStringLiteral("</root><root Name=\"B\">") + item("D", "data", "db", "http://h/d", "9000")
               + item("V", "video", "v.mkv", "http://h/v") + QStringLiteral("</root></l>"))
                  .toUtf8());
    const UpdateList update = UpdateList::read(
        QStringLiteral("update.xml"), {{"Mine", "m.jpg", "http://h/m", 7}, {"Bad", "../m.jpg", "http://h/b", 8}},
        OfferedRule(2, QStringLiteral("db"), false));
    QCOMPARE(update.groups.size(), 3);
    QCOMPARE((QStringList{update.groups.at(0).name, update.groups.at(0).type}), (QStringList{"A", "ta"}));
    QVERIFY(!update.groups.at(1).user);
    QCOMPARE(update.groups.at(2).name, Texts::UserPictures);
    QVERIFY(update.groups.at(2).user);
    QCOMPARE(update.entries.size(), 5);
    const UpdateEntry &picture = update.entries.at(0);
    QCOMPARE(int(picture.kind), int(EntryKind::Picture));
    QCOMPARE((QStringList{picture.name, picture.address, picture.fileName, picture.digest}),
             (QStringList{"P", "http://h/p", "p.jpg", "ab"}));
    QCOMPARE(picture.group, 0);
    QCOMPARE(picture.userRecord, qint64(-1));
    QVERIFY(picture.offered());
    QCOMPARE(update.entries.at(1).size, QStringLiteral("9000"));
    QVERIFY(update.entries.at(1).offered());
    QCOMPARE(update.entries.at(2).group, 1);
    QCOMPARE(int(update.entries.at(2).decision.offer), int(OfferedRule::Offer::NotOffered));
    QCOMPARE(update.entries.at(3).userRecord, qint64(7));
    QCOMPARE(int(update.entries.at(3).kind), int(EntryKind::Picture));
    QCOMPARE(update.entries.at(3).group, 2);
    QVERIFY(update.entries.at(3).offered());
    QCOMPARE(int(update.entries.at(4).decision.offer), int(OfferedRule::Offer::Refused));

    writeFile(dir.filePath("weblogs.xml"),
              "<w><root Name=\"G\" type=\"t\"><Item Name=\"W\" typep=\"weblog\" url=\"http://w/\" text=\"d\"/>"
              "<Item Name=\"P\" typep=\"pic\" url=\"http://p/\"/></root></w>");
    const WeblogList weblogs = WeblogList::read(QStringLiteral("weblogs.xml"), {{"Mine", "about", "http://m/", 9}});
    QCOMPARE(weblogs.groups.size(), 2);
    QCOMPARE(weblogs.weblogs.size(), 2);
    QCOMPARE(
        (QStringList{weblogs.weblogs.at(0).name, weblogs.weblogs.at(0).address, weblogs.weblogs.at(0).description}),
        (QStringList{"W", "http://w/", "d"}));
    QCOMPARE(weblogs.weblogs.at(1).userRecord, qint64(9));
    QCOMPARE(weblogs.weblogs.at(1).group, 1);
    QCOMPARE(weblogs.groups.at(1).name, Texts::UserWeblogs);
}

void TestOnlineLists::libraryCheck_data()
{
    QTest::addColumn<QString>("sql"); // run on a fresh file; "seed" seeds it, "text:" writes text
    QTest::addColumn<bool>("usable");
    QTest::newRow("seeded library") << "seed" << true;
    QTest::newRow("empty tables") << "CREATE TABLE table1 (id, Name, Parent_ID, Type, ordering, BookId);"
                                     "CREATE TABLE table1Value (idText, Text, BookId);"
                                  << true;
    QTest::newRow("text file") << "text:hello" << false;
    QTest::newRow("empty file") << "text:" << false;
    QTest::newRow("one table") << "CREATE TABLE table1 (id, Name, Parent_ID, Type, ordering, BookId);" << false;
    QTest::newRow("missing column") << "CREATE TABLE table1 (id, Name, Parent_ID, Type, ordering, BookId);"
                                       "CREATE TABLE table1Value (idText, BookId);"
                                    << false;
    QTest::newRow("other tables") << "CREATE TABLE a (x); CREATE TABLE b (y);" << false;
}

void TestOnlineLists::libraryCheck()
{
    QFETCH(QString, sql);
    QFETCH(bool, usable);
    WorkingDir dir;
    if (sql == QLatin1String("seed")) {
        seedLibrary("received");
    } else if (sql.startsWith(QLatin1String("text:"))) {
        writeFile(dir.filePath("received"), sql.mid(5).toUtf8());
    } else {
        DBConnection db(QStringLiteral("received"));
        QCOMPARE(db.exec(sql, "ok"), QStringLiteral("ok"));
    }
    const QByteArray before = readFile("received");
    QCOMPARE(LibraryCheck::refusal(dir.filePath("received")).isEmpty(), usable);
    QCOMPARE(readFile("received"), before);
}

// The demo content folder that the build makes: every kind of entry, each
// file present, addresses below the configured server, and a library that
// is valid and larger than a new one.
void TestOnlineLists::demoContent()
{
    const QString folder = QStringLiteral(SORVAND_CONTENT_DIR "/Sorvand");
    QSet<QString> kinds;
    int entries = 0;
    for (const ListGroup &group : ListReader::read(folder + "/update.xml")) {
        for (const ListEntry &entry : group.entries) {
            ++entries;
            kinds.insert(entry.typep);
            QVERIFY2(entry.url.startsWith(QStringLiteral(SORVAND_CONTENT_SERVER "/Sorvand/")), qPrintable(entry.url));
            QVERIFY(EntryPath::isSafe(entry.text));
            const QString served = folder + entry.url.mid(QStringLiteral(SORVAND_CONTENT_SERVER "/Sorvand").size());
            QCOMPARE(QFileInfo::exists(served), entry.kind != EntryKind::Unknown);
            if (entry.kind == EntryKind::Program)
                QCOMPARE(entry.size, QStringLiteral("3"));
            if (entry.kind == EntryKind::Data) {
                QCOMPARE(entry.text, QStringLiteral("db"));
                QCOMPARE(entry.size.toLongLong(), QFileInfo(served).size());
                WorkingDir dir;
                seedLibrary("db");
                QVERIFY(QFileInfo("db").size() < entry.size.toLongLong());
                DBConnection library(served);
                QVERIFY(library.selectValue("SELECT count(*) FROM table1;").toInt() > 134);
                QCOMPARE(library.selectValue("PRAGMA integrity_check;"), QStringLiteral("ok"));
            }
        }
    }
    QVERIFY(entries >= 7);
    QCOMPARE(kinds, (QSet<QString>{"pic", "data", "app", "other", "video"}));
    const QList<ListGroup> weblogs = ListReader::read(folder + "/weblogs.xml");
    QVERIFY(!weblogs.isEmpty() && !weblogs.first().entries.isEmpty());
    for (const ListEntry &entry : weblogs.first().entries)
        QVERIFY(QFileInfo::exists(folder + entry.url.mid(QStringLiteral(SORVAND_CONTENT_SERVER "/Sorvand").size())));
}

QTEST_GUILESS_MAIN(TestOnlineLists)
#include "TestOnlineLists.moc"
