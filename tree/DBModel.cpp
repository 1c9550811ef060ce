#include "tree/DBModel.h"

#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"
#include "store/TreeSnapshot.h"
#include "tree/TreeRow.h"

#include <QApplication>
#include <QHash>
#include <QPersistentModelIndex>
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

QList<int> allRows(const QList<TreeNode> &nodes)
{
    QList<int> rows(nodes.size());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

QString idAt(const QStandardItem *level, int row)
{
    const QStandardItem *id = level->child(row, TreeRow::IdColumn);
    return id ? id->text() : QString();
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
        QList<TreeNode> nodes;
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

DBModel::DBModel(LibraryAccess *library, QWidget *parent, Root root)
    : QStandardItemModel(parent)
    , library(library)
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

QString DBModel::displayName(const QString &name) const
{
    QString shown = DisplayText::rowLabel(name);
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const QChar markup : {u'{', u'}', u'+', u'/'})
        shown.remove(markup);
    return shown;
}

QList<QStandardItem *> DBModel::rowOf(const TreeNode &node) const
{
    TreeRow row;
    row.name = displayName(node.name);
    row.id = node.id;
    row.parentId = node.parentId;
    row.type = node.type;
    row.bookId = node.bookId;
    return row.build(node.type == TableCodes::FolderType ? folderIcon : itemIcon, TreeRow::NameFlags::Node);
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

void DBModel::appendLevel(QStandardItem *parent, const QList<TreeNode> &nodes, const QList<int> &rows)
{
    // A folder reached while the load walks is queued on top of the stack
    // and filled next, before its next sibling: the same rows, in the same
    // order and with the same signals, as descending into it at once.
    load->levels.push_back({parent, nodes, rows, 0});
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
        const QList<QStandardItem *> items = rowOf(level.nodes.at(level.rows.at(level.next++)));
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
        const std::optional<QList<TreeNode>> roots = library->children(trashMode ? TableCodes::Trash
                                                                                 : TableCodes::TopLevel);
        // A failed read leaves this level empty.
        if (roots)
            appendLevel(nullptr, *roots, allRows(*roots));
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
        const std::optional<QList<TreeNode>> children = library->children(parentId);
        if (children)
            appendLevel(iname, *children, allRows(*children));
        return;
    }
    if (!load->snapshot) {
        // The events let through while the table is read may start a newer
        // load, which deletes the items this one fills.
        const quint64 started = load->generation;
        auto snapshot = std::make_unique<TreeSnapshot>(library->tree([] { QCoreApplication::processEvents(); }));
        if (generation != started)
            return;
        load->snapshot = std::move(snapshot);
    }
    const TreeSnapshot &snapshot = *load->snapshot;
    appendLevel(iname, snapshot.nodes(), snapshot.children(parentId));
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
        QList<TreeNode> children;
        int next = 0;
    };
    QList<Level> levels;
    const auto enter = [&](const QString &folder) {
        if (collection.visited.contains(folder))
            return;
        collection.visited.insert(folder);
        if (std::optional<QList<TreeNode>> children = library->children(folder))
            levels.append({std::move(*children)});
    };
    enter(id);
    while (!levels.isEmpty()) {
        Level &level = levels.last();
        if (level.next >= level.children.size()) {
            levels.removeLast();
            continue;
        }
        const TreeNode &node = level.children.at(level.next++);
        const QString child = node.id;
        const bool folder = node.type == TableCodes::FolderType;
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

void DBModel::showStored(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    // Where every id is shown now, from one walk over the model.
    QHash<QString, QList<QStandardItem *>> shown;
    std::vector<QStandardItem *> pending{invisibleRootItem()};
    while (!pending.empty()) {
        QStandardItem *const level = pending.back();
        pending.pop_back();
        for (int row = 0; row < level->rowCount(); ++row) {
            if (QStandardItem *name = level->child(row, TreeRow::NameColumn)) {
                shown[idAt(level, row)].append(name);
                pending.push_back(name);
            }
        }
    }

    // The rows among which each item stands now, and those among which the
    // store puts it; top-level rows have no parent item.
    bool topLevel = false;
    QList<QPersistentModelIndex> levels;
    QSet<QStandardItem *> listed;
    const auto addLevel = [&](QStandardItem *level) {
        if (!level)
            topLevel = true;
        else if (!listed.contains(level)) {
            listed.insert(level);
            levels.append(QPersistentModelIndex(level->index()));
        }
    };
    for (const QString &id : ids) {
        for (QStandardItem *item : shown.value(id))
            addLevel(item->parent());
    }
    const QString rootParent = root == Root::Trash ? TableCodes::TrashReadBack : TableCodes::TopLevel;
    for (const TreeNode &node : library->nodes(ids)) {
        if (node.parentId == rootParent && root != Root::UserBooks)
            addLevel(nullptr);
        for (QStandardItem *item : shown.value(node.parentId))
            addLevel(item);
    }

    if (topLevel)
        syncLevel(nullptr);
    for (const QPersistentModelIndex &level : std::as_const(levels)) {
        // A level inside a row that an earlier level took away is gone.
        if (level.isValid())
            syncLevel(itemFromIndex(level));
    }
}

QString DBModel::storedParentOf(QStandardItem *level) const
{
    if (!level) {
        if (root == Root::UserBooks)
            return QString();
        return root == Root::Trash ? TableCodes::Trash : TableCodes::TopLevel;
    }
    // A load shows the children of folders and of the user-books node only.
    const QModelIndex name = level->index();
    const QString type = name.siblingAtColumn(TreeRow::TypeColumn).data().toString();
    if (type != TableCodes::FolderType && type != TableCodes::UserBooksType)
        return QString();
    return name.siblingAtColumn(TreeRow::IdColumn).data().toString();
}

void DBModel::syncLevel(QStandardItem *level)
{
    const QString parentId = storedParentOf(level);
    if (parentId.isEmpty())
        return;
    const std::optional<QList<TreeNode>> stored = library->children(parentId);
    if (!stored)
        return;
    const QPersistentModelIndex where(level ? level->index() : QModelIndex());
    QStandardItem *container = level ? level : invisibleRootItem();

    // The rows this level lacks are built and loaded first: loading lets
    // events through, so the level is read again afterwards as it stands.
    QSet<QString> present;
    for (int row = 0; row < container->rowCount(); ++row)
        present.insert(idAt(container, row));
    std::vector<QList<QStandardItem *>> built(stored->size());
    for (qsizetype i = 0; i < stored->size(); ++i) {
        const TreeNode &node = stored->at(i);
        if (present.contains(node.id))
            continue;
        built[i] = rowOf(node);
        if (node.type == TableCodes::FolderType)
            getChild(built[i].at(TreeRow::NameColumn), built[i].at(TreeRow::IdColumn));
    }
    const auto unused = qScopeGuard([&built] {
        for (const QList<QStandardItem *> &row : built)
            deleteTakenRow(row);
    });
    if (level && !where.isValid())
        return;
    container = level ? itemFromIndex(where) : invisibleRootItem();

    // The user-books row stays last, below the stored top level.
    int limit = container->rowCount();
    if (!level && !userBooksRow.isEmpty() && limit > 0 && container->child(limit - 1) == userBooksRow.first())
        --limit;
    QSet<QString> storedIds;
    for (const TreeNode &node : *stored)
        storedIds.insert(node.id);
    for (int row = limit - 1; row >= 0; --row) {
        if (!storedIds.contains(idAt(container, row))) {
            deleteTakenRow(container->takeRow(row));
            --limit;
        }
    }
    for (int place = 0; place < int(stored->size()); ++place) {
        const TreeNode &node = stored->at(place);
        int found = place;
        while (found < limit && idAt(container, found) != node.id)
            ++found;
        if (found < limit) {
            if (found != place)
                container->insertRow(place, container->takeRow(found));
            updateRow(container, place, node);
            continue;
        }
        QList<QStandardItem *> row = std::exchange(built[place], {});
        if (row.isEmpty())
            row = rowOf(node);
        container->insertRow(place, row);
        ++limit;
    }
    // What is left is a second row of an id stored once.
    while (limit > int(stored->size())) {
        deleteTakenRow(container->takeRow(int(stored->size())));
        --limit;
    }
}

void DBModel::updateRow(QStandardItem *level, int row, const TreeNode &node)
{
    const auto set = [level, row](int column, const QString &text) {
        QStandardItem *cell = level->child(row, column);
        if (cell && cell->text() != text)
            cell->setText(text);
    };
    QStandardItem *name = level->child(row, TreeRow::NameColumn);
    const QStandardItem *type = level->child(row, TreeRow::TypeColumn);
    if (name && type && type->text() != node.type)
        name->setIcon(node.type == TableCodes::FolderType ? folderIcon : itemIcon);
    set(TreeRow::NameColumn, displayName(node.name));
    set(TreeRow::ParentColumn, node.parentId);
    set(TreeRow::TypeColumn, node.type);
    set(TreeRow::BookColumn, node.bookId);
}
