// The reader's notes below the window: finding their words again in a
// changed text, the notes file and its defences, and the files they are
// exported to and imported from.
#include "search/TextFold.h"
#include "store/NotesExchange.h"
#include "store/NotesStore.h"
#include "store/TextAnchor.h"
#include "store/WorkingFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using How = Anchoring::Placement::How;
Q_DECLARE_METATYPE(How)

namespace {

const QString Before = QStringLiteral(u"در آغاز سخن از آداب خواندن گفته شد و پس از آن ");
const QString Quote = QStringLiteral(u"خواندن آرام و با تأمل");
const QString After = QStringLiteral(u" سفارش شد تا معنای هر سطر روشن شود.");

Anchoring::Placement place(const QString &text, int start, int end, const QString &now)
{
    const TextAnchor anchor = TextAnchor::around(text, start, end);
    return Anchoring::locate(anchor, now, [](QStringView t, QList<int> *origin) { return TextFold::fold(t, origin); });
}

StudyNote sample(const QString &textId, const QString &quote, StudyNote::Colour colour, const QString &note)
{
    StudyNote made;
    made.textId = textId;
    made.anchor = TextAnchor::around(Before + quote + After, int(Before.size()), int(Before.size() + quote.size()));
    made.colour = colour;
    made.note = note;
    made.reference = QStringLiteral(u"کتاب یک › فصل › دوم");
    return made;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestNotes : public QObject
{
    Q_OBJECT

private slots:
    void anchors_data();
    void anchors();
    void storeKeepsNotes();
    void badFileSetAside_data();
    void badFileSetAside();
    void nameRefused_data();
    void nameRefused();
    void lockedFileLeftAlone();
    void exchangeRoundTrip();
    void readableExports();
    void hostileImport_data();
    void hostileImport();
    void formatByEnding_data();
    void formatByEnding();
};

void TestNotes::anchors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quote");
    // Which occurrence of the quote was chosen, from 0.
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QString>("now");
    QTest::addColumn<How>("how");
    // What the placement covers in the new text; empty when lost.
    QTest::addColumn<QString>("placed");
    // Where it starts in the new text; -1 when lost.
    QTest::addColumn<int>("start");

    const QString text = Before + Quote + After;
    const QString added = QStringLiteral(u"بندی تازه که پیش از همه آمد.\n\n");
    QTest::newRow("text unchanged") << text << Quote << 0 << text << How::Exact << Quote << int(Before.size());
    QTest::newRow("a paragraph added before")
        << text << Quote << 0 << added + text << How::Exact << Quote << int(added.size() + Before.size());
    const QString changed = QStringLiteral(u"خواندن آهسته و با تأمل");
    QTest::newRow("a word changed inside the quote")
        << text << Quote << 0 << QString(text).replace(Quote, changed) << How::Context << changed << int(Before.size());
    // Marks and the other forms of kaf and yeh: the search's folding.
    const QString written = QStringLiteral(u"خوانْدن آرام و با تأمّل");
    QTest::newRow("other letter forms and marks")
        << text << Quote << 0 << QString(text).replace(Quote, written) << How::Folded << written << int(Before.size());
    const QString arabic = QStringLiteral(u"خواندن آرام و با تأمل").replace(QChar(0x06CC), QChar(0x064A));
    QTest::newRow("Arabic letters, a paragraph added")
        << QStringLiteral(u"ای کاش یکی بود") << QStringLiteral(u"یکی") << 0 << added + QStringLiteral(u"اي كاش يكي بود")
        << How::Folded << QStringLiteral(u"يكي") << int(added.size() + 7);
    Q_UNUSED(arabic)
    // The same words twice: the context tells them apart, even moved.
    const QString twice = QStringLiteral(
        u"نخست گفت: صبر کلید گشایش است. سپس در پایان باز گفت: صبر کلید گشایش است، و رفت.");
    const QString words = QStringLiteral(u"صبر کلید");
    QTest::newRow("the quote twice, the first")
        << twice << words << 0 << added + twice << How::Exact << words << int(added.size() + twice.indexOf(words));
    QTest::newRow("the quote twice, the second") << twice << words << 1 << added + twice << How::Exact << words
                                                 << int(added.size() + twice.indexOf(words, twice.indexOf(words) + 1));
    // Both contexts changed too: the nearest of the two to the old place.
    const QString bare = QStringLiteral(u"صبر کلید") + QString(60, QLatin1Char('.')) + QStringLiteral(u"صبر کلید");
    QTest::newRow("the quote twice, the nearest")
        << twice << words << 1 << bare << How::Exact << words << int(bare.lastIndexOf(words));
    QTest::newRow("the text gone") << text << Quote << 0 << QString() << How::Lost << QString() << -1;
    QTest::newRow("the words and their context gone")
        << text << Quote << 0 << QStringLiteral(u"متنی دیگر که هیچ از آن سخن ندارد.") << How::Lost << QString() << -1;
    QTest::newRow("at the start, its first word changed")
        << Quote + After << Quote << 0
        << QString(Quote + After).replace(QStringLiteral(u"خواندن"), QStringLiteral(u"نوشتن")) << How::Context
        << QStringLiteral(u"نوشتن آرام و با تأمل") << 0;
}

void TestNotes::anchors()
{
    QFETCH(QString, text);
    QFETCH(QString, quote);
    QFETCH(int, occurrence);
    QFETCH(QString, now);
    QFETCH(How, how);
    QFETCH(QString, placed);
    QFETCH(int, start);
    qsizetype at = text.indexOf(quote);
    for (int k = 0; k < occurrence; ++k)
        at = text.indexOf(quote, at + 1);
    QVERIFY(at >= 0);
    const Anchoring::Placement found = place(text, int(at), int(at + quote.size()), now);
    QCOMPARE(found.how, how);
    QCOMPARE(found.start, start);
    QCOMPARE(found.found() ? now.mid(found.start, found.end - found.start) : QString(), placed);
}

// What is stored is there after the file is opened again, one transaction
// a change; each text has its own.
void TestNotes::storeKeepsNotes()
{
    WorkingDir dir;
    StudyNote first = sample("901", Quote, StudyNote::Colour::Green, QString());
    StudyNote second = sample("903", QStringLiteral(u"سطر دوم"), StudyNote::Colour::None,
                              QStringLiteral(u"یادداشتی\nدوخطی"));
    {
        NotesStore notes;
        QCOMPARE(notes.open(WorkingFiles::Notes).how, NotesStore::Opened::Created);
        // Nothing is added to the folder before the first note.
        QVERIFY(notes.all().isEmpty());
        QVERIFY(filesIn(dir.path()).isEmpty());
        QVERIFY(notes.add(first));
        QVERIFY(first.row > 0);
        QVERIFY(first.uid.startsWith("urn:uuid:"));
        QVERIFY(first.created.isValid());
        QVERIFY(notes.add(second));
        first.note = QStringLiteral(u"افزوده");
        first.colour = StudyNote::Colour::Pink;
        QVERIFY(notes.update(first));
    }
    NotesStore notes;
    const NotesStore::Outcome opened = notes.open(WorkingFiles::Notes);
    QCOMPARE(opened.how, NotesStore::Opened::Ready);
    QVERIFY(opened.message.isEmpty());
    QCOMPARE(notes.all().size(), 2);
    const QList<StudyNote> of901 = notes.forText("901");
    QCOMPARE(of901.size(), 1);
    QCOMPARE(of901.first().note, QStringLiteral(u"افزوده"));
    QCOMPARE(of901.first().colour, StudyNote::Colour::Pink);
    QCOMPARE(of901.first().anchor, first.anchor);
    QCOMPARE(of901.first().uid, first.uid);
    QCOMPARE(notes.forText("903").first().note, second.note);
    QVERIFY(notes.remove(second.row));
    QVERIFY(!notes.remove(second.row));
    QCOMPARE(notes.all().size(), 1);
    QCOMPARE(filesIn(dir.path()), QStringList{WorkingFiles::Notes});
}

void TestNotes::badFileSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not a database") << "noise";
    QTest::newRow("another program's database") << "foreign";
    QTest::newRow("ours, cut short") << "truncated";
    QTest::newRow("ours, tables missing") << "emptied";
}

// A damaged or foreign file is moved aside whole (journal too) and a new
// one made: the bytes that were there are all kept, and nothing is lost.
void TestNotes::badFileSetAside()
{
    QFETCH(QString, kind);
    WorkingDir dir;
    const QString path = dir.filePath(WorkingFiles::Notes);
    if (kind == "noise") {
        writeFile(path, QByteArray(5000, '\x7f'));
    } else if (kind == "foreign") {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE notes (x); INSERT INTO notes VALUES (1);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    } else {
        {
            NotesStore notes;
            notes.open(path);
            for (int k = 0; k < 200; ++k) {
                StudyNote note = sample("901", Quote + QString::number(k), StudyNote::Colour::Blue, QString(500, 'n'));
                QVERIFY(notes.add(note));
            }
        }
        if (kind == "truncated") {
            QFile file(path);
            QVERIFY(file.resize(file.size() / 2 + 100));
        } else {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            sqlite3_exec(db, "DROP TABLE notes;", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
    }
    // A journal beside a file that is not ours belongs to that file.
    const bool ours = kind == "truncated" || kind == "emptied";
    if (!ours)
        writeFile(path + "-journal", "not a journal of this file");
    const QByteArray was = readFile(path);

    NotesStore notes;
    const NotesStore::Outcome opened = notes.open(path);
    QCOMPARE(opened.how, NotesStore::Opened::SetAside);
    QVERIFY(opened.message.contains(QStringLiteral(u"کنار گذاشته شد")));
    QVERIFY(opened.message.contains(QFileInfo(opened.keptAs).fileName()));
    QVERIFY(QFileInfo(opened.keptAs).fileName().startsWith("notes.db.damaged-"));
    QCOMPARE(readFile(opened.keptAs), was);
    if (!ours)
        QCOMPARE(readFile(opened.keptAs + "-journal"), QByteArray("not a journal of this file"));
    QVERIFY(notes.all().isEmpty());
    StudyNote note = sample("901", Quote, StudyNote::Colour::Yellow, QString());
    QVERIFY(notes.add(note));
    NotesStore again;
    QCOMPARE(again.open(path).how, NotesStore::Opened::Ready);
    QCOMPARE(again.all().size(), 1);
    QCOMPARE(readFile(opened.keptAs), was);
}

void TestNotes::nameRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a file elsewhere") << "link";
    QTest::newRow("a link to nowhere") << "dangling";
    QTest::newRow("a fifo") << "fifo";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("its journal a link") << "journal";
}

// A name that is no plain file is neither opened, nor moved, nor written
// through; the reader is told, and notes are not kept this time.
void TestNotes::nameRefused()
{
    QFETCH(QString, kind);
    WorkingDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("precious");
    writeFile(target, "someone else's file");
    const QString path = dir.filePath(WorkingFiles::Notes);
    if (kind == "link")
        QVERIFY(QFile::link(target, path));
    else if (kind == "dangling")
        QVERIFY(QFile::link(elsewhere.filePath("none"), path));
    else if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(WorkingFiles::Notes));
    else
        QVERIFY(QFile::link(target, path + "-journal"));
    const QStringList before = filesIn(dir.path());

    NotesStore notes;
    const NotesStore::Outcome opened = notes.open(path);
    QCOMPARE(opened.how, NotesStore::Opened::Refused);
    QVERIFY(!opened.message.isEmpty());
    QVERIFY(!notes.isOpen());
    StudyNote note = sample("901", Quote, StudyNote::Colour::Yellow, QString());
    QVERIFY(!notes.add(note));
    QCOMPARE(filesIn(dir.path()), before);
    QCOMPARE(readFile(target), QByteArray("someone else's file"));
    QVERIFY(!QFileInfo::exists(elsewhere.filePath("none")));
}

// A file another program holds is waited for, then left: a busy file is not
// a damaged one.
void TestNotes::lockedFileLeftAlone()
{
    WorkingDir dir;
    const QString path = dir.filePath(WorkingFiles::Notes);
    {
        NotesStore notes;
        notes.open(path);
        StudyNote note = sample("901", Quote, StudyNote::Colour::Yellow, QString());
        QVERIFY(notes.add(note));
    }
    std::thread holder = holdLock(path, 1500);
    NotesStore notes;
    const NotesStore::Outcome opened = notes.open(path, 100);
    holder.join();
    QCOMPARE(opened.how, NotesStore::Opened::Failed);
    QVERIFY(!opened.message.isEmpty());
    QCOMPARE(filesIn(dir.path()), QStringList{WorkingFiles::Notes});
    QCOMPARE(notes.open(path).how, NotesStore::Opened::Ready);
    QCOMPARE(notes.all().size(), 1);
}

// Exported to JSON and read back into another file: the same notes, and
// reading it again adds none twice.
void TestNotes::exchangeRoundTrip()
{
    WorkingDir dir;
    NotesStore source;
    source.open("one.db");
    StudyNote plain = sample("901", Quote, StudyNote::Colour::Yellow, QString());
    StudyNote noted = sample("9'03\"", QStringLiteral(u"«گفت» <b>&amp;</b> # *"), StudyNote::Colour::None,
                             QStringLiteral(u"سطر یک\nسطر دو \"نقل\""));
    StudyNote blue = sample("904", QStringLiteral(u"آبی"), StudyNote::Colour::Blue, QStringLiteral(u"چرا؟"));
    for (StudyNote *note : {&plain, &noted, &blue})
        QVERIFY(source.add(*note));
    StudyNote mark = sample("911", QStringLiteral(u"سطر ۱۲ از متن"), StudyNote::Colour::None, QString());
    mark.created = QDateTime::fromString("2025-03-01T10:00:00.000Z", Qt::ISODateWithMs);

    NotesExchange::Collection out{source.all(), {mark}};
    const QByteArray json = NotesExchange::write(out, NotesExchange::Format::Json, QDateTime::currentDateTimeUtc());
    const QJsonObject top = QJsonDocument::fromJson(json).object();
    QCOMPARE(top.value("@context").toString(), QString("http://www.w3.org/ns/anno.jsonld"));
    QCOMPARE(top.value("type").toString(), QString("AnnotationCollection"));
    QCOMPARE(top.value("total").toInt(), 4);
    const QJsonObject item = top.value("first").toObject().value("items").toArray().at(0).toObject();
    QCOMPARE(item.value("type").toString(), QString("Annotation"));
    const QJsonObject target = item.value("target").toObject();
    QCOMPARE(target.value("selector").toArray().at(0).toObject().value("type").toString(),
             QString("TextQuoteSelector"));

    const NotesExchange::Read back = NotesExchange::readJson(json);
    QVERIFY(back.error.isEmpty());
    QCOMPARE(back.skipped, 0);
    QCOMPARE(back.collection.notes.size(), 3);
    QCOMPARE(back.collection.bookmarks.size(), 1);
    QCOMPARE(back.collection.bookmarks.first().textId, QString("911"));
    QCOMPARE(back.collection.bookmarks.first().anchor, mark.anchor);
    QCOMPARE(back.collection.bookmarks.first().created, mark.created);
    const QList<StudyNote> held = source.all();
    for (int k = 0; k < held.size(); ++k) {
        const StudyNote &a = held.at(k);
        const StudyNote &b = back.collection.notes.at(k);
        QCOMPARE(b.uid, a.uid);
        QCOMPARE(b.textId, a.textId);
        QCOMPARE(b.anchor, a.anchor);
        QCOMPARE(b.colour, a.colour);
        QCOMPARE(b.note, a.note);
        QCOMPARE(b.reference, a.reference);
        QCOMPARE(b.created, a.created);
        QCOMPARE(b.modified, a.modified);
    }

    NotesStore other;
    other.open("two.db");
    StudyNote own = sample("904", QStringLiteral(u"از آن خودش"), StudyNote::Colour::Green, QString());
    QVERIFY(other.add(own));
    std::optional<NotesStore::Merged> merged = other.merge(back.collection.notes);
    QVERIFY(merged);
    QCOMPARE(merged->added, 3);
    QCOMPARE(other.all().size(), 4);
    // Again, and into the file it came from: nothing twice.
    merged = other.merge(back.collection.notes);
    QCOMPARE(merged->added, 0);
    QCOMPARE(merged->unchanged, 3);
    QCOMPARE(other.all().size(), 4);
    merged = source.merge(back.collection.notes);
    QCOMPARE(merged->added, 0);
    QCOMPARE(source.all().size(), 3);
    // The same words made on another computer are one note; a newer note
    // there replaces the older one here.
    StudyNote elsewhere = held.first();
    elsewhere.uid = StudyNote::newUid();
    elsewhere.note = QStringLiteral(u"نوشته در رایانهٔ دیگر");
    elsewhere.modified = QDateTime::currentDateTimeUtc().addSecs(60);
    merged = other.merge({elsewhere});
    QCOMPARE(merged->added, 0);
    QCOMPARE(merged->updated, 1);
    QCOMPARE(other.all().size(), 4);
    const QList<StudyNote> updated = other.forText(elsewhere.textId);
    QVERIFY(std::any_of(updated.cbegin(), updated.cend(),
                        [&](const StudyNote &note) { return note.note == elsewhere.note; }));
}

// Markdown and HTML carry the words, the note and the reference, the
// stored words taken as text and never as markup.
void TestNotes::readableExports()
{
    StudyNote noted = sample("903", QStringLiteral(u"<script>alert(1)</script> # عنوان"), StudyNote::Colour::Pink,
                             QStringLiteral(u"یادداشت *مهم*"));
    StudyNote mark = sample("911", QStringLiteral(u"سطر نخست"), StudyNote::Colour::None, QString());
    mark.reference = QStringLiteral(u"کتاب دو › آخر");
    const NotesExchange::Collection all{{noted}, {mark}};
    const QString html = QString::fromUtf8(NotesExchange::write(all, NotesExchange::Format::Html, QDateTime()));
    QVERIFY(html.contains("dir=\"rtl\""));
    QVERIFY(html.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    QVERIFY(!html.contains("<script>"));
    QVERIFY(html.contains(QStringLiteral(u"یادداشت *مهم*")));
    QVERIFY(html.contains(QStringLiteral(u"کتاب یک › فصل › دوم")));
    QVERIFY(html.contains(QStringLiteral(u"کتاب دو › آخر")));
    QVERIFY(html.contains("<mark class=\"pink\">"));
    const QString markdown = QString::fromUtf8(NotesExchange::write(all, NotesExchange::Format::Markdown, QDateTime()));
    QVERIFY(markdown.contains(QStringLiteral(u"> \\<script\\>alert(1)\\</script\\> \\# عنوان")));
    QVERIFY(markdown.contains(QStringLiteral(u"یادداشت \\*مهم\\*")));
    QVERIFY(markdown.contains(QStringLiteral(u"### کتاب یک › فصل › دوم")));
    QVERIFY(markdown.contains(QStringLiteral(u"## نشانک‌ها")));
    QVERIFY(markdown.indexOf(QStringLiteral(u"کتاب دو › آخر"))
            > markdown.indexOf(QStringLiteral(u"## نشانک‌ها")));
}

void TestNotes::hostileImport_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("skipped");
    const QByteArray good = R"({"type":"Annotation","id":"urn:uuid:1","motivation":"highlighting",
        "target":{"source":"urn:sorvand:text:901","styleClass":"green",
        "selector":[{"type":"TextQuoteSelector","exact":"abc","prefix":"","suffix":""},
                    {"type":"TextPositionSelector","start":3,"end":6}]}})";
    QTest::newRow("one annotation") << good << true << 1 << 0;
    QTest::newRow("not JSON") << QByteArray("{\"type\": ") << false << 0 << 0;
    QTest::newRow("another kind of document") << QByteArray(R"({"type":"Other"})") << false << 0 << 0;
    QTest::newRow("too large") << QByteArray(NotesExchange::MaxFileBytes + 1, ' ') << false << 0 << 0;
    QTest::newRow("deeply nested") << (QByteArray(5000, '[') + QByteArray(5000, ']')) << false << 0 << 0;
    QByteArray offsets = good;
    offsets.replace("\"start\":3", "\"start\":\"3\"");
    QTest::newRow("an offset as a string") << "[" + good + "," + offsets + "]" << true << 1 << 1;
    QByteArray negative = good;
    negative.replace("\"start\":3", "\"start\":-3");
    QTest::newRow("a negative offset") << "[" + negative + "]" << true << 0 << 1;
    QByteArray huge = good;
    huge.replace("\"end\":6", "\"end\":1e300");
    QTest::newRow("an offset too large") << "[" + huge + "]" << true << 0 << 1;
    QByteArray foreign = good;
    foreign.replace("urn:sorvand:text:901", "https://example.org/page");
    QTest::newRow("another program's target") << "[" + foreign + "]" << true << 0 << 1;
    QByteArray control = good;
    control.replace("text:901", "text:9%0A01");
    QTest::newRow("an id with a line break") << "[" + control + "]" << true << 0 << 1;
    QByteArray longQuote = good;
    longQuote.replace("\"exact\":\"abc\"", "\"exact\":\"" + QByteArray(TextAnchor::MaxQuote + 1, 'q') + "\"");
    QTest::newRow("a quote too long") << "[" + longQuote + "]" << true << 0 << 1;
    QByteArray typed = good;
    typed.replace("\"exact\":\"abc\"", "\"exact\":[1,2]");
    QTest::newRow("a quote of the wrong type") << "[" + typed + ",7,null]" << true << 0 << 3;
    QByteArray noQuote = good;
    noQuote.replace("TextQuoteSelector", "XPathSelector");
    QTest::newRow("no quote") << "[" + noQuote + "]" << true << 0 << 1;
    QByteArray many = "[";
    for (int k = 0; k < NotesExchange::MaxItems + 5; ++k)
        many += (k ? "," : "") + QByteArray("{}");
    QTest::newRow("too many items") << many + "]" << true << 0 << NotesExchange::MaxItems + 5;
}

void TestNotes::hostileImport()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(int, notes);
    QFETCH(int, skipped);
    const NotesExchange::Read read = NotesExchange::readJson(json);
    QCOMPARE(read.error.isEmpty(), readable);
    QCOMPARE(read.collection.notes.size(), notes);
    QCOMPARE(read.skipped, skipped);
    for (const StudyNote &note : read.collection.notes) {
        QVERIFY(note.anchor.start >= 0 && note.anchor.end >= note.anchor.start);
        QCOMPARE(note.colour, StudyNote::Colour::Green);
        QCOMPARE(note.textId, QString("901"));
    }
}

void TestNotes::formatByEnding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    using F = NotesExchange::Format;
    QTest::newRow("markdown") << "notes.md" << int(F::Markdown);
    QTest::newRow("html") << "/tmp/a b/یادداشت.HTML" << int(F::Html);
    QTest::newRow("htm") << "x.htm" << int(F::Html);
    QTest::newRow("json") << "backup.Json" << int(F::Json);
    QTest::newRow("none") << "notes" << int(F::Unknown);
    QTest::newRow("other") << "notes.txt" << int(F::Unknown);
}

void TestNotes::formatByEnding()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QCOMPARE(int(NotesExchange::formatOf(name)), format);
}

QTEST_GUILESS_MAIN(TestNotes)
#include "TestNotes.moc"
