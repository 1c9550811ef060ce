#include "app/MainWindow.h"
#include "app/ReaderPage.h"
#include "app/ReaderState.h"
#include "contrib/BookTextEdit.h"
#include "contrib/addItem.h"
#include "search/ReadingPane.h"
#include "search/ShownText.h"
#include "store/DBConnection.h"
#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/Statement.h"
#include "store/WorkingFiles.h"
#include "support/ModalAnswerer.h"
#include "support/TestSupport.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"
#include "tree/MyBooksWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A library of a book "900" with the texts `texts` (id and text) and a
// user's book "12345" whose name is `bookName`.
void writeLibrary(const QString &file, const QList<std::pair<QString, QString>> &texts, const QString &bookName)
{
    DBConnection db(file);
    QVERIFY(db.run("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, "
                   "ordering NUMERIC, Date DATE, BookId NUMERIC);"
                   "CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);"
                   "INSERT INTO table1 VALUES (900, 'کتاب', 0, 0, 0, 1, '', 0);"));
    Statement row(&db, "INSERT INTO table1 VALUES (?1, ?2, ?3, ?4, 0, 1, '', 0);");
    Statement text(&db, "INSERT INTO table1Value VALUES (?1, ?1, ?2, '', 0);");
    for (const auto &[id, body] : texts) {
        row.bind(1, id);
        row.bind(2, QStringLiteral("متن ") + id);
        row.bind(3, QStringLiteral("900"));
        row.bind(4, QStringLiteral("1"));
        text.bind(1, id);
        text.bind(2, body);
        QVERIFY(row.run() && text.run());
    }
    row.bind(1, QStringLiteral("12345"));
    row.bind(2, bookName);
    row.bind(3, QStringLiteral("12"));
    row.bind(4, QStringLiteral("0"));
    QVERIFY(row.run());
    QVERIFY2(db.errors.isEmpty(), qPrintable(db.lastError()));
}

QString storedText(const QString &file, const QString &id)
{
    DBConnection db(file);
    Statement read(&db, "SELECT Text FROM table1Value WHERE idText = ?1;");
    read.bind(1, id);
    return read.next() ? read.text(0) : QString();
}

// Lays the whole document out, as scrolling to its end would.
void layOutWhole(QTextDocument *document)
{
    document->documentLayout()->blockBoundingRect(document->lastBlock());
}

qsizetype longestBlock(const QTextDocument *document)
{
    qsizetype longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.length());
    return longest;
}

const QString cutNote = QString::fromUtf8("نویسه‌ی نخست آن از");
const QString brokenNote = QString::fromUtf8("برای نمایش شکسته شده‌اند");

void showAndWait(MainWindow &window)
{
    window.showNormal();
    window.resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace

class TestLongTexts : public QObject
{
    Q_OBJECT

private slots:
    void shownBounded_data();
    void shownBounded();
    void stateDoesNotReopenAnUnfinishedText();
    void longNamesInTheTree();
    void bookWithALongTitleStored_data();
    void bookWithALongTitleStored();
};

void TestLongTexts::shownBounded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("broken");
    const QString word = QString::fromUtf8("سلام ");
    // About 50 MB stored: one paragraph of one letter, without a blank.
    QTest::newRow("50 MB, one paragraph, no blank") << QString(25000000, QChar(0x0628)) << true << true;
    QString lines;
    for (int line = 0; lines.size() < 2000000; ++line)
        lines += word.repeated(40) + QString::number(line) + QLatin1Char('\n');
    QTest::newRow("4 MB of short lines") << lines << true << false;
    QTest::newRow("one paragraph with blanks") << word.repeated(60000) << false << true;
    QTest::newRow("rich text with a long word") << "<p>" + QString(300000, QChar(0x0633)) + "</p>" << false << true;
    QTest::newRow("a letter pair at every break") << QString::fromUtf8("😀").repeated(30000) << false << true;
    QTest::newRow("short text, shown as it is") << word.repeated(100) << false << false;
}

// A very long text or paragraph is shown bounded, with a note, and laid out
// in bounded time; the stored text stays whole, and a short one is shown as
// it is.
void TestLongTexts::shownBounded()
{
    QFETCH(QString, text);
    QFETCH(bool, cut);
    QFETCH(bool, broken);
    WorkingDir dir;
    writeLibrary(dir.filePath("db"), {{"901", text}}, QStringLiteral("کتاب من"));
    MainWindow window;
    showAndWait(window);
    window.readerPage()->showStoredText("901");
    QTextDocument *document = window.readerPage()->pane()->document();
    layOutWhole(document);
    const QString shown = document->toPlainText();
    QVERIFY(shown.size() <= ShownText::MaxCharacters + 1000);
    QVERIFY(longestBlock(document) <= ShownText::MaxParagraph + 1);
    QCOMPARE(shown.contains(cutNote), cut);
    QCOMPARE(shown.contains(brokenNote), broken);
    if (!cut && !broken)
        QCOMPARE(shown, text);
    // Nothing lost between the pieces, no pair of a letter split.
    if (!cut && broken && !text.startsWith("<")) {
        QString pieces = shown.section(QStringLiteral("\n\n"), 1);
        QCOMPARE(pieces.remove('\n').remove(' ').size(), QString(text).remove(' ').size());
    }
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        QVERIFY(!block.text().endsWith(QChar(0xd83d)));
    QCOMPARE(storedText(dir.filePath("db"), "901"), text);
}

// The state file opens its text again only once the last start finished
// opening it: a text noted as being opened when the program ended is not
// opened by itself, so a text that hangs cannot hang every start.
void TestLongTexts::stateDoesNotReopenAnUnfinishedText()
{
    WorkingDir dir;
    const QString huge(25000000, QChar(0x0628));
    writeLibrary(dir.filePath("db"), {{"901", huge}, {"902", QStringLiteral("متن کوتاه")}}, QStringLiteral("کتاب"));
    const QString state = dir.filePath(WorkingFiles::ReaderState);
    ReaderState pointing;
    pointing.textId = "901";
    // The reading tab in front: its pane is painted at once.
    pointing.tab = 1;
    QVERIFY(pointing.save(state));
    {
        // The state points at the 50 MB paragraph: shown bounded, and once
        // painted it is opened, the note gone.
        MainWindow window;
        QCOMPARE(ReaderState::load(state).opening, QStringLiteral("901"));
        showAndWait(window);
        QCOMPARE(window.readerPage()->shownTextId(), QStringLiteral("901"));
        QTRY_COMPARE(ReaderState::load(state).opening, QString());
        QCOMPARE(ReaderState::load(state).textId, QStringLiteral("901"));
    }
    {
        // Ended before the pane was ever painted, as a hang ends.
        MainWindow ended;
        QCOMPARE(ReaderState::load(state).opening, QStringLiteral("901"));
    }
    MainWindow next;
    showAndWait(next);
    QVERIFY(next.readerPage()->shownTextId() != QStringLiteral("901"));
    next.close();
    QCOMPARE(ReaderState::load(state).textId, QString());
    QCOMPARE(ReaderState::load(state).opening, QString());
    // Opened by hand, it is a text like any other again.
    {
        MainWindow again;
        again.readerPage()->showStoredText("902");
        again.close();
    }
    MainWindow last;
    showAndWait(last);
    QCOMPARE(last.readerPage()->shownTextId(), QStringLiteral("902"));
}

// A 10 MB name is shown cut in the library tree and in the user's books,
// and kept whole in the library.
void TestLongTexts::longNamesInTheTree()
{
    WorkingDir dir;
    const QString name = QString::fromUtf8("نام ").repeated(2500000);
    writeLibrary(dir.filePath("db"), {{"901", QStringLiteral("متن")}}, name);
    const auto rowOf = [](const DBModel &model, const QString &id) {
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex level = pending.takeLast();
            for (int row = 0; row < model.rowCount(level); ++row) {
                if (model.index(row, 1, level).data().toString() == id)
                    return model.index(row, 0, level).data().toString();
                pending.append(model.index(row, 0, level));
            }
        }
        return QString();
    };
    MainWindow window;
    showAndWait(window);
    const QString shown = rowOf(*window.treeModel(), "12345");
    QVERIFY(!shown.isEmpty());
    QVERIFY(shown.size() <= DisplayText::MaxRowLength);
    QVERIFY(name.startsWith(shown.chopped(1)));
    DBConnection db(dir.filePath("db"));
    LibraryAccess library(&db);
    MyBooksWindow books(&library);
    books.show();
    QVERIFY(QTest::qWaitForWindowExposed(&books));
    QVERIFY(rowOf(*books.model, "12345").size() <= DisplayText::MaxRowLength);
    QCOMPARE(library.name("12345"), name);
}

void TestLongTexts::bookWithALongTitleStored_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("longName"); // the name stored whole
    const QString line = QString(500000, QChar(0x0646));
    const QString spaced = QString::fromUtf8("نام ").repeated(250000);
    QTest::newRow("the book's name, one megabyte") << line + "\n<s>فصل\nمتن" << line;
    QTest::newRow("the book's name with blanks") << spaced + "\n<s>فصل\nمتن" << spaced.trimmed();
    QTest::newRow("a section's title") << QString::fromUtf8("کتاب\n<s>") + line + "\nمتن" << line;
}

// A book pasted with a name or a section title that is one 1 MB line is
// stored whole, and shows at once in the tree, cut there.
void TestLongTexts::bookWithALongTitleStored()
{
    QFETCH(QString, pasted);
    QFETCH(QString, longName);
    WorkingDir dir;
    writeLibrary(dir.filePath("db"), {{"901", QStringLiteral("متن")}}, QStringLiteral("کتاب من"));
    MainWindow window;
    showAndWait(window);
    ModalAnswerer script;
    script
        .handle<addItem>([&](addItem *form) {
            form->plainTextEdit->setBookText(pasted);
            form->pushButton->click();
        })
        .pressStarting(QMessageBox::Ok, QString::fromUtf8("ایجاد مطلب یا کتاب"), QString());
    window.findChild<QPushButton *>("pushButtonAdd")->click();
    QVERIFY(script.done());
    // The new book and its sections as the tree paints them.
    window.treeView()->expandAll();
    window.treeView()->viewport()->grab();
    DBConnection db(dir.filePath("db"));
    Statement named(&db, "SELECT count(*) FROM table1 WHERE Name = ?1;");
    named.bind(1, longName);
    QVERIFY(named.next());
    QCOMPARE(named.integer(0), qint64(1));
    // Every row the tree shows is cut to a row's length.
    const QAbstractItemModel &model = *window.treeModel();
    QModelIndexList pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex level = pending.takeLast();
        for (int row = 0; row < model.rowCount(level); ++row) {
            const QModelIndex name = model.index(row, 0, level);
            QVERIFY(name.data().toString().size() <= DisplayText::MaxRowLength);
            pending.append(name);
        }
    }
}

QTEST_MAIN(TestLongTexts)
#include "TestLongTexts.moc"
