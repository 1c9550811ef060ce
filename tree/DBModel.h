#pragma once

#include "store/TreeNode.h"
#include "tree/NodeArena.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class CompactText;
class LibraryAccess;
class QStyle;
class QWidget;
struct TreeRow;

// The tree table as an item model: every node one row of six text columns
// (name, id, Parent_ID, "1", Type, BookId, as TreeRow numbers them), loaded
// whole at construction. The library shows the top level followed by the
// fixed user-books row with the user's books below it; the trash shows only
// what is in the trash; the user's books show only the user-books row and
// its subtree.
//
// A row is one small node, not an object per cell: ids and codes are kept
// as numbers where they are plain ones, the name inside the node, and the
// nodes of a load share slabs of memory.
class DBModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum class Root { Library, Trash, UserBooks };
    // The picture beside a row's name.
    enum class Icon : quint8 { None, Folder, Item, File, UserBooks };
    // One row with its children; only the model knows its insides.
    struct Node;

    // `parent` owns the model and lends its style for the folder picture.
    DBModel(LibraryAccess *library, QWidget *parent, Root root);
    ~DBModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Every cell takes a new text, as a cell of a table does; the view's
    // editor only ever changes names.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Takes the rows with their subtrees.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // The deepest level shown: a chain of folders deeper than this (a view
    // lays out expanded levels on its call stack) shows no more below it.
    static constexpr int MaxDepth = 256;

    // Clears the model and loads it again from the store.
    void reload();
    // Loads the user's books below the user-books row again, leaving the
    // rest of the tree as it is.
    void reloadUserBooks();

    // The style's closed folder for the off state, its open folder for on.
    static QIcon folderIconOf(const QStyle *style);

    // The name cell of the fixed user-books row; invalid in the trash and
    // while a load is still filling that row.
    QModelIndex userBooksRow() const;
    // Builds a row of `cells` showing `icon` with the flags of a stored
    // node, loads the stored subtree of `cells.id` below it and appends it
    // as the last child of `parent`, or as the last top-level row when
    // `topLevel`. The new row's name cell; invalid when `parent` left the
    // model while the subtree loaded.
    QModelIndex appendRow(const TreeRow &cells, Icon icon, const QPersistentModelIndex &parent, bool topLevel);
    // The name cells whose shown name contains `text`, case ignored, depth
    // first: each before its children, siblings in row order.
    QModelIndexList namesContaining(const QString &text) const;

    LibraryAccess *library;
    QIcon folderIcon;
    QIcon itemIcon;
    // What rows added by a view show for a text.
    QIcon fileIcon;
    QIcon userBooksIcon;
    QStringList childsId;
    bool trashMode;
    Root root;

signals:
    // A folder row has just been added, before its children are; `id` is
    // its id.
    void itemadded(const QString &id);
    void updated();
    void childFinded(QString id);

public slots:
    // Appends below the row of `iname` the stored children of the node
    // whose id that row shows, with the subtrees of the folders among them.
    void getChild(const QModelIndex &iname);
    // Appends to childsId the ids of every descendant of `id`, each id before
    // those of its own descendants.
    void getChildsId(const QString &id);
    // Shows `ids` as the store now has them, the way a reload would: the
    // rows among which each stands, here and in the store, are brought in
    // line with the store (rows added with their subtrees, moved to their
    // place in the ordering, renamed or taken away), and nothing else moves.
    // Follows LibraryAccess::itemsChanged in a tree that edits nothing itself.
    void showStored(const QStringList &ids);

private:
    struct Load;
    // Keeps every node in memory while it lives, also those taken out of
    // the model: loads and syncs hold nodes across the events they let through.
    class KeepNodes;

    Node *nodeOf(const QModelIndex &index) const;
    // A node with room for `name`, in no tree yet.
    Node *newNode(QStringView name);
    void freeNode(Node *node);
    // Frees `top` and everything below it, without a call per level: trees
    // from outside may be any depth.
    void freeSubtree(Node *top);
    QStringView nameOf(const Node *node) const;
    void setName(Node *node, const QString &name);
    QString textOf(const Node *node, int column) const;
    // False when the cell held `text` already.
    bool setText(Node *node, int column, const QString &text);
    QModelIndex indexOf(const Node *node, int column = 0) const;
    QString displayName(const QString &name) const;
    const QIcon &iconOf(Icon kind) const;
    // A node for a stored row, not yet in any tree.
    Node *nodeFor(TreeNode &&stored);
    Node *nodeFor(const TreeRow &cells);
    Node *buildUserBooksNode();

    // The stored children of `parentId` as nodes that `into` owns until
    // they are placed; none when the read fails.
    std::optional<std::vector<Node *>> storedChildren(const QString &parentId, Load &into);
    // Loads the stored children of `node` below it, joining the running
    // load if there is one.
    void fill(Node *node);
    // Whether the children of `node` may be shown below it: not deeper than
    // MaxDepth, and not below a row of that same id, which a cycle of parent
    // links would show again at every expansion.
    bool fitsBelow(const Node *node) const;
    void appendLevel(Node *parent, std::vector<Node *> nodes);
    // Appends the queued levels of the running load until none is left or a
    // newer load has replaced it.
    void walk();
    // Puts `node`, with whatever subtree it has, at `row` below `parent`,
    // telling the views when `parent` is shown.
    void insertAt(Node *parent, int row, Node *node);
    void removeChildren(Node *parent, int row, int count);
    void moveChild(Node *parent, int from, int to);
    // Removes every row.
    void clearRows();
    // Frees a subtree taken out of the model, or keeps it until no load
    // holds nodes any more.
    void discard(Node *subtree);
    void freeKeptNodes();

    // The code or id whose stored children the rows below `level` show;
    // empty when they are no stored node's children.
    QString storedParentOf(const Node *level) const;
    // Brings the rows below `level` in line with the stored children.
    void syncLevel(Node *level);
    void updateRow(Node *node, TreeNode &&stored);

    Node *rootNode = nullptr;
    // The user-books row while it is shown.
    Node *userBooks = nullptr;
    // The load running now, if any: loads reached from its events join it.
    Load *load = nullptr;
    // Loads and syncs running; while any runs, nodes taken out of the model
    // wait in `taken` instead of being freed.
    int holding = 0;
    std::vector<Node *> taken;
    NodeArena arena;
    // The names longer than a row's room for its name.
    QHash<const Node *, QString> longNames;
    // The marks and types that are not one digit or empty.
    QHash<QPair<const Node *, int>, QString> oddCells;
    // Counts reloads, so that a load resumed after a nested reload stops
    // instead of filling rows that reload has taken away.
    quint64 generation = 0;
    // The running getChildsId: the folders it entered, and those announced
    // through childFinded that it enters next.
    struct Collection
    {
        QSet<QString> visited;
        QStringList found;
    };
    Collection *collecting = nullptr;
};
