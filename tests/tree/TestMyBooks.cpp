#include "TreeFixture.h"

#include "search/DBSearch.h"
#include "search/ReadingPane.h"
#include "search/SearchResults.h"
#include "store/DBConnection.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"
#include "support/ModalAnswerer.h"
#include "support/TestSupport.h"
#include "tree/AddDirSubDialog.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"
#include "tree/EditOrdering.h"
#include "tree/MyBooksWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace TreeFixture;

namespace {

// The library's own content, and the user's books: a book with two sections
// and a folder holding a text, and a second book.
const QStringList library{"1|Alpha|top|F|1",  "11|beta|1|T|1",     "2|Epsilon|top|T|2",  "9|Bin|trash|F|1",
                          "5|Mine|books|F|1", "51|first|5|T|1",    "52|second|5|T|2",    "53|inner|5|F|3",
                          "531|deep|53|T|1",  "6|Other|books|F|2", "61|other page|6|T|1"};

const QString attention = QStringLiteral("توجه");

// The window over a real library file, with the search copy kept up to
// date the way the main window keeps it.
struct MyBooks
{
    // `extra` rows join the library's.
    explicit MyBooks(const QStringList &extra = {})
    {
        writeLibrary(db, library + extra);
        db.exec("UPDATE table1Value SET Text='باران بهاری' WHERE idText=51;"
                "UPDATE table1Value SET Text='نسیم پاییزی' WHERE idText=52;"
                "UPDATE table1Value SET Text='کوه بلند' WHERE idText=531;",
                "ok");
        search.setFilterKeyColumn(DBSearch::TextColumn);
        search.loadTexts();
        search.waitForIndex();
        window = std::make_unique<MyBooksWindow>(&access);
        QObject::connect(window.get(), &MyBooksWindow::itemsChanged, &search, &DBSearch::textsChanged);
    }

    DbTreeView *tree() const { return window->tree; }
    QModelIndex at(const QString &id) const { return indexOfId(*window->model, id); }
    void select(const QStringList &ids) const
    {
        tree()->selectionModel()->clearSelection();
        for (const QString &id : ids)
            tree()->selectionModel()->select(at(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void makeCurrent(const QString &id) const
    {
        tree()->selectionModel()->setCurrentIndex(at(id), QItemSelectionModel::NoUpdate);
    }
    QString placeOf(const QString &id)
    {
        const QList<QStringList> row = db.select(
            "SELECT Parent_ID, Name FROM table1 WHERE id=" + DBConnection::quote(id) + ";");
        return row.value(0).isEmpty() ? QStringLiteral("none") : row[0][0] + "/" + row[1][0];
    }
    // "title:id" of every text the search finds for `query`.
    QStringList found(const QString &query) { return foundBy(search, query); }
    static QStringList foundBy(DBSearch &search, const QString &query)
    {
        SearchResults results;
        results.setHits(search.search(query).hits);
        QStringList hits;
        for (int row = 0; row < results.rowCount(); ++row)
            hits.append(results.index(row, DBSearch::TitleColumn).data().toString() + ":"
                        + results.index(row, DBSearch::IdColumn).data().toString());
        return hits;
    }

    WorkingDir dir;
    DBConnection db{"db"};
    LibraryAccess access{&db};
    DBSearch search{&db};
    std::unique_ptr<MyBooksWindow> window;
};

std::function<void(AddDirSubDialog *)> typeTitle(const QString &title, bool folder)
{
    return [=](AddDirSubDialog *dialog) {
        QVERIFY(!dialog->noParentBox->isVisible());
        dialog->asDirBox->setChecked(folder);
        dialog->nameEdit->setText(title);
        dialog->okButton->click();
    };
}

} // namespace

class TestMyBooks : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheUserBooks();
    void add_data();
    void add();
    void rename();
    void moveStaysInside();
    void merge();
    void ordering();
    void deleteForEver_data();
    void deleteForEver();
    void deleteRolledBack();
    void newBookSearchable();
    void deleteStaysBelowTheBooks_data();
    void deleteStaysBelowTheBooks();
    void expandAllEnds_data();
    void expandAllEnds();
};

// The window shows the user-books node and its subtree only, and offers the
// editing that keeps the books below it: no trash, no lifting.
void TestMyBooks::onlyTheUserBooks()
{
    MyBooks books;
    QCOMPARE(dump(*books.window->model),
             (QStringList{"12", "  5", "    51", "    52", "    53", "      531", "  6", "    61"}));
    QStringList menu;
    for (const QAction *action : books.tree()->actions())
        menu.append(action->text());
    QCOMPARE(menu,
             (QStringList{"افزودن ", "افزودن سرشاخه", "انتخاب جهت انتقال", "انتقال انتخاب شده به اینجا", "ادغام",
                          "ویرایش ترتیب و چینش", "حذف همیشگی انتخاب شده ها"}));
    QCOMPARE(books.window->windowTitle(), QStringLiteral("کتاب‌های من"));
    QCOMPARE(books.window->model->userBooksRow(), books.window->model->index(0, 0));
    QVERIFY(!(books.window->model->flags(books.window->model->userBooksRow()) & Qt::ItemIsEditable));

    // What would take a book out of the node does nothing here.
    const QStringList before = storeContents(books.db);
    books.select({"51"});
    ModalAnswerer none;
    books.tree()->toTopAct->trigger();
    books.tree()->toTrashAct->trigger();
    books.tree()->showTrashAct->trigger();
    books.tree()->setToTopLevel();
    books.tree()->MoveToTrashDBItem();
    QCOMPARE(storeContents(books.db), before);
}

void TestMyBooks::add_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("parent");
    QTest::newRow("text in a book") << "5" << false << "5";
    QTest::newRow("text beside a section") << "531" << false << "53";
    QTest::newRow("folder on the node") << "12" << true << "12";
    QTest::newRow("nothing current") << "" << true << "12";
}

// Adding files the new item below the user-books node, never at the top
// level; a new text is searchable by its title's item at once.
void TestMyBooks::add()
{
    QFETCH(QString, current);
    QFETCH(bool, folder);
    QFETCH(QString, parent);
    MyBooks books;
    if (current.isEmpty())
        books.tree()->setCurrentIndex(QModelIndex());
    else
        books.makeCurrent(current);
    ModalAnswerer dialog;
    dialog.handle<AddDirSubDialog>(typeTitle(QStringLiteral("فصل تازه"), folder));
    books.tree()->addAct->trigger();
    QVERIFY(dialog.done());
    const QString id = books.db.selectValue("SELECT id FROM table1 WHERE Name='فصل تازه';");
    QCOMPARE(books.placeOf(id), parent + "/فصل تازه");
    QCOMPARE(books.at(id).parent().siblingAtColumn(1).data().toString(), parent);
    QCOMPARE(books.db.selectValue("SELECT count(*) FROM table1Value WHERE idText=" + DBConnection::quote(id) + ";"),
             folder ? "0" : "1");
}

// A rename is stored and is the title search lists from then on.
void TestMyBooks::rename()
{
    MyBooks books;
    QCOMPARE(books.found("باران"), QStringList{"first:51"});
    books.window->model->setData(books.at("51"), QStringLiteral("نخستین"));
    QCOMPARE(books.placeOf("51"), QStringLiteral("5/نخستین"));
    QCOMPARE(books.found("باران"), QStringList{"نخستین:51"});
    QCOMPARE(books.found("نسیم"), QStringList{"second:52"});

    // F2 renames too, without the mouse.
    books.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(books.window.get()));
    books.tree()->setFocus();
    books.tree()->setCurrentIndex(books.at("52"));
    QTest::keyClick(books.tree(), Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QVERIFY(books.tree()->isAncestorOf(editor));
    editor->setText(QStringLiteral("دومین"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits once back in the event loop.
    QTRY_COMPARE(books.placeOf("52"), QStringLiteral("5/دومین"));
}

// Moving works between the user's books and onto the node itself; the
// library's own rows are out of reach, and a move into one of the chosen
// is refused.
void TestMyBooks::moveStaysInside()
{
    MyBooks books;
    books.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(books.window.get()));
    books.tree()->expandAll();
    const auto drawn = [&books](const char *id) {
        return books.tree()->viewport()->grab(books.tree()->visualRect(books.at(QString::fromUtf8(id)))).toImage();
    };
    const QImage deepBefore = drawn("531");
    const QImage secondBefore = drawn("52");
    books.select({"531", "61"});
    books.tree()->chooseAct->trigger();
    // The chosen rows are marked until they are moved; the others are not.
    QVERIFY(books.tree()->isChosen(books.at("531")) && books.tree()->isChosen(books.at("61")));
    QVERIFY(!books.tree()->isChosen(books.at("52")));
    books.select({});
    QVERIFY(drawn("531") != deepBefore);
    QCOMPARE(drawn("52"), secondBefore);
    books.makeCurrent("12");
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    books.tree()->moveHereAct->trigger();
    QVERIFY(box.done());
    QCOMPARE(books.placeOf("531"), QStringLiteral("12/deep"));
    QCOMPARE(books.placeOf("61"), QStringLiteral("12/other page"));
    QCOMPARE(books.found("کوه"), QStringList{"deep:531"});

    books.select({"5"});
    books.tree()->chooseAct->trigger();
    books.makeCurrent("53");
    box.press(QMessageBox::Ok, attention);
    books.tree()->moveHereAct->trigger();
    QVERIFY(box.done());
    QCOMPARE(books.placeOf("5"), QStringLiteral("12/Mine"));
    QVERIFY(!books.at("1").isValid());
}

// A merged item owns both texts: search finds both under it, and the
// reading pane shows both, its own first.
void TestMyBooks::merge()
{
    MyBooks books;
    books.select({"52"});
    books.tree()->chooseAct->trigger();
    books.makeCurrent("51");
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention, QStringLiteral("موارد زیر\nsecond\nادغام خواهند شد با:\nfirst"));
    books.tree()->mergeAct->trigger();
    QVERIFY(box.done());
    QCOMPARE(books.placeOf("52"), QStringLiteral("none"));
    QCOMPARE(books.found("نسیم"), QStringList{"first:51"});
    QCOMPARE(books.found("باران"), QStringList{"first:51"});

    QCOMPARE(books.access.itemTexts("51"), (QStringList{"باران بهاری", "نسیم پاییزی"}));
    ReadingPane pane;
    pane.showTexts(books.access.itemTexts("51"));
    QCOMPARE(pane.toPlainText(), QStringLiteral("باران بهاری\n\nنسیم پاییزی"));
    // Page orders them before the order of storing.
    books.db.exec("UPDATE table1Value SET Page='1' WHERE idText=51 AND Text='نسیم پاییزی';"
                  "UPDATE table1Value SET Page='2' WHERE idText=51 AND Text='باران بهاری';",
                  "ok");
    QCOMPARE(books.access.itemTexts("51"), (QStringList{"نسیم پاییزی", "باران بهاری"}));
    // Rich and plain texts together keep each its own kind.
    books.db.exec("UPDATE table1Value SET Text='<b>پررنگ</b>' WHERE Text='نسیم پاییزی';", "ok");
    pane.showTexts(books.access.itemTexts("51"));
    QVERIFY(pane.toHtml().contains("font-weight"));
    QVERIFY(pane.toPlainText().contains(QStringLiteral("پررنگ")));
    QVERIFY(pane.toPlainText().contains(QStringLiteral("باران بهاری")));
    QVERIFY(!pane.toPlainText().contains('<'));
}

// The ordering dialog lists the current item's siblings and the tree shows
// the new order after confirming.
void TestMyBooks::ordering()
{
    MyBooks books;
    books.tree()->expand(books.at("12"));
    books.tree()->expand(books.at("5"));
    books.tree()->expand(books.at("53"));
    books.makeCurrent("51");
    ModalAnswerer dialog;
    dialog.handle<EditOrdering>([](EditOrdering *edit) {
        QCOMPARE(edit->tableWidget->rowCount(), 3);
        edit->tableWidget->item(0, 2)->setText("9");
        edit->okButton->click();
    });
    books.tree()->orderAct->trigger();
    QVERIFY(dialog.done());
    QCOMPARE(dump(*books.window->model),
             (QStringList{"12", "  5", "    52", "    53", "      531", "    51", "  6", "    61"}));
    // The tree stays open where it was, at the same row.
    for (const char *open : {"12", "5", "53"})
        QVERIFY2(books.tree()->isExpanded(books.at(QString::fromUtf8(open))), open);
    QVERIFY(!books.tree()->isExpanded(books.at("6")));
    QCOMPARE(books.tree()->currentIndex(), books.at("51"));
    // The node's own siblings are the library's top level: not offered.
    books.makeCurrent("12");
    ModalAnswerer none;
    books.tree()->orderAct->trigger();
}

void TestMyBooks::deleteForEver_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("yes") << QMessageBox::Yes;
    QTest::newRow("no") << QMessageBox::No;
}

// Delete for ever names the items, preselects No, and takes the
// descendants and their texts; search no longer finds them.
void TestMyBooks::deleteForEver()
{
    QFETCH(QMessageBox::StandardButton, answer);
    MyBooks books;
    const QStringList before = storeContents(books.db);
    books.select({"5", "61"});
    ModalAnswerer box;
    box.press(
        answer, attention,
        QStringLiteral(
            "آیا از حذف موارد زیر مطمئن هستید:\nMine\nother page\n\nهمهٔ کتاب‌ها، پوشه‌ها و مطالبی که در این پوشه‌ها هستند هم حذف می‌شوند. این کار برگشت‌پذیر نیست."));
    books.tree()->deleteAct->trigger();
    QCOMPARE(box.last().preselected, QMessageBox::No);
    if (answer == QMessageBox::No) {
        QCOMPARE(storeContents(books.db), before);
        QCOMPARE(books.found("کوه"), QStringList{"deep:531"});
        return;
    }
    for (const char *id : {"5", "51", "52", "53", "531", "61"})
        QCOMPARE(books.placeOf(QString::fromUtf8(id)), QStringLiteral("none"));
    QCOMPARE(books.db.selectValue("SELECT count(*) FROM table1Value WHERE idText IN (51,52,531,61);"), "0");
    QCOMPARE(books.placeOf("6"), QStringLiteral("12/Other"));
    QCOMPARE(dump(*books.window->model), (QStringList{"12", "  6"}));
    QCOMPARE(books.found("کوه"), QStringList());
    QCOMPARE(books.found("باران"), QStringList());
}

// A statement that fails late leaves everything stored, and search too.
void TestMyBooks::deleteRolledBack()
{
    MyBooks books;
    QCOMPARE(books.db.exec("CREATE TRIGGER refuse BEFORE DELETE ON table1Value WHEN old.idText = 531 "
                           "BEGIN SELECT RAISE(ABORT, 'kept'); END;",
                           "ok"),
             QStringLiteral("ok"));
    const QStringList before = storeContents(books.db);
    books.select({"5"});
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    books.tree()->deleteAct->trigger();
    QVERIFY(box.done());
    QCOMPARE(storeContents(books.db), before);
    QVERIFY(books.at("5").isValid());
    QCOMPARE(books.found("کوه"), QStringList{"deep:531"});
}

// A book stored while the program runs is found at once, in the word
// index and in a scan alike, and a deleted one no longer is.
void TestMyBooks::newBookSearchable()
{
    MyBooks books;
    QVERIFY(books.search.wordIndex());
    QCOMPARE(books.found("ستاره"), QStringList());
    TreeFixture::addRows(books.db, {"7|کتاب نو|books|F|3", "71|بخش یکم|7|T|1", "72|بخش دوم|7|T|2"});
    books.db.exec("UPDATE table1Value SET Text='ستاره‌های شب' WHERE idText=71;"
                  "UPDATE table1Value SET Text='ستاره روشن' WHERE idText=72;",
                  "ok");
    books.search.textsChanged({"7", "71", "72"});
    QCOMPARE(books.found("ستاره"), (QStringList{"بخش یکم:71", "بخش دوم:72"}));
    QCOMPARE(books.found("روشن"), (QStringList{"بخش دوم:72"}));
    QCOMPARE(books.found("باران/بهاری"), QStringList{"first:51"});
    QVERIFY(books.search.search("باران/بهاری").byIndex);

    // The same answers as a copy read whole from the store now.
    DBSearch fresh(&books.db);
    fresh.setFilterKeyColumn(DBSearch::TextColumn);
    fresh.loadTexts();
    fresh.waitForIndex();
    // The same hits in the same order.
    for (const char *query : {"ستاره", "روشن", "کوه", "نسیم/پاییزی", "beta", "text"})
        QCOMPARE(books.found(QString::fromUtf8(query)), MyBooks::foundBy(fresh, QString::fromUtf8(query)));

    books.db.exec("DELETE FROM table1 WHERE id IN (7,71);DELETE FROM table1Value WHERE idText=71;", "ok");
    books.search.textsChanged({"7", "71"});
    QCOMPARE(books.found("ستاره"), (QStringList{"بخش دوم:72"}));
    QCOMPARE(books.found("کوه"), QStringList{"deep:531"});
}

void TestMyBooks::deleteStaysBelowTheBooks_data()
{
    // Rows added to the library, the books selected, and "id|parent" of
    // every row that must go, each row once.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("gone");
    const QStringList mine{"5|12", "51|5", "52|5", "53|5", "531|53"};
    QTest::newRow("plain") << QStringList() << QStringList{"5"} << mine;
    QTest::newRow("a row with the top level's id below a book")
        << QStringList{"0|zero|53|F|2", "0|zero text|5|T|4"} << QStringList{"5"} << mine + QStringList{"0|53", "0|5"};
    QTest::newRow("a row with a library folder's id below a book")
        << QStringList{"1|shadow|53|F|2"} << QStringList{"5"} << mine + QStringList{"1|53"};
    QTest::newRow("a row with the trash folder's id below a book")
        << QStringList{"9|bin twin|5|F|4"} << QStringList{"5"} << mine + QStringList{"9|5"};
    QTest::newRow("a library text's id below a book")
        << QStringList{"11|beta twin|5|T|4"} << QStringList{"5"} << mine + QStringList{"11|5"};
    QTest::newRow("a cycle of parent links below a book")
        << QStringList{"7|loop|53|F|2", "71|round|7|F|1", "7|again|71|F|1", "72|page|7|T|2"} << QStringList{"5"}
        << mine + QStringList{"7|53", "71|7", "7|71", "72|7"};
    QTest::newRow("a row that is its own parent")
        << QStringList{"8|entry|5|F|4", "8|self|8|F|1"} << QStringList{"5"} << mine + QStringList{"8|5", "8|8"};
    QTest::newRow("an id two of the user's rows share, one of them stays")
        << QStringList{"61|twin page|5|T|4"} << QStringList{"6"} << QStringList{"6|12", "61|6"};
    QTest::newRow("a folder id two books share, one of them stays")
        << QStringList{"53|twin|6|F|2", "532|under both|53|T|2"} << QStringList{"6"}
        << QStringList{"6|12", "61|6", "53|6"};
    QStringList chain;
    QStringList chainGone;
    for (int level = 1; level <= 3000; ++level) {
        const QString parent = level == 1 ? QStringLiteral("53") : QString::number(100000 + level - 1);
        chain << QString::number(100000 + level) + "|level|" + parent + "|F|1";
        chainGone << QString::number(100000 + level) + "|" + parent;
    }
    QTest::newRow("a chain 3000 folders deep") << chain << QStringList{"5"} << mine + chainGone;
}

// Delete for ever in the user's books takes only the rows reached from the
// user-books node by parent links, each once, never the library's own rows
// that share an id or a code with one of them; a text goes once no row
// holds its id any more.
void TestMyBooks::deleteStaysBelowTheBooks()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, gone);
    MyBooks books(rows);
    // The library's own texts, a text of the top level's code among them.
    books.db.exec("INSERT INTO table1Value VALUES(0, 0, 'text of code 0', '', '');", "ok");
    const auto treeRows = [&books] {
        const QList<QStringList> all = books.db.select("SELECT id, Parent_ID FROM table1 ORDER BY rowid;");
        QStringList listed;
        for (int row = 0; row < all.value(0).size(); ++row)
            listed << all[0][row] + "|" + all[1][row];
        return listed;
    };
    const auto textsOf = [&books] {
        const QList<QStringList> all = books.db.select("SELECT rowid, idText, Text FROM table1Value ORDER BY rowid;");
        QStringList listed;
        for (int row = 0; row < all.value(0).size(); ++row)
            listed << all[0][row] + "|" + all[1][row] + "|" + all[2][row];
        return listed;
    };
    const QStringList before = treeRows();
    const QStringList textsBefore = textsOf();
    QStringList staying = before;
    for (const QString &row : gone)
        QVERIFY2(staying.removeOne(row), qPrintable(row));

    books.select(selected);
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    books.tree()->deleteAct->trigger();
    QVERIFY(box.done());

    QCOMPARE(treeRows(), staying);
    // Every text whose id a row still holds stayed, the code's too; those of
    // the rows that went, and that nothing holds now, went with them.
    QSet<QString> held;
    for (const QString &row : std::as_const(staying))
        held.insert(row.section('|', 0, 0));
    QStringList expected;
    for (const QString &text : textsBefore) {
        const QString owner = text.section('|', 1, 1);
        if (held.contains(owner) || owner == "0")
            expected << text;
    }
    QCOMPARE(textsOf(), expected);
    QCOMPARE(books.db.selectValue("SELECT count(*) FROM table1Value WHERE idText IN (51, 52, 531);"),
             selected.contains("5") ? QStringLiteral("0") : QStringLiteral("3"));
    QCOMPARE(books.db.selectValue("SELECT Text FROM table1Value WHERE idText = 11;"), QStringLiteral("text of 11"));
    QCOMPARE(books.db.selectValue("SELECT count(*) FROM table1Value WHERE Text = 'text of code 0';"),
             QStringLiteral("1"));
}

void TestMyBooks::expandAllEnds_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("chain"); // folders of a chain below "53", made by the test
    QTest::newRow("a cycle of parent links") << QStringList{"7|loop|53|F|2", "71|round|7|F|1", "7|again|71|F|1"} << 0;
    QTest::newRow("a row that is its own parent") << QStringList{"8|entry|5|F|4", "8|self|8|F|1"} << 0;
    QTest::newRow("a chain 100,000 folders deep") << QStringList() << 100000;
}

// "*" on the user-books node expands everything below it: a cycle is shown
// once, not again at every level, and a chain of any depth only down to the
// deepest level a view lays out. Delete for ever then takes all of it at
// once.
void TestMyBooks::expandAllEnds()
{
    QFETCH(QStringList, rows);
    QFETCH(int, chain);
    MyBooks books(rows);
    if (chain > 0) {
        QVERIFY(
            books.db.run(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %1) "
                                        "INSERT INTO table1 (id, Name, Parent_ID, Type, ordering) "
                                        "SELECT 1000000 + n, 'level', CASE n WHEN 1 THEN 53 ELSE 1000000 + n - 1 "
                                        "END, 0, 1 FROM c;")
                             .arg(chain)));
        books.window->model->reload();
    }
    const int stored = books.db.selectValue("SELECT count(*) FROM table1;").toInt();
    books.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(books.window.get()));
    books.tree()->setCurrentIndex(books.at("12"));
    QTest::keyClick(books.tree(), Qt::Key_Asterisk);
    QCoreApplication::processEvents();
    // Every shown row, and how deep.
    int shown = 0;
    int deepest = 0;
    QList<std::pair<QModelIndex, int>> pending{{QModelIndex(), 0}};
    while (!pending.isEmpty()) {
        const auto [parent, depth] = pending.takeLast();
        const QAbstractItemModel &model = *books.window->model;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            ++shown;
            deepest = std::max(deepest, depth + 1);
            pending.append({model.index(row, 0, parent), depth + 1});
        }
    }
    QVERIFY2(shown <= stored + 1, qPrintable(QString("%1 rows shown of %2").arg(shown).arg(stored)));
    QVERIFY(deepest <= DBModel::MaxDepth + 1);
    QVERIFY(books.tree()->isExpanded(books.at("53")));

    books.select({"5"});
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    books.tree()->deleteAct->trigger();
    QVERIFY(box.done());
    QCOMPARE(books.db.selectValue("SELECT count(*) FROM table1 WHERE Parent_ID = 12;"), QStringLiteral("1"));
    // The library's own rows and the other book stay.
    QCOMPARE(books.db.selectValue("SELECT count(*) FROM table1;").toInt(), 6);
}

QTEST_MAIN(TestMyBooks)
#include "TestMyBooks.moc"
