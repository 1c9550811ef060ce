#include "app/MainWindow.h"
#include "app/ReaderPage.h"
#include "resources/AppFonts.h"
#include "resources/Theme.h"
#include "search/DBSearch.h"
#include "search/FindBar.h"
#include "search/Highlighter.h"
#include "search/HitSnippet.h"
#include "search/ReadingPane.h"
#include "search/ResultDelegate.h"
#include "search/SearchExpression.h"
#include "search/SearchPage.h"
#include "search/SearchResults.h"
#include "search/TermFilter.h"
#include "store/DBConnection.h"
#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "store/Utility.h"
#include "support/SyntheticCorpus.h"
#include "support/TestSupport.h"
#include "tree/DbTreeView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <memory>
#include <thread>

namespace {

// One text of a fixture library; `node` false leaves its tree row out.
struct Entry
{
    // Kept as a string because ids are compared as strings later: the source model gives back
    // "120", and a text without its tree row gives an empty id.
    QString id;
    QString title;
    QString text;
    // Row 900 is the folder that writeLibrary puts into each library. The value "0" places a text
    // at the top level instead, which the tool tip case relies on.
    QString parent = QStringLiteral("900");
    bool node = true;
};

// Turns a UTF-16 literal into a QString. Letters that look alike, such as U+064A and U+06CC, can
// be written as escapes, so the code point under test is visible in the source.
QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// What foldTerm may put behind a base letter, here without the star: nine marks and the non-joiner
// U+200C. The order of the alternatives counts, because the pattern cases compare whole strings
// and not what they match.
const QString markGroup = u(u"(\u0651|\u064E|\u0650|\u064F|\u064B|\u064D|\u064C|\u0652|\u0670|\u200C)");

// Creates both tables and fills them from the entries. It must return void, because QVERIFY2
// leaves the function it stands in with a plain return.
void writeLibrary(const QString &file, const QList<Entry> &entries)
{
    DBConnection db(file);
    db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, ordering "
            "NUMERIC, "
            "Date DATE, BookId NUMERIC);",
            "ok");
    db.exec("CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);", "ok");
    // The parent of every entry that names no other. Its name is what the tool tip of a result
    // shows as the folder line.
    db.exec("INSERT INTO table1 VALUES (900, 'folder', 0, 0, 0, 0, '', 0);", "ok");
    for (const Entry &entry : entries) {
        // The quoted id goes into both tables, which is what ties a text to its title. With node
        // false only the text row is written, so a search finds a text that has neither title nor
        // id.
        const QString id = DBConnection::quote(entry.id);
        if (entry.node)
            db.exec(QString("INSERT INTO table1 VALUES (%1, %2, %3, 1, 0, 0, '', 0);")
                        .arg(id, DBConnection::quote(entry.title), DBConnection::quote(entry.parent)),
                    "ok");
        // Both values are passed in one arg call, so they are replaced in a single pass. With two
        // chained calls, a "%1" or "%2" inside a text would be taken for a placeholder. The id
        // fills the first two columns.
        db.exec(QString("INSERT INTO table1Value VALUES (%1, %1, %2, '', 0);").arg(id, DBConnection::quote(entry.text)),
                "ok");
    }
    QVERIFY2(db.errors.isEmpty(), qPrintable(db.errors.join('\n')));
}

// Every case of letter folding gets its own text, so that each query's
// complete hit list shows both what it must find and what it must not.
QList<Entry> foldingLibrary()
{
    // Position counts as well as content: text 117 is read elsewhere as at(16), and hits are
    // expected in this order. New entries therefore belong behind the existing ones, and each one
    // changes what the queries without terms must list.
    return {
        {"101", "ali-fa", u(u"سلام بر عل\u06CC امروز")},
        {"102", "ali-ar", u(u"قال عل\u064A")},
        {"103", "ali-marks", u(u"\u0639\u064E\u0644\u0650\u064A\u0651 آمد")},
        {"104", "ali-maksura", u(u"عل\u0649 رفت")},
        {"105", "alireza", u(u"عل\u06CCرضا آمد")},
        {"106", "alireza-shadda", u(u"عل\u06CC\u0651رضا آمد")},
        {"107", "kitab-fa", u(u"\u06A9تاب خوب")},
        {"108", "kitab-ar", u(u"هذا \u0643تاب")},
        {"109", "amr-plain", u(u"\u0627مر شد")},
        {"110", "amr-madda", u(u"\u0622مر شد")},
        {"111", "amr-hamza-above", u(u"\u0623مر شد")},
        {"112", "amr-hamza-below", u(u"\u0625مر شد")},
        {"113", "momen-waw", u(u"م\u0648من")},
        {"114", "momen-hamza", u(u"م\u0624من")},
        {"115", "fatemeh-heh", u(u"فاطم\u0647")},
        {"116", "fatemeh-marbuta", u(u"فاطم\u0629")},
        {"117", "two-lines", u(u"حسن آمد\nو سپس\nحسین رفت")},
        {"118", "hasan-only", u(u"حسن تنها")},
        {"119", u(u"نرگس"), u(u"متنی دیگر")},
        {"120", "trashed", u(u"زمرد سبز"), TableCodes::Trash},
        {"121", "latin", "The Quran text"},
        {"122", "nine-words", u(u"یک دو سه چهار پنج شش هفت هشت نه")},
        {"123", "eight-words", u(u"یک دو سه چهار پنج شش هفت هشت")},
        {"124", "maktab", u(u"م\u06A9تب")},
        {"125", "ketabha", u(u"\u06A9تابها")},
        {"126", "bakr", u(u"ب\u06A9ر")},
        {"127", "kar-bad", u(u"\u06A9ار بد")},
        {"128", "mikonad-joiner", u(u"او م\u06CC\u200Cکند")},
        {"129", "mikonad-plain", u(u"او م\u06CCکند")},
        {"130", "alireza-joiner", u(u"عل\u06CC\u200Cرضا آمد")},
        {"131", "sabr-omid", u(u"صبر و امید")},
        {"132", "joiner-after-maksura", u(u"هد\u0649\u200Cها")},
        {"133", "joiner-first", u(u"\u200Cاو م\u06CC\u200Cکند")},
        {"134", "hoda-tanween", u(u"هد\u0649\u064B")},
        {"999", "", u(u"یتیم"), "900", false},
    };
}

// Expected titles for a query that lists everything. They are sorted the way sortedTitles sorts,
// and the empty title of text 999 is included.
QStringList allTitles()
{
    QStringList titles;
    for (const Entry &entry : foldingLibrary())
        titles.append(entry.title);
    titles.sort();
    return titles;
}

// Reads one column from top to bottom as strings. Row order is kept, so comparing two such lists
// also compares the order of the hits.
QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(model->index(row, column).data().toString());
    return values;
}

// One search's outcome and the result list that shows its hits.
struct Searched
{
    SearchOutcome outcome;
    std::unique_ptr<SearchResults> list = std::make_unique<SearchResults>();

    QStringList column(int c) const { return ::column(list.get(), c); }
};

// Runs a search as the search button does: the outcome, shown in a list.
Searched runSearch(DBSearch &search, const QString &query)
{
    Searched searched;
    // Every search's result list must keep the model rules.
    QAbstractItemModelTester tester(searched.list.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    searched.outcome = search.search(query);
    searched.list->setHits(searched.outcome.hits);
    return searched;
}

QStringList sortedTitles(const Searched &searched)
{
    QStringList titles = searched.column(0);
    titles.sort();
    return titles;
}

QStringList sortedTitles(DBSearch &search, const QString &query)
{
    return sortedTitles(runSearch(search, query));
}

// The reference for the filter: the whole pattern as one expression.
QStringList plainHits(const SearchTexts &source, const QString &pattern)
{
    const QRegularExpression expression = SearchExpression::compile(pattern, SearchExpression::Use::Filter);
    QStringList ids;
    for (int row = 0; expression.isValid() && row < source.rowCount(); ++row) {
        if (source.isLive(row) && expression.match(source.cell(row, 1)).hasMatch())
            ids.append(source.cell(row, 2));
    }
    return ids;
}

// The row of the loaded texts whose cell in `column` is `value`, or -1.
int rowWith(const SearchTexts &texts, int column, const QString &value)
{
    for (int row = 0; row < texts.rowCount(); ++row) {
        if (texts.isLive(row) && texts.cell(row, column) == value)
            return row;
    }
    return -1;
}

// Marked runs of a document as "block:start+length".
QStringList markedRuns(const QTextDocument &document)
{
    QStringList runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        for (const QTextLayout::FormatRange &range : formats) {
            if (range.format.background().color() == Theme::colour(ThemeColour::SearchMark))
                runs.append(QString("%1:%2+%3").arg(block.blockNumber()).arg(range.start).arg(range.length));
        }
    }
    return runs;
}

QStringList foldedTerms(const QString &query)
{
    return DBSearch(nullptr).makePattern(query).terms;
}

// A search page over a real library file "db" in a working directory of
// its own, searching the texts as the window has it search them.
struct Page
{
    explicit Page(const QList<Entry> &entries)
    {
        writeLibrary("db", entries);
        search.setFilterKeyColumn(DBSearch::TextColumn);
        search.loadTexts();
        box = page.findChild<QLineEdit *>("lineEdit");
        button = page.findChild<QPushButton *>("pushButton");
        count = page.findChild<QLabel *>("label_2");
        table = page.findChild<QTableView *>("tableView");
        pane = page.findChild<ReadingPane *>("textBrowser_2");
        if (table)
            tester = std::make_unique<QAbstractItemModelTester>(table->model(),
                                                                QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Every control the tests reach by its object name is there.
    bool complete() const { return box && button && count && table && pane && pane == page.hitPane(); }
    void searchFor(const QString &query) const
    {
        box->setText(query);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void clickRow(int row) const
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 0)).center());
    }
    void show(const QSize &size = QSize(900, 600))
    {
        page.resize(size);
        page.show();
    }

    WorkingDir dir;
    DBConnection db{"db"};
    LibraryAccess library{&db};
    DBSearch search{&db};
    SearchPage page{&library, &search};
    QLineEdit *box = nullptr;
    QPushButton *button = nullptr;
    QLabel *count = nullptr;
    QTableView *table = nullptr;
    ReadingPane *pane = nullptr;
    // The page's one result list must keep the model rules search after search.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void folding_data();
    void folding();
    void workedExamplePattern();
    void patternShapes_data();
    void patternShapes();
    void stripMarks_data();
    void stripMarks();
    void wordEscapes_data();
    void wordEscapes();
    void wordMeaning_data();
    void wordMeaning();
    void loneTermMeansTheSame_data();
    void loneTermMeansTheSame();
    void loadedCopy();
    void failedLoadFindsNothing();
    void invalidPatternIsQuiet();
    void filterEqualsPlainExpression();
    void longQueryEqualsShortForm_data();
    void longQueryEqualsShortForm();
    void uncompilableQuerySaysSo();
    void indexEqualsScan_data();
    void indexEqualsScan();
    void quranicScript_data();
    void quranicScript();
    void seedResultsUnchanged();
    void phraseWithSpaces_data();
    void phraseWithSpaces();
    void separatingHint_data();
    void separatingHint();
    void indexOnGeneratedCorpus();
    void searchBeforeTextsAreReady();
    void searchTabWaitsForTexts();
    void pathologicalQueryGivesUp_data();
    void pathologicalQueryGivesUp();

    void highlightSpans_data();
    void highlightSpans();
    void highlightFormat();

    void outcomeIsAValue();
    void editsFollowTheStore_data();
    void editsFollowTheStore();
    void shownListFollowsEdits_data();
    void shownListFollowsEdits();
    void pageFollowsEdits();
    void manyDeletionsLetRowsGo();
    void rowsFoundByPlace_data();
    void rowsFoundByPlace();
    void searchPageEndToEnd();
    void searchRepaintsTheListAlone();
    void searchTabInWindow();
    void openingReleasesOldHighlighter();
    void searchKeys();
    void openingScrollsToFirstMatch();
    void snippet_data();
    void snippet();
    void resultListLabelsAndToolTip();
    void bestMatchOrder_data();
    void bestMatchOrder();
    void orderOnThePage();
    void hitRowsShowBookAndFolder();
    void searchWithinBook();
    void searchWithinFromTheTree();
    void scopeOverOddTrees();
    void findBarKeysAndCount();
    void findBarFolds_data();
    void findBarFolds();

private:
    // Removed together with its contents when the test object goes, so the library file needs no
    // clean-up of its own.
    QTemporaryDir libraryDir;
    // Path of the folding library, written once in initTestCase. Cases open it through connections
    // of their own and must not write to the file, as later ones expect the same rows.
    QString libraryFile;
};

// A failed check here makes Qt Test skip the other cases, which would otherwise run without their
// library.
void TestSearch::initTestCase()
{
    QVERIFY(libraryDir.isValid());
    libraryFile = libraryDir.filePath("library");
    writeLibrary(libraryFile, foldingLibrary());
}

// Each row gives the complete list of titles a query must find, sorted, so a hit too many fails
// just like a missing one.
void TestSearch::folding_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    // A non-joiner is not a word character, so "alireza-joiner" has a word boundary behind its yeh
    // and is a hit. In "alireza-shadda" the shadda is a word character followed by another letter,
    // so no boundary comes and the title is absent.
    const QStringList ali{"ali-ar", "ali-fa", "ali-maksura", "ali-marks", "alireza-joiner"};
    const QStringList kitab{"kitab-ar", "kitab-fa"};
    QTest::newRow("whole word, not inside alireza") << u(u"عل\u06CC") << ali;
    QTest::newRow("arabic yeh in query") << u(u"عل\u064A") << ali;
    QTest::newRow("marks in query ignored") << u(u"\u0639\u064E\u0644\u0650\u06CC") << ali;
    QTest::newRow("alef maksura only itself") << u(u"عل\u0649") << QStringList{"ali-maksura"};
    QTest::newRow("persian kaf") << u(u"\u06A9تاب") << kitab;
    QTest::newRow("arabic kaf") << u(u"\u0643تاب") << kitab;
    // Folding works in one direction. The plain alef is widened to all four forms, while a form
    // typed with madda or hamza stands for itself, as the next three rows show.
    QTest::newRow("plain alef finds every alef")
        << u(u"\u0627مر") << QStringList{"amr-hamza-above", "amr-hamza-below", "amr-madda", "amr-plain"};
    QTest::newRow("madda only itself") << u(u"\u0622مر") << QStringList{"amr-madda"};
    QTest::newRow("hamza above only itself") << u(u"\u0623مر") << QStringList{"amr-hamza-above"};
    QTest::newRow("hamza below only itself") << u(u"\u0625مر") << QStringList{"amr-hamza-below"};
    QTest::newRow("waw finds waw with hamza") << u(u"م\u0648من") << QStringList{"momen-hamza", "momen-waw"};
    QTest::newRow("waw with hamza only itself") << u(u"م\u0624من") << QStringList{"momen-hamza"};
    QTest::newRow("heh finds teh marbuta") << u(u"فاطم\u0647") << QStringList{"fatemeh-heh", "fatemeh-marbuta"};
    QTest::newRow("teh marbuta only itself") << u(u"فاطم\u0629") << QStringList{"fatemeh-marbuta"};
    QTest::newRow("one term") << u(u"حسن") << QStringList{"hasan-only", "two-lines"};
    QTest::newRow("terms on different lines") << u(u"حسن/حسین") << QStringList{"two-lines"};
    QTest::newRow("semicolon separates") << u(u"حسین;حسن") << QStringList{"two-lines"};
    QTest::newRow("plus separates") << u(u"حسن+حسین") << QStringList{"two-lines"};
    // Each term has hits of its own, but no text holds both.
    QTest::newRow("all terms required") << u(u"حسن/عل\u06CC") << QStringList{};
    // The key column is the text, so a word that occurs only in the title of text 119 gives
    // nothing.
    QTest::newRow("word only in a title") << u(u"نرگس") << QStringList{};
    QTest::newRow("trashed text found") << u(u"زمرد") << QStringList{"trashed"};
    // One hit whose title is empty. That is a list with one empty string, not the empty list of a
    // search without hits.
    QTest::newRow("text without node row") << u(u"یتیم") << QStringList{""};
    QTest::newRow("latin ignores case") << "quran" << QStringList{"latin"};
    // No term is left once the blanks are gone, and a search without terms lists every text, the
    // one without a tree row included.
    QTest::newRow("blanks only list everything") << "   " << allTitles();
    QTest::newRow("separators only list everything") << ",/" << allTitles();
    // The open parenthesis makes the whole expression invalid. The outcome is an empty list and
    // not the full one that an empty pattern gives.
    QTest::newRow("invalid pattern") << u(u"عل\u06CC(") << QStringList{};
    QTest::newRow("nine terms all required") << u(u"یک/دو/سه/چهار/پنج/شش/هفت/هشت/نه") << QStringList{"nine-words"};
    QTest::newRow("eight terms") << u(u"یک/دو/سه/چهار/پنج/شش/هفت/هشت") << QStringList{"eight-words", "nine-words"};
    // The # stands for any word characters, so kaf and beh must come in this order within one
    // word. "maktab" fits with one letter between them, "bakr" has them the other way round, and
    // "kar-bad" has them in two words.
    QTest::newRow("loose mode") << u(u"\u06A9#ب") << QStringList{"ketabha", "kitab-ar", "kitab-fa", "maktab"};
    // The opening guillemet becomes ^ and the closing one $. Without multi-line matching they mean
    // the ends of the whole text: "ali-fa" has the word further in and is not found.
    QTest::newRow("guillemet anchors at text start")
        << u(u"«عل\u06CC") << QStringList{"ali-maksura", "ali-marks", "alireza-joiner"};
    QTest::newRow("guillemet anchors at text end") << u(u"رفت»") << QStringList{"ali-maksura", "two-lines"};
    QTest::newRow("arabic comma separates") << u(u"حسن\u060Cحسین") << QStringList{"two-lines"};
    QTest::newRow("arabic semicolon separates") << u(u"حسین\u061Bحسن") << QStringList{"two-lines"};
    QTest::newRow("arabic comma, both required") << u(u"صبر\u060Cامید") << QStringList{"sabr-omid"};
    QTest::newRow("arabic comma, blanks around") << u(u" صبر \u060C امید ") << QStringList{"sabr-omid"};
    const QStringList mikonad{"joiner-first", "mikonad-joiner", "mikonad-plain"};
    QTest::newRow("non-joiner optional in the text") << u(u"م\u06CCکند") << mikonad;
    QTest::newRow("non-joiner ignored in the query") << u(u"م\u06CC\u200Cکند") << mikonad;
    QTest::newRow("non-joiner anywhere in the query") << u(u"\u200Cم\u06CCک\u200Cند\u200C") << mikonad;
    // The boundary at a non-joiner works both ways. The joined spelling is found as one word, and
    // each of its parts is found as a word too, but neither part is found in "mikonad-plain".
    QTest::newRow("part before a non-joiner is a word")
        << u(u"م\u06CC") << QStringList{"joiner-first", "mikonad-joiner"};
    QTest::newRow("part after a non-joiner is a word") << u(u"کند") << QStringList{"joiner-first", "mikonad-joiner"};
    QTest::newRow("joined by a non-joiner, whole word")
        << u(u"عل\u06CCرضا") << QStringList{"alireza", "alireza-joiner", "alireza-shadda"};
    // The mark group behind a letter is what lets a term step over a non-joiner in the text. A
    // typed alef maksura has no such group, so the next letter would have to follow it directly.
    QTest::newRow("non-joiner after a letter without marks") << u(u"هد\u0649ها") << QStringList{};
    QTest::newRow("plain yeh covers alef maksura before a non-joiner")
        << u(u"هد\u06CCها") << QStringList{"joiner-after-maksura"};
    // Alef maksura is no base letter: typed, it takes no mark; the plain
    // yeh's group still lets it carry one.
    QTest::newRow("alef maksura before a non-joiner, not before a mark")
        << u(u"هد\u0649") << QStringList{"joiner-after-maksura"};
    QTest::newRow("plain yeh covers alef maksura with a mark")
        << u(u"هد\u06CC") << QStringList{"hoda-tanween", "joiner-after-maksura"};
}

void TestSearch::folding()
{
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    DBConnection db(libraryFile);
    DBSearch search(&db);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    const Searched found = runSearch(search, query);
    QCOMPARE(sortedTitles(found), titles);
    QCOMPARE(found.outcome.hitCount(), int(titles.size()));
}

void TestSearch::workedExamplePattern()
{
    DBSearch search(nullptr);
    const QString ali = "\\b" + u(u"\u0639") + markGroup + "*" + u(u"\u0644") + markGroup + "*"
        + u(u"(\u0649|\u064A|\u06CC)") + markGroup + "*\\b";
    const QString hasan = "\\b" + u(u"\u062D") + markGroup + "*" + u(u"\u0633") + markGroup + "*" + u(u"\u0646")
        + markGroup + "*\\b";
    const DBSearch::Pattern made = search.makePattern(u(u"\u0639\u0644\u06CC/\u062D\u0633\u0646"));
    QCOMPARE(made.pattern, "^(?=.*" + ali + ")(?=.*" + hasan + ")");
    QCOMPARE(made.terms, QStringList({ali, hasan}));
    // Each pattern carries its own query's terms, none of an earlier one.
    QCOMPARE(search.makePattern(u(u"\u062D\u0633\u0646")).terms, QStringList({hasan}));
}

// Fixes the exact text of the patterns. Any change to folding, even one that matches the same
// texts, shows up here and calls for new expected strings.
void TestSearch::patternShapes_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("termCount");
    const QString mg = markGroup + "*";
    // A lone term is used as it is. The ^ and the lookahead appear from the second term on.
    QTest::newRow("one term has no lookahead") << u(u"\u0628") << "\\b" + u(u"\u0628") + mg + "\\b" << 1;
    QTest::newRow("latin and digits are not base letters") << "Ab1"
                                                           << "\\bAb1\\b" << 1;
    // In loose mode the letters get no mark groups. Marks count as word characters, so the \w*
    // between the letters takes them in.
    QTest::newRow("loose mode") << u(u"\u06A9#\u0628") << u(u"\\b\\w*(\u0643|\u06A9)\\w*\u0628\\w*\\b") << 1;
    // The anchors land inside the boundaries because the guillemets are replaced within the term.
    QTest::newRow("guillemets anchor") << u(u"\u00AB\u0628\u00BB") << "\\b^" + u(u"\u0628") + mg + "$\\b" << 1;
    // A part made of blanks still counts as a term and becomes two boundaries with nothing between
    // them. Such a term matches without taking a character, which the highlighter has to cope
    // with.
    QTest::newRow("blank part between separators")
        << u(u"\u0628, ,\u062A")
        << "^(?=.*\\b" + u(u"\u0628") + mg + "\\b)(?=.*\\b\\b)(?=.*\\b" + u(u"\u062A") + mg + "\\b)" << 3;
    // Empty parts give no term and no lookahead, so the pattern is empty and matches every text.
    QTest::newRow("separators only") << "+/;,"
                                     << "" << 0;
    // Digits take no mark group, so the expected pattern can be put together from plain numbers.
    // The slash is left out behind the last of them, though an empty part would not add a term
    // either.
    QString nine = "^";
    QString query;
    for (int i = 0; i < 9; ++i) {
        nine += "(?=.*\\b" + QString::number(i) + "\\b)";
        query += QString::number(i) + (i < 8 ? "/" : "");
    }
    QTest::newRow("nine terms keep every lookahead") << query << nine << 9;
}

void TestSearch::patternShapes()
{
    QFETCH(QString, query);
    QFETCH(QString, pattern);
    QFETCH(int, termCount);
    const DBSearch::Pattern made = DBSearch(nullptr).makePattern(query);
    QCOMPARE(made.pattern, pattern);
    QCOMPARE(made.terms.size(), termCount);
}

void TestSearch::stripMarks_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("stripped");
    // These eight marks are removed wherever they stand behind a letter. The superscript alef
    // U+0670 is not among them, as the last row shows.
    QTest::newRow("eight marks") << u(u"\u0628\u0652\u064C\u064D\u064B\u064F\u0650\u064E\u0651") << u(u"\u0628");
    QTest::newRow("non-joiner before fatha stays") << u(u"\u0628\u200C\u064E\u062A") << u(u"\u0628\u200C\u062A");
    // A non-joiner followed directly by U+0670 or U+0653 is dropped together with it. Before a
    // fatha only the fatha goes and the non-joiner is kept.
    QTest::newRow("non-joiner with superscript alef") << u(u"\u0628\u200C\u0670\u062A") << u(u"\u0628\u062A");
    QTest::newRow("non-joiner with madda") << u(u"\u0628\u200C\u0653\u062A") << u(u"\u0628\u062A");
    QTest::newRow("lone superscript alef stays") << u(u"\u0628\u0670") << u(u"\u0628\u0670");
}

void TestSearch::stripMarks()
{
    QFETCH(QString, term);
    QFETCH(QString, stripped);
    QCOMPARE(DBSearch(nullptr).stripMarks(term), stripped);
}

// Shows how \b, \B, \w and \W are rewritten into explicit classes before compiling. Text that only
// looks like one of these escapes has to come through unchanged.
void TestSearch::wordEscapes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("translated");
    // Letters, numbers, marks and the underscore. With \p{M} in the class, a vowel sign inside a
    // word does not end it.
    const QString w = "[\\p{L}\\p{N}\\p{M}_]";
    const QString nw = "[^\\p{L}\\p{N}\\p{M}_]";
    // A boundary is written as two look-arounds: a word character behind and none ahead, or none
    // behind and one ahead. The start and end of the text count as having no word character on
    // that side.
    QTest::newRow("boundary") << "\\b"
                              << "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
    QTest::newRow("not boundary") << "\\B"
                                  << "(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))";
    QTest::newRow("word and non-word") << "\\w\\W" << w + nw;
    // The first backslash escapes the second, so the b and the w behind them are ordinary letters.
    // Reading the pattern two characters at a time keeps the pairs apart.
    QTest::newRow("escaped backslash") << "\\\\b\\\\w"
                                       << "\\\\b\\\\w";
    QTest::newRow("other escapes") << "\\d\\s\\."
                                   << "\\d\\s\\.";
    // Between \Q and \E a backslash is literal. Translation resumes behind \E, where \w is an
    // escape again.
    QTest::newRow("quoted") << "\\Q\\b\\E\\w"
                            << "\\Q\\b\\E" + w;
    // Inside brackets only the members of the class are inserted, since a second pair of brackets
    // would not nest.
    QTest::newRow("word in brackets") << "[\\w-]"
                                      << "[\\p{L}\\p{N}\\p{M}_-]";
    // A negated class cannot be a member of another bracket, so the set becomes a choice: the
    // remaining members, or one non-word character.
    QTest::newRow("non-word in brackets") << "[a\\W]"
                                          << "(?:[a]|" + nw + ")";
    // Neither a nor a non-word character means a word character other than a. The lookahead
    // refuses the a, and the class then takes one character.
    QTest::newRow("non-word in negated brackets") << "[^a\\W]"
                                                  << "(?:(?![a])" + w + ")";
    // Nothing but \W was in the bracket, so no lookahead is needed and the word class alone
    // remains.
    QTest::newRow("only non-word negated") << "[^\\W]" << w;
    // A closing bracket in first place is a member and does not end the set, so the \w behind it
    // is still inside.
    QTest::newRow("bracket starting with ]") << "[]\\w]"
                                             << "[]\\p{L}\\p{N}\\p{M}_]";
    // The inner ":]" closes only the named class. Taking it for the end of the set would translate
    // the following \w as if it stood outside.
    QTest::newRow("posix class") << "[[:alpha:]\\w]"
                                 << "[[:alpha:]\\p{L}\\p{N}\\p{M}_]";
    // Without a closing bracket the pattern is passed on as typed, and it stays invalid for the
    // engine to reject.
    QTest::newRow("unclosed bracket kept") << "[\\w"
                                           << "[\\w";
}

void TestSearch::wordEscapes()
{
    QFETCH(QString, pattern);
    QFETCH(QString, translated);
    QCOMPARE(SearchExpression::translateWordEscapes(pattern), translated);
}

// Compiles the translated patterns and checks what they match. The last column is the text of the
// whole match, empty where nothing matches or where the match itself has no length.
void TestSearch::wordMeaning_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("filter");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("captured");
    QTest::newRow("arabic whole word") << u(u"\\bعلی\\b") << u(u"x علی y") << false << true << u(u"علی");
    QTest::newRow("latin beside arabic is no boundary") << u(u"\\bعلی\\b") << u(u"xعلیx") << false << false << "";
    // The pattern has no mark group here. Behind the yeh comes the shadda, a word character, so
    // the closing boundary fails.
    QTest::newRow("shadda is part of the word") << u(u"\\bعلی\\b") << u(u"عل\u06CC\u0651رضا") << false << false << "";
    // The character before the lam is a fatha, which counts as part of the word, so no word starts
    // at the lam.
    QTest::newRow("no boundary after a mark") << u(u"\\b\u0644") << u(u"\u0639\u064E\u0644") << false << false << "";
    QTest::newRow("word characters take marks")
        << "\\w+" << u(u"\u0639\u064E\u0644\u0650 x") << false << true << u(u"\u0639\u064E\u0644\u0650");
    // The first non-word character is the blank behind the fatha, not the fatha itself.
    QTest::newRow("non-word is not a mark") << "\\W" << u(u"\u0639\u064E x") << false << true << " ";
    // The b is on the second line. The lookahead reaches it only because the dot also takes line
    // breaks in a filter.
    QTest::newRow("filter dot crosses lines") << "^(?=.*b)"
                                              << "a\nb" << true << true << "";
    // The two uses differ in case: a filter takes "quran" for "QURAN", while the highlighter does
    // not, as the next row shows.
    QTest::newRow("filter ignores case") << "QURAN"
                                         << "quran" << true << true << "quran";
    QTest::newRow("highlight keeps case") << "QURAN"
                                          << "quran" << false << false << "";
}

void TestSearch::wordMeaning()
{
    QFETCH(QString, pattern);
    QFETCH(QString, subject);
    QFETCH(bool, filter);
    QFETCH(bool, matches);
    QFETCH(QString, captured);
    const QRegularExpression expression = SearchExpression::compile(
        pattern, filter ? SearchExpression::Use::Filter : SearchExpression::Use::Highlight);
    QVERIFY(expression.isValid());
    const QRegularExpressionMatch found = expression.match(subject);
    QCOMPARE(found.hasMatch(), matches);
    QCOMPARE(found.captured(), captured);
}

void TestSearch::loneTermMeansTheSame_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("matches");
    const QString alef = u(u"(\u0622|\u0623|\u0625|\u0627)");
    QTest::newRow("optional letter after boundary") << "\\bx?-\\b"
                                                    << " -a" << false;
    QTest::newRow("starred letter after boundary") << "\\bx*-"
                                                   << "a -" << false;
    QTest::newRow("optional group after boundary") << "\\b(x|y)?-"
                                                   << "a -" << false;
    QTest::newRow("boundary before a letter") << "\\bxy"
                                              << "axy" << false;
    QTest::newRow("boundary before a letter, found") << "\\bxy"
                                                     << "a xy" << true;
    QTest::newRow("boundary at the end") << "x\\b"
                                         << "xy" << false;
    QTest::newRow("last alef of the group") << "\\b" + alef + u(u"\u0645") << u(u"\u0627\u0645") << true;
    QTest::newRow("third alef of the group") << "\\b" + alef + u(u"\u0645") << u(u"\u0625\u0645") << true;
    QTest::newRow("alef inside a word") << "\\b" + alef + u(u"\u0645") << u(u"\u0628\u0625\u0645") << false;
    QTest::newRow("repeated group is not split")
        << "\\b" + alef + "+" + u(u"\u0645") << u(u"\u0622\u0625\u0645") << true;
    QTest::newRow("three letters, no boundary") << "(a|b|c)d"
                                                << "xcd" << true;
    const DBSearch folder(nullptr);
    const QString amr = folder.foldTerm(u(u"\\b\u0627مر\\b"));
    QTest::newRow("folded, plain alef") << amr << u(u"x \u0627مر") << true;
    QTest::newRow("folded, hamza below") << amr << u(u"x \u0625مر") << true;
    QTest::newRow("folded, inside a word") << amr << u(u"ب\u0627مر") << false;
    QTest::newRow("folded, longer word") << amr << u(u"\u0627مرها") << false;
    QTest::newRow("folded, marks inside") << amr << u(u"\u0627\u064Eم\u0652ر") << true;
    QTest::newRow("mark group inside brackets")
        << folder.foldTerm(u(u"\\b[\u0628\u062A]\\b")) << u(u"x \u0628 y") << true;
    QTest::newRow("folded, alef wasla") << amr << u(u"x \u0671\u0644\u0652\u0645\u0631") << false;
    QTest::newRow("folded, alef wasla first") << amr << u(u"x \u0671\u0645\u064E\u0631\u06DB") << true;
    QTest::newRow("folded, hamza before alef") << amr << u(u"x \u0621\u064E\u0627\u0645\u0631") << true;
    QTest::newRow("folded, hamza inside a word") << amr << u(u"\u0628\u0621\u0627\u0645\u0631") << false;
    const QString madda = folder.foldTerm(u(u"\\b\u0622مر\\b"));
    QTest::newRow("folded madda, hamza before alef") << madda << u(u"x \u0621\u064E\u0627\u0645\u0631") << true;
    QTest::newRow("folded madda, hamza inside a word") << madda << u(u"\u0628\u0621\u0627\u0645\u0631") << false;
    QTest::newRow("folded madda, hamza before hamza above") << madda << u(u"x \u0621\u064E\u0623\u0645\u0631") << false;
    QTest::newRow("folded madda, plain alef") << madda << u(u"x \u0627\u0645\u0631") << false;
    QTest::newRow("folded madda made optional")
        << folder.foldTerm(u(u"\\b\u0622?مر\\b")) << u(u"x \u0621\u064E\u0627\u0645\u0631") << true;
    QTest::newRow("folded, superscript alef first") << amr << u(u"x \u0670\u0645\u0631") << true;
    QTest::newRow("folded, tatweel inside") << amr << u(u"\u0627\u0640\u0645\u0640\u0631") << true;
    const QString waqt = folder.foldTerm(u(u"\\b\u0648\u0642\u062A\\b"));
    QTest::newRow("folded, small waw first") << waqt << u(u"x \u06E5\u0642\u062A") << true;
    QTest::newRow("folded, waw with hamza") << waqt << u(u"x \u0624\u0642\u0670\u062A") << true;
}

// The faster form the filter compiles a lone term into finds a match
// exactly when the plain compiled term does.
void TestSearch::loneTermMeansTheSame()
{
    QFETCH(QString, term);
    QFETCH(QString, subject);
    QFETCH(bool, matches);
    QVERIFY(SearchExpression::standsAlone(term));
    QCOMPARE(SearchExpression::compile(term, SearchExpression::Use::Filter).match(subject).hasMatch(), matches);
    const QList<QRegularExpression> lone = SearchExpression::compileLoneTerm(term);
    const bool found = std::any_of(lone.cbegin(), lone.cend(),
                                   [&subject](const QRegularExpression &e) { return e.match(subject).hasMatch(); });
    QCOMPARE(found, matches);
    // The forms for texts with less of the script, on the texts they are
    // meant for: those of their own kind and of every kind after it.
    using TextMarks = SearchExpression::TextMarks;
    const TextMarks marks = SearchExpression::marksIn(subject);
    for (const TextMarks form : {TextMarks::Quranic, TextMarks::Any, TextMarks::NonJoinersOnly, TextMarks::None}) {
        if (int(marks) < int(form))
            continue;
        const QList<QRegularExpression> fewer = SearchExpression::compileLoneTerm(term, form);
        QCOMPARE(std::any_of(fewer.cbegin(), fewer.cend(),
                             [&subject](const QRegularExpression &e) { return e.match(subject).hasMatch(); }),
                 matches);
    }
}

void TestSearch::loadedCopy()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("library");
    writeLibrary(file, foldingLibrary());
    DBConnection db(file);
    DBSearch search(&db);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    search.waitForTexts();
    QVERIFY(search.textsReady());
    const SearchTexts &texts = search.texts();
    QCOMPARE(texts.rowCount(), int(foldingLibrary().size()));
    QCOMPARE(texts.liveCount(), texts.rowCount());
    const int orphan = rowWith(texts, 1, u(u"یتیم"));
    QVERIFY(orphan >= 0);
    QCOMPARE(texts.cell(orphan, 0), QString());
    QCOMPARE(texts.cell(orphan, 2), QString());
    const int trashed = rowWith(texts, 0, "trashed");
    QCOMPARE(texts.cell(trashed, 2), QString("120"));
    QVERIFY(db.errors.isEmpty());

    const Searched result = runSearch(search, u(u"حسن"));
    QCOMPARE(result.column(2), QStringList({"117", "118"}));
    QCOMPARE(result.list->index(0, 0).data().toString(), QString("two-lines"));
    QCOMPARE(result.list->index(0, 1).data().toString(), foldingLibrary().at(16).text);
    QCOMPARE(runSearch(search, "   ").list->rowCount(), texts.rowCount());

    // An edited text is searched as it now reads, in the row it had.
    db.exec("UPDATE table1Value SET Text='Yaqut' WHERE idText=120;", "ok");
    search.textsChanged({"120"});
    QCOMPARE(rowWith(texts, 1, "Yaqut"), trashed);
    QCOMPARE(texts.rowCount(), int(foldingLibrary().size()));
    QCOMPARE(sortedTitles(search, u(u"زمرد")), QStringList());
    QCOMPARE(sortedTitles(search, "yaqut"), QStringList({"trashed"}));
    QCOMPARE(runSearch(search, "yaqut").column(1), QStringList({"Yaqut"}));
}

void TestSearch::failedLoadFindsNothing()
{
    QTemporaryDir dir;
    DBConnection db(dir.filePath("empty"));
    DBSearch search(&db);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    search.waitForTexts();
    QCOMPARE(db.errors.size(), 1);
    QVERIFY(db.errors.first().contains("no such table"));
    QCOMPARE(search.texts().rowCount(), 0);
    const Searched result = runSearch(search, "   ");
    QCOMPARE(result.outcome.hitCount(), 0);
    QCOMPARE(result.outcome.countText(), u(u"تعداد نتایج: 0"));
    QCOMPARE(result.list->rowCount(), 0);
}

void TestSearch::invalidPatternIsQuiet()
{
    DBConnection db(libraryFile);
    DBSearch search(&db);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    QTest::failOnWarning(QRegularExpression(".*"));
    const QString invalid = u(u"عل\u06CC(");
    SearchOutcome last;
    for (const QString &query : {invalid, invalid + u(u"/حسن"), u(u"حسن/") + invalid}) {
        last = runSearch(search, query).outcome;
        QCOMPARE(last.hitCount(), 0);
        QCOMPARE(last.status, SearchOutcome::Status::Invalid);
    }
    QCOMPARE(last.terms.size(), 2);
}

// The term-by-term filter against the whole pattern as one expression, on a
// generated corpus, including the shapes that must fall back to the whole.
void TestSearch::filterEqualsPlainExpression()
{
    QTemporaryDir dir;
    DBConnection db(dir.filePath("corpus"));
    SyntheticCorpus::store(&db, SyntheticCorpus::make(300, 7));
    DBSearch search(&db);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    search.waitForTexts();
    QCOMPARE(search.texts().rowCount(), 300);

    struct Query
    {
        QString text;
        bool termByTerm;
    };
    QList<Query> queries;
    const QStringList words = SyntheticCorpus::vocabulary();
    for (int i = 15; i < words.size(); i += 7) {
        queries.append({words.at(i), true});
        queries.append({words.at(i) + "/" + words.at(i - 3), true});
        queries.append({QStringList(words.mid(i - 10, 5)).join('/'), true});
    }
    const QList<Query> shapes = {
        {u(u"\u06A9#ب"), true},
        {u(u"«عل\u06CC"), true},
        {u(u"نماز»/خدا"), true},
        {u(u"عل\u06CC|حسن/نور"), false},
        {u(u"(عل\u06CC) \\1/حسن"), false},
        {u(u"(?:خدا)/نور"), false},
        {u(u"\\w+\u06CC/امام"), true},
        {u(u"[\\w]+ا/کتاب"), true},
        {"quran/imam", true},
        {u(u"و/در/به/از/که/این/را/با/است/آن"), true},
    };
    queries += shapes;
    int fastOnes = 0;
    for (const Query &query : std::as_const(queries)) {
        const Searched found = runSearch(search, query.text);
        QCOMPARE(found.column(2), plainHits(search.texts(), found.outcome.pattern));
        const TermFilter filter(found.outcome.pattern, found.outcome.terms);
        QVERIFY2(filter.matchesTermByTerm() == query.termByTerm, qPrintable(query.text));
        fastOnes += query.termByTerm;
    }
    QVERIFY(fastOnes > 20);
}

// Runs are written as in markedRuns. The terms mostly come from foldedTerms, so the highlighter is
// tested with what a search hands it.
void TestSearch::highlightSpans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QStringList>("runs");
    const QString ali = u(u"عل\u06CC");
    // The word has three letters and the " و " between two words three characters, so the runs
    // start at 0, 6 and 12.
    QTest::newRow("every occurrence") << ali + u(u" و ") + ali + u(u" و ") + ali << foldedTerms(ali)
                                      << QStringList{"0:0+3", "0:6+3", "0:12+3"};
    QTest::newRow("two terms") << ali + u(u" و حسن") << foldedTerms(ali + u(u"/حسن")) << QStringList{"0:0+3", "0:6+3"};
    // Three letters and three marks make a run of six. The mark behind the last letter is covered
    // as well.
    QTest::newRow("marks inside the run")
        << u(u"\u0639\u064E\u0644\u0650\u064A\u0651 آمد") << foldedTerms(ali) << QStringList{"0:0+6"};
    // The longer word and the " و " behind it take ten characters, so the only run starts at 10.
    QTest::newRow("not inside a longer word")
        << u(u"عل\u06CC\u0651رضا و ") + ali << foldedTerms(ali) << QStringList{"0:10+3"};
    QTest::newRow("latin keeps case") << "quran Quran" << foldedTerms("Quran") << QStringList{"0:6+5"};
    // Each paragraph is matched as a text of its own, so ^ and $ mean the ends of a paragraph
    // here, while in the filter they mean the ends of the text. The second paragraph starts with
    // another word and stays unmarked.
    QTest::newRow("caret at paragraph start")
        << ali + u(u" اول\nدوم ") + ali << foldedTerms(u(u"«") + ali) << QStringList{"0:0+3"};
    QTest::newRow("dollar at paragraph end")
        << ali + u(u" اول\nدوم ") + ali << foldedTerms(ali + u(u"»")) << QStringList{"1:4+3"};
    QTest::newRow("every paragraph") << ali + "\n" + ali << foldedTerms(ali) << QStringList{"0:0+3", "1:0+3"};
    // The blank part yields a term that matches without length. It must mark nothing and must not
    // keep the highlighter at one place for ever.
    QTest::newRow("empty-match term") << ali + u(u" و ") + ali << foldedTerms(ali + ", ,")
                                      << QStringList{"0:0+3", "0:6+3"};
    // The star also matches nothing at positions 0, 3 and 4. Those matches are passed over, and
    // the search goes on to the single letter at 5.
    QTest::newRow("empty and non-empty matches")
        << u(u"اببا ب") << QStringList{u(u"ب*")} << QStringList{"0:1+2", "0:5+1"};
    // A term that does not compile is left out by itself, and the term after it still marks its
    // word.
    QTest::newRow("invalid term marks nothing")
        << ali + u(u" حسن") << foldedTerms(ali + u(u"(/حسن")) << QStringList{"0:4+3"};
    QTest::newRow("loose term") << u(u"مکتب و کار") << foldedTerms(u(u"ک#ب")) << QStringList{"0:0+4"};
}

void TestSearch::highlightSpans()
{
    QFETCH(QString, text);
    QFETCH(QStringList, terms);
    QFETCH(QStringList, runs);
    QTest::failOnWarning(QRegularExpression(".*"));
    QTextDocument document;
    document.setPlainText(text);
    // The document is the parent and deletes the highlighter when it goes out of scope, so no
    // delete is needed.
    QPointer<Highlighter> highlighter = new Highlighter(terms, &document);
    QCOMPARE(highlighter->parent(), &document);
    QCOMPARE(highlighter->document(), &document);
    // A new highlighter does its first pass from the event loop, so the runs appear only after
    // events have been handled.
    QTRY_COMPARE(markedRuns(document), runs);
    // Qt gives a block the state -1 until a highlighter sets another. A zero in each block shows
    // that each was visited, those without a match included.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        QCOMPARE(block.userState(), 0);
}

void TestSearch::highlightFormat()
{
    QTextDocument document;
    document.setPlainText(u(u"عل\u06CC"));
    new Highlighter(foldedTerms(u(u"عل\u06CC")), &document);
    QTRY_VERIFY(!document.begin().layout()->formats().isEmpty());
    const QTextCharFormat format = document.begin().layout()->formats().first().format;
    // The theme's search mark, its text in the mark's own text colour.
    QCOMPARE(format.background(), QBrush(Theme::colour(ThemeColour::SearchMark)));
    QCOMPARE(format.background().style(), Qt::SolidPattern);
    QCOMPARE(format.fontWeight(), int(QFont::Bold));
    QCOMPARE(format.foreground(), QBrush(Theme::colour(ThemeColour::SearchMarkText)));
}

// An outcome keeps the hits and terms of its own search: later searches
// and edits of the loaded texts change neither.
void TestSearch::outcomeIsAValue()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("library");
    writeLibrary(file, foldingLibrary());
    DBConnection db(file);
    DBSearch search(&db);
    search.setFilterKeyColumn(DBSearch::TextColumn);
    search.loadTexts();
    const SearchOutcome hasan = search.search(u(u"حسن"));
    const QString hasanText = foldingLibrary().at(16).text;
    const SearchOutcome ali = search.search(u(u"عل\u06CC"));
    db.exec("UPDATE table1Value SET Text='changed' WHERE idText=117;"
            "UPDATE table1 SET Name='renamed' WHERE id=101;",
            "ok");
    search.textsChanged({"117", "101"});

    SearchResults shown;
    shown.setHits(hasan.hits);
    QCOMPARE(column(&shown, DBSearch::IdColumn), QStringList({"117", "118"}));
    QCOMPARE(shown.index(0, DBSearch::TextColumn).data().toString(), hasanText);
    QCOMPARE(hasan.terms, foldedTerms(u(u"حسن")));
    QCOMPARE(hasan.countText(), u(u"تعداد نتایج: 2"));
    QCOMPARE(ali.hitCount(), 5);
    QCOMPARE(ali.terms, foldedTerms(u(u"عل\u06CC")));
    SearchResults aliShown;
    aliShown.setHits(ali.hits);
    QCOMPARE(aliShown.index(0, DBSearch::TitleColumn).data().toString(), QString("ali-fa"));
    // The search follows the edit; the kept outcomes do not.
    QCOMPARE(search.search(u(u"حسن")).hitCount(), 1);
    QCOMPARE(search.search(u(u"عل\u06CC")).hits.cell(0, DBSearch::TitleColumn), QString("renamed"));
    QCOMPARE(hasan.hitCount(), 2);
}

// Edits made right after a search, or while the index is still being
// built: every query then finds what a copy read whole from the store finds,
// in the same order; the list shown follows the edit to what a new search
// shows, while the outcome it showed keeps what it found.
void TestSearch::editsFollowTheStore_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("beforeIndex");
    const QString newBook = u(u"INSERT INTO table1 VALUES (700, 'new book', 900, 0, 0, 0, '', 0);"
                              "INSERT INTO table1 VALUES (701, 'آمر نو', 700, 1, 0, 0, '', 0);"
                              "INSERT INTO table1 VALUES (702, 'second', 700, 1, 0, 0, '', 0);"
                              "INSERT INTO table1Value VALUES (701, 701, 'حسن و آمر و مؤمن', '', 0);"
                              "INSERT INTO table1Value VALUES (702, 702, 'علی\u200Cرضا و کتاب', '', 0);");
    const struct
    {
        const char *name;
        QString sql;
        QStringList ids;
    } cases[] = {
        {"rename", u(u"UPDATE table1 SET Name='آمر تازه' WHERE id=101;"), {"101"}},
        {"changed text", u(u"UPDATE table1Value SET Text='آمر و مؤمن و حسن' WHERE idText=109;"), {"109"}},
        {"text with marks", u(u"UPDATE table1Value SET Text='عَلِيّ و کتابها' WHERE idText=118;"), {"118"}},
        {"pasted book", newBook, {"700", "701", "702"}},
        {"deleted",
         "DELETE FROM table1 WHERE id IN (117,118);DELETE FROM table1Value WHERE idText IN (117,118);",
         {"117", "118"}},
        {"node gone, text kept", "DELETE FROM table1 WHERE id=103;", {"103"}},
        {"deleted and stored again",
         u(u"DELETE FROM table1Value WHERE idText=118;"
           "INSERT INTO table1Value VALUES (118, 118, 'حسن دیگر', '', 0);"),
         {"118"}},
        {"text moved to another item", "UPDATE table1Value SET idText=118 WHERE idText=117;", {"118"}},
        {"unchanged, named twice", "", {"101", "101"}},
        {"unknown id", "", {"4242"}},
    };
    for (const auto &edit : cases) {
        QTest::addRow("%s", edit.name) << edit.sql << edit.ids << false;
        QTest::addRow("%s, index still building", edit.name) << edit.sql << edit.ids << true;
    }
}

void TestSearch::editsFollowTheStore()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, ids);
    QFETCH(bool, beforeIndex);
    QTemporaryDir dir;
    const QString file = dir.filePath("library");
    writeLibrary(file, foldingLibrary());
    DBConnection db(file);
    const QStringList queries = {u(u"حسن"),  u(u"عل\u06CC"),    u(u"آمر"),     u(u"امر"), u(u"مؤمن"),     u(u"کتاب"),
                                 u(u"زمرد"), u(u"عل\u06CCرضا"), u(u"آمر/حسن"), "quran",   u(u"حسن تنها"), u(u"ک#ب"),
                                 "   "};
    // Searching the texts and the titles, each with a search shown.
    const int keys[] = {DBSearch::TextColumn, DBSearch::TitleColumn};
    std::vector<std::unique_ptr<DBSearch>> searches;
    std::vector<std::unique_ptr<SearchResults>> shown;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    std::vector<SearchOutcome> outcomes;
    QList<QStringList> shownBefore;
    for (const int key : keys) {
        searches.push_back(std::make_unique<DBSearch>(&db));
        searches.back()->setFilterKeyColumn(key);
        searches.back()->loadTexts();
        if (!beforeIndex)
            searches.back()->waitForIndex();
        shown.push_back(std::make_unique<SearchResults>());
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            shown.back().get(), QAbstractItemModelTester::FailureReportingMode::QtTest));
        outcomes.push_back(searches.back()->search(u(u"حسن"), SearchOutcome::Order::BestMatch));
        shown.back()->setHits(outcomes.back().hits);
        shownBefore.append(column(shown.back().get(), DBSearch::TextColumn));
    }
    if (!sql.isEmpty())
        QVERIFY(db.run(sql));
    for (size_t k = 0; k < searches.size(); ++k) {
        DBSearch &search = *searches[k];
        const DBSearch::Edit edit = search.textsChanged(ids);
        search.waitForIndex();
        QVERIFY(db.errors.isEmpty());
        const DBSearch::Followed followed = search.follow(outcomes[k], edit);
        shown[k]->follow(followed.outcome.hits, followed.changes);
        SearchResults kept;
        kept.setHits(outcomes[k].hits);
        QCOMPARE(column(&kept, DBSearch::TextColumn), shownBefore.at(int(k)));

        DBSearch fresh(&db);
        fresh.setFilterKeyColumn(keys[k]);
        fresh.loadTexts();
        fresh.waitForIndex();
        SearchResults again;
        again.setHits(fresh.search(u(u"حسن"), SearchOutcome::Order::BestMatch).hits);
        for (const int c : {DBSearch::IdColumn, DBSearch::TitleColumn, DBSearch::TextColumn})
            QCOMPARE(column(shown[k].get(), c), column(&again, c));
        QCOMPARE(search.texts().liveCount(), fresh.texts().rowCount());
        for (const QString &query : queries) {
            for (const auto order : {SearchOutcome::Order::Library, SearchOutcome::Order::BestMatch}) {
                SearchResults kept;
                SearchResults whole;
                const SearchOutcome keptOutcome = search.search(query, order);
                const SearchOutcome wholeOutcome = fresh.search(query, order);
                kept.setHits(keptOutcome.hits);
                whole.setHits(wholeOutcome.hits);
                const QByteArray where = (query + " in column " + QString::number(keys[k])).toUtf8();
                QVERIFY2(column(&kept, DBSearch::IdColumn) == column(&whole, DBSearch::IdColumn), where);
                QVERIFY2(column(&kept, DBSearch::TitleColumn) == column(&whole, DBSearch::TitleColumn), where);
                QVERIFY2(keptOutcome.byIndex == wholeOutcome.byIndex, where);
                QVERIFY2(keptOutcome.countText() == wholeOutcome.countText(), where);
            }
        }
    }
}

// A library where one word stands in titles and texts, as often as makes
// the nearest-first order plain.
QList<Entry> followLibrary()
{
    QList<Entry> entries = {
        {"201", u(u"حسن اول"), u(u"حسن آمد و رفت")}, {"202", u(u"دیگر"), u(u"حسن و حسن و حسن رفت")},
        {"203", u(u"حسن سوم"), u(u"متنی دیگر")},     {"204", u(u"چهارم"), u(u"حسن و حسن ماند")},
        {"205", u(u"پنجم"), u(u"بی ربط")},           {"206", u(u"ششم"), u(u"حسن")},
    };
    // Texts without the word, many enough that one edit hardly moves the
    // average lengths the order weighs by.
    for (int i = 0; i < 40; ++i)
        entries.append({QString::number(300 + i), u(u"برگ ") + QString::number(i),
                        u(u"متنی بلندتر از همه که واژه را ندارد و تنها برای اندازه است")});
    return entries;
}

// One edit of the library with a search shown: the list shown afterwards is
// the list a new search shows, in either order and column searched, and the
// hit chosen in it stays chosen.
// The copy finds a text's row by the stored row it came from, also when
// the engine gives a deleted last row's number again (rowids are reused).
void TestSearch::rowsFoundByPlace_data()
{
    QTest::addColumn<QList<qint64>>("appended");
    QTest::addColumn<QList<int>>("dropped");
    QTest::addColumn<QList<qint64>>("appendedAfter");
    QTest::addColumn<QList<int>>("droppedLast");
    // place -> expected row (-1: none)
    QTest::addColumn<QList<QPair<qint64, int>>>("expected");
    using P = QPair<qint64, int>;
    QTest::newRow("in order") << QList<qint64>{1, 2, 5} << QList<int>{} << QList<qint64>{7} << QList<int>{}
                              << QList<P>{{1, 0}, {2, 1}, {5, 2}, {7, 3}, {3, -1}, {8, -1}};
    QTest::newRow("a middle row gone") << QList<qint64>{1, 2, 3} << QList<int>{1} << QList<qint64>{4} << QList<int>{}
                                       << QList<P>{{1, 0}, {2, -1}, {3, 2}, {4, 3}};
    QTest::newRow("the last rows' numbers given again")
        << QList<qint64>{1, 2, 3, 4} << QList<int>{2, 3} << QList<qint64>{3, 4, 5} << QList<int>{}
        << QList<P>{{1, 0}, {2, 1}, {3, 4}, {4, 5}, {5, 6}, {6, -1}};
    QTest::newRow("given again, then gone again") << QList<qint64>{1, 2, 3} << QList<int>{2} << QList<qint64>{3}
                                                  << QList<int>{3} << QList<P>{{1, 0}, {2, 1}, {3, -1}};
}

void TestSearch::rowsFoundByPlace()
{
    QFETCH(QList<qint64>, appended);
    QFETCH(QList<int>, dropped);
    QFETCH(QList<qint64>, appendedAfter);
    QFETCH(QList<int>, droppedLast);
    using Places = QList<QPair<qint64, int>>;
    QFETCH(Places, expected);
    SearchTexts texts;
    for (const qint64 place : appended)
        texts.appendRow(QString::number(place), QStringLiteral(u"متن"), QString::number(place), place);
    for (const int row : dropped)
        texts.dropRow(row);
    for (const qint64 place : appendedAfter)
        texts.appendRow(QString::number(place), QStringLiteral(u"متن"), QString::number(place), place);
    for (const int row : droppedLast)
        texts.dropRow(row);
    for (const auto &[place, row] : expected)
        QVERIFY2(texts.rowAt(place) == row,
                 qPrintable(QStringLiteral("place %1: row %2, not %3").arg(place).arg(texts.rowAt(place)).arg(row)));
    // Dropping the dead rows keeps every live one findable.
    const SearchTexts kept = texts.compacted();
    for (int row = 0; row < kept.rowCount(); ++row)
        QCOMPARE(kept.rowAt(kept.place(row)), row);
}

void TestSearch::shownListFollowsEdits_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("nearestFirst");
    const struct
    {
        const char *name;
        QString sql;
        QStringList ids;
    } cases[] = {
        {"rename, still a hit", u(u"UPDATE table1 SET Name='حسن تازه و حسن' WHERE id=201;"), {"201"}},
        {"rename, no longer a hit", u(u"UPDATE table1 SET Name='سوم' WHERE id=203;"), {"203"}},
        {"rename into the hits", u(u"UPDATE table1 SET Name='حسن پنجم' WHERE id=205;"), {"205"}},
        {"changed text, new hit", u(u"UPDATE table1Value SET Text='حسن حسن حسن حسن' WHERE idText=205;"), {"205"}},
        {"changed text, no longer a hit", u(u"UPDATE table1Value SET Text='رفت' WHERE idText=202;"), {"202"}},
        {"changed text, placed again",
         u(u"UPDATE table1Value SET Text='حسن حسن حسن حسن حسن' WHERE idText=206;"),
         {"206"}},
        {"deleted", "DELETE FROM table1 WHERE id=202;DELETE FROM table1Value WHERE idText=202;", {"202"}},
        {"deleted with the next",
         "DELETE FROM table1 WHERE id IN (202,203);DELETE FROM table1Value WHERE idText IN (202,203);",
         {"202", "203"}},
        {"pasted book of two sections",
         u(u"INSERT INTO table1 VALUES (700, 'کتاب نو', 900, 0, 0, 0, '', 0);"
           "INSERT INTO table1 VALUES (701, 'حسن نو', 700, 1, 0, 0, '', 0);"
           "INSERT INTO table1 VALUES (702, 'دوم', 700, 1, 0, 0, '', 0);"
           "INSERT INTO table1Value VALUES (701, 701, 'حسن و حسن و حسن و حسن', '', 0);"
           "INSERT INTO table1Value VALUES (702, 702, 'حسن', '', 0);"),
         {"700", "701", "702"}},
        {"text not in the hits", u(u"UPDATE table1Value SET Text='باز بی ربط' WHERE idText=205;"), {"205"}},
        {"several at once",
         u(u"UPDATE table1 SET Name='حسن' WHERE id=204;UPDATE table1Value SET Text='حسن' WHERE idText=205;"
           "DELETE FROM table1 WHERE id=206;DELETE FROM table1Value WHERE idText=206;"),
         {"204", "205", "206"}},
    };
    for (const auto &edit : cases) {
        for (const int key : {int(DBSearch::TextColumn), int(DBSearch::TitleColumn)}) {
            for (const bool nearestFirst : {false, true}) {
                QTest::addRow("%s, %s, %s", edit.name, key == DBSearch::TextColumn ? "texts" : "titles",
                              nearestFirst ? "nearest first" : "library order")
                    << edit.sql << edit.ids << key << nearestFirst;
            }
        }
    }
}

void TestSearch::shownListFollowsEdits()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, ids);
    QFETCH(int, key);
    QFETCH(bool, nearestFirst);
    const auto order = nearestFirst ? SearchOutcome::Order::BestMatch : SearchOutcome::Order::Library;
    QTemporaryDir dir;
    const QString file = dir.filePath("library");
    writeLibrary(file, followLibrary());
    DBConnection db(file);
    DBSearch search(&db);
    search.setFilterKeyColumn(key);
    search.loadTexts();
    search.waitForIndex();
    const QString query = u(u"حسن");
    const SearchOutcome outcome = search.search(query, order);
    SearchResults results;
    QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
    results.setHits(outcome.hits);
    QTableView view;
    view.setModel(&results);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Text 201 is a hit before and after every edit.
    const int chosen = int(column(&results, DBSearch::IdColumn).indexOf("201"));
    QVERIFY(chosen >= 0);
    view.setCurrentIndex(results.index(chosen, DBSearch::TitleColumn));
    view.selectionModel()->select(results.index(chosen, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy resets(&results, &QAbstractItemModel::modelReset);

    QVERIFY(db.run(sql));
    const DBSearch::Edit edit = search.textsChanged(ids);
    QVERIFY(!edit.touched.empty());
    const DBSearch::Followed followed = search.follow(outcome, edit);
    results.follow(followed.outcome.hits, followed.changes);
    QCOMPARE(resets.count(), 0);

    DBSearch fresh(&db);
    fresh.setFilterKeyColumn(key);
    fresh.loadTexts();
    fresh.waitForIndex();
    const SearchOutcome again = fresh.search(query, order);
    SearchResults expected;
    expected.setHits(again.hits);
    for (const int c : {DBSearch::IdColumn, DBSearch::TitleColumn, DBSearch::TextColumn})
        QCOMPARE(column(&results, c), column(&expected, c));
    QCOMPARE(followed.outcome.countText(), again.countText());
    const int now = int(column(&results, DBSearch::IdColumn).indexOf("201"));
    QCOMPARE(view.currentIndex().row(), now);
    QCOMPARE(view.selectionModel()->selectedRows(), QModelIndexList{results.index(now, 0)});
    // The outcome before is a value: it keeps what it found.
    QCOMPARE(outcome.hits.cell(chosen, DBSearch::IdColumn), QString("201"));
    QCOMPARE(outcome.hitCount(), int(outcome.hits.rowNumbers().size()));
    // A second edit follows from the first.
    QVERIFY(db.run(u(u"UPDATE table1 SET Name='حسن آخر' WHERE id=205;")));
    const DBSearch::Followed second = search.follow(followed.outcome, search.textsChanged({"205"}));
    results.follow(second.outcome.hits, second.changes);
    expected.setHits(search.search(query, order).hits);
    QCOMPARE(column(&results, DBSearch::IdColumn), column(&expected, DBSearch::IdColumn));
    QCOMPARE(column(&results, DBSearch::TitleColumn), column(&expected, DBSearch::TitleColumn));
}

// The search tab's list, count and opened hit follow edits of the library.
void TestSearch::pageFollowsEdits()
{
    Page p(followLibrary());
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    p.searchFor(u(u"حسن"));
    QCOMPARE(p.count->text(), u(u"تعداد نتایج: 4"));
    const int row = int(column(p.table->model(), DBSearch::IdColumn).indexOf("204"));
    p.clickRow(row);
    QCOMPARE(p.page.openHit().id, QString("204"));

    QVERIFY(p.db.run(u(u"UPDATE table1 SET Name='چهارم تازه' WHERE id=204;"
                       "UPDATE table1Value SET Text='حسن' WHERE idText=205;")));
    p.search.textsChanged({"204", "205"});
    QCOMPARE(p.count->text(), u(u"تعداد نتایج: 5"));
    QCOMPARE(p.page.outcome().hitCount(), 5);
    QCOMPARE(p.page.openHit().id, QString("204"));
    QCOMPARE(p.page.openHit().title, u(u"چهارم تازه"));
    QCOMPARE(p.table->currentIndex().row(), int(column(p.table->model(), DBSearch::IdColumn).indexOf("204")));
    QVERIFY(!p.pane->toPlainText().isEmpty());

    // The opened hit's text goes: so do its row and the pane's text.
    QVERIFY(p.db.run("DELETE FROM table1 WHERE id=204;DELETE FROM table1Value WHERE idText=204;"));
    p.search.textsChanged({"204"});
    QCOMPARE(p.count->text(), u(u"تعداد نتایج: 4"));
    QVERIFY(!column(p.table->model(), DBSearch::IdColumn).contains("204"));
    QCOMPARE(p.page.openHit().id, QString());
    QVERIFY(p.pane->toPlainText().isEmpty());
    // A search after it starts from the store as it is.
    p.searchFor(u(u"حسن"));
    QCOMPARE(p.count->text(), u(u"تعداد نتایج: 4"));
}

// Deleting most of the library lets the emptied rows go; the search and its
// index go on agreeing with the store, and take new texts after it.
void TestSearch::manyDeletionsLetRowsGo()
{
    QTemporaryDir dir;
    DBConnection db(dir.filePath("corpus"));
    constexpr int Texts = DBSearch::MinDeadToRenumber + 1000;
    SyntheticCorpus::store(&db, SyntheticCorpus::make(Texts, 11));
    DBSearch search(&db);
    search.setFilterKeyColumn(DBSearch::TextColumn);
    search.loadTexts();
    search.waitForIndex();
    const SearchOutcome before = search.search(SyntheticCorpus::vocabulary().at(20));
    const SearchOutcome beforeBest = search.search(SyntheticCorpus::vocabulary().at(20),
                                                   SearchOutcome::Order::BestMatch);
    QStringList gone;
    for (int i = 0; i < DBSearch::MinDeadToRenumber + 100; ++i)
        gone.append(QString::number(1000 + i));
    const QString in = '(' + gone.join(',') + ')';
    QVERIFY(db.run("DELETE FROM table1 WHERE id IN " + in + ";DELETE FROM table1Value WHERE idText IN " + in + ";"));
    const DBSearch::Edit edit = search.textsChanged(gone);
    QCOMPARE(search.texts().rowCount(), Texts - int(gone.size()));
    QCOMPARE(search.texts().liveCount(), search.texts().rowCount());
    QVERIFY(before.hitCount() > before.hits.count() / 2);
    QVERIFY(!edit.gone.empty());
    // The hits shown follow the rows' new numbers, in both orders.
    for (const SearchOutcome &outcome : {before, beforeBest}) {
        SearchResults list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.setHits(outcome.hits);
        const DBSearch::Followed followed = search.follow(outcome, edit);
        list.follow(followed.outcome.hits, followed.changes);
        SearchResults fresh;
        fresh.setHits(search.search(outcome.asked->query, outcome.order).hits);
        QStringList shownIds = column(&list, DBSearch::IdColumn);
        QStringList freshIds = column(&fresh, DBSearch::IdColumn);
        // Nearest first, the hits kept are weighed as when they were found,
        // and most of the library went since: the same hits, placed by
        // those weights.
        if (outcome.order == SearchOutcome::Order::BestMatch) {
            shownIds.sort();
            freshIds.sort();
        }
        QCOMPARE(shownIds, freshIds);
        QCOMPARE(followed.outcome.hitCount(), fresh.rowCount());
    }
    QVERIFY(db.run(u(u"INSERT INTO table1 VALUES (90001, 'late', 900, 1, 0, 0, '', 0);"
                     "INSERT INTO table1Value VALUES (90001, 90001, 'زمردنگار آمد', '', 0);")));
    search.textsChanged({"90001"});

    DBSearch fresh(&db);
    fresh.setFilterKeyColumn(DBSearch::TextColumn);
    fresh.loadTexts();
    fresh.waitForIndex();
    const QStringList words = SyntheticCorpus::vocabulary();
    QStringList queries = {u(u"زمردنگار"), words.at(3) + '/' + words.at(9)};
    for (int i = 0; i < words.size(); i += 9)
        queries.append(words.at(i));
    for (const QString &query : std::as_const(queries)) {
        const Searched kept = runSearch(search, query);
        const Searched whole = runSearch(fresh, query);
        QVERIFY2(kept.column(2) == whole.column(2), qPrintable(query));
        QVERIFY2(kept.outcome.byIndex == whole.outcome.byIndex, qPrintable(query));
    }
    QCOMPARE(runSearch(search, u(u"زمردنگار")).column(2), QStringList{"90001"});
}

void TestSearch::searchPageEndToEnd()
{
    Page p(foldingLibrary());
    QVERIFY(p.complete());
    QCOMPARE(p.count->text(), u(u"تعداد نتایج: 0"));
    QCOMPARE(p.page.outcome().countText(), p.count->text());
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));

    p.searchFor(u(u"حسن"));
    QCOMPARE(p.count->text(), u(u"تعداد نتایج: 2"));
    QPointer<QAbstractItemModel> first = p.table->model();
    QPointer<QItemSelectionModel> firstSelection = p.table->selectionModel();
    QCOMPARE(column(first, 0), QStringList({"two-lines", "hasan-only"}));
    QVERIFY(p.table->isColumnHidden(1));
    QVERIFY(p.table->isColumnHidden(2));
    QVERIFY(!p.table->isColumnHidden(0));
    QCOMPARE(p.table->columnWidth(0), p.table->width() - 80);
    QCOMPARE(p.page.openHit().id, QString());

    p.clickRow(0);
    QCOMPARE(p.pane->toPlainText(), foldingLibrary().at(16).text);
    QTRY_COMPARE(markedRuns(*p.pane->document()), QStringList{"0:0+3"});
    QCOMPARE(p.page.openHit().id, QString("117"));
    QCOMPARE(p.page.openHit().title, QString("two-lines"));

    // Enter runs a search too; its hits replace the previous ones in the
    // same result list, and the row chosen among the old ones is gone.
    QVERIFY(p.table->currentIndex().isValid());
    p.box->setText(u(u"عل\u06CC"));
    QTest::keyClick(p.box, Qt::Key_Return);
    QCOMPARE(p.count->text(), u(u"تعداد نتایج: 5"));
    QCOMPARE(p.table->model(), first.data());
    QCOMPARE(p.table->selectionModel(), firstSelection.data());
    QCOMPARE(column(first, 2), plainHits(p.search.texts(), p.page.outcome().pattern));
    QCOMPARE(first->rowCount(), 5);
    QVERIFY(!p.table->currentIndex().isValid());
    QVERIFY(!firstSelection->hasSelection());
    QCOMPARE(p.table->model()->parent(), p.table);
    QCOMPARE(p.page.openHit().id, QString());

    // An empty box changes nothing.
    QAbstractItemModel *second = p.table->model();
    p.box->clear();
    QTest::mouseClick(p.button, Qt::LeftButton);
    QCOMPARE(p.table->model(), second);
    QCOMPARE(p.count->text(), u(u"تعداد نتایج: 5"));
    QCOMPARE(p.page.outcome().terms.size(), 1);
    QCOMPARE(first->rowCount(), 5);

    p.searchFor(u(u"عل\u06CC("));
    QCOMPARE(p.count->text(), u(u"عبارت جستجو نادرست است"));
    QCOMPARE(p.table->model()->rowCount(), 0);

    // A text without its node row has no id: the pane is cleared and the
    // empty message of the row-less query recorded.
    p.searchFor(u(u"یتیم"));
    const int errors = int(p.db.errors.size());
    p.clickRow(0);
    QCOMPARE(p.pane->toPlainText(), QString());
    QCOMPARE(p.db.errors.size(), errors + 1);
    QCOMPARE(p.db.errors.last(), QString());
    QCOMPARE(p.page.openHit().id, QString());
}

// A search paints its list again and leaves the rest of the page alone: the
// page is not painted under the list, nor the empty pane below it. The
// window's style sheet gives the list a background of its own, with
// rounded edges, as the window has it.
void TestSearch::searchRepaintsTheListAlone()
{
    Page p(foldingLibrary());
    Theme::instance()->apply(Theme::instance()->current(), &p.page);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    p.searchFor(u(u"حسن"));
    QWidget *list = p.table->viewport();
    QWidget *pane = p.pane->viewport();
    struct Painted : QObject
    {
        QHash<QObject *, QRegion> regions;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                regions[watched] += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } painted;
    for (QWidget *watched : {list, pane, static_cast<QWidget *>(&p.page)})
        watched->installEventFilter(&painted);
    for (const QString &query : {u(u"عل\u06CC"), u(u"زمرد"), u(u"یافت‌نشدنی")}) {
        painted.regions.clear();
        p.searchFor(query);
        QTRY_VERIFY(!painted.regions.value(list).isEmpty());
        const QRect listOnPage(list->mapTo(&p.page, QPoint(0, 0)), list->size());
        QVERIFY2(!painted.regions.value(&p.page).intersects(listOnPage), qPrintable(query));
        QVERIFY2(painted.regions.value(pane).isEmpty(), qPrintable(query));
    }
    // The list still paints the style sheet's background where no hit is:
    // below its top third, the gradient's last colour.
    QCOMPARE(p.table->model()->rowCount(), 0);
    const QImage shown = list->grab().toImage();
    for (const QPoint at : {QPoint(shown.width() / 2, shown.height() / 2), QPoint(4, shown.height() - 4)})
        QCOMPARE(shown.pixelColor(at), Theme::colour(ThemeColour::ViewBottom));
    // Without a style sheet, the list's own palette.
    p.page.setStyleSheet(QString());
    p.searchFor(u(u"حسن"));
    p.searchFor(u(u"یافت‌نشدنی"));
    const QImage plain = list->grab().toImage();
    QCOMPARE(plain.pixelColor(plain.width() / 2, plain.height() / 2), list->palette().color(QPalette::Base));
}

// The window puts the page in the third tab, with the search it made.
void TestSearch::searchTabInWindow()
{
    WorkingDir dir;
    writeLibrary("db", foldingLibrary());
    MainWindow window;
    QCOMPARE(window.search()->parent(), &window);
    QCOMPARE(window.search()->filterKeyColumn(), 1);
    // The texts are read on a thread of their own: wait for them, not for a time.
    window.search()->waitForTexts();
    QCOMPARE(window.search()->texts().rowCount(), int(foldingLibrary().size()));
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    SearchPage *page = window.searchPage();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QString("tabSearch"));
    QCOMPARE(tabs->indexOf(page), 2);
    QCOMPARE(tabs->tabText(2), u(u"جستجو"));
    QVERIFY(!tabs->tabIcon(2).isNull());
    // The fixed tabs have no close button.
    for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
        QCOMPARE(tabs->tabBar()->tabButton(2, side), nullptr);
    QCOMPARE(page->findChild<QLineEdit *>("lineEdit")->font().pixelSize(), 10);
    QCOMPARE(page->hitPane()->font().pixelSize(), ReadingPane::DefaultPixelSize);
    QCOMPARE(page->hitPane()->font().family(), AppFonts::family());

    // Its search follows the library's notice of changed items.
    window.connection()->exec("UPDATE table1Value SET Text='" + u(u"حسن سوم") + "' WHERE idText=101;", "ok");
    emit window.library()->itemsChanged({"101"});
    QCOMPARE(window.search()->search(u(u"حسن")).hitCount(), 3);
}

// Only the newest highlighter marks; a text opened after a search without
// terms is shown unmarked.
void TestSearch::openingReleasesOldHighlighter()
{
    Page p(foldingLibrary());
    QVERIFY(p.complete());
    QTextDocument *document = p.pane->document();
    const auto openFirstHit = [&] {
        p.page.on_pushButton_clicked();
        p.page.on_tableView_clicked(p.table->model()->index(0, 0));
        QCoreApplication::processEvents();
    };

    p.box->setText(u(u"حسن"));
    openFirstHit();
    QPointer<Highlighter> old = document->findChild<Highlighter *>();
    QVERIFY(old);
    p.box->setText(u(u"حسین"));
    openFirstHit();
    QVERIFY(old.isNull());
    QCOMPARE(document->findChildren<Highlighter *>().size(), 1);
    QCOMPARE(markedRuns(*document), QStringList{"2:0+4"});

    p.box->setText(" ");
    openFirstHit();
    QCOMPARE(p.page.outcome().hitCount(), int(foldingLibrary().size()));
    QVERIFY(p.page.outcome().terms.isEmpty());
    QVERIFY(document->findChildren<Highlighter *>().isEmpty());
    QVERIFY(!p.pane->toPlainText().isEmpty());
    QCOMPARE(markedRuns(*document), QStringList());
}

// A query entered before the texts arrived lists every hit once they are
// in, under a busy cursor, with the full count.
void TestSearch::searchTabWaitsForTexts()
{
    Page p(foldingLibrary());
    QVERIFY(p.complete());
    // The texts are read in the background; block them right here.
    DBConnection other("db");
    QVERIFY(other.run("BEGIN EXCLUSIVE;"));
    p.search.loadTexts();
    QVERIFY(!p.search.textsReady());
    QSemaphore searching;
    std::thread releaser([&] {
        searching.acquire();
        QThread::msleep(100);
        other.run("COMMIT;");
    });
    p.box->setText(u(u"حسن"));
    searching.release();
    QTest::keyClick(p.box, Qt::Key_Return);
    releaser.join();
    QCOMPARE(p.count->text(), u(u"تعداد نتایج: 2"));
    QCOMPARE(column(p.table->model(), 2), QStringList({"117", "118"}));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// Ctrl+F from a tab without a text and Ctrl+Shift+F from every tab go to
// the query; F3 and Shift+F3 work from every tab of the window; Return in
// the list opens the current hit; Escape clears the query box.
void TestSearch::searchKeys()
{
    WorkingDir dir;
    writeLibrary("db", foldingLibrary());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    SearchPage *page = window.searchPage();
    QVERIFY(tabs && page);
    auto *box = page->findChild<QLineEdit *>("lineEdit");
    auto *table = page->findChild<QTableView *>("tableView");
    auto *count = page->findChild<QLabel *>("label_2");
    QVERIFY(box && table && count);
    tabs->setCurrentIndex(0);
    box->setText(u(u"حسن"));
    window.treeView()->setFocus();

    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 2);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), u(u"حسن"));
    tabs->setCurrentIndex(1);
    window.treeView()->setFocus();
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs->currentIndex(), 2);
    QVERIFY(box->hasFocus());

    QTest::keyClick(box, Qt::Key_Return);
    const QStringList texts = column(table->model(), 1);
    QCOMPARE(texts.size(), 2);
    const auto opened = [&] { return page->hitPane()->toPlainText(); };
    const auto currentRow = [&] { return table->currentIndex().row(); };
    tabs->setCurrentIndex(0);
    QTest::keyClick(&window, Qt::Key_F3);
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(currentRow(), 0);
    QCOMPARE(opened(), texts.at(0));
    QTRY_VERIFY(!markedRuns(*page->hitPane()->document()).isEmpty());
    QTest::keyClick(&window, Qt::Key_F3);
    QCOMPARE(currentRow(), 1);
    QCOMPARE(opened(), texts.at(1));
    QTest::keyClick(&window, Qt::Key_F3);
    QCOMPARE(currentRow(), 0);
    QTest::keyClick(&window, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(currentRow(), 1);
    QCOMPARE(opened(), texts.at(1));

    // Return in the list opens the current row, as a click does.
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(opened(), texts.at(0));
    QCOMPARE(page->openHit().title, column(table->model(), 0).at(0));

    // A new search drops the hit opened from the old results.
    box->setText(u(u"عل\u06CC"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(opened(), QString());
    QVERIFY(page->hitPane()->document()->findChildren<Highlighter *>().isEmpty());
    QTest::keyClick(&window, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(currentRow(), table->model()->rowCount() - 1);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QVERIFY(window.isVisible());

    // Without results the keys do nothing.
    box->setText(u(u"عل\u06CC("));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(count->text(), u(u"عبارت جستجو نادرست است"));
    QTest::keyClick(&window, Qt::Key_F3);
    QCOMPARE(opened(), QString());
}

void TestSearch::openingScrollsToFirstMatch()
{
    QString text;
    for (int line = 0; line < 400; ++line)
        text += u(u"سطری از متن بلند\n");
    const int where = int(text.size()) + 4;
    text += u(u"و ای\u0646 جا عل\u06CC است و باز عل\u06CC");
    Page p({{"201", "long", text}});
    QVERIFY(p.complete());
    p.show(QSize(900, 700));
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    p.box->setText(u(u"عل\u06CC"));
    p.page.on_pushButton_clicked();
    p.page.on_tableView_clicked(p.table->model()->index(0, 0));
    QCOMPARE(p.pane->textCursor().position(), where + 5);
    QVERIFY(p.pane->verticalScrollBar()->value() > 0);
    const QRect shown = p.pane->viewport()->rect();
    QVERIFY(shown.intersects(p.pane->cursorRect()));
}

void TestSearch::longQueryEqualsShortForm_data()
{
    QTest::addColumn<QString>("longQuery");
    QTest::addColumn<QString>("shortQuery");
    const QString hasan = u(u"حسن");
    // The slash at the end leaves an empty part, which gives no term. The query still has 200
    // terms, all the same.
    QTest::newRow("one term 200 times") << QStringList(QList<QString>(200, hasan)).join('/') + "/" << hasan;
    QStringList mixed;
    for (int i = 0; i < 100; ++i)
        mixed << hasan << u(u"حس\u06CCن");
    QTest::newRow("two terms 100 times each") << mixed.join(u(u"\u060C")) << u(u"حسن/حس\u06CCن");
    // The added term makes the conjunction impossible, since no text holds both words. The long
    // form must come out empty for that reason and still count as an ordinary search.
    QTest::newRow("long query without a hit")
        << QStringList(QList<QString>(150, hasan)).join('/') + u(u"/عل\u06CC") << hasan + u(u"/عل\u06CC");
}

// However many times its terms repeat, a query finds what its short form finds.
void TestSearch::longQueryEqualsShortForm()
{
    QFETCH(QString, longQuery);
    QFETCH(QString, shortQuery);
    DBConnection db(libraryFile);
    DBSearch search(&db);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    const Searched expected = runSearch(search, shortQuery);
    const Searched found = runSearch(search, longQuery);
    QCOMPARE(found.column(2), expected.column(2));
    QCOMPARE(found.outcome.status, SearchOutcome::Status::Counted);
    QCOMPARE(found.outcome.countText(), expected.outcome.countText());
    QVERIFY(found.outcome.terms.size() >= 100);
}

// A query that cannot become an expression says so instead of a count.
void TestSearch::uncompilableQuerySaysSo()
{
    DBConnection db(libraryFile);
    DBSearch search(&db);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    const QString invalidMessage = u(u"عبارت جستجو نادرست است");
    // Terms that do not stand alone go to the engine as one expression,
    // and 300 of them are beyond its limit on the size of one expression.
    const QString tooLong = QStringList(QList<QString>(300, u(u"حسن|حس\u06CCن"))).join('/');
    for (const QString &query : {u(u"عل\u06CC("), u(u"حسن/عل\u06CC("), tooLong}) {
        const Searched result = runSearch(search, query);
        QCOMPARE(result.outcome.status, SearchOutcome::Status::Invalid);
        QCOMPARE(result.outcome.countText(), invalidMessage);
        QCOMPARE(result.outcome.hitCount(), 0);
        QCOMPARE(result.list->rowCount(), 0);
    }
    const SearchOutcome counted = search.search(u(u"حسن|حس\u06CCن/حسن"));
    QCOMPARE(counted.status, SearchOutcome::Status::Counted);
    QCOMPARE(counted.countText(), u(u"تعداد نتایج: 2"));
}

// Texts for the word index: every folding rule, and the shapes of text the
// index cannot describe by words alone.
QList<Entry> indexLibrary()
{
    QList<Entry> entries = foldingLibrary();
    const QList<Entry> more = {
        {"501", "Title Word", u(u"متن بی عنوان")},
        {"502", "kelvin", u(u"\u212Aelvin and \u017Fun")},
        {"503", "marks-after-other", u(u"\u0621\u064E \u06C0\u0650 a\u064E")},
        {"504", "joined-mark", u(u"م\u06CC\u200C\u064Eکند")},
        {"505", "long-chain", u(u"ب\u200Cب\u200Cب\u200Cب\u200Cب\u200Cب\u200Cب\u200Cب")},
        {"506", "long-word", QString(100, QChar(0x0628)) + u(u" و")},
        {"507", "digits", u(u"سال 1400 و ۱۴۰۰ و ١٤٠٠")},
        {"508", "hamza-yeh", u(u"مسئله و رئ\u06CCس")},
        {"509", "double-joiner", u(u"خانه\u200C\u200Cها")},
        {"510", "marks-and-joiner", u(u"ب\u064E\u200Cت\u0650")},
        {"511", "zwnj-after-latin", u(u"ab\u200Ccd")},
        {"512", "underscore", u(u"foo_bar baz")},
        {"513", "surrogates", u(u"\U0001D400\U0001D401 x \U00010400")},
        {"514", "tatweel", u(u"عــلی")},
        {"515", "teh-marbuta-marks", u(u"فاطم\u0629\u064F")},
        {"516", "three-joined", u(u"ن\u200Cم\u200Cی")},
        {"517", "small-letters-many", u(u"ب\u0670ب\u0670ب\u0670ب\u0670ب")},
        {"518", "small-letter-after-joiner", u(u"ب\u200C\u0670ت")},
        {"519", "maksura-joined", u(u"هد\u0649\u0670\u200Cها و هد\u0649\u200Cه\u0670ا")},
        {"520", "hamza-twice", u(u"\u0621\u0621\u0627 و \u0621\u064E\u0627ب")},
        {"521", "verse", u(u"يَٰٓأَيُّهَا ٱلَّذِينَ ءَامَنُوا۟ لَا تَقُولُوا۟")},
        {"522", "typed-forms", u(u"آسمان و اسمآن و أسمان ؤ")},
    };
    return entries + more;
}

void TestSearch::indexEqualsScan_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("keyColumn");
    QTest::addColumn<bool>("byIndex");
    const QStringList plain = {
        u(u"عل\u06CC"),
        u(u"عل\u064A"),
        u(u"\u0639\u064E\u0644\u0650\u06CC"),
        u(u"عل\u0649"),
        u(u"\u06A9تاب"),
        u(u"\u0643تاب"),
        u(u"\u0627مر"),
        u(u"\u0622مر"),
        u(u"\u0623مر"),
        u(u"\u0625مر"),
        u(u"م\u0648من"),
        u(u"م\u0624من"),
        u(u"فاطم\u0647"),
        u(u"فاطم\u0629"),
        u(u"حسن"),
        u(u"حسن/حسین"),
        u(u"حسن/عل\u06CC"),
        u(u"نرگس"),
        u(u"زمرد"),
        u(u"یتیم"),
        "quran",
        "QURAN",
        "Quran",
        u(u"م\u06CCکند"),
        u(u"م\u06CC\u200Cکند"),
        u(u"م\u06CC"),
        u(u"کند"),
        u(u"عل\u06CCرضا"),
        u(u"رضا"),
        u(u"هد\u0649ها"),
        u(u"هد\u06CCها"),
        u(u"هد\u0649"),
        u(u"هد\u06CC"),
        u(u"صبر\u060Cامید"),
        u(u"یک/دو/سه/چهار/پنج/شش/هفت/هشت/نه"),
        "kelvin",
        "sun",
        "KELVIN",
        u(u"\u0621"),
        u(u"\u06C0"),
        "a",
        u(u"بب"),
        u(u"ببب"),
        u(u"ب"),
        QString(100, QChar(0x0628)),
        QString(64, QChar(0x0628)),
        "1400",
        u(u"۱۴۰۰"),
        u(u"١٤٠٠"),
        u(u"مسئله"),
        u(u"رئیس"),
        u(u"خانهها"),
        u(u"خانه"),
        u(u"ها"),
        u(u"بت"),
        u(u"ب/ت"),
        "abcd",
        "ab",
        "cd",
        "foo_bar",
        "foo",
        u(u"عــلی"),
        u(u"فاطمه"),
        u(u"نمی"),
        u(u"نم"),
        u(u"می"),
        u(u"ن"),
        u(u"متن/عنوان"),
        u(u"حسن;حسین+عل\u06CC"),
        u(u"حسن/حسن/حسن"),
        u(u"ببببب"),
        u(u"بابابابا"),
        u(u"بابببب"),
        u(u"بت"),
        u(u"بات"),
        u(u"هد\u06CCها"),
        u(u"هد\u0649ها"),
        u(u"هد\u0649اها"),
        u(u"هد\u06CCاها"),
        u(u"هد\u0649"),
        u(u"اب"),
        u(u"آب"),
        u(u"یاایها"),
        u(u"ایها"),
        u(u"الذین"),
        u(u"امنوا"),
        u(u"آمنوا"),
        u(u"\u0671لذین"),
        u(u"الذیـن"),
        u(u"آسمان"),
        u(u"اسمآن"),
        u(u"آسمآن"),
        u(u"أسمان"),
        u(u"اسمان"),
        u(u"ؤ"),
        u(u"و"),
    };
    for (const QString &query : plain)
        QTest::newRow(qPrintable("text: " + query)) << query << 1 << true;
    QTest::newRow("title word") << "word" << 0 << true;
    QTest::newRow("title, two words") << "title/word" << 0 << true;
    QTest::newRow("title, persian") << u(u"نرگس") << 0 << true;
    QTest::newRow("title word not in texts") << "word" << 1 << true;
    const QStringList syntax = {
        u(u"\u06A9#ب"),      u(u"«عل\u06CC"), u(u"رفت»"), u(u"عل\u06CC("),    u(u"عل\u06CC|حسن"),
        u(u"\\w+\u06CC"),    "   ",           ",/",       u(u"حسن, ,حسین"),   "new york",
        u(u"ب\u0670"),       "\U0001D400",    u(u"a.b"),  u(u"عل\u06CC/ح.ن"), u(u"\u0621\u0627"),
        u(u"\u0621\u0627ب"), u(u"ب\u06E5"),
    };
    for (const QString &query : syntax)
        QTest::newRow(qPrintable("scan: " + query)) << query << 1 << false;
    QTest::newRow("every column scans") << u(u"حسن") << -1 << false;
    // A Persian phrase is looked up joined and apart, then verified.
    QTest::newRow("index: phrase") << u(u"حسن آمد") << 1 << true;
    QTest::newRow("index: phrase and a word") << u(u"حسن آمد/حسین") << 1 << true;
}

// The index answers exactly as the scan does, hits and order alike.
void TestSearch::indexEqualsScan()
{
    QFETCH(QString, query);
    QFETCH(int, keyColumn);
    QFETCH(bool, byIndex);
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString name = dir.filePath("index-library");
        writeLibrary(name, indexLibrary());
        return name;
    }();
    DBConnection db(file);
    DBSearch scan(&db);
    scan.setIndexEnabled(false);
    scan.setFilterKeyColumn(keyColumn);
    scan.loadTexts();
    DBSearch indexed(&db);
    indexed.setFilterKeyColumn(keyColumn);
    indexed.loadTexts();
    indexed.waitForIndex();
    QVERIFY(indexed.indexReady());

    const Searched expected = runSearch(scan, query);
    QVERIFY(!expected.outcome.byIndex);
    const Searched found = runSearch(indexed, query);
    QCOMPARE(found.outcome.byIndex, byIndex);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(found.column(c), expected.column(c));
    QCOMPARE(found.outcome.hitCount(), expected.outcome.hitCount());
    QCOMPARE(found.outcome.countText(), expected.outcome.countText());
    QCOMPARE(found.outcome.terms, expected.outcome.terms);
    QCOMPARE(found.outcome.pattern, expected.outcome.pattern);
}

void TestSearch::quranicScript_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    struct Case
    {
        const char *name;
        const char16_t *query;
        const char16_t *text;
        bool found;
    };
    // Verses typed in the Uthmani script with its marks, as the Quran's
    // printed text writes them.
    const Case cases[] = {
        {"alef wasla", u"الله", u"بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ", true},
        {"superscript alef as nothing", u"الرحمن", u"بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ", true},
        {"superscript alef as alef", u"الرحمان", u"بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ", true},
        {"sukun after alef wasla's lam", u"الحمد", u"ٱلْحَمْدُ لِلَّهِ", true},
        {"superscript alef, persian yeh", u"العالمین", u"رَبِّ ٱلْعَٰلَمِينَ", true},
        {"superscript alef left out", u"العلمین", u"رَبِّ ٱلْعَٰلَمِينَ", true},
        {"superscript alef inside", u"الکتاب", u"ذَٰلِكَ ٱلْكِتَٰبُ لَا رَيْبَ ۛ فِيهِ ۛ", true},
        {"after the first letter", u"ذالک", u"ذَٰلِكَ ٱلْكِتَٰبُ", true},
        {"pause sign standing alone", u"ریب/فیه", u"ذَٰلِكَ ٱلْكِتَٰبُ لَا رَيْبَ ۛ فِيهِ ۛ", true},
        {"lone hamza before alef", u"امنوا", u"ٱلَّذِينَ ءَامَنُوا۟ لَا تَقُولُوا۟", true},
        {"typed madda, hamza before alef", u"آمنوا", u"ٱلَّذِينَ ءَامَنُوا۟", true},
        {"typed madda, hamza before hamza above", u"آمنتم", u"ءَأَمِنتُم مَّن فِى ٱلسَّمَآءِ", false},
        {"typed madda, hamza without alef", u"آمنتم", u"ءَمِنتُم مَّن", false},
        {"typed madda, verse's sign", u"آیه", u"وَجَعَلْنَا ٱبْنَ مَرْيَمَ وَأُمَّهُۥٓ ءَايَةً", true},
        {"typed madda and teh marbuta", u"آیة", u"وَأُمَّهُۥٓ ءَايَةً", true},
        {"typed madda, signs with superscript alef", u"آیات", u"تِلْكَ ءَايَٰتُ ٱلْكِتَٰبِ", true},
        {"typed madda, superscript alef as nothing", u"آیت", u"تِلْكَ ءَايَٰتُ", true},
        {"typed madda after a madda mark", u"آذانهم", u"فِىٓ ءَاذَانِهِمْ", true},
        {"vocative joined, typed apart", u"یا ایها", u"يَٰٓأَيُّهَا ٱلَّذِينَ ءَامَنُوا۟", true},
        {"vocative joined", u"یاایها", u"يَٰٓأَيُّهَا ٱلَّذِينَ", true},
        {"inside the joined word", u"ایها", u"يَٰٓأَيُّهَا ٱلَّذِينَ", false},
        {"whole verse", u"یا ایها الذین امنوا", u"يَٰٓأَيُّهَا ٱلَّذِينَ ءَامَنُوا۟ لَا تَقُولُوا۟", true},
        {"small waw as nothing", u"له", u"وَلَمْ يَكُن لَّهُۥ كُفُوًا أَحَدٌۢ", true},
        {"small waw as waw", u"لهو", u"وَلَمْ يَكُن لَّهُۥ كُفُوًا", true},
        {"small high meem", u"احد", u"كُفُوًا أَحَدٌۢ", true},
        {"typed hamza above, found", u"أحد", u"كُفُوًا أَحَدٌۢ", true},
        {"typed hamza below, not found", u"إحد", u"كُفُوًا أَحَدٌۢ", false},
        {"madda on lam alef", u"لا اله الا هو", u"ٱللَّهُ لَآ إِلَٰهَ إِلَّا هُوَ", true},
        {"typed madda", u"لآ", u"ٱللَّهُ لَآ إِلَٰهَ", true},
        {"typed hamza below and superscript alef", u"إلاه", u"ٱللَّهُ لَآ إِلَٰهَ", true},
        {"typed hamza below, superscript alef left out", u"إله", u"ٱللَّهُ لَآ إِلَٰهَ", true},
        {"alef maksura with marks", u"الحی", u"ٱلْحَىُّ ٱلْقَيُّومُ", true},
        {"typed alef maksura takes no mark", u"الحى", u"ٱلْحَىُّ ٱلْقَيُّومُ", false},
        {"hamza before alef inside a word", u"القران", u"فِيهِ ٱلْقُرْءَانُ", true},
        {"typed madda, hamza written apart", u"القرآن", u"فِيهِ ٱلْقُرْءَانُ", true},
        {"typed madda, text written plain", u"القرآن", u"فيه القران", false},
        {"typed madda inside another word", u"آن", u"فِيهِ ٱلْقُرْءَانُ", false},
        {"madda above alef maksura", u"الذی", u"ٱلَّذِىٓ أُنزِلَ", true},
        {"waw for alef, heh for teh marbuta", u"الصلوه", u"وَيُقِيمُونَ ٱلصَّلَوٰةَ", true},
        {"typed teh marbuta", u"الصلوة", u"وَيُقِيمُونَ ٱلصَّلَوٰةَ", true},
        {"superscript alef after waw", u"الصلواة", u"وَيُقِيمُونَ ٱلصَّلَوٰةَ", true},
        {"alef where the text has waw", u"الصلاة", u"وَيُقِيمُونَ ٱلصَّلَوٰةَ", false},
        {"typed waw with hamza", u"یؤمنون", u"ٱلَّذِينَ يُؤْمِنُونَ بِٱلْغَيْبِ", true},
        {"plain waw for waw with hamza", u"یومنون", u"ٱلَّذِينَ يُؤْمِنُونَ", true},
        {"small high yeh and tatweel as yeh", u"ابراهیم", u"وَإِذِ ٱبْتَلَىٰٓ إِبْرَٰهِـۧمَ رَبُّهُۥ", true},
        {"small high yeh and superscript alef as nothing", u"ابرهم", u"إِبْرَٰهِـۧمَ رَبُّهُۥ", true},
        {"alef maksura, superscript alef, madda", u"ابتلی", u"وَإِذِ ٱبْتَلَىٰٓ إِبْرَٰهِـۧمَ", true},
        {"small yeh as yeh", u"والنبیین", u"وَٱلنَّبِيِّۦنَ وَٱلصِّدِّيقِينَ", true},
        {"small yeh as nothing", u"والنبین", u"وَٱلنَّبِيِّۦنَ", true},
        {"tatweel and hamza above", u"مابا", u"لِّلطَّـٰغِينَ مَـَٔابًا", true},
        {"tatweel before superscript alef", u"للطاغین", u"لِّلطَّـٰغِينَ مَـَٔابًا", true},
        {"rub el hizb is no mark", u"واعلموا", u"۞وَٱعْلَمُوٓا۟ أَنَّمَا", true},
        {"sajdah sign is no mark", u"واسجد", u"وَٱسْجُدْ۩ وَٱقْتَرِب", true},
        {"typed alef wasla", u"ٱلله", u"بِسْمِ ٱللَّهِ", true},
        {"typed alef wasla finds only itself", u"ٱلله", u"بسم الله", false},
        {"typed tatweel, none in the text", u"الرحمـن", u"بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ", false},
        {"typed tatweel", u"الرحمـن", u"بسم الله الرحمـن", true},
        {"alef maksura then superscript alef", u"علی", u"عَلَىٰ هُدًى", true},
        {"typed alef maksura before superscript alef", u"على", u"عَلَىٰ هُدًى", false},
        {"typed alef maksura, superscript alef as alef", u"علىا", u"عَلَىٰ هُدًى", true},
        {"decomposed madda", u"امن", u"\u0627\u0653من", true},
        {"persian hamza above on heh", u"خانه", u"خانهٔ خدا", true},
        {"hamza before alef in a persian word", u"سواستفاده", u"از سوءاستفاده", true},
    };
    for (const Case &c : cases)
        QTest::newRow(c.name) << u(c.query) << u(c.text) << c.found;
}

// The Quran's script is read the same by the scan, the word index and the
// highlighter: each typed word is found in its verse, or not, three ways.
void TestSearch::quranicScript()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QTemporaryDir dir;
    const QString file = dir.filePath("verses");
    writeLibrary(file, {{"1", "verse", text}, {"2", "other", u(u"متنی دیگر")}});
    DBConnection db(file);
    DBSearch scan(&db);
    scan.setIndexEnabled(false);
    scan.setFilterKeyColumn(DBSearch::TextColumn);
    scan.loadTexts();
    DBSearch indexed(&db);
    indexed.setFilterKeyColumn(DBSearch::TextColumn);
    indexed.loadTexts();
    indexed.waitForIndex();
    const QStringList expected = found ? QStringList{"verse"} : QStringList{};
    QCOMPARE(runSearch(scan, query).column(0), expected);
    const Searched byIndex = runSearch(indexed, query);
    QCOMPARE(byIndex.column(0), expected);
    QVERIFY(byIndex.outcome.byIndex);

    QTextDocument document;
    document.setPlainText(text);
    new Highlighter(byIndex.outcome.terms, &document);
    QCoreApplication::processEvents();
    QCOMPARE(!markedRuns(document).isEmpty(), found);
}

// Every word of the seed library, and pairs of them, find the texts they
// found before the Quran's script was read (seed-hits.tsv: the query, the
// number of hits, the start of the SHA-1 of their ids), by index and by scan.
void TestSearch::seedResultsUnchanged()
{
    QFile recorded(QStringLiteral(SORVAND_SEED_HITS));
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    DBConnection db(dir.filePath("seed"));
    QVERIFY(Seeding::seedIfNeeded(&db, Utility()));
    DBSearch indexed(&db);
    indexed.setFilterKeyColumn(DBSearch::TextColumn);
    indexed.loadTexts();
    indexed.waitForIndex();
    DBSearch scan(&db);
    scan.setIndexEnabled(false);
    scan.setFilterKeyColumn(DBSearch::TextColumn);
    scan.loadTexts();
    const auto digest = [](const SearchOutcome &outcome) {
        QStringList ids;
        for (int hit = 0; hit < outcome.hitCount(); ++hit)
            ids.append(outcome.hits.cell(hit, DBSearch::IdColumn));
        return QByteArray::number(ids.size()) + '\t'
            + QCryptographicHash::hash(ids.join(',').toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    };
    int queries = 0;
    int found = 0;
    while (!recorded.atEnd()) {
        const QByteArray line = recorded.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QString query = QString::fromUtf8(line.left(line.indexOf('\t')));
        const QByteArray expected = line.mid(line.indexOf('\t') + 1);
        const SearchOutcome byIndex = indexed.search(query);
        QVERIFY2(digest(byIndex) == expected, qPrintable(query));
        QVERIFY2(digest(scan.search(query)) == expected, qPrintable(query));
        ++queries;
        found += byIndex.hitCount() > 0;
    }
    // The seed's own words: most are found, and the file covers them all.
    QVERIFY(queries > 3000);
    QVERIFY(found > queries * 9 / 10);
}

// Persian writes one word with a space, a non-joiner or nothing: a run of
// spaces between two letters of a term finds all three, the same by scan
// and by the word index, and the highlighter marks what the filter found.
QList<Entry> phraseLibrary()
{
    // Text 6 has both words with others between them, and text 7 has the joined word with an
    // ending. Neither may be found by the phrase, while the other spellings must be.
    return {
        {"1", "space", u(u"او کار می کند و")},        {"2", "non-joiner", u(u"او کار می\u200Cکند و")},
        {"3", "joined", u(u"او کار میکند و")},        {"4", "two spaces", u(u"او کار می  کند و")},
        {"5", "marked", u(u"او کار مِی کُند و")},       {"6", "apart", u(u"کند است و می آید")},
        {"7", "longer word", u(u"او کار میکندها و")}, {"8", "joiner and space", u(u"او کار می\u200C کند و")},
        {"9", "latin", "say new york here"},          {"10", "latin joined", "say newyork here"},
        {"11", "three parts", u(u"این کتاب ها را")},  {"12", "three joined", u(u"این کتاب\u200Cها را")},
    };
}

void TestSearch::phraseWithSpaces_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    const QStringList allThree{"joined", "joiner and space", "marked", "non-joiner", "space", "two spaces"};
    QTest::newRow("with a space") << u(u"می کند") << allThree;
    // Without a space the query asks for one word, as it always did.
    QTest::newRow("with a non-joiner") << u(u"می\u200Cکند") << QStringList{"joined", "non-joiner"};
    QTest::newRow("joined") << u(u"میکند") << QStringList{"joined", "non-joiner"};
    QTest::newRow("with three spaces") << u(u"می   کند") << allThree;
    QTest::newRow("yeh typed arabic") << u(u"مي كند") << allThree;
    QTest::newRow("in a longer phrase") << u(u"کار می کند") << allThree;
    // The text has a blank between the first two words and the query has none there. Only a blank
    // in the query makes the joint flexible.
    QTest::newRow("each space on its own") << u(u"کارمی کند") << QStringList{};
    QTest::newRow("joined part in a phrase") << u(u"او کار میکند") << QStringList{"joined", "non-joiner"};
    // The flexible blank applies to Arabic script only, so "newyork" is not a hit.
    QTest::newRow("latin keeps its space") << "new york" << QStringList{"latin"};
    QTest::newRow("three words") << u(u"کتاب ها") << QStringList{"three joined", "three parts"};
    // The added word occurs only in text 6, where the phrase is torn apart, so no text meets both
    // conditions.
    QTest::newRow("phrase and a word") << u(u"می کند/آید") << QStringList{};
    QTest::newRow("phrase and a common word") << u(u"می کند/کار") << allThree;
    QTest::newRow("nothing") << u(u"می رود") << QStringList{};
}

void TestSearch::phraseWithSpaces()
{
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    QTemporaryDir dir;
    const QString file = dir.filePath("phrases");
    writeLibrary(file, phraseLibrary());
    DBConnection db(file);
    DBSearch scan(&db);
    scan.setIndexEnabled(false);
    scan.setFilterKeyColumn(DBSearch::TextColumn);
    scan.loadTexts();
    DBSearch indexed(&db);
    indexed.setFilterKeyColumn(DBSearch::TextColumn);
    indexed.loadTexts();
    indexed.waitForIndex();

    const Searched expected = runSearch(scan, query);
    QCOMPARE(sortedTitles(expected), titles);
    const Searched found = runSearch(indexed, query);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(found.column(c), expected.column(c));
    // Persian phrases are answered from the index (and verified there).
    if (query.at(0).script() == QChar::Script_Arabic)
        QVERIFY(found.outcome.byIndex);
    QCOMPARE(found.outcome.terms, expected.outcome.terms);

    // Every hit gets a mark, and the mark covers the whole phrase.
    for (int row = 0; row < expected.list->rowCount(); ++row) {
        QTextDocument document;
        document.setPlainText(expected.list->index(row, DBSearch::TextColumn).data().toString());
        new Highlighter(expected.outcome.terms.mid(0, 1), &document);
        QTRY_VERIFY(!markedRuns(document).isEmpty());
        const QString first = markedRuns(document).first();
        const int length = first.section('+', 1).toInt();
        QVERIFY2(length >= 5, qPrintable(first));
    }
}

// A query of words joined by spaces that finds nothing, while each word
// alone does, says how to search for them apart.
void TestSearch::separatingHint_data()
{
    // The hint is due only when the joined query has no hits and each of its words has some. Each
    // row after the first breaks one of these conditions or has nothing to separate.
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("hint");
    QTest::newRow("each word found apart") << u(u"آید کتاب") << true;
    QTest::newRow("one word found nowhere") << u(u"آید ناپیدا") << false;
    QTest::newRow("the phrase is found") << u(u"می کند") << false;
    QTest::newRow("one word") << u(u"ناپیدا") << false;
    QTest::newRow("separated already") << u(u"آید،ناپیدا") << false;
}

void TestSearch::separatingHint()
{
    QFETCH(QString, query);
    QFETCH(bool, hint);
    QTemporaryDir dir;
    const QString file = dir.filePath("phrases");
    writeLibrary(file, phraseLibrary());
    DBConnection db(file);
    DBSearch search(&db);
    search.setFilterKeyColumn(DBSearch::TextColumn);
    search.loadTexts();
    search.waitForIndex();
    const Searched found = runSearch(search, query);
    const SearchOutcome &outcome = found.outcome;
    QCOMPARE(outcome.separatingHint, hint);
    const QString hintText = u(u"برای جستجوی چند واژه جدا از هم، میان آنها «/» یا «،» بگذارید");
    QCOMPARE(outcome.countText().contains(hintText), hint);
    QVERIFY(outcome.countText().startsWith(u(u"تعداد نتایج: ") + QString::number(outcome.hitCount())));
    QCOMPARE(outcome.terms, search.makePattern(query).terms);
    // The next search starts without the hint.
    QVERIFY(!search.search(u(u"کتاب")).countText().contains(hintText));
}

// The generated corpus carries every letter form, marks and non-joiners in
// realistic mixtures: every word of its vocabulary, alone and in company.
void TestSearch::indexOnGeneratedCorpus()
{
    QTemporaryDir dir;
    DBConnection db(dir.filePath("corpus"));
    SyntheticCorpus::store(&db, SyntheticCorpus::make(400, 11));
    DBSearch scan(&db);
    scan.setIndexEnabled(false);
    scan.setFilterKeyColumn(1);
    scan.loadTexts();
    DBSearch indexed(&db);
    indexed.setFilterKeyColumn(1);
    indexed.loadTexts();
    indexed.waitForIndex();
    const QStringList words = SyntheticCorpus::vocabulary();
    QStringList queries = words;
    for (int i = 3; i < words.size(); i += 5)
        queries << words.at(i) + "/" + words.at(i - 3) << QStringList(words.mid(i - 3, 4)).join(u(u"\u060C"));
    queries << "quran"
            << "ISBN"
            << "page/Quran";
    for (const QString &query : std::as_const(queries)) {
        const QStringList expected = runSearch(scan, query).column(2);
        const Searched found = runSearch(indexed, query);
        QCOMPARE(found.column(2), expected);
        QVERIFY2(found.outcome.byIndex, qPrintable(query));
    }
    QVERIFY(indexed.wordIndex()->memoryBytes() > 0);
}

// A search typed while the texts are still being read waits for all of them,
// and one typed before the index is built scans: both give the full answer.
void TestSearch::searchBeforeTextsAreReady()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("corpus");
    {
        DBConnection writer(file);
        SyntheticCorpus::store(&writer, SyntheticCorpus::make(300, 5));
    }
    DBConnection db(file);
    const QStringList queries = {SyntheticCorpus::vocabulary().at(20), u(u"حسن/حسین"), "   "};
    QList<QStringList> expected;
    {
        DBSearch scan(&db);
        scan.setIndexEnabled(false);
        scan.setFilterKeyColumn(1);
        scan.loadTexts();
        for (const QString &query : queries)
            expected.append(runSearch(scan, query).column(2));
    }
    QVERIFY(expected.first().size() > 10);
    QCOMPARE(expected.last().size(), 300);

    // Another program holds the library locked: the reader cannot start
    // until it lets go, which it does only once the search is under way.
    DBConnection other(file);
    QVERIFY(other.run("BEGIN EXCLUSIVE;"));
    QSemaphore searching;
    std::thread releaser([&] {
        searching.acquire();
        QThread::msleep(100);
        other.run("COMMIT;");
    });
    DBSearch search(&db);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    QVERIFY(!search.textsReady());
    QVERIFY(!search.indexReady());
    searching.release();
    for (int k = 0; k < queries.size(); ++k) {
        const Searched result = runSearch(search, queries.at(k));
        QCOMPARE(result.column(2), expected.at(k));
        QCOMPARE(result.outcome.hitCount(), int(expected.at(k).size()));
        QCOMPARE(result.outcome.countText(), u(u"تعداد نتایج: ") + QString::number(expected.at(k).size()));
    }
    QVERIFY(search.textsReady());
    releaser.join();
    QVERIFY(db.errors.isEmpty());

    search.waitForIndex();
    QVERIFY(search.indexReady());
    const Searched indexed = runSearch(search, queries.first());
    QCOMPARE(indexed.column(2), expected.first());
    QVERIFY(indexed.outcome.byIndex);

    // A search that goes while its reader still waits for the lock stops
    // the reader and leaves nothing behind.
    QVERIFY(other.run("BEGIN EXCLUSIVE;"));
    {
        DBSearch shortLived(&db);
        shortLived.loadTexts();
        QVERIFY(!shortLived.textsReady());
    }
    QVERIFY(other.run("COMMIT;"));
    QVERIFY(db.errors.isEmpty());
}

void TestSearch::pathologicalQueryGivesUp_data()
{
    QTest::addColumn<QString>("query");
    // A star around parts that may themselves be empty or of any length gives a number of ways to
    // split a sentence that grows explosively with its length.
    QTest::newRow("nested stars") << "(\\w*\\s?)*$";
    QTest::newRow("nested stars beside a plain term") << u(u"حسن/(\\w*\\s?)*$");
    // The alternation prevents matching term by term, so this row reaches the limit through the
    // single whole expression, while the row above tests the terms one by one.
    QTest::newRow("nested stars, one expression") << u(u"حسن|x/(\\w*\\s?)*$");
}

// The engine's match limit is not "no match": the search says the query is
// too complex and lists nothing rather than a wrong count.
void TestSearch::pathologicalQueryGivesUp()
{
    QFETCH(QString, query);
    QTemporaryDir dir;
    const QString file = dir.filePath("library");
    QString sentence;
    for (int word = 0; word < 40; ++word)
        sentence += u(u"کلمه ");
    QList<Entry> entries{{"401", "hasan", u(u"حسن آمد.")}};
    for (int i = 0; i < 30; ++i)
        entries.append({QString::number(402 + i), "long", u(u"حسن ") + sentence + "."});
    writeLibrary(file, entries);
    DBConnection db(file);
    DBSearch search(&db);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    QTest::failOnWarning(QRegularExpression(".*"));

    const Searched result = runSearch(search, query);
    QCOMPARE(result.outcome.status, SearchOutcome::Status::TooComplex);
    QCOMPARE(result.outcome.countText(), u(u"عبارت جستجو بیش از حد پیچیده است"));
    QCOMPARE(result.outcome.hitCount(), 0);
    QCOMPARE(result.list->rowCount(), 0);

    // The next ordinary search counts again.
    const Searched next = runSearch(search, u(u"حسن"));
    QCOMPARE(next.outcome.status, SearchOutcome::Status::Counted);
    QCOMPARE(next.outcome.hitCount(), 31);
    QCOMPARE(next.list->rowCount(), 31);
}

void TestSearch::snippet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("snippet");
    const QString ali = u(u"عل\u06CC");
    const QString mark = QString("<b style=\"background-color:%1;color:%2\">")
                             .arg(Theme::colour(ThemeColour::SearchMark).name(),
                                  Theme::colour(ThemeColour::SearchMarkText).name());
    const QString filler = QString(60, QChar(0x0628));
    QTest::newRow("short text, whole") << u(u"سلام بر ") + ali << ali << u(u"سلام بر ") + mark + ali + "</b>";
    QTest::newRow("cut around the first match")
        << filler + " " + ali + " " + filler + filler << ali
        << QChar(0x2026) + filler.right(39) + " " + mark + ali + "</b> " + filler + filler.left(19) + QChar(0x2026);
    QTest::newRow("every match in the window, two terms")
        << u(u"حسن و ") + ali + u(u" و حسن") << ali + u(u"/حسن")
        << mark + u(u"حسن") + "</b>" + u(u" و ") + mark + ali + "</b>" + u(u" و ") + mark + u(u"حسن") + "</b>";
    QTest::newRow("line breaks become blanks, html escaped")
        << u(u"<x>\n") + ali << ali << "&lt;x&gt; " + mark + ali + "</b>";
    QTest::newRow("no match gives the beginning") << "quran " + filler + filler << "Quran"
                                                  << "quran " + filler + filler.left(14) + QChar(0x2026);
    QTest::newRow("rich text shown as the pane shows it, nothing loaded")
        << "<p>" + ali + " <img src=\"/dev/zero\"><link rel=stylesheet href=\"/dev/zero\"></p>" << ali
        << mark + ali + "</b> " + QChar(0xFFFC);
}

void TestSearch::snippet()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QString, snippet);
    QCOMPARE(HitSnippet::html(text, foldedTerms(query)), snippet);
}

void TestSearch::resultListLabelsAndToolTip()
{
    const QString longTitle = QString(500, QChar(0x0633)) + "<end>";
    QList<Entry> entries = {{"301", longTitle, u(u"متن با عل\u06CC")}, {"302", "short", u(u"و عل\u06CC")}};
    entries[1].parent = "0";
    Page p(entries);
    QVERIFY(p.complete());
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    p.box->setText(u(u"عل\u06CC"));
    p.page.on_pushButton_clicked();
    QTableView *view = p.table;
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    const QModelIndex first = view->model()->index(0, 0);
    // The model keeps the whole title; only the drawn label is cut.
    QCOMPARE(first.data().toString(), longTitle);
    auto *delegate = qobject_cast<ResultDelegate *>(view->itemDelegateForColumn(0));
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(first.data(), QLocale()), DisplayText::shortLabel(longTitle));
    QVERIFY(delegate->displayText(first.data(), QLocale()).size() <= DisplayText::MaxLabelLength);

    const QString tip = delegate->toolTip(first);
    QVERIFY(tip.contains(longTitle.toHtmlEscaped()));
    QVERIFY(tip.contains("folder"));
    QVERIFY(tip.contains(HitSnippet::html(u(u"متن با عل\u06CC"), p.page.outcome().terms)));
    QVERIFY(Qt::mightBeRichText(tip));
    // A screen reader hears the folder with the title.
    QCOMPARE(first.data(Qt::AccessibleDescriptionRole).toString(), u(u"در کتاب folder"));
    // A text at the top level has no folder line.
    const QString topTip = delegate->toolTip(view->model()->index(1, 0));
    QVERIFY(!topTip.contains("folder"));
    QVERIFY(topTip.startsWith("<p dir=\"rtl\">short<br/>"));

    // The tool tip shows when the row is hovered.
    QHelpEvent hover(QEvent::ToolTip, view->visualRect(first).center(),
                     view->viewport()->mapToGlobal(view->visualRect(first).center()));
    QApplication::sendEvent(view->viewport(), &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tip);
    QToolTip::hideText();
}

void TestSearch::bestMatchOrder_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("order");
    const QString filler = u(u"و روزی دیگر باز آمد و رفت و گفت و شنید و دید و ماند");
    QTest::newRow("together in the query's order, then near, then far")
        << QStringList{u(u"far|حسن رفت و پس از روزهای دراز علی آمد"), u(u"reversed|امروز حسن علی را دید"),
                       u(u"together|امروز علی حسن را دید")}
        << u(u"علی/حسن") << QStringList{"together", "reversed", "far"};
    QTest::newRow("punctuation between still together")
        << QStringList{u(u"apart|علی و حسن"), u(u"comma|علی، حسن")} << u(u"علی/حسن") << QStringList{"comma", "apart"};
    QTest::newRow("closer before farther")
        << QStringList{u(u"far|علی ") + filler + u(u" حسن"), u(u"middle|علی باز آمد و حسن"), u(u"close|علی و حسن")}
        << u(u"علی/حسن") << QStringList{"close", "middle", "far"};
    QTest::newRow("together beats frequent and apart")
        << QStringList{u(u"often|علی و حسن و علی و حسن و علی و حسن و علی و حسن"), u(u"once|علی حسن")} << u(u"علی/حسن")
        << QStringList{"once", "often"};
    QTest::newRow("a match in the title counts extra")
        << QStringList{u(u"plain|صبر نیکوست و ") + filler, u(u"درس صبر|صبر نیکوست و ") + filler} << u(u"صبر")
        << QStringList{u(u"درس صبر"), "plain"};
    QTest::newRow("more often before less") << QStringList{u(u"once|صبر آب آب آب آب"), u(u"thrice|صبر صبر صبر آب آب")}
                                            << u(u"صبر") << QStringList{"thrice", "once"};
    QTest::newRow("shorter before longer at the same count")
        << QStringList{u(u"long|صبر ") + filler + filler, u(u"short|صبر کوتاه")} << u(u"صبر")
        << QStringList{"short", "long"};
    QTest::newRow("ties keep library order")
        << QStringList{u(u"first|صبر نیکوست"), u(u"second|صبر نیکوست"), u(u"third|صبر نیکوست")} << u(u"صبر")
        << QStringList{"first", "second", "third"};
    QTest::newRow("a term of expression syntax") << QStringList{u(u"apart|حسن و بعد علی"), u(u"together|حسن علی")}
                                                 << u(u"ح.ن/علی") << QStringList{"together", "apart"};
    QTest::newRow("a phrase term, by how often") << QStringList{u(u"once|او کار می کند"), u(u"twice|می کند و می کند")}
                                                 << u(u"می کند") << QStringList{"twice", "once"};
    QTest::newRow("a typed variant, by how often")
        << QStringList{u(u"plain|امد امد امد"), u(u"typed once|آمد و رفت"), u(u"typed twice|آمد آمد")} << u(u"آمد")
        << QStringList{"typed twice", "typed once"};
    QTest::newRow("the quran's script") << QStringList{u(u"apart|ٱلرَّحْمَٰنِ وَ ٱلْغَفُورِ ٱلرَّحِيمِ"),
                                                       u(u"verse|بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ ٱلرَّحِيمِ")}
                                        << u(u"الرحمن/الرحیم") << QStringList{"verse", "apart"};
}

// The nearest hits first: the same hits and count as in library order, in
// the order of the rules, by the word index and by the scan alike.
void TestSearch::bestMatchOrder()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, query);
    QFETCH(QStringList, order);
    QList<Entry> entries;
    for (int k = 0; k < texts.size(); ++k)
        entries.append({QString::number(301 + k), texts.at(k).section('|', 0, 0), texts.at(k).section('|', 1)});
    QTemporaryDir dir;
    const QString file = dir.filePath("ranked");
    writeLibrary(file, entries);
    DBConnection db(file);
    for (const bool withIndex : {true, false}) {
        DBSearch search(&db);
        search.setIndexEnabled(withIndex);
        search.setFilterKeyColumn(DBSearch::TextColumn);
        search.loadTexts();
        search.waitForIndex();
        const SearchOutcome library = search.search(query);
        const SearchOutcome nearest = search.search(query, SearchOutcome::Order::BestMatch);
        SearchResults shown;
        shown.setHits(nearest.hits);
        QCOMPARE(column(&shown, DBSearch::TitleColumn), order);
        QCOMPARE(nearest.order, SearchOutcome::Order::BestMatch);
        QCOMPARE(nearest.countText(), library.countText());
        SearchResults inLibrary;
        inLibrary.setHits(library.hits);
        QStringList same = column(&inLibrary, DBSearch::TitleColumn);
        QStringList sorted = order;
        same.sort();
        sorted.sort();
        QCOMPARE(same, sorted);
    }
}

// The order chosen on the page puts the shown hits in it at once.
void TestSearch::orderOnThePage()
{
    Page p({{"1", "plain", u(u"صبر و آب")}, {"2", u(u"درس صبر"), u(u"صبر و آب")}});
    QVERIFY(p.complete());
    auto *order = p.page.findChild<QComboBox *>("comboBoxOrder");
    QVERIFY(order);
    QCOMPARE(order->count(), 2);
    QCOMPARE(order->itemText(0), u(u"ترتیب کتابخانه"));
    QCOMPARE(order->itemText(1), u(u"نزدیک‌ترین به جستجو"));
    QCOMPARE(order->currentIndex(), 0);
    p.searchFor(u(u"صبر"));
    QCOMPARE(column(p.table->model(), 0), QStringList({"plain", u(u"درس صبر")}));
    order->setCurrentIndex(1);
    QCOMPARE(p.page.order(), SearchOutcome::Order::BestMatch);
    QCOMPARE(column(p.table->model(), 0), QStringList({u(u"درس صبر"), "plain"}));
    QCOMPARE(p.count->text(), u(u"تعداد نتایج: 2"));
    p.page.setOrder(SearchOutcome::Order::Library);
    QCOMPARE(order->currentIndex(), 0);
    QCOMPARE(column(p.table->model(), 0), QStringList({"plain", u(u"درس صبر")}));
    // The three columns stay, in their order.
    QCOMPARE(p.table->model()->columnCount(), 3);
    QCOMPARE(column(p.table->model(), 2), QStringList({"1", "2"}));
}

// Books, folders below them and texts: the tree the scope tests walk.
QList<Entry> bookLibrary()
{
    QList<Entry> entries = {
        {"610", "in book A", u(u"حسن در کتاب نخست"), "600"}, {"611", "in chapter A1", u(u"حسن در فصل نخست"), "601"},
        {"612", "in section A1a", u(u"حسن در بخش"), "602"},  {"620", "in book B", u(u"حسن در کتاب دوم"), "700"},
        {"630", "top text", u(u"حسن در بالا"), "0"},
    };
    return entries;
}

void writeBooks(const QString &file)
{
    writeLibrary(file, bookLibrary());
    DBConnection db(file);
    for (const char *folder : {"(600, 'Book A', 0, 0, 0, 1, '', 0)", "(601, 'Chapter A1', 600, 0, 0, 1, '', 0)",
                               "(602, 'Section A1a', 601, 0, 0, 1, '', 0)", "(700, 'Book B', 0, 0, 0, 2, '', 0)"})
        QVERIFY(db.run(QString("INSERT INTO table1 VALUES %1;").arg(folder)));
}

// Each hit's row carries its book and folder; equal titles in two books
// are told apart, and a screen reader hears the same place.
void TestSearch::hitRowsShowBookAndFolder()
{
    WorkingDir dir;
    writeBooks("db");
    DBConnection db("db");
    LibraryAccess library(&db);
    DBSearch search(&db);
    search.setFilterKeyColumn(DBSearch::TextColumn);
    search.loadTexts();
    SearchPage page(&library, &search);
    auto *table = page.findChild<QTableView *>("tableView");
    auto *box = page.findChild<QLineEdit *>("lineEdit");
    QVERIFY(table && box);
    box->setText(u(u"حسن"));
    page.on_pushButton_clicked();
    const QAbstractItemModel *model = table->model();
    QStringList places;
    for (int row = 0; row < model->rowCount(); ++row)
        places.append(model->index(row, 0).data(SearchResults::PlaceRole).toString());
    QCOMPARE(places, QStringList({"Book A", u(u"Book A › Chapter A1"), u(u"Book A › Section A1a"), "Book B", ""}));
    QCOMPARE(model->index(2, 0).data(Qt::AccessibleDescriptionRole).toString(), u(u"در کتاب Book A › Section A1a"));
    // Drawn in the row: a row is two lines high, and its tool tip says it.
    QVERIFY(table->rowHeight(0) >= 2 * table->fontMetrics().height());
    auto *delegate = qobject_cast<ResultDelegate *>(table->itemDelegateForColumn(0));
    QVERIFY(delegate);
    QVERIFY(delegate->toolTip(model->index(1, 0)).contains(u(u"Book A › Chapter A1")));
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage drawn = table->viewport()->grab(table->visualRect(model->index(1, 0))).toImage();
    // The place's line below the title holds ink of its own.
    const int half = drawn.height() / 2;
    bool inkBelow = false;
    for (int y = half + 2; y < drawn.height() - 1 && !inkBelow; ++y) {
        for (int x = 0; x < drawn.width() && !inkBelow; ++x)
            inkBelow = qGray(drawn.pixel(x, y)) < 160;
    }
    QVERIFY(inkBelow);
}

// A search kept to one book finds only what lies in it, at any depth, says
// so, and returns to the whole library from its button or Escape.
void TestSearch::searchWithinBook()
{
    WorkingDir dir;
    writeBooks("db");
    DBConnection db("db");
    LibraryAccess library(&db);
    DBSearch search(&db);
    search.setFilterKeyColumn(DBSearch::TextColumn);
    search.loadTexts();
    SearchPage page(&library, &search);
    auto *box = page.findChild<QLineEdit *>("lineEdit");
    auto *table = page.findChild<QTableView *>("tableView");
    auto *count = page.findChild<QLabel *>("label_2");
    auto *bar = page.findChild<QWidget *>("scopeBar");
    auto *scopeLabel = page.findChild<QLabel *>("scopeLabel");
    auto *clear = page.findChild<QToolButton *>("scopeClearButton");
    QVERIFY(box && table && count && bar && scopeLabel && clear);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(bar->isHidden());
    box->setText(u(u"حسن"));
    page.setScope("600", "Book A");
    QVERIFY(bar->isVisible());
    QCOMPARE(scopeLabel->text(), u(u"فقط در: Book A"));
    QCOMPARE(column(table->model(), 2), QStringList({"610", "611", "612"}));
    QCOMPARE(count->text(), u(u"تعداد نتایج: 3 (فقط در «Book A»)"));
    page.setScope("601", "Chapter A1");
    QCOMPARE(column(table->model(), 2), QStringList({"611", "612"}));
    // A text stored below the folder later is searched too.
    QVERIFY(db.run("INSERT INTO table1 VALUES (613, 'new', 601, 1, 0, 9, '', 0);"
                   "INSERT INTO table1Value VALUES (613, 613, 'حسن تازه', '', 0);"));
    emit library.itemsChanged({"613"});
    search.textsChanged({"613"});
    page.on_pushButton_clicked();
    QCOMPARE(column(table->model(), 2), QStringList({"611", "612", "613"}));

    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(bar->isHidden());
    QCOMPARE(count->text(), u(u"تعداد نتایج: 6"));
    QVERIFY(page.scope().isWholeLibrary());

    // With the box emptied, the hits shown are searched again within it.
    box->clear();
    page.setScope("700", "Book B");
    QCOMPARE(column(table->model(), 2), QStringList({"620"}));
    // Escape empties the box first, then returns to the whole library.
    box->setText(u(u"حسن"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QVERIFY(bar->isVisible());
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(bar->isHidden());
    QCOMPARE(column(table->model(), 2).size(), 6);
}

// «جستجو در این کتاب» in the window's tree keeps the search to that book.
void TestSearch::searchWithinFromTheTree()
{
    WorkingDir dir;
    writeBooks("db");
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.search()->waitForTexts();
    DbTreeView *tree = window.treeView();
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    QModelIndex bookB;
    const QAbstractItemModel *shown = tree->QTreeView::model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        if (shown->index(row, 0).data().toString() == "Book B")
            bookB = shown->index(row, 0);
    }
    QVERIFY(bookB.isValid());
    window.searchPage()->findChild<QLineEdit *>("lineEdit")->setText(u(u"حسن"));
    // A right click on the book, and the action chosen from its menu.
    QTimer chooser;
    chooser.setInterval(10);
    QStringList offered;
    connect(&chooser, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            chooser.stop();
            for (QAction *action : menu->actions())
                offered.append(action->text());
            menu->close();
            tree->searchHereAct->trigger();
        }
    });
    chooser.start();
    const QPoint at = tree->visualRect(bookB).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &click);
    QTRY_COMPARE(tabs->currentIndex(), 2);
    QCOMPARE(offered, QStringList{u(u"جستجو در این کتاب")});
    QCOMPARE(window.searchPage()->scope().name, QString("Book B"));
    QCOMPARE(column(window.searchPage()->findChild<QTableView *>("tableView")->model(), 2), QStringList({"620"}));
}

// Stored rows may point in a circle or nest very deep: the scope is read
// once per folder and without recursion.
void TestSearch::scopeOverOddTrees()
{
    WorkingDir dir;
    QList<Entry> entries = {{"801", "in the circle", u(u"حسن اینجا"), "802"}, {"899", "deep down", u(u"حسن ژرف"), "0"}};
    writeLibrary("db", entries);
    DBConnection db("db");
    QVERIFY(db.run("BEGIN;"));
    // 800 -> 802 -> 803 -> 802 again (a second row for id 802 under 803).
    QVERIFY(db.run("INSERT INTO table1 VALUES (800, 'circle', 0, 0, 0, 1, '', 0);"
                   "INSERT INTO table1 VALUES (802, 'inner', 800, 0, 0, 1, '', 0);"
                   "INSERT INTO table1 VALUES (803, 'innermost', 802, 0, 0, 1, '', 0);"
                   "INSERT INTO table1 VALUES (802, 'again', 803, 0, 0, 1, '', 0);"));
    // A chain of 20,000 folders with the text at its bottom.
    for (int level = 0; level < 20000; ++level)
        QVERIFY(db.run(QString("INSERT INTO table1 VALUES (%1, 'level', %2, 0, 0, 1, '', 0);")
                           .arg(10000 + level)
                           .arg(level == 0 ? 0 : 10000 + level - 1)));
    QVERIFY(db.run("UPDATE table1 SET Parent_ID = 29999 WHERE id = 899; COMMIT;"));
    LibraryAccess library(&db);
    DBSearch search(&db);
    search.setFilterKeyColumn(DBSearch::TextColumn);
    search.loadTexts();
    SearchPage page(&library, &search);
    auto *box = page.findChild<QLineEdit *>("lineEdit");
    auto *table = page.findChild<QTableView *>("tableView");
    box->setText(u(u"حسن"));
    page.setScope("800", "circle");
    QCOMPARE(column(table->model(), 2), QStringList({"801"}));
    page.setScope("10000", "level");
    QCOMPARE(column(table->model(), 2), QStringList({"899"}));
    // The place of the deep text names the highest folder it reached.
    QCOMPARE(table->model()->index(0, 0).data(SearchResults::PlaceRole).toString(), u(u"level › level"));
}

// With the reading tab in front, Ctrl+F opens the find bar over its text:
// every match marked, the count in Persian digits, Enter and F3 forward,
// Shift+Enter and Shift+F3 back, round the ends, Escape closes. From the
// search tab Ctrl+F goes to the query and F3 to the next hit, as before.
void TestSearch::findBarKeysAndCount()
{
    QTest::failOnWarning(QRegularExpression("Ambiguous"));
    WorkingDir dir;
    writeLibrary("db",
                 {{"201", "text", u(u"عل\u06CC آمد.\nسپس عَلِيّ رفت و عل\u064A ماند.\nعلیرضا نه")},
                  {"202", "other", u(u"حسن و عل\u06CC")}});
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    ReaderPage *reader = window.readerPage();
    reader->showStoredText("201");
    tabs->setCurrentIndex(1);
    FindBar *bar = reader->findChild<FindBar *>("findBar");
    auto *box = reader->findChild<QLineEdit *>("findLineEdit");
    auto *count = reader->findChild<QLabel *>("findCountLabel");
    QVERIFY(bar && box && count);
    QVERIFY(bar->isHidden());
    reader->pane()->setFocus();

    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QVERIFY(box->hasFocus());
    QCOMPARE(tabs->currentIndex(), 1);
    box->setText(u(u"علی"));
    QCOMPARE(count->text(), u(u"۱ از ۳"));
    // Every match marked, the current one in a colour of its own.
    const auto backgrounds = [&] {
        QStringList runs;
        for (QTextBlock block = reader->pane()->document()->begin(); block.isValid(); block = block.next()) {
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                if (range.format.background().style() != Qt::NoBrush)
                    runs.append(range.format.background().color().name());
            }
        }
        return runs;
    };
    QTRY_COMPARE(backgrounds().size(), 3);
    QCOMPARE(backgrounds().count(Theme::colour(ThemeColour::SearchMark).name()), 2);
    QCOMPARE(backgrounds().count(Theme::colour(ThemeColour::Selection).name()), 1);
    const auto selected = [&] { return reader->pane()->textCursor().selectedText(); };
    QCOMPARE(selected(), u(u"عل\u06CC"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(count->text(), u(u"۲ از ۳"));
    QCOMPARE(selected(), u(u"عَلِيّ"));
    QTest::keyClick(&window, Qt::Key_F3);
    QCOMPARE(count->text(), u(u"۳ از ۳"));
    QTest::keyClick(&window, Qt::Key_F3);
    QCOMPARE(count->text(), u(u"۱ از ۳"));
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(count->text(), u(u"۳ از ۳"));
    QTest::keyClick(&window, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(count->text(), u(u"۲ از ۳"));
    QCOMPARE(bar->currentMatch(), 1);
    QCOMPARE(tabs->currentIndex(), 1);

    // Another text shown is found in anew.
    reader->showStoredText("202");
    QCOMPARE(count->text(), u(u"۱ از ۱"));
    box->setText(u(u"ناپیدا"));
    QCOMPARE(count->text(), u(u"یافت نشد"));
    box->setText(u(u"علی"));

    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(bar->isHidden());
    QVERIFY(reader->pane()->hasFocus());
    QCOMPARE(backgrounds(), QStringList());

    // F3 with the bar closed steps through the search's hits; Ctrl+F from
    // the search tab puts the focus in its query.
    SearchPage *page = window.searchPage();
    auto *query = page->findChild<QLineEdit *>("lineEdit");
    query->setText(u(u"علی"));
    page->on_pushButton_clicked();
    tabs->setCurrentIndex(1);
    QTest::keyClick(&window, Qt::Key_F3);
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(page->openHit().id, QString("201"));
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(query->hasFocus());
    QVERIFY(bar->isHidden());
}

void TestSearch::findBarFolds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("matches");
    QTest::newRow("letter forms and marks") << u(u"عل\u06CC و عَلِيّ و عل\u064A و علیرضا") << u(u"علی") << 3;
    QTest::newRow("two terms, in the order they stand") << u(u"حسن و عل\u06CC و حسن") << u(u"علی/حسن") << 3;
    QTest::newRow("the quran's script") << u(u"بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ ٱلرَّحِيمِ") << u(u"الرحمان") << 1;
    QTest::newRow("latin ignores case") << "Quran and quran"
                                        << "QURAN" << 2;
    QTest::newRow("an invalid term finds nothing") << u(u"علی") << u(u"علی(") << 0;
    QTest::newRow("blanks find nothing") << u(u"علی") << "   " << 0;
}

void TestSearch::findBarFolds()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(int, matches);
    QTest::failOnWarning(QRegularExpression(".*"));
    QWidget page;
    auto *pane = new ReadingPane(&page);
    pane->setPlainText(text);
    auto *bar = new FindBar(pane, &page);
    bar->open();
    bar->findChild<QLineEdit *>("findLineEdit")->setText(query);
    QCOMPARE(bar->matchCount(), matches);
    QCOMPARE(bar->countText(),
             query.trimmed().isEmpty() ? QString()
                 : matches == 0        ? u(u"یافت نشد")
                                       : u(u"۱ از ") + FindBar::persianNumber(matches));
}

// Supplies main with an application object, which the widget cases need. The generated file is
// included behind it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestSearch)
#include "TestSearch.moc"
