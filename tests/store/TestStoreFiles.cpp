// The files that come from outside or are replaced in the working directory:
// the list reader's bounds, the entry names and where they lead, and the
// replacement of the two lists together.
#include "store/EntryPath.h"
#include "store/FileReplace.h"
#include "store/ListReader.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds one group with two entries, the 1 and 2 that the rows expect of it. Several rows cut this
// text at the first "two", "</root>" or "<list>", so changing these words moves the cuts.
const QByteArray goodList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n"
                            "<root Name=\"pictures\" type=\"t\">\n"
                            "<Item Name=\"one\" url=\"http://127.0.0.1/a.png\" typep=\"pic\" text=\"a.png\"/>\n"
                            "<Item Name=\"two\" url=\"http://127.0.0.1/b.png\" typep=\"pic\" text=\"b.png\"/>\n"
                            "</root>\n</list>\n";

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

int entryCount(const QList<ListGroup> &groups)
{
    int count = 0;
    for (const ListGroup &group : groups)
        count += int(group.entries.size());
    return count;
}

// Names whatever matches in the folder, subfolders and hidden names included. QDir::System is
// there because QDir otherwise leaves out links whose target is gone, and such a leftover would go
// unnoticed.
QStringList keptFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*-kept-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

class TestStoreFiles : public QObject
{
    Q_OBJECT

private slots:
    void hostileLists_data();
    void hostileLists();
    void receivedListRefusal_data();
    void receivedListRefusal();
    void hiddenNames_data();
    void hiddenNames();
    void linkedFolders_data();
    void linkedFolders();
    void listsReplacedTogether_data();
    void listsReplacedTogether();
};

// What is read of a list, whether it counts as whole, and that reading
// stays quick whatever the list holds.
void TestStoreFiles::hostileLists_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("entries");

    // Leaves root and list open so that a row can add its own content and close them. It already
    // holds one whole item, which is why rows that go wrong after it still expect 1 group and 1
    // entry.
    const QByteArray head = "<list><root Name=\"g\"><Item Name=\"a\" typep=\"pic\" text=\"a.png\"/>";
    QTest::newRow("a good list") << goodList << true << 1 << 2;
    QTest::newRow("a good list without declaration") << QByteArray(head + "</root></list>") << true << 1 << 1;
    // Expanded, this name would be 100000 times 4000, or 400 million, characters. Zero groups are
    // expected although a root follows: the reading has to end at the DTD, before the first
    // element.
    QTest::newRow("an entity referenced many times")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE list [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><list>"
                      + "<root Name=\"g\"><Item Name=\"" + repeated("&e;", 100000) + "\"/></root></list>")
        << false << 0 << 0;
    // Entity c comes to only 10 x 10 x 10 = 1000 characters, so the row rests on the declarations
    // being refused and not on the expansion being large.
    QTest::newRow("billion laughs") << QByteArray(
        "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><list><root Name=\"&c;\"/></list>")
                                    << false << 0 << 0;
    QTest::newRow("a DTD without entities")
        << QByteArray("<!DOCTYPE list SYSTEM \"list.dtd\">" + head + "</root></list>") << false << 0 << 0;
    QTest::newRow("an undeclared entity") << QByteArray(head + "<Item Name=\"&e;\"/></root></list>") << false << 1 << 1;
    QTest::newRow("unclosed tags") << QByteArray(head + repeated("<a>", 200000)) << false << 1 << 1;
    // The head opens three elements, the item the deepest.
    QTest::newRow("nested one too deep") << QByteArray(repeated("<a>", ListReader::MaxDepth - 2) + head
                                                       + "</root></list>" + repeated("</a>", ListReader::MaxDepth - 2))
                                         << false << 1 << 0;
    // MaxDepth - 3 wrappers plus list, root and Item put the item exactly at MaxDepth. With one
    // wrapper more, as in the row above, root is at MaxDepth and the item at MaxDepth + 1, hence 1
    // group and 0 entries there.
    QTest::newRow("nested at the bound") << QByteArray(repeated("<a>", ListReader::MaxDepth - 3) + head
                                                       + "</root></list>" + repeated("</a>", ListReader::MaxDepth - 3))
                                         << true << 1 << 1;
    // The cut falls inside the Name value of the second item, so only the first counts. In the
    // next row both items are complete and just the closing tags are gone.
    QTest::newRow("cut short") << goodList.left(goodList.indexOf("two")) << false << 1 << 1;
    QTest::newRow("cut after the last item") << goodList.left(goodList.indexOf("</root>")) << false << 1 << 2;
    QTest::newRow("empty") << QByteArray() << false << 0 << 0;
    QTest::newRow("blank") << QByteArray("  \n") << false << 0 << 0;
    QTest::newRow("not XML") << QByteArray("HTTP/1.1 200 OK") << false << 0 << 0;
    QTest::newRow("junk after the document") << QByteArray(goodList + "<list/>") << false << 1 << 2;
    QTest::newRow("too many elements") << QByteArray(head + repeated("<x/>", ListReader::MaxElements)
                                                     + "</root></list>")
                                       << false << 1 << 1;
    QTest::newRow("too many entries") << QByteArray(
        "<list><root Name=\"g\">" + repeated("<Item Name=\"a\"/>", ListReader::MaxEntries + 1) + "</root></list>")
                                      << false << 1 << ListReader::MaxEntries;
    // Together with the row above this fixes the bound as inclusive. It also needs MaxElements to
    // leave room for MaxEntries + 2 elements, since list and root are opened too.
    QTest::newRow("the most entries") << QByteArray(
        "<list><root Name=\"g\">" + repeated("<Item Name=\"a\"/>", ListReader::MaxEntries) + "</root></list>")
                                      << true << 1 << ListReader::MaxEntries;
    QTest::newRow("more text than the bound")
        << QByteArray(head + QByteArray(ListReader::MaxCharacters + 1, 'x') + "</root></list>") << false << 1 << 1;
}

void TestStoreFiles::hostileLists()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, whole);
    QFETCH(int, groups);
    QFETCH(int, entries);

    QElapsedTimer clock;
    clock.start();
    const ListReader::Reading reading = ListReader::examine(xml);
    QCOMPARE(reading.whole(), whole);
    QCOMPARE(reading.problem.isEmpty(), whole);
    QCOMPARE(int(reading.groups.size()), groups);
    QCOMPARE(entryCount(reading.groups), entries);
    // At start-up the same list is read as far as the bound.
    const QList<ListGroup> parsed = ListReader::parse(xml);
    QCOMPARE(int(parsed.size()), groups);
    QCOMPARE(entryCount(parsed), entries);
    // Not a timing target: a reading that expanded or kept every tag would
    // take minutes and gigabytes.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
}

// A received list file is taken only when it is whole and within bounds.
void TestStoreFiles::receivedListRefusal_data()
{
    QTest::addColumn<QByteArray>("content");
    // Tells a missing file from an empty one, as both rows carry the same empty content.
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("taken");
    QTest::newRow("good") << goodList << true << true;
    QTest::newRow("missing") << QByteArray() << false << false;
    QTest::newRow("empty") << QByteArray() << true << false;
    QTest::newRow("cut short") << goodList.left(goodList.size() / 2) << true << false;
    // The text is taken from <list> on because an XML declaration may stand only at the very start
    // of a document; kept behind the DOCTYPE, it would make the list ill-formed for a second
    // reason.
    QTest::newRow("with a DTD") << QByteArray("<!DOCTYPE list [<!ENTITY e \"x\">]>"
                                              + goodList.mid(goodList.indexOf("<list>")))
                                << true << false;
    // Blanks after the document are well-formed: only the size refuses it.
    QTest::newRow("larger than the bound")
        << QByteArray(goodList + QByteArray(ListReader::MaxFileBytes - goodList.size() + 1, ' ')) << true << false;
    // The blanks fill the file to exactly MaxFileBytes, one byte fewer than in the row above, so
    // the pair shows that the bound itself is still allowed.
    QTest::newRow("at the bound") << QByteArray(goodList + QByteArray(ListReader::MaxFileBytes - goodList.size(), ' '))
                                  << true << true;
}

void TestStoreFiles::receivedListRefusal()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("update.xml-update"));
    if (present)
        writeFile(file, content);
    // An empty text means taken; otherwise it is the reason, printed when the verdict is wrong.
    // The rows that are taken are all built from goodList, hence the fixed 2 entries below.
    const QString refusal = ListReader::refusal(file);
    QVERIFY2(refusal.isEmpty() == taken, qPrintable(refusal));
    // The start-up reading of the same file never refuses: it reads the start.
    if (taken)
        QCOMPARE(entryCount(ListReader::read(file)), 2);
}

void TestStoreFiles::hiddenNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    // What counts is a dot at the start of a part of the path, be it the first part or one after a
    // slash.
    QTest::newRow("hidden file") << ".bashrc" << false;
    QTest::newRow("hidden folder") << ".config/autostart/x.desktop" << false;
    QTest::newRow("hidden below a folder") << "sub/.profile" << false;
    QTest::newRow("hidden folder below a folder") << "sub/.ssh/authorized_keys" << false;
    QTest::newRow("three dots") << "..." << false;
    QTest::newRow("dot inside a name") << "a.b/c.png" << true;
    QTest::newRow("dot at the end") << "photo." << true;
}

void TestStoreFiles::hiddenNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(EntryPath::isSafe(name), safe);
}

// Folders planted as links in the working directory: a target is taken only
// while it stays inside after the links are followed.
void TestStoreFiles::linkedFolders_data()
{
    QTest::addColumn<QString>("target");
    // Chooses between the two layouts that linkedFolders() builds: a real images folder holding
    // the links evil and inner, or images itself as a link to a folder outside.
    QTest::addColumn<bool>("imagesElsewhere");
    QTest::addColumn<bool>("inside");
    QTest::newRow("picture") << "images/p.png" << false << true;
    QTest::newRow("picture in a folder to be made") << "images/new/deeper/p.png" << false << true;
    QTest::newRow("picture through a planted link") << "images/evil/pwn.png" << false << false;
    QTest::newRow("below a planted link") << "images/evil/sub/pwn.png" << false << false;
    QTest::newRow("file through a planted link") << "out/pwn.dat" << false << false;
    QTest::newRow("picture through a link inside") << "images/inner/p.png" << false << true;
    QTest::newRow("file through a link to the folder itself") << "self/x.dat" << false << true;
    QTest::newRow("file in the working directory") << "x.dat" << false << true;
    QTest::newRow("file in a folder to be made") << "new/x.dat" << false << true;
    // The link points to a place that is never made. It is refused all the same, since making the
    // missing folder would make it outside.
    QTest::newRow("through a dangling link") << "dangling/x.dat" << false << false;
    // Tidied as text this is images/p.png, which is inside. With the link followed first, the
    // parent step starts from the outside folder and ends above it, so the step must not be
    // removed before the links are looked at.
    QTest::newRow("parent step after a link") << "images/evil/../p.png" << false << false;
    // A linked images folder is accepted as a place for pictures although it lies outside the
    // working directory. The next row leaves that place again through its up link and is refused.
    QTest::newRow("images linked elsewhere") << "images/p.png" << true << true;
    QTest::newRow("images linked elsewhere, then out") << "images/up/p.png" << true << false;
    // images2 shares only its first letters with images, so it has to be measured against the
    // working directory and not against the linked folder.
    QTest::newRow("other file below linked images") << "images2/x" << true << true;
}

void TestStoreFiles::linkedFolders()
{
    QFETCH(QString, target);
    QFETCH(bool, imagesElsewhere);
    QFETCH(bool, inside);

    QTemporaryDir outside;
    // Stands before the first relative name, because images, out, self and dangling are all made
    // in the current directory.
    WorkingDir work;
    QVERIFY(QDir().mkpath(outside.filePath("pictures")));
    if (imagesElsewhere) {
        // QFile::link() takes the target first and the name of the link second. The targets are
        // absolute, since a relative one would be resolved from the folder that holds the link.
        QVERIFY(QFile::link(outside.filePath("pictures"), "images"));
        // A link inside the linked folder that leads back above it.
        QVERIFY(QFile::link(outside.path(), outside.filePath("pictures/up")));
    } else {
        QVERIFY(QDir().mkpath("images/real"));
        QVERIFY(QFile::link(outside.path(), "images/evil"));
        QVERIFY(QFile::link(work.filePath("images/real"), "images/inner"));
    }
    QVERIFY(QFile::link(outside.path(), "out"));
    QVERIFY(QFile::link(work.path(), "self"));
    QVERIFY(QFile::link(outside.filePath("gone"), "dangling"));

    const QString refusal = EntryPath::placeRefusal(target);
    QVERIFY2(refusal.isEmpty() == inside, qPrintable(target + ": " + refusal));
}

// The two lists are replaced both or neither, whichever move fails.
void TestStoreFiles::listsReplacedTogether_data()
{
    QTest::addColumn<bool>("firstOld");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("secondReceived");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("both arrive") << true << "file" << true << true;
    QTest::newRow("both arrive, none there before") << false << "none" << true << true;
    QTest::newRow("second target a folder") << true << "folder" << true << false;
    QTest::newRow("second target a folder, first new") << false << "folder" << true << false;
    QTest::newRow("second received missing") << true << "file" << false << false;
}

void TestStoreFiles::listsReplacedTogether()
{
    QFETCH(bool, firstOld);
    QFETCH(QString, second);
    QFETCH(bool, secondReceived);
    QFETCH(bool, replaced);

    QTemporaryDir dir;
    const QString update = dir.filePath("update.xml");
    const QString weblogs = dir.filePath("weblogs.xml");
    if (firstOld)
        writeFile(update, "old update");
    if (second == "file")
        writeFile(weblogs, "old weblogs");
    if (second == "folder")
        writeFile(weblogs + "/inside", "a file that keeps the folder from being replaced");
    writeFile(update + "-update", "new update");
    if (secondReceived)
        writeFile(weblogs + "-update", "new weblogs");

    QString error;
    // The failing rows break the second pair, by which time the first may already be in place, so
    // update.xml is where a missing undo would show.
    const bool ok = FileReplace::replaceTogether({{update + "-update", update}, {weblogs + "-update", weblogs}},
                                                 &error);
    QCOMPARE(ok, replaced);
    QCOMPARE(error.isEmpty(), replaced);
    if (replaced) {
        QCOMPARE(readFile(update), QByteArray("new update"));
        QCOMPARE(readFile(weblogs), QByteArray("new weblogs"));
    } else {
        // Covers both failing cases: an old file must still be there, and where there was none the
        // new one must not remain.
        QCOMPARE(QFileInfo::exists(update), firstOld);
        if (firstOld)
            QCOMPARE(readFile(update), QByteArray("old update"));
        if (second == "file")
            QCOMPARE(readFile(weblogs), QByteArray("old weblogs"));
        if (second == "folder")
            QVERIFY(QFileInfo::exists(weblogs + "/inside"));
    }
    // Checked after success and failure alike: no name with -kept- in it may stay behind in the
    // folder.
    QCOMPARE(keptFiles(dir.path()), QStringList());
}

// Starts a QCoreApplication, so the tests need no display. The moc file is included below because
// a class with Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TestStoreFiles)
#include "TestStoreFiles.moc"
