#include "TreeFixture.h"

#include "app/MainWindow.h"
#include "store/BookText.h"
#include "store/DBConnection.h"
#include "store/LibraryAccess.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "support/ModalAnswerer.h"
#include "support/TestSupport.h"
#include "tree/CompactText.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <memory>
#include <numeric>

using namespace TreeFixture;

namespace {

// Compared letter for letter with the caption of the model's last row, so the spelling here has to
// stay as the model writes it, whatever a dictionary says.
const QString userBooksCaption = QStringLiteral("کتابهای ساخته شده توسط کابر");

DBModel::Root rootOf(bool trashMode)
{
    return trashMode ? DBModel::Root::Trash : DBModel::Root::Library;
}

// A model over `db` that owns the access it reads through.
std::unique_ptr<DBModel> mainModel(DBConnection &db, bool trashMode = false)
{
    auto *library = new LibraryAccess(&db);
    auto model = std::make_unique<DBModel>(library, nullptr, rootOf(trashMode));
    library->setParent(model.get());
    return model;
}

// A library with a nested folder, a trashed subtree and a user's book.
const QStringList smallLibrary{"1|Alpha|top|F|1",  "11|beta|1|T|1",     "14|Gamma|1|F|2", "141|delta A|14|T|1",
                               "13|a/b|1|T|3",     "2|Epsilon|top|T|2", "3|Zeta|top|F|3", "31|Kappa|3|T|1",
                               "4|Empty|top|F|4",  "9|Bin|trash|F|1",   "91|gone|9|T|1",  "92|lost A|trash|T|2",
                               "5|Mine|books|F|1", "51|page|5|T|1"};

// Answers the next context menu popup on top-level row `row` with
// "close", recording its actions.
QStringList contextMenuOf(DbTreeView &view, int row = 0)
{
    QStringList texts;
    bool shown = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (const QAction *action : menu->actions())
                texts.append(action->text());
            shown = true;
            menu->close();
        }
    });
    timer.start();
    const QPoint pos = view.visualRect(view.model->index(row, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view.viewport(), &event);
    QTest::qWait(50);
    return shown ? texts : QStringList{"no menu"};
}

// Every row below `parent`, depth first: its six cells, which of the
// model's pictures it shows and its flags, indented by level.
void shownRows(const DBModel &model, const QModelIndex &parent, int depth, QStringList &lines)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex name = model.index(row, 0, parent);
        QStringList cells;
        for (int column = 0; column < 6; ++column)
            cells.append(name.siblingAtColumn(column).data().toString());
        const qint64 icon = name.data(Qt::DecorationRole).value<QIcon>().cacheKey();
        cells.append(icon == model.folderIcon.cacheKey()     ? "folder"
                         : icon == model.itemIcon.cacheKey() ? "item"
                                                             : "other");
        cells.append(QString::number(int(model.flags(name))));
        lines.append(QString(2 * depth, ' ') + cells.join('|'));
        shownRows(model, name, depth + 1, lines);
    }
}

QStringList shownRows(const DBModel &model)
{
    QStringList lines;
    shownRows(model, QModelIndex(), 0, lines);
    return lines;
}

// Column 1 holds the item's id. The empty string stands for no current item, so callers can
// compare steps without checking the index first.
QString currentId(const DbTreeView &view)
{
    return view.currentIndex().isValid() ? view.cellText(1, view.currentIndex()) : QString();
}

} // namespace

class TestTree : public QObject
{
    Q_OBJECT

private slots:
    // model
    void rowLayout();
    void displayCleaning_data();
    void displayCleaning();
    void seededTree();
    void modes_data();
    void modes();
    void perFolderOrder_data();
    void perFolderOrder();
    void eventsAfterEveryRow();
    void reloadDuringLoad();
    void eventsWhileTableRead();
    void notAForest_data();
    void notAForest();
    void childsIdOrder_data();
    void childsIdOrder();
    void getChildAppendsEachTime();
    void signalsInLoadOrder();
    void deepChainLoadsWhole();
    void deepChainCollectsWhole();
    void deepChainLivesAndGoes();
    void failingQueries();
    void compactCells_data();
    void compactCells();
    void storedCells_data();
    void storedCells();
    void renames_data();
    void renames();
    void removalDuringLoad_data();
    void removalDuringLoad();
    // view
    void configurations_data();
    void configurations();
    void actions();
    void contextMenu_data();
    void contextMenu();
    void doubleClick_data();
    void doubleClick();
    void expandingLoadsChildlessChildren();
    void browserFollowsTheStore_data();
    void browserFollowsTheStore();
    void chooseEnablesMoveAndMerge();
    void completion();
    void find_data();
    void find();
    void findSkipsRemovedHits();
    void readOnlyViewWritesNothing();
    void diagnosticChildsId();
    // main window
    void treeEvent_data();
    void treeEvent();
    void keyboardNeedsActivation();
};

void TestTree::rowLayout()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    db.exec("UPDATE table1 SET BookId=7 WHERE id=11;", "ok");
    const auto model = mainModel(db);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->columnCount(), 6);

    const QModelIndex text = indexOfId(*model, "11");
    QStringList cells;
    for (int column = 0; column < 6; ++column)
        cells.append(model->index(text.row(), column, text.parent()).data().toString());
    QCOMPARE(cells, (QStringList{"beta", "11", "1", "1", "1", "7"}));
    QCOMPARE(text.data(Qt::DecorationRole).value<QIcon>().cacheKey(), model->itemIcon.cacheKey());
    QCOMPARE(model->flags(text),
             Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
                 | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QVERIFY(!text.data(Qt::CheckStateRole).isValid());
    // The other cells allow what a plain table cell does.
    const Qt::ItemFlags cellFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
        | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    for (int column = 1; column < 6; ++column) {
        QCOMPARE(model->flags(text.siblingAtColumn(column)), cellFlags);
        QVERIFY(!text.siblingAtColumn(column).data(Qt::DecorationRole).isValid());
    }

    const QModelIndex empty = indexOfId(*model, "4");
    QCOMPARE(empty.data(Qt::DecorationRole).value<QIcon>().cacheKey(), model->folderIcon.cacheKey());
    QVERIFY(!model->folderIcon.pixmap(16, QIcon::Normal, QIcon::On).isNull());
    QCOMPARE(model->rowCount(empty), 0);

    // The user-books row comes last with the user's book below it.
    const int last = model->rowCount() - 1;
    cells.clear();
    for (int column = 0; column < 6; ++column)
        cells.append(model->index(last, column).data().toString());
    QCOMPARE(cells, (QStringList{userBooksCaption, "12", "0", "0", "4", "0"}));
    const QModelIndex books = model->index(last, 0);
    QCOMPARE(model->userBooksRow(), books);
    // Not a stored row: nothing to rename.
    QCOMPARE(model->flags(books), cellFlags & ~Qt::ItemIsEditable);
    QCOMPARE(
        books.data(Qt::DecorationRole).value<QIcon>().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32),
        QImage(":add.png").convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(model->index(0, 1, books).data().toString(), QStringLiteral("5"));
    QCOMPARE(model->index(0, 1, model->index(0, 0, books)).data().toString(), QStringLiteral("51"));
    QVERIFY(db.errors.isEmpty());
}

void TestTree::displayCleaning_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Book one"
                           << "Book one";
    QTest::newRow("markup characters") << "{a}/b+c/"
                                       << "abc";
    QTest::newRow("line breaks") << "first\nsecond\n"
                                 << "first second ";
    // The four characters "{", "}", "+" and "/" go and the line break between them turns into one
    // space, which leaves "x y". In the row above, a break at the end likewise becomes a trailing
    // space and is not trimmed.
    QTest::newRow("all together") << "x{\n}+/y"
                                  << "x y";
    QTest::newRow("persian") << QString::fromUtf8("کتاب/ {اول}") << QString::fromUtf8("کتاب اول");
    QTest::newRow("only markup") << "{}+/"
                                 << "";
}

// Names lose "{", "}", "+" and "/" and go on one line; the store keeps them.
void TestTree::displayCleaning()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, {});
    db.exec("INSERT INTO table1 VALUES(1," + DBConnection::quote(stored) + ",0,1,'',1,'','');", "ok");
    const auto model = mainModel(db);
    QCOMPARE(model->index(0, 0).data().toString(), shown);
    QCOMPARE(db.selectValue("SELECT Name FROM table1;"), stored);
}

// The real seed: five folders in order, then the user-books node, and every
// seeded text below its own folder once the constructor returns.
void TestTree::seededTree()
{
    WorkingDir dir;
    DBConnection db("db");
    Seeding::seedIfNeeded(&db, Utility());
    const auto model = mainModel(db);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model->rowCount(), 6);
    const QStringList folders = db.select("SELECT id FROM table1 WHERE Parent_ID='0' ORDER BY ordering;").value(0);
    QStringList roots;
    for (int row = 0; row < 6; ++row)
        roots.append(model->index(row, 1).data().toString());
    QCOMPARE(roots, folders + QStringList{"12"});
    QCOMPARE(roots.at(3), QStringLiteral("521072886"));
    QCOMPARE(roots.at(4), QStringLiteral("522442372"));
    QCOMPARE(model->index(5, 0).data().toString(), userBooksCaption);
    QCOMPARE(model->rowCount(model->index(5, 0)), 0);

    const QList<int> texts{13, 40, 24, 48, 4};
    QHash<QString, QString> shownParent;
    for (int row = 0; row < 5; ++row) {
        const QModelIndex folder = model->index(row, 0);
        QCOMPARE(model->index(row, 4).data().toString(), QStringLiteral("0"));
        QCOMPARE(model->rowCount(folder), texts.at(row));
        for (int child = 0; child < model->rowCount(folder); ++child) {
            QCOMPARE(model->rowCount(model->index(child, 0, folder)), 0);
            shownParent.insert(model->index(child, 1, folder).data().toString(),
                               model->index(row, 1).data().toString());
        }
    }
    const QList<QStringList> stored = db.select("SELECT id, Parent_ID FROM table1 WHERE Type=1;");
    QCOMPARE(stored.value(0).size(), 129);
    QCOMPARE(shownParent.size(), 129);
    for (int row = 0; row < 129; ++row)
        QCOMPARE(shownParent.value(stored[0][row]), stored[1][row]);
    QCOMPARE(dump(*model), expectedByQueries(db, false));
    QVERIFY(db.errors.isEmpty());
}

void TestTree::modes_data()
{
    QTest::addColumn<bool>("trashMode");
    QTest::addColumn<QStringList>("tree");
    // Item 13 follows 14 because their orderings are 3 and 2. Items 9, 91 and 92 are left out as
    // trash, and the user's book 5 moves below node 12, whatever its place in the list of rows.
    QTest::newRow("main") << false << QStringList{"1", "  11", "  14", "    141", "  13", "2",
                                                  "3", "  31", "4",    "12",      "  5",  "    51"};
    // The trash shows its folder with the whole subtree, and only what is in the trash.
    QTest::newRow("trash") << true << QStringList{"9", "  91", "92"};
}

void TestTree::modes()
{
    QFETCH(bool, trashMode);
    QFETCH(QStringList, tree);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    const auto model = mainModel(db, trashMode);
    QCOMPARE(dump(*model), tree);
    QCOMPARE(model->trashMode, trashMode);
    QCOMPARE(model->index(0, 2).data().toString(), trashMode ? TableCodes::TrashReadBack : TableCodes::TopLevel);
    model->reload();
    QCOMPARE(dump(*model), tree);
}

void TestTree::perFolderOrder_data()
{
    QTest::addColumn<bool>("trashMode");
    QTest::newRow("main") << false;
    QTest::newRow("trash") << true;
}

// Loading reads the table once, yet every folder must show exactly what its
// own query gives: siblings by ordering, equal orderings in stored order,
// orderings of every storage class.
void TestTree::perFolderOrder()
{
    QFETCH(bool, trashMode);
    WorkingDir dir;
    DBConnection db("db");
    // SQLite sorts NULL before numbers and numbers before texts. The repeated 1 and 2 make ties
    // frequent, and those have to keep the stored order.
    const QStringList orderings{"1", "1", "1", "2", "2", "-3", "2.5", "NULL", "''", "'b'", "'a'", "10", "'10'"};
    // A fixed seed, so that a failure comes back with the same rows on the next run.
    QRandomGenerator random(1569);
    QStringList folders{"top", "trash", "books"};
    QStringList rows;
    // Makes 400 rows, about four in ten of them folders. A parent is drawn from the folders known
    // so far, and a folder joins that list after its own row is made, so no row can become its own
    // ancestor.
    for (int id = 100; id < 500; ++id) {
        const bool folder = random.bounded(10) < 4;
        const QString parent = folders.at(random.bounded(int(folders.size())));
        rows.append(QString::number(id) + "|n" + QString::number(id) + "|" + parent + "|" + (folder ? "F" : "T") + "|"
                    + orderings.at(random.bounded(int(orderings.size()))));
        if (folder)
            folders.append(QString::number(id));
    }
    // Mixes the stored order, so that children may be stored before their parents and ties cannot
    // be settled by id without being noticed.
    std::shuffle(rows.begin(), rows.end(), random);
    writeLibrary(db, rows);

    const auto model = mainModel(db, trashMode);
    // Asks the store folder by folder and so serves as the reference for the load that reads the
    // table once. The size check below keeps two nearly empty lists from passing as equal.
    const QStringList expected = expectedByQueries(db, trashMode);
    // A third of the rows hang below each root; the trash lists only its own.
    QVERIFY2(expected.size() > 25, qPrintable(QString::number(expected.size())));
    QCOMPARE(dump(*model), expected);
    QVERIFY(db.errors.isEmpty());
}

// Every loaded row is followed by processing of pending events: a call
// posted at one row's insertion runs before the next row arrives.
void TestTree::eventsAfterEveryRow()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    const auto model = mainModel(db);
    int inserted = 0;
    QList<int> seen;
    connect(model.get(), &QAbstractItemModel::rowsInserted, model.get(), [&](const QModelIndex &, int first, int last) {
        // One signal may cover a range of rows, so the range is counted and not the signal.
        inserted += last - first + 1;
        // The counter is captured by value at posting time, so the queued call records the row it
        // was posted for. The model is its context object, and a call still waiting when the model
        // is destroyed is dropped with it.
        QMetaObject::invokeMethod(
            model.get(), [&, at = inserted] { seen.append(at); }, Qt::QueuedConnection);
    });
    model->reload();
    // The user-books row is appended last, its books below it while detached.
    QCOMPARE(inserted, 10);
    // The numbers 1 to 9. The call posted for the tenth row, the user-books node, is still queued
    // when reload() returns, as no events are processed after that row.
    QList<int> expected(inserted - 1);
    std::iota(expected.begin(), expected.end(), 1);
    QCOMPARE(seen, expected);
}

// A reload reached from the events processed during a load replaces it; the
// interrupted load stops instead of filling items that were deleted.
void TestTree::reloadDuringLoad()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    const auto model = mainModel(db);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const int interruptAt : {1, 3, 8}) {
        int inserted = 0;
        const QMetaObject::Connection hook = connect(
            model.get(), &QAbstractItemModel::rowsInserted, model.get(), [&](const QModelIndex &, int first, int last) {
                inserted += last - first + 1;
                if (inserted == interruptAt)
                    QMetaObject::invokeMethod(
                        model.get(), [&] { model->reload(); }, Qt::QueuedConnection);
            });
        model->reload();
        disconnect(hook);
        QCOMPARE(dump(*model), expectedByQueries(db, false));
        QCOMPARE(model->userBooksRow(), model->index(model->rowCount() - 1, 0));
    }
}

// The whole table is read in steps with events between them: a call posted
// from the events after the first root row runs before that folder gets any
// child, and a reload made there replaces the load cleanly.
void TestTree::eventsWhileTableRead()
{
    WorkingDir dir;
    DBConnection db("db");
    QStringList rows{"1|A|top|F|1", "2|B|top|F|2"};
    for (int id = 100; id < 100 + 3 * LibraryAccess::RowsPerPause; ++id)
        rows.append(QString::number(id) + "|n|" + (id % 2 ? "1" : "2") + "|T|" + QString::number(id));
    writeLibrary(db, rows);
    const auto model = mainModel(db);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    int inserted = 0;
    int rootsWhenRun = -1;
    int childrenWhenRun = -1;
    const QMetaObject::Connection hook = connect(
        model.get(), &QAbstractItemModel::rowsInserted, model.get(), [&](const QModelIndex &, int first, int last) {
            inserted += last - first + 1;
            if (inserted != 1)
                return;
            // Runs in the events after the first row; what it posts runs in
            // the next turn, which is during the read.
            QMetaObject::invokeMethod(
                model.get(),
                [&] {
                    QMetaObject::invokeMethod(
                        model.get(),
                        [&] {
                            rootsWhenRun = model->rowCount();
                            childrenWhenRun = model->rowCount(model->index(0, 0));
                            model->reload();
                        },
                        Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        });
    model->reload();
    disconnect(hook);
    QCOMPARE(rootsWhenRun, 1);
    QCOMPARE(childrenWhenRun, 0);
    QCOMPARE(dump(*model), expectedByQueries(db, false));
    QCOMPARE(model->rowCount(model->index(0, 0)), 3 * LibraryAccess::RowsPerPause / 2);
    QCOMPARE(model->userBooksRow(), model->index(model->rowCount() - 1, 0));
    QVERIFY(db.errors.isEmpty());
}

void TestTree::notAForest_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("collectFrom");
    QTest::addColumn<QStringList>("collected");
    // The id 5 is stored twice, once at the top and once below itself. The inner 5 is listed, but
    // it is not opened again, so the tree ends there in place of repeating 5 and 6 without end.
    QTest::newRow("folder holds itself") << QStringList{"5|A|top|F|1", "5|A again|5|F|1", "6|t|5|T|2"}
                                         << QStringList{"5", "  5", "  6", "12"} << "5" << QStringList{"5", "6"};
    // Folder 1 holds 2, which holds a second 1. The load shows that second 1 and stops. Collecting
    // from 1 gives 2 and then 1, since the starting id itself is not put in the list at the start.
    QTest::newRow("two folders in a ring") << QStringList{"1|A|top|F|1", "2|B|1|F|1", "1|A again|2|F|1"}
                                           << QStringList{"1", "  2", "    1", "12"} << "1" << QStringList{"2", "1"};
    // This folder's id equals the code of the top level, so its children by query would be the
    // top-level rows themselves. It is shown without children, yet collecting from "0" lists both
    // top-level rows.
    QTest::newRow("folder with the top-level id")
        << QStringList{"0|zero|top|F|1", "7|t|top|T|2"} << QStringList{"0", "7", "12"} << "0" << QStringList{"0", "7"};
    // A stored row with the id of the user-books node lies below that node. Text 13 appears once,
    // below the node, and not a second time below the inner 12.
    QTest::newRow("ring through the user books")
        << QStringList{"12|loop|books|F|1", "13|t|12|T|2"} << QStringList{"12", "  12", "  13"} << "12"
        << QStringList{"12", "13"};
}

// Stored rows that are their own ancestors: each node is descended into once.
void TestTree::notAForest()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, tree);
    QFETCH(QString, collectFrom);
    QFETCH(QStringList, collected);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, rows);
    const auto model = mainModel(db);
    QCOMPARE(dump(*model), tree);
    // Collecting follows the same rule as loading, but reads the ids into a flat list, which is
    // still empty here because loading does not fill it.
    model->getChildsId(collectFrom);
    QCOMPARE(model->childsId, collected);
}

void TestTree::childsIdOrder_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("collected");
    // Below folder 1 the orderings are F 1, t1 2 and t2 3, and inside F they are y 1 and x 2. F's
    // children come right after F, so the list is F, y, x, t1, t2, though the rows are stored in
    // another order.
    QTest::newRow("folder") << "1" << QStringList{"F", "y", "x", "t1", "t2"};
    QTest::newRow("inner folder") << "F" << QStringList{"y", "x"};
    QTest::newRow("text item") << "t1" << QStringList{};
    QTest::newRow("trash") << QString(TableCodes::Trash) << QStringList{"9", "91"};
    QTest::newRow("unknown id") << "nope" << QStringList{};
}

// Each id comes before the ids of its own descendants, siblings in ordering
// order; the list only grows, callers clear it.
void TestTree::childsIdOrder()
{
    QFETCH(QString, id);
    QFETCH(QStringList, collected);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db,
                 {"1|A|top|F|1", "t2|t2|1|T|3", "t1|t1|1|T|2", "F|F|1|F|1", "x|x|F|T|2", "y|y|F|T|1", "9|bin|trash|F|1",
                  "91|g|9|T|1"});
    const auto model = mainModel(db);
    QSignalSpy folders(model.get(), &DBModel::childFinded);
    // An entry put in beforehand has to survive at the front, which shows that getChildsId() adds
    // to the list and does not clear it.
    model->childsId = QStringList{"kept"};
    model->getChildsId(id);
    QCOMPARE(model->childsId, QStringList{"kept"} + collected);
    // The ids announced during collecting have to be stored as folders. A start without folders
    // below it sends no signals and leaves nothing to check here.
    for (const QList<QVariant> &signal : folders)
        QCOMPARE(
            db.selectValue("SELECT Type FROM table1 WHERE id=" + DBConnection::quote(signal.at(0).toString()) + ";"),
            TableCodes::FolderType);
    QVERIFY(db.errors.isEmpty());
}

void TestTree::getChildAppendsEachTime()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    const auto model = mainModel(db);
    const QModelIndex alpha = model->index(0, 0);
    model->getChild(alpha);
    model->getChild(alpha);
    QStringList ids;
    for (int row = 0; row < model->rowCount(alpha); ++row)
        ids.append(model->index(row, 1, alpha).data().toString() + ":"
                   + QString::number(model->rowCount(model->index(row, 0, alpha))));
    QCOMPARE(ids, (QStringList{"11:0", "14:1", "13:0", "11:0", "14:1", "13:0", "11:0", "14:1", "13:0"}));
}

// Every folder is announced right after its own row and before its
// children; rows arrive depth first, each parent's children in order.
void TestTree::signalsInLoadOrder()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    const auto model = mainModel(db);
    QStringList events;
    connect(model.get(), &QAbstractItemModel::rowsInserted, model.get(),
            [&](const QModelIndex &parent, int first, int last) {
                for (int row = first; row <= last; ++row)
                    events.append("row " + model->index(row, 1, parent).data().toString());
            });
    connect(model.get(), &DBModel::itemadded, model.get(), [&](const QString &id) { events.append("folder " + id); });
    model->reload();
    // The user-books row is filled while detached and appended last.
    QCOMPARE(events,
             (QStringList{"row 1", "folder 1", "row 11", "row 14", "folder 14", "row 141", "row 13", "row 2", "row 3",
                          "folder 3", "row 31", "row 4", "folder 4", "folder 5", "row 12"}));
}

// A chain of nested folders deeper than the call stack could hold when each
// level was loaded by a call of its own: loaded without recursion, down to
// the deepest level a view can lay out, below which nothing is shown.
void TestTree::deepChainLoadsWhole()
{
    constexpr int depth = 10500;
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, {});
    QCOMPARE(db.exec(QStringLiteral(
                         "WITH RECURSIVE chain(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM chain WHERE n < %1) "
                         "INSERT INTO table1 (id, Name, Parent_ID, Type, ordering) "
                         "SELECT n, 'level ' || n, n - 1, 0, 1 FROM chain;"
                         "INSERT INTO table1 (id, Name, Parent_ID, Type, ordering) VALUES ('leaf', 'leaf', %1, 1, 1);")
                         .arg(depth),
                     "ok"),
             QStringLiteral("ok"));
    const auto model = mainModel(db);
    QCOMPARE(model->rowCount(), 2);
    QModelIndex parent;
    for (int level = 1; level <= DBModel::MaxDepth; ++level) {
        const QModelIndex name = model->index(0, 0, parent);
        QVERIFY(name.isValid());
        QCOMPARE(name.siblingAtColumn(1).data().toString(), QString::number(level));
        QCOMPARE(model->rowCount(name), level < DBModel::MaxDepth ? 1 : 0);
        QCOMPARE(name.parent(), parent);
        parent = name;
    }
    // Expanding the deepest row shows nothing more either.
    model->getChild(parent);
    QCOMPARE(model->rowCount(parent), 0);
    QVERIFY(depth > DBModel::MaxDepth);
    QVERIFY(db.errors.isEmpty());
}

// Collecting the descendants of a chain far deeper than a call per level
// could go; the index only keeps the per-folder queries quick.
void TestTree::deepChainCollectsWhole()
{
    constexpr int depth = 200000;
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, {});
    // Built while the library is still empty, so the chain is never loaded as items. What
    // getChildsId() collects below therefore comes from the store and not from the tree.
    const auto model = mainModel(db);
    QCOMPARE(db.exec(QStringLiteral(
                         "CREATE INDEX parents ON table1 (Parent_ID);"
                         "WITH RECURSIVE chain(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM chain WHERE n < %1) "
                         "INSERT INTO table1 (id, Name, Parent_ID, Type, ordering) "
                         "SELECT n, 'level ' || n, n - 1, 0, 1 FROM chain;"
                         "INSERT INTO table1 (id, Name, Parent_ID, Type, ordering) VALUES ('leaf', 'leaf', %1, 1, 1);")
                         .arg(depth),
                     "ok"),
             QStringLiteral("ok"));
    QSignalSpy folders(model.get(), &DBModel::childFinded);
    model->getChildsId(QStringLiteral("1"));
    // Item 1 itself is not listed: levels 2 to 200000 make 199999 ids, and the leaf brings them to
    // 200000.
    QCOMPARE(model->childsId.size(), depth);
    QCOMPARE(model->childsId.first(), QStringLiteral("2"));
    // The list starts with level 2 at index 0, so level n stands at index n - 2, and the last
    // level at depth - 2.
    QCOMPARE(model->childsId.at(depth - 2), QString::number(depth));
    QCOMPARE(model->childsId.last(), QStringLiteral("leaf"));
    // One signal for each of levels 2 to 200000. The leaf is a text and sends none.
    QCOMPARE(folders.size(), depth - 1);
    QVERIFY(db.errors.isEmpty());
}

// A chain of a hundred thousand stored folders loads down to the deepest
// level shown, is searched, loses its top row and goes with the model
// without a call per level.
void TestTree::deepChainLivesAndGoes()
{
    constexpr int depth = 100000;
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, {});
    QCOMPARE(
        db.exec(QStringLiteral("CREATE INDEX parents ON table1 (Parent_ID);"
                               "WITH RECURSIVE chain(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM chain WHERE n < %1) "
                               "INSERT INTO table1 (id, Name, Parent_ID, Type, ordering) "
                               "SELECT n, 'level ' || n, n - 1, 0, 1 FROM chain;")
                    .arg(depth),
                "ok"),
        QStringLiteral("ok"));
    auto model = mainModel(db);
    QModelIndex deepest = model->index(0, 0);
    for (int level = 1; level < DBModel::MaxDepth; ++level)
        deepest = model->index(0, 0, deepest);
    QCOMPARE(deepest.siblingAtColumn(1).data().toString(), QString::number(DBModel::MaxDepth));
    QCOMPARE(model->rowCount(deepest), 0);
    // "level 25" and "level 250" to the deepest shown, outermost first.
    const QModelIndexList found = model->namesContaining(QStringLiteral("level 25"));
    QCOMPARE(found.size(), 1 + DBModel::MaxDepth - 250 + 1);
    QCOMPARE(found.first().siblingAtColumn(1).data().toString(), QStringLiteral("25"));
    QCOMPARE(found.last().siblingAtColumn(1).data().toString(), QString::number(DBModel::MaxDepth));
    const QPersistentModelIndex kept(deepest);
    QVERIFY(model->removeRow(0));
    QVERIFY(!kept.isValid());
    QCOMPARE(dump(*model), QStringList{"12"});
    model->reload();
    QCOMPARE(model->rowCount(), 2);
    model.reset();
    QVERIFY(db.errors.isEmpty());
}

void TestTree::compactCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    QTest::newRow("an id") << "521072886";
    QTest::newRow("eighteen digits") << "999999999999999999";
    QTest::newRow("nineteen digits") << "1000000000000000000";
    QTest::newRow("leading zero") << "0101010101";
    QTest::newRow("two zeros") << "00";
    QTest::newRow("negative") << "-5";
    QTest::newRow("plus sign") << "+5";
    QTest::newRow("real") << "2.5";
    QTest::newRow("blank inside") << "1 2";
    QTest::newRow("persian digits") << QString::fromUtf8("۱۲");
    QTest::newRow("letters") << "abc";
}

// A cell's text comes back as it went in, and two cells are equal, and hash
// alike, exactly when their texts are: the loader groups rows by them.
void TestTree::compactCells()
{
    QFETCH(QString, text);
    const CompactText cell(text);
    QCOMPARE(cell.text(), text);
    QCOMPARE(cell.isEmpty(), text.isEmpty());
    const CompactText copy = cell;
    QVERIFY(copy == cell);
    QCOMPARE(qHash(copy, 7), qHash(cell, 7));
    CompactText moved = CompactText(text);
    QVERIFY(moved == cell);
    moved = copy;
    QCOMPARE(moved.text(), text);
    for (const QString &other : {QString(), QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("05"),
                                 QStringLiteral("101010101"), QStringLiteral("abc"), QStringLiteral("abd")}) {
        QCOMPARE(cell == CompactText(other), text == other);
        QCOMPARE(cell == other, text == other);
    }
}

void TestTree::storedCells_data()
{
    QTest::addColumn<QString>("values"); // id, Parent_ID, Type, BookId as SQL
    QTest::newRow("plain") << "7, 0, 1, 7";
    QTest::newRow("texts for numbers") << "'x7', 0, 1, 'book one'";
    QTest::newRow("no type, no book") << "7, 0, NULL, NULL";
    QTest::newRow("odd types") << "7, 0, 2.5, -3";
    QTest::newRow("a type of letters") << "7, 0, 'tx', ''";
    QTest::newRow("long numbers") << "12345678901234567890, 0, 11, 123456789012345678";
    QTest::newRow("leading zeros kept as text") << "'007', 0, '01', '0042'";
}

// Whatever a row stores, its six cells show what the store reads back.
void TestTree::storedCells()
{
    QFETCH(QString, values);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, {});
    QCOMPARE(
        db.exec("INSERT INTO table1 (id, Parent_ID, Type, BookId, Name, ordering) VALUES (" + values + ", 'name', 1);",
                "ok"),
        QStringLiteral("ok"));
    const auto model = mainModel(db);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<QStringList> stored = db.select("SELECT Name, id, Parent_ID, Type, BookId FROM table1;");
    QStringList cells;
    for (int column = 0; column < 6; ++column)
        cells.append(model->index(0, column).data().toString());
    QCOMPARE(cells, (QStringList{stored[0][0], stored[1][0], stored[2][0], "1", stored[3][0], stored[4][0]}));
    // The same texts written back through the model are no change.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    for (int column = 0; column < 6; ++column)
        QVERIFY(model->setData(model->index(0, column), cells.at(column)));
    QCOMPARE(changed.size(), 0);
}

void TestTree::renames_data()
{
    QTest::addColumn<QStringList>("names"); // given one after the other
    QTest::newRow("shorter, then as long again") << QStringList{"b", "beto"};
    QTest::newRow("longer, then short") << QStringList{"beta and more", "be"};
    QTest::newRow("empty") << QStringList{""};
    QTest::newRow("persian") << QStringList{QString::fromUtf8("نام تازه‌ی بلند")};
    QTest::newRow("very long, then short") << QStringList{QString(70000, QLatin1Char('x')), "y"};
}

// A name or cell given through the model shows exactly as given, whatever
// its length, and each change is told once.
void TestTree::renames()
{
    QFETCH(QStringList, names);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    const auto model = mainModel(db);
    const QModelIndex beta = indexOfId(*model, "11");
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    for (const QString &name : names) {
        QVERIFY(model->setData(beta, name));
        QCOMPARE(beta.data().toString(), name);
        QCOMPARE(beta.data(Qt::EditRole).toString(), name);
    }
    QCOMPARE(changed.size(), names.size());
    QVERIFY(model->setData(beta, names.last()));
    QCOMPARE(changed.size(), names.size());
    // The other cells take any text too, the mark and the type included.
    for (const QString &text : {QStringLiteral("2.5"), QString(), QStringLiteral("x"), QStringLiteral("3")}) {
        for (const int column : {1, 2, 3, 4, 5}) {
            QVERIFY(model->setData(beta.siblingAtColumn(column), text));
            QCOMPARE(beta.siblingAtColumn(column).data().toString(), text);
        }
    }
}

void TestTree::removalDuringLoad_data()
{
    QTest::addColumn<QString>("removed"); // taken away when the row of `at` arrives
    QTest::addColumn<QString>("at");
    QTest::addColumn<QStringList>("tree");
    QTest::newRow("the folder being filled")
        << "14"
        << "141" << QStringList{"1", "  11", "  13", "2", "3", "  31", "4", "12", "  5", "    51"};
    QTest::newRow("an ancestor of it") << "1"
                                       << "141" << QStringList{"2", "3", "  31", "4", "12", "  5", "    51"};
    QTest::newRow("a folder filled before") << "1"
                                            << "31" << QStringList{"2", "3", "  31", "4", "12", "  5", "    51"};
    QTest::newRow("a row just added") << "2"
                                      << "2" << QStringList{"1",    "  11", "  14", "    141", "  13",  "3",
                                                            "  31", "4",    "12",   "  5",     "    51"};
}

// A row taken away while the load lets events through leaves with its
// subtree; the load goes on with the rest and fills nothing that is gone.
void TestTree::removalDuringLoad()
{
    QFETCH(QString, removed);
    QFETCH(QString, at);
    QFETCH(QStringList, tree);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    const auto model = mainModel(db);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    bool done = false;
    const QMetaObject::Connection hook = connect(model.get(), &QAbstractItemModel::rowsInserted, model.get(),
                                                 [&](const QModelIndex &parent, int first, int) {
                                                     if (done || model->index(first, 1, parent).data().toString() != at)
                                                         return;
                                                     done = true;
                                                     QMetaObject::invokeMethod(
                                                         model.get(),
                                                         [&] {
                                                             const QModelIndex row = indexOfId(*model, removed);
                                                             QVERIFY(model->removeRow(row.row(), row.parent()));
                                                         },
                                                         Qt::QueuedConnection);
                                                 });
    model->reload();
    disconnect(hook);
    QVERIFY(done);
    QCOMPARE(dump(*model), tree);
}

// No table: every level is empty, the root holds only the user-books node.
void TestTree::failingQueries()
{
    WorkingDir dir;
    DBConnection db("db");
    const auto model = mainModel(db);
    // The user-books node needs no stored row, so it is shown even when nothing can be read, while
    // the failed queries are noted in the connection's error list.
    QCOMPARE(dump(*model), QStringList{"12"});
    QVERIFY(!db.errors.isEmpty());
    model->getChildsId("1");
    QVERIFY(model->childsId.isEmpty());
}

void TestTree::configurations_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("trashView");
    QTest::addColumn<int>("triggers");
    QTest::addColumn<QStringList>("menu");
    QTest::newRow("read-only browser") << false << false << int(QAbstractItemView::NoEditTriggers) << QStringList{};
    // F2 renames as a double click does.
    const int renaming = int(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    QTest::newRow("editable tree") << true << false << renaming << QStringList{"افزودن ",
                                                                               "افزودن سرشاخه",
                                                                               "بدون والد شود",
                                                                               "انتخاب جهت انتقال",
                                                                               "انتقال انتخاب شده به اینجا",
                                                                               "ادغام",
                                                                               "ویرایش ترتیب و چینش",
                                                                               "انتقال به سطل بازیافت",
                                                                               "نمایش سطل بازیافت"};
    QTest::newRow("trash tree") << true << true << renaming
                                << QStringList{"بازگردانی انتخاب شده ها", "حذف همیشگی انتخاب شده ها", "خالی کردن تراش"};
}

void TestTree::configurations()
{
    QFETCH(bool, editable);
    QFETCH(bool, trashView);
    QFETCH(int, triggers);
    QFETCH(QStringList, menu);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    QWidget window;
    LibraryAccess library(&db);
    DBModel model(&library, &window, rootOf(trashView));
    DbTreeView view(&library, &window, &model, editable, trashView);
    QCOMPARE(int(view.editTriggers()), triggers);
    QStringList texts;
    for (const QAction *action : view.actions())
        texts.append(action->text());
    QCOMPARE(texts, menu);
    // The browser's one menu, for the user's books, is its own.
    QCOMPARE(view.contextMenuPolicy(), editable ? Qt::ActionsContextMenu : Qt::CustomContextMenu);
    QCOMPARE(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(view.autoExpandDelay(), 1000);
    QVERIFY(view.alternatingRowColors());
    QVERIFY(view.isHeaderHidden());
    QVERIFY(!view.reloadMark);
    QVERIFY(!view.moveHereAct->isEnabled());
    QVERIFY(!view.mergeAct->isEnabled());
    QCOMPARE(view.QTreeView::model(), &model);
    // Columns 1 to 5 are hidden, also again after the model's update signal.
    view.setColumnHidden(2, false);
    emit model.updated();
    QVERIFY(!view.isColumnHidden(0));
    for (int column = 1; column < 6; ++column)
        QVERIFY(view.isColumnHidden(column));
}

void TestTree::actions()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    QWidget window;
    LibraryAccess library(&db);
    DBModel model(&library, &window, DBModel::Root::Library);
    DbTreeView view(&library, &window, &model, false, false);
    const QList<QAction *> owned{view.addAct,       view.addFolderAct, view.toTopAct,  view.chooseAct,
                                 view.moveHereAct,  view.mergeAct,     view.orderAct,  view.toTrashAct,
                                 view.showTrashAct, view.restoreAct,   view.deleteAct, view.emptyTrashAct};
    const QStringList texts{"افزودن ",
                            "افزودن سرشاخه",
                            "بدون والد شود",
                            "انتخاب جهت انتقال",
                            "انتقال انتخاب شده به اینجا",
                            "ادغام",
                            "ویرایش ترتیب و چینش",
                            "انتقال به سطل بازیافت",
                            "نمایش سطل بازیافت",
                            "بازگردانی انتخاب شده ها",
                            "حذف همیشگی انتخاب شده ها",
                            "خالی کردن تراش"};
    for (int i = 0; i < owned.size(); ++i) {
        QCOMPARE(owned.at(i)->text(), texts.at(i));
        QCOMPARE(owned.at(i)->parent(), &window);
    }
    QCOMPARE(view.nextAct->text(), QStringLiteral("بعدی"));
    QCOMPARE(view.previousAct->text(), QStringLiteral("قبلی"));
    QCOMPARE(view.nextAct->parent(), &view);
    QCOMPARE(view.previousAct->parent(), &view);

    // The find bar: label, line edit and hidden tool bar, in this order.
    QCOMPARE(view.findLabel->text(), QStringLiteral("یافتن"));
    QCOMPARE(view.findBar->count(), 3);
    QCOMPARE(view.findBar->itemAt(0)->widget(), view.findLabel);
    QCOMPARE(view.findBar->itemAt(1)->widget(), view.findEdit);
    QCOMPARE(view.findBar->itemAt(2)->widget(), view.findToolBar);
    QCOMPARE(view.findToolBar->parent(), &view);
    QVERIFY(view.findToolBar->isHidden());
    QCOMPARE(view.findToolBar->actions(), (QList<QAction *>{view.nextAct, view.previousAct}));
    QCOMPARE(view.findEdit->completer(), view.completer);
}

void TestTree::contextMenu_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("trashView");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QString>("id");
    // The read-only browser offers only what reads: searching a folder, and
    // managing the user's own books.
    QTest::newRow("read-only browser, folder") << false << false << QStringList{"جستجو در این کتاب"} << "1";
    QTest::newRow("read-only browser, text") << false << false << QStringList{"no menu"} << "2";
    QTest::newRow("read-only browser, user books")
        << false << false << QStringList{"جستجو در این کتاب", "مدیریت کتاب‌های من"} << "12";
    QTest::newRow("editable tree") << true << false << QStringList{"افزودن ",
                                                                   "افزودن سرشاخه",
                                                                   "بدون والد شود",
                                                                   "انتخاب جهت انتقال",
                                                                   "انتقال انتخاب شده به اینجا",
                                                                   "ادغام",
                                                                   "ویرایش ترتیب و چینش",
                                                                   "انتقال به سطل بازیافت",
                                                                   "نمایش سطل بازیافت"}
                                   << "1";
    QTest::newRow("trash tree") << true << true
                                << QStringList{"بازگردانی انتخاب شده ها", "حذف همیشگی انتخاب شده ها", "خالی کردن تراش"}
                                << "9";
}

// A real right click on a row of the shown view.
void TestTree::contextMenu()
{
    QFETCH(bool, editable);
    QFETCH(bool, trashView);
    QFETCH(QStringList, menu);
    QFETCH(QString, id);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    QWidget window;
    LibraryAccess library(&db);
    DBModel model(&library, &window, rootOf(trashView));
    auto *view = new DbTreeView(&library, &window, &model, editable, trashView);
    window.resize(300, 300);
    view->resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QModelIndex row = indexOfId(model, id);
    QVERIFY(row.isValid() && !row.parent().isValid());
    QCOMPARE(contextMenuOf(*view, row.row()), menu);
}

void TestTree::doubleClick_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("trashView");
    QTest::newRow("read-only browser") << false << false;
    QTest::newRow("editable tree") << true << false;
    QTest::newRow("trash tree") << true << true;
}

void TestTree::doubleClick()
{
    QFETCH(bool, editable);
    QFETCH(bool, trashView);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    const QStringList before = storeContents(db);
    LibraryAccess library(&db);
    DBModel model(&library, nullptr, DBModel::Root::Library);
    DbTreeView view(&library, nullptr, &model, editable, trashView);
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex epsilon = indexOfId(model, "2");
    const QPoint at = view.visualRect(epsilon).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(view.viewport()->findChild<QLineEdit *>() != nullptr, editable);
    QCOMPARE(storeContents(db), before);
}

// Expanding a folder loads the children of its childless children from the
// store; children that have rows already keep them.
void TestTree::browserFollowsTheStore_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("id"); // a row the change must show
    QTest::newRow("book stored") << "book"
                                 << "";
    QTest::newRow("renamed, shown cleaned") << "rename"
                                            << "11";
    QTest::newRow("folder moved with its subtree") << "move"
                                                   << "14";
    QTest::newRow("lifted to the top level") << "lift"
                                             << "141";
    QTest::newRow("reordered among its siblings") << "order"
                                                  << "11";
    QTest::newRow("trashed") << "trash"
                             << "1";
    QTest::newRow("restored from the trash") << "restore"
                                             << "92";
    QTest::newRow("deleted with its subtree") << "delete"
                                              << "5";
    QTest::newRow("merged into another text") << "merge"
                                              << "13";
}

// What another window stores shows in the browser at once, row for row as a
// reload shows it, and the rows that did not change stay the same items.
void TestTree::browserFollowsTheStore()
{
    QFETCH(QString, change);
    QFETCH(QString, id);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    LibraryAccess library(&db);
    QWidget window;
    DBModel model(&library, &window, DBModel::Root::Library);
    DbTreeView view(&library, &window, &model, DbTreeView::Configuration::ReadOnly);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QPersistentModelIndex untouched = indexOfId(model, "31");
    const QStringList before = shownRows(model);

    bool stored = false;
    if (change == "book")
        stored = library.storeBook(BookText::parse("new book\n<s>one\n1\n<s>two\n2")).stored;
    else if (change == "rename")
        stored = library.rename(id, "b{e}t/a\n2");
    else if (change == "move")
        stored = library.moveItems({id}, "3");
    else if (change == "lift")
        stored = library.moveItems({id}, TableCodes::TopLevel);
    else if (change == "order")
        stored = library.setOrdering(id, "9");
    else if (change == "trash")
        stored = library.moveToTrash({id});
    else if (change == "restore")
        stored = library.restore({id});
    else if (change == "delete")
        stored = library.deleteForEver(TableCodes::UserBooks, {*library.node(id)});
    else if (change == "merge")
        stored = library.mergeTexts({id}, "2");
    QVERIFY2(stored, qPrintable(library.lastError()));

    const QStringList followed = shownRows(model);
    QVERIFY(followed != before);
    DBModel reloaded(&library, &window, DBModel::Root::Library);
    QCOMPARE(followed, shownRows(reloaded));
    // Still the same row: a row rebuilt would have left its old index behind.
    QVERIFY(untouched.isValid());
    QCOMPARE(QModelIndex(untouched), indexOfId(model, "31"));
    QVERIFY(db.errors.isEmpty());
}

void TestTree::expandingLoadsChildlessChildren()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    LibraryAccess library(&db);
    DBModel model(&library, nullptr, DBModel::Root::Library);
    DbTreeView view(&library, nullptr, &model, false, false);
    addRows(db, {"111|under a text|11|T|1", "112|new folder|11|F|2", "1121|leaf|112|T|1", "142|late|14|T|2"});
    view.expand(indexOfId(model, "1"));
    QCOMPARE(dump(model),
             (QStringList{"1", "  11", "    111", "    112", "      1121", "  14", "    141", "  13", "2", "3", "  31",
                          "4", "12", "  5", "    51"}));
    // Expanding again finds every child with rows or still without any.
    view.collapse(indexOfId(model, "1"));
    view.expand(indexOfId(model, "1"));
    QCOMPARE(dump(model).size(), 15);
}

void TestTree::chooseEnablesMoveAndMerge()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    LibraryAccess library(&db);
    DBModel model(&library, nullptr, DBModel::Root::Library);
    DbTreeView view(&library, nullptr, &model, true, false);
    view.chooseAct->trigger();
    QVERIFY(view.chosen.isEmpty());
    QVERIFY(!view.moveHereAct->isEnabled());
    QVERIFY(!view.mergeAct->isEnabled());
    view.selectionModel()->select(indexOfId(model, "3"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(indexOfId(model, "1"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.chooseAct->trigger();
    QCOMPARE(view.chosen, (QList<QPersistentModelIndex>{model.index(2, 0), model.index(0, 0)}));
    QVERIFY(view.moveHereAct->isEnabled());
    QVERIFY(view.mergeAct->isEnabled());
}

// The stored names of every text item, trashed ones too, never folders.
void TestTree::completion()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    LibraryAccess library(&db);
    DBModel model(&library, nullptr, DBModel::Root::Library);
    DbTreeView view(&library, nullptr, &model, false, false);
    const QAbstractItemModel *titles = view.completer->model();
    // Read when the find box is first used, as the store has them then.
    QCOMPARE(titles->rowCount(), 0);
    addRows(db, {"15|late|1|T|4"});
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(view.findEdit, &focus);
    QCOMPARE(titles->columnCount(), 1);
    QStringList names;
    for (int row = 0; row < titles->rowCount(); ++row)
        names.append(titles->index(row, 0).data().toString());
    QCOMPARE(names, (QStringList{"beta", "delta A", "a/b", "Epsilon", "Kappa", "gone", "lost A", "page", "late"}));
}

void TestTree::find_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("steps"); // n: next, p: previous, x: erase the text
    QTest::addColumn<QStringList>("current"); // after typing, then after each step
    // Eight shown names contain an "a": Alpha, beta, Gamma, delta A, ab, Zeta, Kappa and page.
    // Typing makes the first current, seven steps reach page, and the eighth returns to Alpha.
    QTest::newRow("next wraps") << "a"
                                << "nnnnnnnn" << QStringList{"1", "11", "14", "141", "13", "3", "31", "51", "1"};
    // Two steps forward reach 14 and two back return to 1. The third step back stays there, so
    // previous does not wrap round as next does.
    QTest::newRow("previous stops at the first") << "a"
                                                 << "nnppp" << QStringList{"1", "11", "14", "11", "1", "1"};
    QTest::newRow("case ignored") << "DELTA"
                                  << "np" << QStringList{"141", "141", "141"};
    // Item 13 is stored as "a/b" but shown as "ab", and the search looks at the shown name.
    QTest::newRow("shown names") << "ab"
                                 << "n" << QStringList{"13", "13"};
    // The slash in the typed text is kept, while shown names have none, so nothing matches and
    // item 1 stays current.
    QTest::newRow("removed characters") << "a/b"
                                        << "np" << QStringList{"1", "1", "1"};
    // The shown view made its first row current when it took the focus.
    QTest::newRow("no match") << "xyz"
                              << "np" << QStringList{"1", "1", "1"};
    // Emptying the box leaves Gamma current, and the next and previous steps after it end on Gamma
    // as well.
    QTest::newRow("erased text keeps hits") << "gam"
                                            << "xnp" << QStringList{"14", "14", "14", "14"};
}

void TestTree::find()
{
    QFETCH(QString, typed);
    QFETCH(QString, steps);
    QFETCH(QStringList, current);
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    LibraryAccess library(&db);
    DBModel model(&library, nullptr, DBModel::Root::Library);
    DbTreeView view(&library, nullptr, &model, false, false);
    view.resize(300, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::keyClicks(view.findEdit, typed);
    QStringList seen{currentId(view)};
    for (const QChar step : steps) {
        if (step == 'n')
            view.nextAct->trigger();
        else if (step == 'p')
            view.previousAct->trigger();
        else
            for (qsizetype i = view.findEdit->text().size(); i > 0; --i)
                QTest::keyClick(view.findEdit, Qt::Key_Backspace);
        seen.append(currentId(view));
    }
    QCOMPARE(seen, current);
    // A hit inside collapsed folders is scrolled to, its ancestors expanded.
    if (current.contains("141"))
        QVERIFY(view.isExpanded(indexOfId(model, "14")) && view.isExpanded(indexOfId(model, "1")));
}

// Hits whose rows left the model are never visited again.
void TestTree::findSkipsRemovedHits()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    LibraryAccess library(&db);
    DBModel model(&library, nullptr, DBModel::Root::Library);
    DbTreeView view(&library, nullptr, &model, false, false);
    QTest::keyClicks(view.findEdit, "a");
    QCOMPARE(view.findHits.size(), 8);
    view.nextAct->trigger();
    QCOMPARE(currentId(view), QStringLiteral("11"));
    // Gamma goes with its child; next steps from beta straight to "a/b".
    model.removeRow(1, indexOfId(model, "1"));
    view.nextAct->trigger();
    QCOMPARE(currentId(view), QStringLiteral("13"));
    view.previousAct->trigger();
    QCOMPARE(currentId(view), QStringLiteral("11"));
    model.removeRow(indexOfId(model, "1").row());
    view.nextAct->trigger();
    QCOMPARE(currentId(view), QStringLiteral("3"));
    // After a reload no hit is left; next and previous change nothing.
    model.reload();
    view.setCurrentIndex(indexOfId(model, "2"));
    view.nextAct->trigger();
    view.previousAct->trigger();
    QCOMPARE(currentId(view), QStringLiteral("2"));
}

// The browser writes nothing, whatever reaches its slots: renamed cells and
// every editing action.
void TestTree::readOnlyViewWritesNothing()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    const QStringList before = storeContents(db);
    QWidget window;
    LibraryAccess library(&db);
    DBModel model(&library, &window, DBModel::Root::Library);
    DbTreeView view(&library, &window, &model, false, false);
    QSignalSpy renamed(&view, &DbTreeView::edited);
    view.setCurrentIndex(indexOfId(model, "11"));
    view.selectionModel()->select(indexOfId(model, "14"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    model.setData(indexOfId(model, "11"), "renamed");
    model.setData(indexOfId(model, "14").siblingAtColumn(4), "1");
    for (QAction *action :
         {view.addAct, view.addFolderAct, view.toTopAct, view.chooseAct, view.moveHereAct, view.mergeAct, view.orderAct,
          view.toTrashAct, view.showTrashAct, view.restoreAct, view.deleteAct, view.emptyTrashAct})
        action->trigger();
    QCOMPARE(storeContents(db), before);
    QCOMPARE(renamed.size(), 0);
}

// The diagnostic box lists the current item's descendants, one per line.
void TestTree::diagnosticChildsId()
{
    WorkingDir dir;
    DBConnection db("db");
    writeLibrary(db, smallLibrary);
    LibraryAccess library(&db);
    DBModel model(&library, nullptr, DBModel::Root::Library);
    DbTreeView view(&library, nullptr, &model, false, false);
    view.setCurrentIndex(indexOfId(model, "1"));
    model.childsId = QStringList{"stale"};
    ModalAnswerer box;
    box.press(QMessageBox::No, QStringLiteral("توجه"), QStringLiteral("11\n14\n141\n13"));
    view.getChildsId();
    QCOMPARE(box.seen().size(), 1);
    QCOMPARE(box.last().title, QStringLiteral("توجه"));
    QCOMPARE(box.last().text, QStringLiteral("11\n14\n141\n13"));
    QCOMPARE(box.last().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(box.last().parentless);
}

void TestTree::treeEvent_data()
{
    QTest::addColumn<QString>("id"); // empty: a click on the empty area
    QTest::addColumn<bool>("shows");
    QTest::addColumn<QString>("plainText");
    QTest::addColumn<QString>("label");
    // The tab gets the name as stored, with slash, braces and line break, although the tree shows
    // it without them.
    QTest::newRow("plain text") << "101" << true << "line one\nline two"
                                << "plain/{x}\nname";
    // The stored text is HTML, and the expected plain text has no tags, so it has to be shown as
    // rich text.
    QTest::newRow("rich text") << "102" << true << "para bold"
                               << "html";
    // An item of the text type without a stored text still switches the tab, and the pane is
    // emptied.
    QTest::newRow("no text row") << "103" << true << ""
                                 << "bare";
    QTest::newRow("folder") << "100" << false << ""
                            << "";
    QTest::newRow("user books") << "12" << false << ""
                                << "";
    QTest::newRow("empty area") << "" << false << ""
                                << "";
}

// A click in the main window's tree: a text item's text shows in tab 1,
// labelled with the stored name; anything else changes nothing.
void TestTree::treeEvent()
{
    QFETCH(QString, id);
    QFETCH(bool, shows);
    QFETCH(QString, plainText);
    QFETCH(QString, label);
    WorkingDir dir;
    {
        DBConnection db("db");
        writeLibrary(db, {"100|Books|top|F|1", "101|x|100|T|1", "102|html|100|T|2", "103|bare|100|F|3"});
        db.exec("UPDATE table1 SET Name=" + DBConnection::quote("plain/{x}\nname")
                    + " WHERE id=101;"
                      "UPDATE table1 SET Type=1 WHERE id=103;"
                      "UPDATE table1Value SET Text="
                    + DBConnection::quote("line one\nline two")
                    + " WHERE idText=101;"
                      "UPDATE table1Value SET Text='<p>para <b>bold</b></p>' WHERE idText=102;",
                "ok");
        QVERIFY(db.errors.isEmpty());
    }
    MainWindow window;
    QWidget *treePage = window.findChild<QWidget *>("page");
    QVERIFY(treePage);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QTextBrowser *readingPane = window.findChild<QTextBrowser *>("textBrowser");
    QVERIFY(readingPane);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DbTreeView *tree = window.treeView();
    QCOMPARE(tree->parentWidget(), treePage);
    tree->expandAll();
    tabs->setCurrentIndex(2);
    tabs->setTabText(1, "before");
    readingPane->setText("before");

    QPoint at(tree->viewport()->width() / 2, tree->viewport()->height() - 4);
    if (!id.isEmpty())
        at = tree->visualRect(indexOfId(*window.treeModel(), id)).center();
    QVERIFY(id.isEmpty() != tree->indexAt(at).isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);

    QCOMPARE(tabs->currentIndex(), shows ? 1 : 2);
    QCOMPARE(tabs->tabText(1), shows ? label : QStringLiteral("before"));
    QCOMPARE(readingPane->toPlainText(), shows ? plainText : QStringLiteral("before"));
}

// Moving with the arrow keys shows nothing until the item is activated.
void TestTree::keyboardNeedsActivation()
{
    WorkingDir dir;
    {
        DBConnection db("db");
        writeLibrary(db, {"100|Books|top|F|1", "101|first|100|T|1"});
    }
    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QTextBrowser *readingPane = window.findChild<QTextBrowser *>("textBrowser");
    QVERIFY(readingPane);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DbTreeView *tree = window.treeView();
    tree->setFocus();
    tree->expandAll();
    tree->setCurrentIndex(indexOfId(*window.treeModel(), "100"));
    tabs->setCurrentIndex(0);
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(currentId(*tree), QStringLiteral("101"));
    QCOMPARE(tabs->currentIndex(), 0);
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->tabText(1), QStringLiteral("first"));
    QCOMPARE(readingPane->toPlainText(), QStringLiteral("text of 101"));
}

// Supplies main() with the application object that the widgets need. The include after it is
// required because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestTree)
#include "TestTree.moc"
