#include "tree/DBModel.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"
#include "tree/TreeRow.h"
#include "tree/TreeSnapshot.h"

#include <QApplication>
#include <QScopeGuard>
#include <QStandardItem>
#include <QStyle>
#include <QWidget>

#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// Deletes rows already taken out of the model, leaves first. The toolkit's
// own teardown walks the whole subtree below every item it deletes, which
// takes seconds for a chain of ten thousand nested folders.
void deleteTakenRow(const QList<QStandardItem *> &row)
{
    std::vector<QStandardItem *> items(row.begin(), row.end());
    // Every item comes before its children, so backwards each item's
    // children are bare leaves by the time it is reached.
    for (std::size_t next = 0; next < items.size(); ++next) {
        const QStandardItem *item = items[next];
        if (!item)
            continue;
        for (int r = 0; r < item->rowCount(); ++r)
            for (int c = 0; c < item->columnCount(); ++c)
                items.push_back(item->child(r, c));
    }
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        if (*item && (*item)->rowCount())
            (*item)->removeRows(0, (*item)->rowCount());
    qDeleteAll(row);
}

QList<int> allRows(const QList<QStringList> &columns)
{
    QList<int> rows(columns.isEmpty() ? 0 : columns.first().size());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

} // namespace

// One outermost load. Every node is descended into at most once, so stored
// data that is not a forest (a row that is its own ancestor) still ends.
struct DBModel::Load
{
    // A level whose rows are being appended below `parent`.
    struct Level
    {
        QStandardItem *parent = nullptr;
        QList<QStringList> columns;
        QList<int> rows;
        int next = 0;
    };

    quint64 generation = 0;
    QSet<QString> descended;
    // Read on the first descent below the first level and kept for the rest
    // of the load: one table scan instead of one per folder.
    std::unique_ptr<TreeSnapshot> snapshot;
    // The levels begun and not yet finished, innermost last. The load walks
    // the tree depth first on this stack rather than on the call stack, so a
    // chain of folders of any depth cannot overflow it.
    std::vector<Level> levels;
    bool walking = false;
};

DBModel::DBModel(DBConnection *db, QWidget *parent, const QString &treeTable, const QString &orderColumn,
                 bool trashMode)
    : DBModel(db, parent, treeTable, orderColumn, trashMode ? Root::Trash : Root::Library)
{
}

DBModel::DBModel(DBConnection *db, QWidget *parent, const QString &treeTable, const QString &orderColumn, Root root)
    : QStandardItemModel(parent)
    , db(db)
    , treeTable(treeTable)
    , orderClause(orderColumn + QLatin1String(" ASC"))
    , itemIcon(QStringLiteral(":sorvand.png"))
    , trashMode(root == Root::Trash)
    , root(root)
{
    folderIcon = folderIconOf(parent ? parent->style() : QApplication::style());

    connect(this, &DBModel::itemadded, this, &DBModel::getChild, Qt::DirectConnection);
    connect(this, &DBModel::childFinded, this, &DBModel::getChildsId, Qt::DirectConnection);
    reload();
}

DBModel::~DBModel()
{
    clearRows();
}

void DBModel::clearRows()
{
    while (rowCount() > 0)
        deleteTakenRow(takeRow(rowCount() - 1));
}

QIcon DBModel::folderIconOf(const QStyle *style)
{
    QIcon icon;
    icon.addPixmap(style->standardPixmap(QStyle::SP_DirClosedIcon), QIcon::Normal, QIcon::Off);
    icon.addPixmap(style->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Normal, QIcon::On);
    return icon;
}

QString DBModel::childQuery(const QString &columns, const QString &parentColumn, const QString &parentId) const
{
    return QLatin1String("Select ") + columns + QLatin1String(" From ") + treeTable + QLatin1String(" Where ")
        + parentColumn + QLatin1String(" =") + DBConnection::quote(parentId) + QLatin1String(" ORDER BY ") + orderClause
        + QLatin1Char(';');
}

QString DBModel::displayName(const QString &name) const
{
    QString shown = name;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const QChar markup : {u'{', u'}', u'+', u'/'})
        shown.remove(markup);
    return shown;
}

QList<QStandardItem *> DBModel::buildRow(const QList<QStringList> &columns, int row) const
{
    TreeRow node;
    node.name = displayName(columns.at(0).at(row));
    node.id = columns.at(1).at(row);
    node.parentId = columns.at(2).at(row);
    node.type = columns.at(3).at(row);
    node.bookId = columns.at(4).at(row);
    return node.build(node.type == TableCodes::FolderType ? folderIcon : itemIcon, TreeRow::NameFlags::Node);
}

QList<QStandardItem *> DBModel::buildUserBooksRow() const
{
    const QString zero = QStringLiteral("0");
    TreeRow books;
    books.name = QStringLiteral("کتابهای ساخته شده توسط کابر");
    books.id = TableCodes::UserBooks;
    books.parentId = TableCodes::TopLevel;
    books.mark = zero;
    books.type = TableCodes::UserBooksType;
    books.bookId = zero;
    QList<QStandardItem *> row = books.build(QIcon(QStringLiteral(":add.png")));
    // Not a stored row: there is no name to rename.
    row.first()->setEditable(false);
    return row;
}

void DBModel::appendLevel(QStandardItem *parent, const QList<QStringList> &columns, const QList<int> &rows)
{
    if (columns.size() < 5)
        return; // a failed query: this level is empty
    // A folder reached while the load walks is queued on top of the stack
    // and filled next, before its next sibling: the same rows, in the same
    // order and with the same signals, as descending into it at once.
    load->levels.push_back({parent, columns, rows, 0});
    if (!load->walking)
        walk();
}

void DBModel::walk()
{
    Load *const current = load;
    current->walking = true;
    const auto stop = qScopeGuard([current] { current->walking = false; });
    std::vector<Load::Level> &levels = current->levels;
    while (!levels.empty()) {
        Load::Level &level = levels.back();
        if (level.next == level.rows.size()) {
            levels.pop_back();
            continue;
        }
        QStandardItem *const parent = level.parent;
        const QList<QStandardItem *> items = buildRow(level.columns, level.rows.at(level.next++));
        // `level` may move from here on: the events and the signal below can
        // push further levels.
        if (parent)
            parent->appendRow(items);
        else
            appendRow(items);
        QCoreApplication::processEvents();
        if (generation != current->generation)
            return;
        if (items.at(TreeRow::TypeColumn)->text() == TableCodes::FolderType)
            emit itemadded(items.at(TreeRow::NameColumn), items.at(TreeRow::IdColumn));
        if (generation != current->generation)
            return;
    }
}

void DBModel::reload()
{
    Load own;
    own.generation = ++generation;
    Load *const outer = std::exchange(load, &own);
    const auto restore = qScopeGuard([this, outer] { load = outer; });

    clearRows();
    userBooksRow.clear();
    if (root != Root::UserBooks) {
        own.descended.insert(trashMode ? TableCodes::TrashReadBack : TableCodes::TopLevel);
        const QList<QStringList> roots = db->select(childQuery(QStringLiteral("Name,id,Parent_ID,Type,BookID"),
                                                               QStringLiteral("Parent_ID"),
                                                               trashMode ? TableCodes::Trash : TableCodes::TopLevel));
        appendLevel(nullptr, roots, allRows(roots));
        if (generation != own.generation)
            return;
    }
    // The user's books are not in the trash: restoring or purging them
    // there would take them out of the user-books node.
    if (root == Root::Trash)
        return;

    const QList<QStandardItem *> books = buildUserBooksRow();
    userBooksRow = books;
    getChild(books.at(TreeRow::NameColumn), books.at(TreeRow::IdColumn));
    if (generation != own.generation) {
        qDeleteAll(books); // never reached the model; a newer load replaced it
        return;
    }
    appendRow(books);
}

void DBModel::reloadUserBooks()
{
    if (userBooksRow.isEmpty())
        return;
    QStandardItem *books = userBooksRow.first();
    while (books->rowCount() > 0)
        deleteTakenRow(books->takeRow(books->rowCount() - 1));
    getChild(books, userBooksRow.at(TreeRow::IdColumn));
}

void DBModel::getChild(QStandardItem *iname, QStandardItem *id)
{
    if (!iname || !id)
        return;
    Load own;
    own.generation = generation;
    const bool outermost = !load;
    Load *const outer = load;
    if (outermost)
        load = &own;
    const auto restore = qScopeGuard([this, outer] { load = outer; });

    const QString parentId = id->text();
    if (load->descended.contains(parentId))
        return;
    load->descended.insert(parentId);

    if (outermost) {
        // A single level (a view expanding an item) costs one query of its own.
        const QList<QStringList> children = db->select(
            childQuery(QStringLiteral("Name,id,Parent_ID,Type,BookID"), QStringLiteral("Parent_ID"), parentId));
        appendLevel(iname, children, allRows(children));
        return;
    }
    if (!load->snapshot) {
        // The events let through while the table is read may start a newer
        // load, which deletes the items this one fills.
        const quint64 started = load->generation;
        auto snapshot = std::make_unique<TreeSnapshot>(db, treeTable, orderClause,
                                                       [] { QCoreApplication::processEvents(); });
        if (generation != started)
            return;
        load->snapshot = std::move(snapshot);
    }
    const TreeSnapshot &snapshot = *load->snapshot;
    appendLevel(iname, snapshot.columns(), snapshot.children(parentId));
}

void DBModel::getChildsId(const QString &id)
{
    // A folder announced while collecting is only noted here; the running
    // call enters it next, which keeps the depth-first order without a stack
    // frame per level, however deep the tree.
    if (collecting) {
        collecting->found.append(id);
        return;
    }
    Collection collection;
    collecting = &collection;
    const auto restore = qScopeGuard([this] { collecting = nullptr; });

    struct Level
    {
        QList<QStringList> children;
        int next = 0;
    };
    QList<Level> levels;
    const auto enter = [&](const QString &folder) {
        if (collection.visited.contains(folder))
            return;
        collection.visited.insert(folder);
        Level level{db->select(childQuery(QStringLiteral("Name,id,Type"), QStringLiteral("Parent_Id"), folder))};
        if (level.children.size() >= 3)
            levels.append(level);
    };
    enter(id);
    while (!levels.isEmpty()) {
        Level &level = levels.last();
        if (level.next >= level.children.at(1).size()) {
            levels.removeLast();
            continue;
        }
        const int row = level.next++;
        const QString child = level.children.at(1).at(row);
        const bool folder = level.children.at(2).at(row) == TableCodes::FolderType;
        childsId.append(child);
        if (!folder)
            continue;
        collection.found.clear();
        emit childFinded(child);
        // `level` may dangle once a level is appended; the found ids are
        // entered in the order they were announced.
        const QStringList found = collection.found;
        for (auto it = found.crbegin(); it != found.crend(); ++it)
            enter(*it);
    }
}
