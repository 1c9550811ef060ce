#include "tree/DBModel.h"

#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"
#include "tree/CompactText.h"
#include "tree/NodeArena.h"
#include "tree/TreeRow.h"

#include <QApplication>
#include <QHash>
#include <QScopeGuard>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace {

// What a standard item allows; every cell but a name has these.
constexpr Qt::ItemFlags CellFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
    | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
// A stored node's name: editing, dragging, dropping, checking.
constexpr Qt::ItemFlags StoredNameFlags = CellFlags | Qt::ItemIsUserCheckable;
// The user-books row is not a stored row: there is no name to rename.
constexpr Qt::ItemFlags FixedNameFlags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
    | Qt::ItemIsEnabled;

// The mark and the type are nearly always one digit: they are kept as that
// digit, the empty text as EmptyCode and anything else in the model's
// oddCells under OddCode.
constexpr quint8 EmptyCode = 10;
constexpr quint8 OddCode = 11;
constexpr quint8 FolderCode = 0;
constexpr quint8 UserBooksCode = 4;

quint8 codeOf(const QString &text)
{
    if (text.isEmpty())
        return EmptyCode;
    if (text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9'))
        return quint8(text.front().unicode() - u'0');
    return OddCode;
}

} // namespace

struct DBModel::Node
{
    enum class State : quint8 {
        // Built by a load, in no tree yet.
        Pending,
        // In a tree that the model does not show yet.
        Detached,
        Shown,
        // Taken out of the model, kept until nothing holds nodes any more.
        Taken
    };
    enum Flag : quint8 {
        // The user-books row.
        Fixed = 1,
        // The name lives in the model's longNames.
        LongName = 2,
        // The mark or the type lives in the model's oddCells.
        OddCells = 4,
        FromArena = 8
    };

    char16_t *nameData() { return reinterpret_cast<char16_t *>(this + 1); }
    const char16_t *nameData() const { return reinterpret_cast<const char16_t *>(this + 1); }

    const std::vector<Node *> &children() const
    {
        static const std::vector<Node *> none;
        return list ? *list : none;
    }
    std::vector<Node *> &ownChildren()
    {
        if (!list)
            list = std::make_unique<std::vector<Node *>>();
        return *list;
    }
    bool isLeaf() const { return !list || list->empty(); }
    bool isFolder() const { return type == FolderCode; }

    Node *parent = nullptr;
    // Only nodes that had children have a list.
    std::unique_ptr<std::vector<Node *>> list;
    CompactText id;
    CompactText parentId;
    CompactText bookId;
    int row = 0;
    // The name's characters follow the node, in room for nameRoom of them.
    quint16 nameSize = 0;
    quint16 nameRoom = 0;
    Icon icon = Icon::None;
    State state = State::Pending;
    quint8 flags = 0;
    // A digit, EmptyCode or OddCode.
    quint8 mark = EmptyCode;
    quint8 type = EmptyCode;
};

namespace {

using Node = DBModel::Node;
using NodeState = Node::State;

void setState(Node *top, NodeState state)
{
    std::vector<Node *> pending{top};
    while (!pending.empty()) {
        Node *const node = pending.back();
        pending.pop_back();
        node->state = state;
        const std::vector<Node *> &children = node->children();
        pending.insert(pending.end(), children.begin(), children.end());
    }
}

void renumber(Node *parent, std::size_t from, std::size_t to)
{
    const std::vector<Node *> &children = parent->children();
    for (std::size_t row = from; row < to && row < children.size(); ++row)
        children[row]->row = int(row);
}

} // namespace

class DBModel::KeepNodes
{
public:
    explicit KeepNodes(DBModel *model)
        : model(model)
    {
        ++model->holding;
    }
    ~KeepNodes()
    {
        if (--model->holding == 0)
            model->freeKeptNodes();
    }
    KeepNodes(const KeepNodes &) = delete;
    KeepNodes &operator=(const KeepNodes &) = delete;

private:
    DBModel *model;
};

// One outermost load. Every node is descended into at most once, so stored
// data that is not a forest (a row that is its own ancestor) still ends.
struct DBModel::Load
{
    // A level whose rows are being appended below `parent`.
    struct Level
    {
        Node *parent = nullptr;
        std::vector<Node *> nodes;
        std::size_t next = 0;
    };

    Load(DBModel *model, quint64 generation)
        : model(model)
        , keep(model)
        , generation(generation)
    {
    }
    ~Load()
    {
        // What no level placed; the nodes placed belong to their trees.
        for (Node *node : pool) {
            if (node->state == NodeState::Pending)
                model->freeNode(node);
        }
    }
    Load(const Load &) = delete;
    Load &operator=(const Load &) = delete;

    DBModel *model;
    KeepNodes keep;
    quint64 generation = 0;
    QSet<CompactText> descended;
    // The whole table grouped by parent, read on the first descent below the
    // first level and kept for the rest of the load: one table scan instead
    // of one per folder. Each group keeps the table's sibling order.
    std::optional<QHash<CompactText, std::vector<Node *>>> byParent;
    // Every node this load built.
    std::vector<Node *> pool;
    // The levels begun and not yet finished, innermost last. The load walks
    // the tree depth first on this stack rather than on the call stack, so a
    // chain of folders of any depth cannot overflow it.
    std::vector<Level> levels;
    bool walking = false;
};

DBModel::DBModel(LibraryAccess *library, QWidget *parent, Root root)
    : QAbstractItemModel(parent)
    , library(library)
    , itemIcon(QStringLiteral(":sorvand.png"))
    , fileIcon(QStringLiteral(":/images/file.png"))
    , userBooksIcon(QStringLiteral(":add.png"))
    , trashMode(root == Root::Trash)
    , root(root)
{
    // Made here, once the arena it comes from is built.
    rootNode = newNode(QStringView());
    rootNode->state = NodeState::Shown;
    folderIcon = folderIconOf(parent ? parent->style() : QApplication::style());
    connect(this, &DBModel::childFinded, this, &DBModel::getChildsId, Qt::DirectConnection);
    reload();
}

DBModel::~DBModel()
{
    freeSubtree(rootNode);
    freeKeptNodes();
}

QIcon DBModel::folderIconOf(const QStyle *style)
{
    QIcon icon;
    icon.addPixmap(style->standardPixmap(QStyle::SP_DirClosedIcon), QIcon::Normal, QIcon::Off);
    icon.addPixmap(style->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Normal, QIcon::On);
    return icon;
}

DBModel::Node *DBModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : rootNode;
}

QModelIndex DBModel::indexOf(const Node *node, int column) const
{
    if (!node || node == rootNode)
        return QModelIndex();
    return createIndex(node->row, column, node);
}

DBModel::Node *DBModel::newNode(QStringView name)
{
    // A name too long for the node's own room lives beside it.
    const bool inside = name.size() <= std::numeric_limits<quint16>::max();
    const std::size_t size = sizeof(Node) + (inside ? sizeof(char16_t) * std::size_t(name.size()) : 0);
    void *memory = arena.allocate(size);
    const bool fromArena = memory != nullptr;
    if (!fromArena)
        memory = ::operator new(size);
    auto *node = new (memory) Node;
    if (fromArena)
        node->flags |= Node::FromArena;
    if (inside) {
        node->nameSize = node->nameRoom = quint16(name.size());
        std::copy_n(name.utf16(), name.size(), node->nameData());
    } else {
        longNames.insert(node, name.toString());
        node->flags |= Node::LongName;
    }
    return node;
}

void DBModel::freeNode(Node *node)
{
    if (node->flags & Node::LongName)
        longNames.remove(node);
    if (node->flags & Node::OddCells) {
        oddCells.remove({node, TreeRow::MarkColumn});
        oddCells.remove({node, TreeRow::TypeColumn});
    }
    const bool fromArena = node->flags & Node::FromArena;
    node->~Node();
    if (fromArena)
        NodeArena::release(node);
    else
        ::operator delete(node);
}

void DBModel::freeSubtree(Node *top)
{
    std::vector<Node *> pending{top};
    while (!pending.empty()) {
        Node *const node = pending.back();
        pending.pop_back();
        const std::vector<Node *> &children = node->children();
        pending.insert(pending.end(), children.begin(), children.end());
        freeNode(node);
    }
}

QStringView DBModel::nameOf(const Node *node) const
{
    if (node->flags & Node::LongName) {
        const auto name = longNames.constFind(node);
        if (name != longNames.cend())
            return *name;
    }
    return QStringView(node->nameData(), qsizetype(node->nameSize));
}

void DBModel::setName(Node *node, const QString &name)
{
    if (name.size() <= qsizetype(node->nameRoom)) {
        std::copy_n(QStringView(name).utf16(), name.size(), node->nameData());
        node->nameSize = quint16(name.size());
        if (node->flags & Node::LongName)
            longNames.remove(node);
        node->flags &= ~Node::LongName;
        return;
    }
    longNames.insert(node, name);
    node->flags |= Node::LongName;
}

QString DBModel::textOf(const Node *node, int column) const
{
    switch (column) {
    case TreeRow::NameColumn: return nameOf(node).toString();
    case TreeRow::IdColumn: return node->id.text();
    case TreeRow::ParentColumn: return node->parentId.text();
    case TreeRow::BookColumn: return node->bookId.text();
    default: break;
    }
    const quint8 code = column == TreeRow::MarkColumn ? node->mark : node->type;
    if (code == OddCode)
        return oddCells.value({node, column});
    return code == EmptyCode ? QString() : QString(QChar(u'0' + code));
}

bool DBModel::setText(Node *node, int column, const QString &text)
{
    const auto setCompact = [&text](CompactText &cell) {
        CompactText value(text);
        if (cell == value)
            return false;
        cell = std::move(value);
        return true;
    };
    switch (column) {
    case TreeRow::NameColumn:
        if (nameOf(node) == text)
            return false;
        setName(node, text);
        return true;
    case TreeRow::IdColumn: return setCompact(node->id);
    case TreeRow::ParentColumn: return setCompact(node->parentId);
    case TreeRow::BookColumn: return setCompact(node->bookId);
    default: break;
    }
    quint8 &code = column == TreeRow::MarkColumn ? node->mark : node->type;
    const quint8 next = codeOf(text);
    if (next != OddCode) {
        if (code == next)
            return false;
        if (code == OddCode)
            oddCells.remove({node, column});
        code = next;
        return true;
    }
    if (code == OddCode && oddCells.value({node, column}) == text)
        return false;
    oddCells.insert({node, column}, text);
    code = OddCode;
    node->flags |= Node::OddCells;
    return true;
}

QModelIndex DBModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= TreeRow::ColumnCount || parent.column() > 0)
        return QModelIndex();
    const std::vector<Node *> &children = nodeOf(parent)->children();
    if (row >= int(children.size()))
        return QModelIndex();
    return createIndex(row, column, children[row]);
}

QModelIndex DBModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    return indexOf(nodeOf(child)->parent);
}

QModelIndex DBModel::sibling(int row, int column, const QModelIndex &index) const
{
    if (!index.isValid() || row != index.row())
        return QAbstractItemModel::sibling(row, column, index);
    if (column < 0 || column >= TreeRow::ColumnCount)
        return QModelIndex();
    return createIndex(row, column, index.internalPointer());
}

int DBModel::rowCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : int(nodeOf(parent)->children().size());
}

int DBModel::columnCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : TreeRow::ColumnCount;
}

bool DBModel::hasChildren(const QModelIndex &parent) const
{
    return parent.column() <= 0 && !nodeOf(parent)->isLeaf();
}

const QIcon &DBModel::iconOf(Icon kind) const
{
    switch (kind) {
    case Icon::Folder: return folderIcon;
    case Icon::Item: return itemIcon;
    case Icon::File: return fileIcon;
    case Icon::UserBooks: return userBooksIcon;
    case Icon::None: break;
    }
    static const QIcon none;
    return none;
}

QVariant DBModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Node *const node = nodeOf(index);
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return textOf(node, column);
    case Qt::DecorationRole:
        if (column == TreeRow::NameColumn && node->icon != Icon::None)
            return iconOf(node->icon);
        break;
    default: break;
    }
    return QVariant();
}

bool DBModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    if (!setText(nodeOf(index), index.column(), value.toString()))
        return true;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags DBModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractItemModel::flags(index);
    if (index.column() != TreeRow::NameColumn)
        return CellFlags;
    return nodeOf(index)->flags & Node::Fixed ? FixedNameFlags : StoredNameFlags;
}

bool DBModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.column() > 0)
        return false;
    Node *const level = nodeOf(parent);
    if (row < 0 || count <= 0 || row + count > int(level->children().size()))
        return false;
    removeChildren(level, row, count);
    return true;
}

QString DBModel::displayName(const QString &name) const
{
    QString shown = DisplayText::rowLabel(name);
    // A name that shows as stored is taken as it is.
    static const QString markup = QStringLiteral("\n{}+/");
    if (std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return markup.contains(c); }))
        return shown;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const QChar mark : {u'{', u'}', u'+', u'/'})
        shown.remove(mark);
    return shown;
}

DBModel::Node *DBModel::nodeFor(TreeNode &&stored)
{
    Node *const node = newNode(displayName(stored.name));
    node->id = CompactText(stored.id);
    node->parentId = CompactText(stored.parentId);
    node->mark = 1;
    setText(node, TreeRow::TypeColumn, stored.type);
    node->bookId = CompactText(stored.bookId);
    node->icon = node->isFolder() ? Icon::Folder : Icon::Item;
    return node;
}

DBModel::Node *DBModel::nodeFor(const TreeRow &cells)
{
    Node *const node = newNode(cells.name);
    for (int column = TreeRow::IdColumn; column < TreeRow::ColumnCount; ++column)
        setText(node, column,
                column == TreeRow::IdColumn           ? cells.id
                    : column == TreeRow::ParentColumn ? cells.parentId
                    : column == TreeRow::MarkColumn   ? cells.mark
                    : column == TreeRow::TypeColumn   ? cells.type
                                                      : cells.bookId);
    return node;
}

DBModel::Node *DBModel::buildUserBooksNode()
{
    TreeRow books;
    books.name = QStringLiteral("کتابهای ساخته شده توسط کابر");
    books.id = TableCodes::UserBooks;
    books.parentId = TableCodes::TopLevel;
    books.mark = QStringLiteral("0");
    books.type = TableCodes::UserBooksType;
    books.bookId = QStringLiteral("0");
    Node *const node = nodeFor(books);
    node->icon = Icon::UserBooks;
    node->flags |= Node::Fixed;
    node->state = NodeState::Detached;
    return node;
}

QModelIndex DBModel::userBooksRow() const
{
    return indexOf(userBooks);
}

void DBModel::insertAt(Node *parent, int row, Node *node)
{
    const bool shown = parent->state == NodeState::Shown;
    if (shown)
        beginInsertRows(indexOf(parent), row, row);
    node->parent = parent;
    std::vector<Node *> &children = parent->ownChildren();
    children.insert(children.begin() + row, node);
    renumber(parent, std::size_t(row), children.size());
    if (node->isLeaf())
        node->state = shown ? NodeState::Shown : NodeState::Detached;
    else
        setState(node, shown ? NodeState::Shown : NodeState::Detached);
    if (shown)
        endInsertRows();
}

void DBModel::removeChildren(Node *parent, int row, int count)
{
    const bool shown = parent->state == NodeState::Shown;
    if (shown)
        beginRemoveRows(indexOf(parent), row, row + count - 1);
    std::vector<Node *> &children = parent->ownChildren();
    const auto first = children.begin() + row;
    const std::vector<Node *> out(first, first + count);
    children.erase(first, first + count);
    renumber(parent, std::size_t(row), children.size());
    if (shown)
        endRemoveRows();
    for (Node *node : out) {
        if (node == userBooks)
            userBooks = nullptr;
        node->parent = nullptr;
        discard(node);
    }
}

void DBModel::moveChild(Node *parent, int from, int to)
{
    const bool shown = parent->state == NodeState::Shown;
    // Moving up only: `to` is above `from`.
    if (shown)
        beginMoveRows(indexOf(parent), from, from, indexOf(parent), to);
    std::vector<Node *> &children = parent->ownChildren();
    Node *const node = children[from];
    children.erase(children.begin() + from);
    children.insert(children.begin() + to, node);
    renumber(parent, std::size_t(to), std::size_t(from) + 1);
    if (shown)
        endMoveRows();
}

void DBModel::discard(Node *subtree)
{
    if (holding == 0) {
        freeSubtree(subtree);
        return;
    }
    setState(subtree, NodeState::Taken);
    taken.push_back(subtree);
}

void DBModel::freeKeptNodes()
{
    for (Node *subtree : std::exchange(taken, {}))
        freeSubtree(subtree);
}

void DBModel::clearRows()
{
    if (rootNode->isLeaf())
        return;
    beginResetModel();
    const std::vector<Node *> out = std::exchange(rootNode->ownChildren(), {});
    userBooks = nullptr;
    endResetModel();
    for (Node *node : out) {
        node->parent = nullptr;
        discard(node);
    }
}

std::optional<std::vector<DBModel::Node *>> DBModel::storedChildren(const QString &parentId, Load &into)
{
    std::optional<QList<TreeNode>> stored = library->children(parentId);
    if (!stored)
        return std::nullopt;
    std::vector<Node *> nodes;
    nodes.reserve(std::size_t(stored->size()));
    for (TreeNode &node : *stored)
        nodes.push_back(nodeFor(std::move(node)));
    into.pool.insert(into.pool.end(), nodes.begin(), nodes.end());
    return nodes;
}

void DBModel::appendLevel(Node *parent, std::vector<Node *> nodes)
{
    // The list grows to what the level brings and no further.
    if (!nodes.empty())
        parent->ownChildren().reserve(parent->children().size() + nodes.size());
    // A folder reached while the load walks is queued on top of the stack
    // and filled next, before its next sibling: the same rows, in the same
    // order and with the same signals, as descending into it at once.
    load->levels.push_back({parent, std::move(nodes), 0});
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
        if (level.next == level.nodes.size() || level.parent->state == NodeState::Taken) {
            levels.pop_back();
            continue;
        }
        Node *const parent = level.parent;
        Node *const node = level.nodes[level.next++];
        // `level` may move from here on: the events and the descent below
        // can push further levels.
        insertAt(parent, int(parent->children().size()), node);
        QCoreApplication::processEvents();
        if (generation != current->generation)
            return;
        if (node->state != NodeState::Taken && node->isFolder()) {
            emit itemadded(node->id.text());
            if (generation != current->generation)
                return;
            fill(node);
        }
        if (generation != current->generation)
            return;
    }
}

void DBModel::reload()
{
    ++generation;
    clearRows();
    Load own(this, generation);
    Load *const outer = std::exchange(load, &own);
    const auto restore = qScopeGuard([this, outer] { load = outer; });

    if (root != Root::UserBooks) {
        own.descended.insert(CompactText(trashMode ? TableCodes::TrashReadBack : TableCodes::TopLevel));
        // A failed read leaves this level empty.
        if (std::optional<std::vector<Node *>> roots = storedChildren(
                trashMode ? TableCodes::Trash : TableCodes::TopLevel, own))
            appendLevel(rootNode, std::move(*roots));
        if (generation != own.generation)
            return;
    }
    // The user's books are not in the trash: restoring or purging them
    // there would take them out of the user-books node.
    if (root == Root::Trash)
        return;

    // Filled before it is shown, then shown whole as the last root row.
    Node *const books = buildUserBooksNode();
    fill(books);
    if (generation != own.generation) {
        discard(books);
        return;
    }
    insertAt(rootNode, int(rootNode->children().size()), books);
    userBooks = books;
}

void DBModel::reloadUserBooks()
{
    if (!userBooks)
        return;
    if (!userBooks->isLeaf())
        removeChildren(userBooks, 0, int(userBooks->children().size()));
    fill(userBooks);
}

void DBModel::getChild(const QModelIndex &iname)
{
    if (!iname.isValid() || iname.model() != this)
        return;
    fill(nodeOf(iname));
}

void DBModel::fill(Node *node)
{
    const bool outermost = !load;
    std::optional<Load> own;
    if (outermost) {
        own.emplace(this, generation);
        load = &*own;
    }
    const auto restore = qScopeGuard([this, outermost] {
        if (outermost)
            load = nullptr;
    });

    // A copy: the events let through below may change the cell.
    const CompactText id = node->id;
    if (load->descended.contains(id) || !fitsBelow(node))
        return;
    load->descended.insert(id);

    if (outermost) {
        // A single level (a view expanding an item) costs one query of its own.
        if (std::optional<std::vector<Node *>> children = storedChildren(id.text(), *own))
            appendLevel(node, std::move(*children));
        return;
    }
    if (!load->byParent) {
        // The events let through while the table is read may start a newer
        // load, which takes away the rows this one fills.
        Load *const reading = load;
        QHash<CompactText, std::vector<Node *>> groups;
        // Rows below the levels this load has entered already would never be used.
        QSet<CompactText> entered = reading->descended;
        entered.remove(id);
        const bool read = library->tree(
            [&](TreeNode &&stored) {
                CompactText parent(stored.parentId);
                if (entered.contains(parent))
                    return;
                Node *const child = nodeFor(std::move(stored));
                reading->pool.push_back(child);
                groups[std::move(parent)].push_back(child);
            },
            [] { QCoreApplication::processEvents(); });
        if (generation != reading->generation)
            return;
        // A failed read gives no rows rather than some of them.
        if (!read)
            groups.clear();
        reading->byParent = std::move(groups);
    }
    appendLevel(node, load->byParent->take(id));
}

bool DBModel::fitsBelow(const Node *node) const
{
    int depth = 1;
    for (const Node *above = node->parent; above && above != rootNode; above = above->parent) {
        if (++depth >= MaxDepth || above->id == node->id)
            return false;
    }
    return true;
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

QModelIndex DBModel::appendRow(const TreeRow &cells, Icon icon, const QPersistentModelIndex &parent, bool topLevel)
{
    Node *const node = nodeFor(cells);
    node->icon = icon;
    node->state = NodeState::Detached;
    fill(node);
    // Loading lets events through: the parent may have left the model since.
    Node *const under = topLevel ? rootNode : (parent.isValid() ? nodeOf(parent) : nullptr);
    if (!under) {
        discard(node);
        return QModelIndex();
    }
    insertAt(under, int(under->children().size()), node);
    return indexOf(node);
}

QModelIndexList DBModel::namesContaining(const QString &text) const
{
    QModelIndexList found;
    // The rows still to visit below each level entered, innermost last.
    std::vector<std::pair<const Node *, std::size_t>> levels{{rootNode, 0}};
    while (!levels.empty()) {
        auto &[level, next] = levels.back();
        if (next == level->children().size()) {
            levels.pop_back();
            continue;
        }
        const Node *const node = level->children()[next++];
        if (nameOf(node).contains(text, Qt::CaseInsensitive))
            found.append(indexOf(node));
        if (!node->isLeaf())
            levels.emplace_back(node, 0);
    }
    return found;
}

void DBModel::showStored(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    const KeepNodes keep(this);
    const QList<TreeNode> stored = library->nodes(ids);

    // Where each id concerned is shown now, from one walk over the model.
    QSet<CompactText> wanted;
    for (const QString &id : ids)
        wanted.insert(CompactText(id));
    for (const TreeNode &node : stored)
        wanted.insert(CompactText(node.parentId));
    QHash<CompactText, std::vector<Node *>> shown;
    std::vector<Node *> pending{rootNode};
    while (!pending.empty()) {
        Node *const level = pending.back();
        pending.pop_back();
        for (Node *node : level->children()) {
            if (wanted.contains(node->id))
                shown[node->id].push_back(node);
            if (!node->isLeaf())
                pending.push_back(node);
        }
    }

    // The rows among which each item stands now, and those among which the
    // store puts it.
    std::vector<Node *> levels;
    QSet<Node *> listed;
    const auto addLevel = [&](Node *level) {
        if (!listed.contains(level)) {
            listed.insert(level);
            levels.push_back(level);
        }
    };
    for (const QString &id : ids) {
        for (Node *node : shown.value(CompactText(id)))
            addLevel(node->parent);
    }
    const QString rootParent = root == Root::Trash ? TableCodes::TrashReadBack : TableCodes::TopLevel;
    for (const TreeNode &node : stored) {
        if (node.parentId == rootParent && root != Root::UserBooks)
            addLevel(rootNode);
        for (Node *parent : shown.value(CompactText(node.parentId)))
            addLevel(parent);
    }
    // The top level first, as the rows below it may move along with it.
    if (listed.contains(rootNode))
        syncLevel(rootNode);
    for (Node *level : levels) {
        // A level inside a row that an earlier level took away is gone.
        if (level != rootNode && level->state == NodeState::Shown)
            syncLevel(level);
    }
}

QString DBModel::storedParentOf(const Node *level) const
{
    if (level == rootNode) {
        if (root == Root::UserBooks)
            return QString();
        return root == Root::Trash ? TableCodes::Trash : TableCodes::TopLevel;
    }
    // A load shows the children of folders and of the user-books node only.
    if (level->type != FolderCode && level->type != UserBooksCode)
        return QString();
    return level->id.text();
}

void DBModel::syncLevel(Node *level)
{
    const QString parentId = storedParentOf(level);
    if (parentId.isEmpty())
        return;
    const std::optional<QList<TreeNode>> stored = library->children(parentId);
    if (!stored)
        return;

    // The rows this level lacks are built and loaded first: loading lets
    // events through, so the level is read again afterwards as it stands.
    QSet<CompactText> present;
    for (const Node *node : level->children())
        present.insert(node->id);
    std::vector<CompactText> storedIds;
    for (const TreeNode &node : *stored)
        storedIds.emplace_back(node.id);
    std::vector<Node *> built(storedIds.size(), nullptr);
    for (std::size_t i = 0; i < built.size(); ++i) {
        if (present.contains(storedIds[i]))
            continue;
        built[i] = nodeFor(TreeNode(stored->at(qsizetype(i))));
        built[i]->state = NodeState::Detached;
        if (built[i]->isFolder())
            fill(built[i]);
    }
    const auto unused = qScopeGuard([this, &built] {
        for (Node *node : built) {
            if (node)
                discard(node);
        }
    });
    if (level->state != NodeState::Shown)
        return;

    // The user-books row stays last, below the stored top level.
    int limit = int(level->children().size());
    if (level == rootNode && userBooks && limit > 0 && level->children().back() == userBooks)
        --limit;
    const QSet<CompactText> storedSet(storedIds.cbegin(), storedIds.cend());
    for (int row = limit - 1; row >= 0; --row) {
        if (!storedSet.contains(level->children()[row]->id)) {
            removeChildren(level, row, 1);
            --limit;
        }
    }
    const int count = int(storedIds.size());
    for (int place = 0; place < count; ++place) {
        int found = place;
        while (found < limit && level->children()[found]->id != storedIds[place])
            ++found;
        if (found < limit) {
            if (found != place)
                moveChild(level, found, place);
            updateRow(level->children()[place], TreeNode(stored->at(place)));
            continue;
        }
        Node *row = std::exchange(built[place], nullptr);
        if (!row)
            row = nodeFor(TreeNode(stored->at(place)));
        insertAt(level, place, row);
        ++limit;
    }
    // What is left is a second row of an id stored once.
    while (limit > count) {
        removeChildren(level, count, 1);
        --limit;
    }
}

void DBModel::updateRow(Node *node, TreeNode &&stored)
{
    bool changed = false;
    if (textOf(node, TreeRow::TypeColumn) != stored.type) {
        node->icon = stored.type == TableCodes::FolderType ? Icon::Folder : Icon::Item;
        changed = true;
    }
    changed = setText(node, TreeRow::NameColumn, displayName(stored.name)) || changed;
    changed = setText(node, TreeRow::ParentColumn, stored.parentId) || changed;
    changed = setText(node, TreeRow::TypeColumn, stored.type) || changed;
    changed = setText(node, TreeRow::BookColumn, stored.bookId) || changed;
    if (changed)
        emit dataChanged(indexOf(node, TreeRow::NameColumn), indexOf(node, TreeRow::BookColumn));
}
