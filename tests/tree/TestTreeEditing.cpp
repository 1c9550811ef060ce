#include "TreeFixture.h"

#include "store/BookText.h"
#include "store/DBConnection.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"
#include "support/ModalAnswerer.h"
#include "support/TestSupport.h"
#include "tree/AddDirSubDialog.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"
#include "tree/EditOrdering.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <memory>

using namespace TreeFixture;

namespace {

// A nested folder, a trashed subtree and a user's book; book ids 77 on the
// first folder and its text, 88 on the top-level text.
const QStringList smallLibrary{"1|Alpha|top|F|1",  "11|beta|1|T|1",     "14|Gamma|1|F|2", "141|delta A|14|T|1",
                               "13|a/b|1|T|3",     "2|Epsilon|top|T|2", "3|Zeta|top|F|3", "31|Kappa|3|T|1",
                               "4|Empty|top|F|4",  "9|Bin|trash|F|1",   "91|gone|9|T|1",  "92|lost A|trash|T|2",
                               "5|Mine|books|F|1", "51|page|5|T|1"};

// The title expected on the message boxes; press receives it together with the button, and several
// tests compare it once more through last().
const QString attention = QStringLiteral("توجه");

// A library in a fresh working directory, shown in one view configuration.
struct Library
{
    explicit Library(bool editable = true, bool trashView = false, const QStringList &rows = smallLibrary)
    {
        writeLibrary(db, rows);
        db.exec("UPDATE table1 SET BookId=77 WHERE id IN (1,11);UPDATE table1 SET BookId=88 WHERE id=2;", "ok");
        model = std::make_unique<DBModel>(&library, &window, trashView ? DBModel::Root::Trash : DBModel::Root::Library);
        view = std::make_unique<DbTreeView>(&library, &window, model.get(), editable, trashView);
    }

    // The index is invalid when the tree does not show the id; tests use that to check that a row
    // has gone.
    QModelIndex at(const QString &id) const { return indexOfId(*model, id); }
    void select(const QStringList &ids) const
    {
        // Clearing the selection leaves the current index alone, so select and makeCurrent can be
        // called in either order. The ids are then selected one by one, and tests rely on that
        // order: {"31", "1"} is expected to name Kappa before Alpha. An id the tree does not show
        // selects nothing.
        view->selectionModel()->clearSelection();
        for (const QString &id : ids)
            view->selectionModel()->select(at(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Makes `id` current without touching the selection.
    void makeCurrent(const QString &id) const
    {
        // An empty id leaves no row current. NoUpdate matters because the actions read selection
        // and current row separately: the first says what is edited, the second where it goes.
        view->selectionModel()->setCurrentIndex(id.isEmpty() ? QModelIndex() : at(id), QItemSelectionModel::NoUpdate);
    }
    void choose(const QStringList &ids) const
    {
        // The view takes the choice over from the selection when the action fires; selecting other
        // rows later does not change it.
        select(ids);
        view->chooseAct->trigger();
    }
    // Parent_ID and ordering of a stored row, or "none".
    QString placeOf(const QString &id)
    {
        // select returns one list per column, not per row, so row[0][0] is the Parent_ID and
        // row[1][0] the ordering. Without a match the first list is empty or absent, which
        // value(0) covers without an index error.
        const QList<QStringList> row = db.select(
            "SELECT Parent_ID, ordering FROM table1 WHERE id=" + DBConnection::quote(id) + ";");
        return row.value(0).isEmpty() ? QStringLiteral("none") : row[0][0] + "/" + row[1][0];
    }
    // A result that is no number, an empty one included, counts as 0.
    int count(const QString &sql) { return db.selectValue(sql).toInt(); }

    WorkingDir dir;
    DBConnection db{"db"};
    LibraryAccess library{&db};
    QWidget window;
    std::unique_ptr<DBModel> model;
    std::unique_ptr<DbTreeView> view;
};

QString rowsUnder(const QAbstractItemModel &model, const QModelIndex &parent)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(parent); ++row)
        ids.append(model.index(row, 1, parent).data().toString());
    return ids.join(QLatin1Char(','));
}

// The cells of one row, from any index in it: name, id, parent id, a fourth cell, type and book
// id, as addPlacement expects them.
QStringList cellsOf(const QModelIndex &name)
{
    QStringList cells;
    for (int column = 0; column < 6; ++column)
        cells.append(name.siblingAtColumn(column).data().toString());
    return cells;
}

// Every stored row of both tables except those of `ids`.
QStringList storeWithout(DBConnection &db, const QStringList &ids)
{
    QStringList rows = storeContents(db);
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const QString &row) {
                                  // A line of table1 has the item's id in its third field; a line
                                  // of the text table has the id of the item owning the text in
                                  // its fourth. Leaving out an item therefore leaves out its texts
                                  // as well. value() yields an empty string for a short line
                                  // instead of failing.
                                  const QStringList f = row.split('|');
                                  const QString id = f.value(0) == "table1" ? f.value(2) : f.value(3);
                                  return ids.contains(id);
                              }),
               rows.end());
    return rows;
}

} // namespace

class TestTreeEditing : public QObject
{
    Q_OBJECT

private slots:
    void dialogTexts();
    void actionsOutsideTheirTree_data();
    void actionsOutsideTheirTree();
    void addPlacement_data();
    void addPlacement();
    void addTitles_data();
    void addTitles();
    void addIsOneTransaction_data();
    void addIsOneTransaction();
    void rename_data();
    void rename();
    void renameInTheEditor();
    void moveIntoEmptyFolder();
    void moveKeepsChoiceUntilDone();
    void moveFolderWithSubtree();
    void moveFolderWithDescendant();
    void moveRefused_data();
    void moveRefused();
    void chosenThatLeftTheTree();
    void merge();
    void mergeRefusedSelf();
    void lift();
    void liftOrdering_data();
    void liftOrdering();
    void nextOrdering_data();
    void nextOrdering();
    void trash();
    void trashLeavesUserBooksNode();
    void trashWindow_data();
    void trashWindow();
    void deleteForEver();
    void deleteLeavesUserBooks();
    void emptyTrash_data();
    void emptyTrash();
    void purgeEndsOnACycle();
    void failingBatchRolledBack_data();
    void failingBatchRolledBack();
    void transactionAlreadyOpen();
    void descendants_data();
    void descendants();
    void ordering_data();
    void ordering();
    void orderingWithoutCurrent();
    void emptyTrashStaysInTheTrash();
    void emptyTrashKeepsTextsHeldMeanwhile();
};

void TestTreeEditing::dialogTexts()
{
    // Built without a parent or a view, the dialog has its own English texts; the second half of
    // the test shows that the view replaces them.
    AddDirSubDialog fresh;
    QCOMPARE(fresh.windowTitle(), QStringLiteral("Add a Contact"));
    QCOMPARE(fresh.nameLabel->text(), QStringLiteral("Name"));
    QCOMPARE(fresh.okButton->text(), QStringLiteral("OK"));
    QCOMPARE(fresh.cancelButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(fresh.noParentBox->text(), QStringLiteral("frist"));
    QCOMPARE(fresh.asDirBox->text(), QStringLiteral("As Dir"));
    QVERIFY(!fresh.parent());

    Library library;
    library.makeCurrent("2");
    QStringList texts;
    // The flags start with the values the checks reject, so the test also fails if the handler
    // never runs.
    bool rightToLeft = false, folderChecked = true, noParentChecked = true;
    ModalAnswerer dialogs;
    // The dialog is inspected while it is open and the findings are copied into locals, as the
    // checks run after it has closed.
    dialogs.handle<AddDirSubDialog>([&](AddDirSubDialog *dialog) {
        texts = QStringList{dialog->windowTitle(),        dialog->nameLabel->text(),   dialog->okButton->text(),
                            dialog->cancelButton->text(), dialog->noParentBox->text(), dialog->asDirBox->text()};
        rightToLeft = dialog->layoutDirection() == Qt::RightToLeft;
        folderChecked = dialog->asDirBox->isChecked();
        noParentChecked = dialog->noParentBox->isChecked();
        dialog->cancelButton->click();
    });
    const QStringList before = storeContents(library.db);
    library.view->addAct->trigger();
    QCOMPARE(texts, (QStringList{"افزودن", "عنوان", "تأیید", "انصراف", "بدون  والد", "از نوع سرشاخه "}));
    QVERIFY(rightToLeft);
    QVERIFY(!folderChecked);
    QVERIFY(!noParentChecked);
    // Cancelling leaves both tables as they were.
    QCOMPARE(storeContents(library.db), before);
}

void TestTreeEditing::actionsOutsideTheirTree_data()
{
    QTest::addColumn<bool>("trashView");
    QTest::newRow("trash actions in the editable tree") << false;
    QTest::newRow("editing actions in the trash tree") << true;
}

// Each operation belongs to one configuration; reached from the other one
// it asks nothing and writes nothing.
void TestTreeEditing::actionsOutsideTheirTree()
{
    QFETCH(bool, trashView);
    Library library(true, trashView);
    const QStringList before = storeContents(library.db);
    const QStringList shown = dump(*library.model);
    // One selection serves both configurations: 92 and 9 are shown in the trash tree, 1 in the
    // main tree, and the ids a tree lacks are passed over. With a selection and a current row in
    // place, an action that does nothing cannot be excused by missing input.
    library.select({"92", "9", "1"});
    library.makeCurrent(trashView ? "9" : "1");
    library.view->chooseAct->trigger();
    // The actions that belong to the other configuration. They are triggered directly, whether or
    // not a menu of this view offers them.
    const QList<QAction *> foreign = trashView
        ? QList<QAction *>{library.view->addAct,      library.view->addFolderAct, library.view->toTopAct,
                           library.view->moveHereAct, library.view->mergeAct,     library.view->orderAct,
                           library.view->toTrashAct,  library.view->showTrashAct}
        : QList<QAction *>{library.view->restoreAct, library.view->deleteAct, library.view->emptyTrashAct};
    // No answer is registered here; seen() lists the dialogs that came up, and the test wants
    // none.
    ModalAnswerer none;
    for (QAction *action : foreign)
        action->trigger();
    QCOMPARE(none.seen().size(), 0);
    QCOMPARE(storeContents(library.db), before);
    QCOMPARE(dump(*library.model), shown);
}

void TestTreeEditing::addPlacement_data()
{
    QTest::addColumn<QString>("current"); // empty: nothing current
    QTest::addColumn<bool>("headBranch"); // add head branch instead of add
    QTest::addColumn<bool>("noParent"); // tick "without parent"
    QTest::addColumn<bool>("folderPreset"); // the folder box as the dialog opens
    QTest::addColumn<QString>("stored"); // Parent_ID/ordering/BookId/Type
    QTest::addColumn<QString>("shownUnder"); // id of the parent row in the view, "root" for the top level
    // Folder 1 holds the orderings 1, 2 and 3, so the new row gets 4. It takes the book id 77 from
    // the current row, and its type is 1 because the folder box stays unchecked.
    QTest::newRow("folder current") << "1" << false << false << false << "1/4/77/1"
                                    << "1";
    // The first child of a folder gets ordering 1. Folder 4 has no book id to hand on, hence the
    // empty third field.
    QTest::newRow("empty folder current") << "4" << false << false << false << "4/1//1"
                                          << "4";
    // A text cannot hold children, so the new row becomes its sibling under folder 1. Adding a
    // head branch opens the dialog with the folder box checked, which gives type 0.
    QTest::newRow("head branch beside a text") << "11" << true << false << true << "1/4/77/0"
                                               << "1";
    QTest::newRow("text beside a text") << "11" << false << false << false << "1/4/77/1"
                                        << "1";
    // The sibling of a top-level text is a top-level row: parent 0, ordering 5 after 1 to 4, book
    // id 88 from the current text.
    QTest::newRow("top-level text current") << "2" << false << false << false << "0/5/88/1"
                                            << "root";
    // Ticking the box overrides the current row altogether: the parent is 0, and the book id is 0
    // instead of the 77 of text 11.
    QTest::newRow("without parent") << "11" << false << true << false << "0/5/0/1"
                                    << "root";
    // With nothing current the item goes to the top level and the folder box comes up checked,
    // although the plain add action was used.
    QTest::newRow("nothing current") << "" << false << false << true << "0/5/0/0"
                                     << "root";
    // The user's book 5 already has ordering 1 below this node, so the new row gets 2; the book id
    // is 0.
    QTest::newRow("user-books node current") << "12" << false << false << false << "12/2/0/1"
                                             << "12";
}

// Where a new item is stored and shown, what it holds, and its text row.
void TestTreeEditing::addPlacement()
{
    QFETCH(QString, current);
    QFETCH(bool, headBranch);
    QFETCH(bool, noParent);
    QFETCH(bool, folderPreset);
    QFETCH(QString, stored);
    QFETCH(QString, shownUnder);
    Library library;
    QAbstractItemModelTester tester(library.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    library.makeCurrent(current);
    bool preset = !folderPreset;
    ModalAnswerer dialogs;
    dialogs.handle<AddDirSubDialog>([&](AddDirSubDialog *dialog) {
        preset = dialog->asDirBox->isChecked();
        dialog->noParentBox->setChecked(noParent);
        dialog->nameEdit->setText("New");
        dialog->okButton->click();
    });
    (headBranch ? library.view->addFolderAct : library.view->addAct)->trigger();
    QCOMPARE(preset, folderPreset);

    const QList<QStringList> rows = library.db.select(
        "SELECT id, Parent_ID, ordering, BookId, Type, Name, rating, Date FROM table1 WHERE Name='New';");
    QCOMPARE(rows.value(0).size(), 1);
    const QString id = rows[0][0];
    QCOMPARE(QStringList({rows[1][0], rows[2][0], rows[3][0], rows[4][0]}).join('/'), stored);
    QCOMPARE(rows[6][0], QString());
    QVERIFY(QDateTime::fromString(rows[7][0], "yyyy-MM-dd HH:mm:ss").isValid());
    QVERIFY(id.size() >= 9 && id != "1");
    const bool text = rows[4][0] == TableCodes::TextType;
    const QList<QStringList> texts = library.db.select(
        "SELECT id, idText, BookId, Text, Page FROM table1Value WHERE idText=" + DBConnection::quote(id) + ";");
    QCOMPARE(texts.value(0).size(), text ? 1 : 0);
    if (text) {
        QCOMPARE(texts[2][0], rows[3][0]);
        QVERIFY(!texts[0][0].isEmpty());
        QCOMPARE(library.count("SELECT count(*) FROM table1Value WHERE Text IS NULL AND Page IS NULL;"), 1);
    }

    // Shown as the last child of its parent row, current, with the six cells.
    const QModelIndex shown = library.at(id);
    QVERIFY(shown.isValid());
    const QModelIndex parent = shownUnder == "root" ? QModelIndex() : library.at(shownUnder);
    QCOMPARE(shown.parent(), parent);
    QCOMPARE(shown.row(), library.model->rowCount(parent) - 1);
    QCOMPARE(library.view->currentIndex(), shown);
    QCOMPARE(cellsOf(shown), (QStringList{"New", id, rows[1][0], "1", rows[4][0], rows[3][0]}));
    QCOMPARE(int(library.model->flags(shown)), 63);
    const QIcon icon = shown.data(Qt::DecorationRole).value<QIcon>();
    QCOMPARE(icon.cacheKey(), text ? library.view->fileIcon.cacheKey() : library.view->folderIcon.cacheKey());
    QVERIFY(text || !icon.isNull());
    // The store and the view agree.
    library.model->reload();
    QCOMPARE(library.at(id).parent().isValid(), shownUnder != "root");
}

void TestTreeEditing::addTitles_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("added");
    // The apostrophe, the semicolon and the two dashes would end or cut short an SQL string that
    // is not quoted properly; the outer blanks tell the stored form from the shown one.
    QTest::newRow("quotes and blanks") << "  O'Neil's \"tale\"; -- " << true << 1;
    QTest::newRow("empty title") << "" << true << 0;
    QTest::newRow("cancelled") << "kept out" << false << 0;
}

// A title is stored exactly as typed and shown trimmed; an empty title or a
// cancel writes nothing.
void TestTreeEditing::addTitles()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(int, added);
    Library library;
    // Folder 4 starts empty, so whatever is found below it afterwards is the new item.
    library.makeCurrent("4");
    const QStringList before = storeContents(library.db);
    ModalAnswerer dialogs;
    dialogs.handle<AddDirSubDialog>([&](AddDirSubDialog *dialog) {
        dialog->nameEdit->setText(typed);
        (accept ? dialog->okButton : dialog->cancelButton)->click();
    });
    library.view->addAct->trigger();
    // The small library has 14 rows in table1.
    QCOMPARE(library.count("SELECT count(*) FROM table1;"), 14 + added);
    QCOMPARE(library.model->rowCount(library.at("4")), added);
    if (!added) {
        QCOMPARE(storeContents(library.db), before);
        return;
    }
    QCOMPARE(library.db.selectValue("SELECT Name FROM table1 WHERE Parent_ID=4;"), typed);
    // The blanks around the title are kept in the store and dropped in the tree.
    QCOMPARE(library.at("4").model()->index(0, 0, library.at("4")).data().toString(), typed.trimmed());
    QVERIFY(library.db.errors.isEmpty());
}

void TestTreeEditing::addIsOneTransaction_data()
{
    QTest::addColumn<QString>("refusingTable");
    QTest::newRow("text row refused") << "table1Value";
    QTest::newRow("item row refused") << "table1";
}

// A text item is stored with its text row or not at all: when either insert
// is refused nothing stays, no transaction is left open, the view shows no
// row and nobody is told of a change.
void TestTreeEditing::addIsOneTransaction()
{
    QFETCH(QString, refusingTable);
    Library library;
    QCOMPARE(library.db.exec("CREATE TRIGGER refuse BEFORE INSERT ON " + refusingTable
                                 + " BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                             "ok"),
             QStringLiteral("ok"));
    const QStringList before = storeContents(library.db);
    const QStringList shown = dump(*library.model);
    QSignalSpy changed(&library.library, &LibraryAccess::itemsChanged);
    library.makeCurrent("4");
    ModalAnswerer dialogs;
    dialogs.handle<AddDirSubDialog>([](AddDirSubDialog *dialog) {
        dialog->nameEdit->setText("half");
        dialog->okButton->click();
    });
    library.view->addAct->trigger();
    QVERIFY(dialogs.done());
    QCOMPARE(storeContents(library.db), before);
    QCOMPARE(dump(*library.model), shown);
    QCOMPARE(changed.size(), 0);
    QVERIFY(library.db.errors.contains("refused"));
    QVERIFY(sqlite3_get_autocommit(library.db.handle));
}

void TestTreeEditing::rename_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("trashView");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("written");
    const QString quoteName = QStringLiteral("it's \"odd\" ' name");
    QTest::newRow("editable tree") << true << false << "11" << 0 << true;
    // The trash tree stores a new name just as the main tree does.
    QTest::newRow("trash tree, trashed item") << true << true << "91" << 0 << true;
    // These two ids are refused by number. The test adds them to the library in all cases, once at
    // the top level and once inside folder 1.
    QTest::newRow("protected 1288") << true << false << "1288" << 0 << false;
    QTest::newRow("protected 1289") << true << false << "1289" << 0 << false;
    QTest::newRow("read-only browser") << false << false << "11" << 0 << false;
    // Column 5 shows the book id; a change there must not end up in Name or anywhere else in the
    // store.
    QTest::newRow("a cell other than the name") << true << false << "11" << 5 << false;
}

void TestTreeEditing::rename()
{
    QFETCH(bool, editable);
    QFETCH(bool, trashView);
    QFETCH(QString, id);
    QFETCH(int, column);
    QFETCH(bool, written);
    Library library(editable, trashView, smallLibrary + QStringList{"1288|Fixed|top|T|8", "1289|Fixed too|1|T|9"});
    QSignalSpy edited(library.view.get(), &DbTreeView::edited);
    const QString oldName = library.db.selectValue("SELECT Name FROM table1 WHERE id=" + id + ";");
    const QString oldParent = library.placeOf(id);
    const QStringList others = storeWithout(library.db, {id});
    const QString typed = QStringLiteral("it's \"odd\" ' name");
    library.model->setData(library.at(id).siblingAtColumn(column), typed);
    QCOMPARE(library.db.selectValue("SELECT Name FROM table1 WHERE id=" + id + ";"), written ? typed : oldName);
    QCOMPARE(edited.size(), written ? 1 : 0);
    QCOMPARE(library.placeOf(id), oldParent);
    QCOMPARE(storeWithout(library.db, {id}), others);
    QVERIFY(library.db.errors.isEmpty());
    // The view keeps what was typed, also for a protected id, until a reload.
    QCOMPARE(library.at(id).siblingAtColumn(column).data().toString(), typed);
}

// A double click, typing and Enter in the editable tree store the name.
void TestTreeEditing::renameInTheEditor()
{
    Library library;
    // Window and view are given a size and the window is shown, since the mouse events need a
    // laid-out row to land on.
    library.window.resize(300, 300);
    library.view->resize(300, 300);
    library.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&library.window));
    const QPoint at = library.view->visualRect(library.at("2")).center();
    // The plain click comes first, as it would from a user, and the double click that follows
    // opens the editor.
    QTest::mouseClick(library.view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(library.view->viewport(), Qt::LeftButton, {}, at);
    // The delegate creates its line edit as a child of the viewport, so finding one there proves
    // that editing has begun.
    auto *editor = library.view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "Ep'silon 2");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from a queued call.
    QTRY_COMPARE(library.db.selectValue("SELECT Name FROM table1 WHERE id=2;"), QStringLiteral("Ep'silon 2"));
}

// Two items into an empty folder: orderings 1 and 2 in the chosen order.
void TestTreeEditing::moveIntoEmptyFolder()
{
    Library library;
    QAbstractItemModelTester tester(library.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // 31 comes before 2 although the tree shows them the other way round, so the result tells the
    // chosen order from the display order.
    library.choose({"31", "2"});
    library.makeCurrent("4");
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    library.view->moveHereAct->trigger();
    QCOMPARE(box.last().title, attention);
    // The question names the chosen items in their order and then the target, one to a line.
    QCOMPARE(box.last().text, QStringLiteral("موارد زیر:\nKappa\nEpsilon\nمنتقل خواهند شد به :\nEmpty"));
    QCOMPARE(box.last().icon, QMessageBox::Warning);
    QCOMPARE(box.last().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(box.last().parentless);
    QCOMPARE(library.placeOf("31"), QStringLiteral("4/1"));
    QCOMPARE(library.placeOf("2"), QStringLiteral("4/2"));
    QCOMPARE(rowsUnder(*library.model, library.at("4")), QStringLiteral("31,2"));
    QCOMPARE(rowsUnder(*library.model, library.at("3")), QString());
    // expectedByQueries derives the tree from the stored rows, and false asks for the main tree.
    // Equality means that the view moved its rows just as a reload would have placed them.
    QCOMPARE(dump(*library.model), expectedByQueries(library.db, false));
    // The moved row keeps its own book id, as stored.
    QCOMPARE(library.at("2").siblingAtColumn(5).data().toString(), QStringLiteral("88"));
    // A completed move uses up the choice, and both actions that depend on it are disabled.
    QVERIFY(library.view->chosen.isEmpty());
    QVERIFY(!library.view->moveHereAct->isEnabled());
    QVERIFY(!library.view->mergeAct->isEnabled());
    QVERIFY(library.db.errors.isEmpty());
}

// A text target, or a No, changes nothing and keeps the choice for the next
// target; moving into the item's own folder sends it to the end.
void TestTreeEditing::moveKeepsChoiceUntilDone()
{
    Library library;
    const QStringList before = storeContents(library.db);
    library.choose({"11"});
    // Item 2 is a text and cannot take children, so the action ends before it asks anything.
    library.makeCurrent("2");
    {
        ModalAnswerer none;
        library.view->moveHereAct->trigger();
        QCOMPARE(none.seen().size(), 0);
    }
    library.makeCurrent("1");
    ModalAnswerer box;
    box.press(QMessageBox::No, attention);
    library.view->moveHereAct->trigger();
    QCOMPARE(box.seen().size(), 1);
    QCOMPARE(storeContents(library.db), before);
    // The choice has to survive the refusal, because the second trigger below relies on it without
    // choosing again.
    QCOMPARE(library.view->chosen.size(), 1);
    QVERIFY(library.view->moveHereAct->isEnabled());

    box.press(QMessageBox::Yes, attention);
    library.view->moveHereAct->trigger();
    // Folder 1 has orderings up to 3, so 11 goes from 1 to 4. The others keep 2 and 3; the gap is
    // not closed.
    QCOMPARE(library.placeOf("11"), QStringLiteral("1/4"));
    QCOMPARE(rowsUnder(*library.model, library.at("1")), QStringLiteral("14,13,11"));
}

// Only the folder's own row changes; its subtree comes along in the view.
void TestTreeEditing::moveFolderWithSubtree()
{
    Library library;
    // Everything but folder 1 is recorded, its children included, to show that they still name 1
    // as their parent.
    const QStringList others = storeWithout(library.db, {"1"});
    library.choose({"1"});
    library.makeCurrent("3");
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    library.view->moveHereAct->trigger();
    // Text 31 has ordering 1 in folder 3, so the folder gets 2.
    QCOMPARE(library.placeOf("1"), QStringLiteral("3/2"));
    QCOMPARE(storeWithout(library.db, {"1"}), others);
    QCOMPARE(dump(*library.model), expectedByQueries(library.db, false));
    // dump indents an id by two blanks per level. Folder 1 is now at the second level, which puts
    // 11 and 14 at the third and 141 at the fourth.
    QCOMPARE(dump(*library.model).mid(0, 7), (QStringList{"2", "3", "  31", "  1", "    11", "    14", "      141"}));
}

// A folder and one of its descendants become siblings under the target, in
// the store and in the view alike.
void TestTreeEditing::moveFolderWithDescendant()
{
    Library library;
    // 141 lies in 14, which lies in 1. Moving 1 carries 141 along, and 141 then has to be taken
    // out of the subtree that has just moved.
    library.choose({"1", "141"});
    library.makeCurrent("4");
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    library.view->moveHereAct->trigger();
    QCOMPARE(library.placeOf("1"), QStringLiteral("4/1"));
    QCOMPARE(library.placeOf("141"), QStringLiteral("4/2"));
    QCOMPARE(dump(*library.model), expectedByQueries(library.db, false));
    QCOMPARE(rowsUnder(*library.model, library.at("14")), QString());
}

void TestTreeEditing::moveRefused_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("target");
    // Folder 3 could move on its own, but one impossible item refuses the whole move, so 3 stays
    // as well.
    QTest::newRow("into itself") << QStringList{"3", "1"} << "1";
    // 14 is a child of 1, so the move would cut both off from the top level.
    QTest::newRow("into its child") << QStringList{"1"} << "14";
    // In the store 1 lies in 3, which makes 14 a descendant of 3, while the view still shows 1 at
    // the top level. Only a check on the stored rows can catch this.
    QTest::newRow("into a child shown elsewhere") << QStringList{"3"} << "14";
}

// A move that would make a folder its own ancestor is refused and changes
// nothing; the choice stays for another target.
void TestTreeEditing::moveRefused()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, target);
    Library library;
    // currentDataTag returns a character pointer; the QByteArray on the other side makes this a
    // comparison of text, not of addresses.
    if (QTest::currentDataTag() == QByteArray("into a child shown elsewhere"))
        library.db.exec("UPDATE table1 SET Parent_ID=3 WHERE id=1;", "ok"); // the view has not seen it
    const QStringList before = storeContents(library.db);
    const QStringList shown = dump(*library.model);
    library.choose(chosen);
    library.makeCurrent(target);
    ModalAnswerer box;
    box.press(QMessageBox::Ok, attention);
    library.view->moveHereAct->trigger();
    QCOMPARE(box.last().title, attention);
    QVERIFY(!box.last().text.isEmpty());
    // This phrase belongs to the question asked before a move. Its absence shows that the box is a
    // refusal and not that question.
    QVERIFY(!box.last().text.contains(QStringLiteral("منتقل خواهند شد به")));
    QCOMPARE(storeContents(library.db), before);
    QCOMPARE(dump(*library.model), shown);
    QCOMPARE(library.view->chosen.size(), chosen.size());
    QVERIFY(library.view->moveHereAct->isEnabled());
}

// Chosen items that left the tree are skipped; exactly the chosen ones that
// are still there move, never a row that took a chosen row's place.
void TestTreeEditing::chosenThatLeftTheTree()
{
    Library library;
    library.choose({"13", "31"});
    // The choice stays 13 and 31 while 11 and 31 are trashed. Under folder 1 this shifts 14 from
    // row 1 to row 0 and 13 from row 2 to row 1, so a choice remembered by row number would now
    // miss.
    library.select({"11", "31"});
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    library.view->toTrashAct->trigger();
    library.makeCurrent("4");
    box.press(QMessageBox::Yes, attention);
    library.view->moveHereAct->trigger();
    // Kappa has left the tree and is not named. The name stored as a/b is expected here without
    // its slash.
    QCOMPARE(box.last().text, QStringLiteral("موارد زیر:\nab\nمنتقل خواهند شد به :\nEmpty"));
    QCOMPARE(library.placeOf("13"), QStringLiteral("4/1"));
    // 31 stays in the trash with its ordering 1, although it is still among the chosen when the
    // move begins.
    QCOMPARE(library.placeOf("31"), QStringLiteral("101010101/1"));
    QCOMPARE(library.placeOf("14"), QStringLiteral("1/2"));
    QCOMPARE(dump(*library.model), expectedByQueries(library.db, false));

    // After a reload nothing chosen is left: nothing is asked or written.
    library.choose({"14"});
    // A reload replaces the rows the choice refers to, so nothing remains to be moved even though
    // 14 is shown again.
    library.model->reload();
    library.makeCurrent("4");
    const QStringList before = storeContents(library.db);
    ModalAnswerer none;
    library.view->moveHereAct->trigger();
    QCOMPARE(none.seen().size(), 0);
    library.choose({"11"});
    library.model->reload();
    library.makeCurrent("2");
    library.view->mergeAct->trigger();
    QCOMPARE(none.seen().size(), 0);
    // An action that finds none of the chosen items any more also clears the choice.
    QVERIFY(library.view->chosen.isEmpty());
    QCOMPARE(storeContents(library.db), before);
}

// Texts are handed to the target and the merged rows deleted; chosen folders
// are neither named nor touched.
void TestTreeEditing::merge()
{
    Library library;
    // 14 is a folder between two texts: the merge has to pass over it and still go on to 31.
    library.choose({"11", "14", "31"});
    library.makeCurrent("2");
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    library.view->mergeAct->trigger();
    QCOMPARE(box.last().title, attention);
    QCOMPARE(box.last().text, QStringLiteral("موارد زیر\nbeta\nKappa\nادغام خواهند شد با:\nEpsilon"));
    QCOMPARE(box.last().icon, QMessageBox::Warning);
    QCOMPARE(box.last().preselected, QMessageBox::No);
    QCOMPARE(library.placeOf("11"), QStringLiteral("none"));
    QCOMPARE(library.placeOf("31"), QStringLiteral("none"));
    // The folder was chosen but keeps its row and its place.
    QCOMPARE(library.placeOf("14"), QStringLiteral("1/2"));
    // Each text row has the same id as its item in this fixture. The rows for 11 and 31 now belong
    // to item 2 and keep their ids and stored order, so merged texts do not simply queue behind
    // the target's own.
    QCOMPARE(library.db.select("SELECT id FROM table1Value WHERE idText=2 ORDER BY rowid;").value(0),
             (QStringList{"11", "2", "31"}));
    // No text row is lost.
    QCOMPARE(library.count("SELECT count(*) FROM table1Value;"), 8);
    QVERIFY(!library.at("11").isValid());
    QVERIFY(!library.at("31").isValid());
    QVERIFY(library.at("14").isValid());
    QCOMPARE(dump(*library.model), expectedByQueries(library.db, false));
    QVERIFY(library.view->chosen.isEmpty());
    QVERIFY(!library.view->mergeAct->isEnabled());
}

// Merging an item into itself would delete it with its texts: refused.
void TestTreeEditing::mergeRefusedSelf()
{
    Library library;
    const QStringList before = storeContents(library.db);
    // 11 could be merged, but the target is among the chosen, so the whole merge is refused and 11
    // stays too.
    library.choose({"11", "2"});
    library.makeCurrent("2");
    ModalAnswerer box;
    box.press(QMessageBox::Ok, attention);
    library.view->mergeAct->trigger();
    QCOMPARE(box.seen().size(), 1);
    // The phrase that introduces the target in the merge question must be missing, which tells the
    // refusal from the question.
    QVERIFY(!box.last().text.contains(QStringLiteral("ادغام خواهند شد با:")));
    QCOMPARE(storeContents(library.db), before);
    QVERIFY(library.at("11").isValid());
    QVERIFY(library.view->mergeAct->isEnabled());

    // A folder target is no merge at all.
    library.makeCurrent("1");
    // The choice is still there, so it is the folder as target that keeps the action silent.
    ModalAnswerer none;
    library.view->mergeAct->trigger();
    QCOMPARE(none.seen().size(), 0);
    QCOMPARE(storeContents(library.db), before);
}

// Lifted items go to the end of the top level in selection order, the last
// of them current; one already at the top level goes to the end too.
void TestTreeEditing::lift()
{
    Library library;
    QAbstractItemModelTester tester(library.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The selection mixes levels: 141 lies in 14, both are lifted, and 2 is at the top level
    // already.
    library.select({"141", "31", "2", "14"});
    {
        ModalAnswerer none;
        library.view->toTopAct->trigger();
        QCOMPARE(none.seen().size(), 0);
    }
    // The last top-level ordering is 4, so the four items get 5 to 8 in turn.
    QCOMPARE(library.placeOf("141"), QStringLiteral("0/5"));
    QCOMPARE(library.placeOf("31"), QStringLiteral("0/6"));
    QCOMPARE(library.placeOf("2"), QStringLiteral("0/7"));
    QCOMPARE(library.placeOf("14"), QStringLiteral("0/8"));
    // The user-books node 12 stays where it was and the lifted rows are added after it. A reload
    // places it last again, as the end of the test shows.
    QCOMPARE(rowsUnder(*library.model, QModelIndex()), QStringLiteral("1,3,4,12,141,31,2,14"));
    // 141 left before its folder was lifted, so it must not come along a second time.
    QCOMPARE(rowsUnder(*library.model, library.at("14")), QString());
    QCOMPARE(rowsUnder(*library.model, library.at("1")), QStringLiteral("11,13"));
    // Column 1 holds the id; the last lifted item has become current.
    QCOMPARE(library.view->cellText(1, library.view->currentIndex()), QStringLiteral("14"));
    library.model->reload();
    QCOMPARE(rowsUnder(*library.model, QModelIndex()), QStringLiteral("1,3,4,141,31,2,14,12"));
}

void TestTreeEditing::liftOrdering_data()
{
    QTest::addColumn<QString>("largest"); // SQL for the ordering of the last top-level row
    QTest::addColumn<QString>("given");
    QTest::newRow("whole number") << "41"
                                  << "42";
    QTest::newRow("typed as text") << "'41'"
                                   << "42";
    // 41.5 is rounded down to 41 before one is added.
    QTest::newRow("not whole") << "41.5"
                               << "42";
    // A word is no number: the other top-level rows, 1 to 3, decide.
    QTest::newRow("text") << "'last'"
                          << "4";
    // One more would not fit into a signed 64-bit number, so the ordering stays at the limit
    // instead of wrapping to a negative one.
    QTest::newRow("largest number there is") << "9223372036854775807"
                                             << "9223372036854775807";
}

// The new ordering is one more than the largest number, rounded down.
void TestTreeEditing::liftOrdering()
{
    QFETCH(QString, largest);
    QFETCH(QString, given);
    Library library;
    // The value goes into the statement as SQL, so the quotes in the data decide whether a number
    // or a text is stored.
    library.db.exec("UPDATE table1 SET ordering=" + largest + " WHERE id=4;", "ok");
    library.select({"141"});
    library.view->toTopAct->trigger();
    QCOMPARE(library.placeOf("141"), "0/" + given);
}

void TestTreeEditing::nextOrdering_data()
{
    QTest::addColumn<QStringList>("siblings"); // SQL for the orderings already there
    QTest::addColumn<QString>("given");
    const QString most = "9223372036854775807";
    QTest::newRow("none") << QStringList{} << "1";
    QTest::newRow("whole numbers") << QStringList{"3", "41", "7"} << "42";
    QTest::newRow("fraction") << QStringList{"41.5"} << "42";
    QTest::newRow("fraction above a whole number") << QStringList{"41", "41.5", "2"} << "42";
    // Rounding down goes away from zero for negatives: -2.5 becomes -3, and one more is -2.
    // Cutting off the fraction would give -1.
    QTest::newRow("negative fraction") << QStringList{"-2.5"} << "-2";
    QTest::newRow("number typed as text") << QStringList{"'41'"} << "42";
    // Siblings without any number count like no siblings, so numbering starts at 1.
    QTest::newRow("words only") << QStringList{"'last'", "''"} << "1";
    // The engine ranks any text above every number.
    QTest::newRow("word beside numbers") << QStringList{"'zz'", "7"} << "8";
    // A NULL ordering is passed over and 5 decides.
    QTest::newRow("NULL beside a number") << QStringList{"NULL", "5"} << "6";
    QTest::newRow("largest whole number") << QStringList{most, "1"} << most;
    QTest::newRow("beyond the whole numbers") << QStringList{"1e300"} << most;
    // 9e999 is too large for a double and is read as infinity, so it ends at the limit as well.
    QTest::newRow("infinite") << QStringList{"9e999"} << most;
    // The value is first held at the lowest 64-bit number, -9223372036854775808, and then raised
    // by one.
    QTest::newRow("far below") << QStringList{"-1e300"} << "-9223372036854775807";
}

// One rule for the next ordering, whichever part adds the row: an item moved
// into a folder, and a pasted book filed below the user's books.
void TestTreeEditing::nextOrdering()
{
    QFETCH(QStringList, siblings);
    QFETCH(QString, given);
    // The user's own book leaves room for the sibling orderings of the case.
    QStringList rows = smallLibrary;
    rows.removeIf([](const QString &row) { return row.startsWith("5|") || row.startsWith("51|"); });
    for (int i = 0; i < siblings.size(); ++i) {
        rows.append(QString("70%1|in folder %1|4|T|%2").arg(i).arg(siblings.at(i)));
        rows.append(QString("80%1|book %1|books|F|%2").arg(i).arg(siblings.at(i)));
    }
    Library library(true, false, rows);

    library.choose({"31"});
    library.makeCurrent("4");
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    library.view->moveHereAct->trigger();
    QVERIFY(box.done());
    QCOMPARE(library.placeOf("31"), "4/" + given);

    const BookStore::Result stored = library.library.storeBook(BookText::parse("pasted\n<s>first\ntext"));
    QVERIFY2(stored.stored, qPrintable(library.library.lastError()));
    QCOMPARE(library.placeOf(stored.bookId), TableCodes::UserBooks + "/" + given);
    QVERIFY(library.db.errors.isEmpty());
}

// Trashing re-parents the items only; their rows leave the view.
void TestTreeEditing::trash()
{
    Library library;
    const QStringList others = storeWithout(library.db, {"1", "31"});
    // Selecting 31 first makes the question name Kappa before Alpha.
    library.select({"31", "1"});
    ModalAnswerer box;
    box.press(QMessageBox::No, attention);
    library.view->toTrashAct->trigger();
    QCOMPARE(box.last().title, attention);
    QCOMPARE(box.last().text, QStringLiteral("آیا از حذف موارد زیر مطمئن هستید:\nKappa\nAlpha"));
    QCOMPARE(box.last().icon, QMessageBox::Critical);
    QCOMPARE(box.last().preselected, QMessageBox::No);
    // After a No the row is still shown and stored in its old place.
    QVERIFY(library.at("1").isValid());
    QCOMPARE(library.placeOf("1"), QStringLiteral("0/1"));

    box.press(QMessageBox::Yes, attention);
    library.view->toTrashAct->trigger();
    // Both items keep the ordering they had, 1 in either case, so trashed rows may share a number.
    QCOMPARE(library.placeOf("1"), QStringLiteral("101010101/1"));
    QCOMPARE(library.placeOf("31"), QStringLiteral("101010101/1"));
    // Four rows lie directly in the trash: 9 and 92 from the start, now 1 and 31. The code with
    // its leading zero still matches the number 101010101 that placeOf reads back.
    QCOMPARE(library.count("SELECT count(*) FROM table1 WHERE Parent_ID='0101010101';"), 4);
    QCOMPARE(storeWithout(library.db, {"1", "31"}), others);
    QCOMPARE(dump(*library.model), expectedByQueries(library.db, false));
}

// The user-books node is no stored row: trashing it changes nothing and its
// row stays, as the new-book form adds the user's books under it.
void TestTreeEditing::trashLeavesUserBooksNode()
{
    Library library;
    const QStringList before = storeContents(library.db);
    const QPersistentModelIndex books = library.model->userBooksRow();
    QVERIFY(books.isValid());
    library.select({"12"});
    ModalAnswerer none;
    library.view->toTrashAct->trigger();
    library.view->toTopAct->trigger();
    library.choose({"12"});
    library.makeCurrent("4");
    library.view->moveHereAct->trigger();
    QCOMPARE(none.seen().size(), 0);
    QCOMPARE(storeContents(library.db), before);
    QCOMPARE(library.at("12"), QModelIndex(books));
}

void TestTreeEditing::trashWindow_data()
{
    QTest::addColumn<QString>("closeWith");
    QTest::addColumn<bool>("reloaded");
    QTest::newRow("refresh") << QStringLiteral("به روز رسانی") << true;
    QTest::newRow("close") << QStringLiteral("بستن") << false;
}

// The trash window lists the trash, restores to the top level and tells the
// opening tree to reload when closed with refresh.
void TestTreeEditing::trashWindow()
{
    QFETCH(QString, closeWith);
    QFETCH(bool, reloaded);
    // The extra rows give the trash a third level, with 93 in folder 9 and 931 in 93.
    Library library(true, false, smallLibrary + QStringList{"93|inner|9|F|2", "931|deep|93|T|1"});
    // A failing QVERIFY in the handler returns from the handler alone. The flag is set at its end,
    // so the check after the trigger notices a handler that stopped early or never ran.
    bool ok = false;
    QStringList menu, trashed, afterRestore, buttons;
    QSize minimum;
    ModalAnswerer dialogs;
    // The handler does all its work while the window is open, since the window's tree can no
    // longer be read once it has closed.
    dialogs.handle<QDialog>([&](QDialog *window) {
        minimum = window->minimumSize();
        auto *tree = window->findChild<DbTreeView *>();
        QVERIFY(tree);
        QVERIFY(tree->editable && tree->trashView);
        for (const QAction *action : tree->actions())
            menu.append(action->text());
        for (const QPushButton *button : window->findChildren<QPushButton *>())
            buttons.append(button->text());
        trashed = dump(*tree->model);
        // Restore a trashed folder and a row inside another trashed folder.
        tree->selectionModel()->select(indexOfId(*tree->model, "92"),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        tree->selectionModel()->select(indexOfId(*tree->model, "93"),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        tree->restoreAct->trigger();
        afterRestore = dump(*tree->model);
        // Restoring sets the mark because the opening tree no longer matches the store.
        QVERIFY(tree->reloadMark);
        // The button is found by its label, as the window is created by the view and the test has
        // no pointer to it.
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->text() == closeWith)
                button->click();
        }
        ok = true;
    });
    library.view->showTrashAct->trigger();
    QVERIFY(ok);
    QCOMPARE(minimum, QSize(250, 250));
    QCOMPARE(menu, (QStringList{"بازگردانی انتخاب شده ها", "حذف همیشگی انتخاب شده ها", "خالی کردن تراش"}));
    QCOMPARE(buttons, (QStringList{"به روز رسانی", "بستن"}));
    // Only what is in the trash: not the user-books node, not the user's books.
    QCOMPARE(trashed, (QStringList{"9", "  91", "  93", "    931", "92"}));
    // 92 has left the list. 93 is still there, as it lies in folder 9 and not directly in the
    // trash.
    QCOMPARE(afterRestore, (QStringList{"9", "  91", "  93", "    931"}));
    // The restored item keeps its ordering 2 and so shares it with item 2.
    QCOMPARE(library.placeOf("92"), QStringLiteral("0/2"));
    QCOMPARE(library.placeOf("93"), QStringLiteral("9/2"));
    // Restoring does not touch the opening tree; 92 appears there if the window was closed with
    // refresh, and stays missing otherwise.
    QCOMPARE(library.at("92").isValid(), reloaded);
}

// Deleting for ever removes the items, every descendant and all their texts,
// after a question that preselects No.
void TestTreeEditing::deleteForEver()
{
    Library library(true, true, smallLibrary + QStringList{"93|inner|9|F|2", "931|deep|93|T|1", "94|kept|trash|T|3"});
    library.db.exec("INSERT INTO table1Value VALUES(9001, 931, 'second text', NULL, NULL);", "ok");
    const QStringList gone{"9", "91", "93", "931", "92"};
    const QStringList others = storeWithout(library.db, gone);
    library.select({"92", "9"});
    ModalAnswerer box;
    box.press(QMessageBox::No, attention);
    library.view->deleteAct->trigger();
    QCOMPARE(
        box.last().text,
        QStringLiteral(
            "آیا از حذف موارد زیر مطمئن هستید:\nlost A\nBin\n\nهمهٔ کتاب‌ها، پوشه‌ها و مطالبی که در این پوشه‌ها هستند هم حذف می‌شوند. این کار برگشت‌پذیر نیست."));
    QCOMPARE(box.last().title, attention);
    QCOMPARE(box.last().icon, QMessageBox::Critical);
    QCOMPARE(box.last().preselected, QMessageBox::No);
    QCOMPARE(library.count("SELECT count(*) FROM table1;"), 17);

    box.press(QMessageBox::Yes, attention);
    library.view->deleteAct->trigger();
    QCOMPARE(storeContents(library.db), others);
    QCOMPARE(library.count("SELECT count(*) FROM table1Value WHERE idText IN (91,931,92);"), 0);
    QCOMPARE(dump(*library.model), (QStringList{"94"}));
    QVERIFY(!library.view->reloadMark);
    QVERIFY(library.db.errors.isEmpty());
}

// The user's books are not in the trash: the trash tree neither lists them
// nor deletes them for ever.
void TestTreeEditing::deleteLeavesUserBooks()
{
    Library library(true, true);
    const QStringList before = storeContents(library.db);
    // The trash tree shows none of these ids, so the selection stays empty and the action has
    // nothing to work on.
    library.select({"5", "51", "12"});
    ModalAnswerer none;
    library.view->deleteAct->trigger();
    QCOMPARE(none.seen().size(), 0);
    QCOMPARE(storeContents(library.db), before);
    QCOMPARE(dump(*library.model), expectedByQueries(library.db, true));
}

void TestTreeEditing::emptyTrash_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("yes") << QMessageBox::Yes;
    QTest::newRow("no") << QMessageBox::No;
}

// Emptying the trash asks first, naming how many items go with No
// preselected; Yes deletes every trashed row with its descendants and texts
// and reloads the trash tree, No changes nothing. An empty trash asks nothing.
void TestTreeEditing::emptyTrash()
{
    QFETCH(QMessageBox::StandardButton, answer);
    Library library(true, true,
                    smallLibrary
                        + QStringList{"93|inner|9|F|2", "931|deep|93|T|1", "94|one|trash|F|3", "941|two|94|F|1",
                                      "9411|three|941|T|1"});
    const QStringList before = storeContents(library.db);
    const QStringList shown = dump(*library.model);
    const QStringList others = storeWithout(library.db, {"9", "91", "92", "93", "931", "94", "941", "9411"});
    QSignalSpy changed(&library.library, &LibraryAccess::itemsChanged);
    {
        ModalAnswerer box;
        box.press(answer, attention, QStringLiteral("آیا از حذف همیشگی همه ۸ مورد سطل بازیافت مطمئن هستید؟"));
        library.view->emptyTrashAct->trigger();
        QCOMPARE(box.last().preselected, QMessageBox::No);
        QCOMPARE(box.last().icon, QMessageBox::Critical);
    }
    if (answer == QMessageBox::No) {
        QCOMPARE(storeContents(library.db), before);
        QCOMPARE(dump(*library.model), shown);
        QCOMPARE(changed.size(), 0);
        return;
    }
    QCOMPARE(storeContents(library.db), others);
    QCOMPARE(dump(*library.model), QStringList());
    QCOMPARE(changed.size(), 1);
    QStringList gone = changed.first().first().toStringList();
    gone.sort();
    QCOMPARE(gone, (QStringList{"9", "91", "92", "93", "931", "94", "941", "9411"}));
    QVERIFY(library.db.errors.isEmpty());
    // An empty trash: nothing to ask about or delete, still no error.
    ModalAnswerer none;
    library.view->emptyTrashAct->trigger();
    QCOMPARE(none.seen().size(), 0);
    QCOMPARE(storeContents(library.db), others);
    QVERIFY(library.db.errors.isEmpty());
}

// Stored data in which a trashed folder is its own descendant: the purge
// ends and takes the whole ring.
void TestTreeEditing::purgeEndsOnACycle()
{
    // Id 7 is stored twice, once in the trash and once inside its own child 71, so the walk down
    // from 7 comes back to 7. It has to remember the ids it has met, or it would not end.
    Library library(true, true,
                    smallLibrary
                        + QStringList{"7|Loop|trash|F|3", "71|inside|7|F|1", "7|again|71|F|1", "711|text|71|T|2"});
    const QStringList others = storeWithout(library.db, {"7", "71", "711"});
    library.select({"7"});
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    library.view->deleteAct->trigger();
    QCOMPARE(box.seen().size(), 1);
    QCOMPARE(storeContents(library.db), others);
    QVERIFY(!library.at("7").isValid());
    QVERIFY(library.db.errors.isEmpty());
}

void TestTreeEditing::failingBatchRolledBack_data()
{
    QTest::addColumn<bool>("emptying");
    QTest::newRow("delete for ever") << false;
    QTest::newRow("empty the trash") << true;
}

// A statement of the batch fails late: nothing of the batch stays, no
// transaction is left open, and the view still shows what is stored.
void TestTreeEditing::failingBatchRolledBack()
{
    QFETCH(bool, emptying);
    Library library(true, true, smallLibrary + QStringList{"93|inner|9|F|2", "931|deep|93|T|1"});
    // The trigger refuses to delete the text of 931. ABORT undoes the failing statement alone and
    // keeps the transaction with its earlier changes, so these disappear only if the batch is
    // rolled back. exec returns the word passed to it on success.
    QCOMPARE(library.db.exec("CREATE TRIGGER refuse BEFORE DELETE ON table1Value WHEN old.idText = 931 "
                             "BEGIN SELECT RAISE(ABORT, 'kept'); END;",
                             "ok"),
             QStringLiteral("ok"));
    const QStringList before = storeContents(library.db);
    if (emptying) {
        ModalAnswerer box;
        box.press(QMessageBox::Yes, attention);
        library.view->emptyTrashAct->trigger();
    } else {
        library.select({"92", "9"});
        ModalAnswerer box;
        box.press(QMessageBox::Yes, attention);
        library.view->deleteAct->trigger();
        QCOMPARE(box.seen().size(), 1);
    }
    QCOMPARE(storeContents(library.db), before);
    // The message raised by the trigger shows that the batch failed at the intended statement and
    // not for another reason.
    QVERIFY(library.db.errors.contains("kept"));
    // SQLite reports autocommit as on when no transaction is open; one left open would also make
    // the next batch fail at its start.
    QVERIFY(sqlite3_get_autocommit(library.db.handle));
    QCOMPARE(dump(*library.model), expectedByQueries(library.db, true));
}

// With a transaction already open the purge cannot be made atomic, so none
// of it runs.
void TestTreeEditing::transactionAlreadyOpen()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    LibraryAccess library(&db);
    const QStringList before = storeContents(db);
    QVERIFY(library.deleteForEver(TableCodes::TopLevel, {}));
    db.exec("BEGIN;", "ok");
    QVERIFY(!library.deleteForEver(TableCodes::TopLevel, {*library.node("1")}));
    db.exec("ROLLBACK;", "ok");
    QCOMPARE(storeContents(db), before);
    QVERIFY(library.deleteForEver(TableCodes::TopLevel, {*library.node("1")}));
    QCOMPARE(db.selectValue("SELECT count(*) FROM table1 WHERE id=1;"), QStringLiteral("0"));
}

void TestTreeEditing::descendants_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("expected");
    const QStringList tree{"1|A|top|F|1", "t2|t2|1|T|3", "t1|t1|1|T|2",     "F|F|1|F|1",
                           "x|x|F|T|2",   "y|y|F|T|1",   "9|bin|trash|F|1", "91|g|9|T|1"};
    // Depth first by ordering: F has 1 and comes before t1 and t2, and its own children y and x
    // follow it at once. The rows are written in a different order, so the result cannot come from
    // the order of storage.
    QTest::newRow("folder") << tree << "1" << QStringList{"F", "y", "x", "t1", "t2"};
    QTest::newRow("inner folder") << tree << "F" << QStringList{"y", "x"};
    QTest::newRow("text item") << tree << "t1" << QStringList{};
    QTest::newRow("trashed folder") << tree << "9" << QStringList{"91"};
    // Folder 5 is its own child. It appears once among its descendants and is not entered again,
    // so the search ends with 6.
    QTest::newRow("folder holds itself") << QStringList{"5|A|top|F|1", "5|A again|5|F|1", "6|t|5|T|2"} << "5"
                                         << QStringList{"5", "6"};
    QTest::newRow("two folders in a ring")
        << QStringList{"1|A|top|F|1", "2|B|1|F|1", "1|A again|2|F|1"} << "1" << QStringList{"2", "1"};
}

// The one-query collection finds what the model's per-folder walk finds, in
// the same order, and ends on data that is not a forest.
void TestTreeEditing::descendants()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, id);
    QFETCH(QStringList, expected);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, rows);
    LibraryAccess library(&db);
    DBModel model(&library, nullptr, DBModel::Root::Library);
    model.getChildsId(id);
    QCOMPARE(model.childsId, expected);
    const std::optional<DescendantIds> all = library.descendants();
    QVERIFY(all);
    QCOMPARE(all->of(id), expected);
}

void TestTreeEditing::ordering_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("closed by the frame") << false;
}

// Every ordering edit is stored at once; confirming reloads the tree.
void TestTreeEditing::ordering()
{
    QFETCH(bool, confirm);
    Library library;
    // The dialog lists the rows of the folder that holds the current row, here 11, 14 and 13 in
    // folder 1.
    library.makeCurrent("11");
    QStringList shown, headers;
    QString title, button, stored, storedName, quoted;
    bool idHidden = false, titleEditable = true, rightToLeft = false;
    ModalAnswerer dialogs;
    dialogs.handle<EditOrdering>([&](EditOrdering *dialog) {
        QTableWidget *table = dialog->tableWidget;
        title = dialog->windowTitle();
        button = dialog->okButton->text();
        rightToLeft = dialog->layoutDirection() == Qt::RightToLeft;
        idHidden = table->isColumnHidden(0);
        // Column 0 holds the id and is hidden; 1 is the title and 2 the ordering.
        headers = QStringList{table->horizontalHeaderItem(1)->text(), table->horizontalHeaderItem(2)->text()};
        for (int row = 0; row < table->rowCount(); ++row)
            shown.append(table->item(row, 0)->text() + "|" + table->item(row, 1)->text() + "|"
                         + table->item(row, 2)->text());
        titleEditable = table->item(0, 1)->flags() & Qt::ItemIsEditable;
        table->item(2, 2)->setText("0"); // a/b first
        table->item(1, 2)->setText("1"); // Gamma level with beta
        // Read back while the dialog is still open, which shows that the edits do not wait for the
        // button.
        stored = library.placeOf("13") + " " + library.placeOf("14");
        // Setting the text by code gets past the read-only flag, and even then the name in the
        // store must stay.
        table->item(0, 1)->setText("renamed");
        storedName = library.db.selectValue("SELECT Name FROM table1 WHERE id=11;");
        if (confirm) {
            dialog->okButton->click();
        } else {
            // A value that is no number is stored as typed, and its apostrophe tests the quoting.
            // The ordering is then put back to 1, so both cases leave the same orderings behind.
            table->item(0, 2)->setText("it's");
            quoted = library.db.selectValue("SELECT ordering FROM table1 WHERE id=11;");
            table->item(0, 2)->setText("1");
            dialog->reject();
        }
    });
    library.view->orderAct->trigger();
    QCOMPARE(title, QStringLiteral("ویرایش ردیف و چینش"));
    QCOMPARE(button, QStringLiteral("تایید"));
    QVERIFY(rightToLeft);
    QVERIFY(idHidden);
    QCOMPARE(headers, (QStringList{"عنوان", "ردیف"}));
    QCOMPARE(shown, (QStringList{"11|beta|1", "14|Gamma|2", "13|a/b|3"}));
    QVERIFY(!titleEditable);
    QCOMPARE(stored, QStringLiteral("1/0 1/1"));
    QCOMPARE(storedName, QStringLiteral("beta"));
    // Either way 13 now has 0, while 11 and 14 both have 1. Confirming reloads the tree and brings
    // 13 to the front; closing by the frame leaves the old display although the store has changed.
    if (!confirm)
        QCOMPARE(quoted, QStringLiteral("it's"));
    // Equal orderings come in stored order after the reload.
    QCOMPARE(rowsUnder(*library.model, library.at("1")),
             confirm ? QStringLiteral("13,11,14") : QStringLiteral("11,14,13"));
}

// Without a current row the dialog lists nothing; the top level lists the
// stored top-level rows only, not the user-books node.
void TestTreeEditing::orderingWithoutCurrent()
{
    // Each pass builds its own library; the empty string stands for no current row.
    for (const QString &current : {QString(), QStringLiteral("2")}) {
        Library library;
        library.makeCurrent(current);
        // -1 is no possible column count, so a dialog that never opened is noticed.
        int columns = -1;
        QStringList ids;
        ModalAnswerer dialogs;
        dialogs.handle<EditOrdering>([&](EditOrdering *dialog) {
            columns = dialog->tableWidget->columnCount();
            for (int row = 0; row < dialog->tableWidget->rowCount(); ++row)
                ids.append(dialog->tableWidget->item(row, 0)->text());
            dialog->reject();
        });
        library.view->orderAct->trigger();
        // The columns are set up even when no row is listed.
        QCOMPARE(columns, 3);
        QCOMPARE(ids, (current.isEmpty() ? QStringList{} : QStringList{"1", "2", "3", "4"}));
    }
}

// A trashed folder holding a row with the top level's id, or with a library
// folder's id: emptying the trash takes the trashed rows only, never the
// rows outside that share those ids, nor their texts.
void TestTreeEditing::emptyTrashStaysInTheTrash()
{
    Library library(true, true, smallLibrary + QStringList{"0|zero|9|F|2", "1|shadow|9|F|3", "31|twin|trash|T|3"});
    const QStringList outside{"1", "11", "14", "141", "13", "2", "3", "31", "4", "5", "51"};
    QStringList kept;
    for (const QString &row : storeContents(library.db)) {
        const QStringList f = row.split('|');
        const bool treeRow = f.value(0) == "table1";
        // Tree rows by id and parent; texts by the id they belong to.
        const QString parent = f.value(4);
        if (treeRow ? outside.contains(f.value(2)) && parent != "'0101010101'" && parent != "101010101" && parent != "9"
                    : outside.contains(f.value(3)))
            kept << row;
    }
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    library.view->emptyTrashAct->trigger();
    QVERIFY(box.done());
    QCOMPARE(storeContents(library.db), kept);
    QCOMPARE(library.db.selectValue("SELECT count(*) FROM table1;"), QString::number(outside.size()));
}

// While the question is open, a row outside the trash comes to hold a
// trashed text's id (the user's books of another window, a merge): the
// trashed rows still go, but that text stays with the row that holds it.
void TestTreeEditing::emptyTrashKeepsTextsHeldMeanwhile()
{
    Library library(true, true);
    const auto textsOf = [&library](const QString &id) {
        return library.db.selectValue("SELECT count(*) FROM table1Value WHERE idText = " + id + ";");
    };
    QCOMPARE(textsOf("91"), QString("1"));
    ModalAnswerer box;
    box.press(QMessageBox::Yes, attention);
    box.whileShowing = [&library] {
        library.db.exec(QStringLiteral("INSERT INTO table1 (id, Name, Parent_ID, Type, ordering) VALUES (91, 'kept', "
                                       "%1, %2, 2);")
                            .arg(TableCodes::UserBooks, TableCodes::TextType),
                        "ok");
    };
    library.view->emptyTrashAct->trigger();
    QVERIFY(box.done());
    // The trashed rows are gone; the row that came meanwhile stays.
    QCOMPARE(library.db.selectValue("SELECT group_concat(Name) FROM table1 WHERE id IN (9, 91, 92);"), QString("kept"));
    QCOMPARE(textsOf("91"), QString("1"));
    QCOMPARE(textsOf("92"), QString("0"));
    QVERIFY(library.db.errors.isEmpty());
}

// Creates the application object the widgets need and runs the test class. The class is declared
// in a source file, so its generated meta-object code is included right after.
QTEST_MAIN(TestTreeEditing)
#include "TestTreeEditing.moc"
