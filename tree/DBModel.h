#pragma once

#include "store/TreeNode.h"

#include <QIcon>
#include <QList>
#include <QSet>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>

class LibraryAccess;
class QStandardItem;
class QStyle;
class QWidget;

// The tree table as an item model: every node one TreeRow of six text
// columns (name, id, Parent_ID, "1", Type, BookId), loaded whole at
// construction. The library shows the top level followed by the fixed
// user-books row with the user's books below it; the trash shows only
// what is in the trash; the user's books show only the user-books row and
// its subtree.
class DBModel : public QStandardItemModel
{
    Q_OBJECT

public:
    enum class Root { Library, Trash, UserBooks };

    // `parent` owns the model and lends its style for the folder picture.
    DBModel(LibraryAccess *library, QWidget *parent, Root root);
    ~DBModel() override;

    // Clears the model and loads it again from the store.
    void reload();
    // Loads the user's books below the user-books row again, leaving the
    // rest of the tree as it is.
    void reloadUserBooks();

    // The style's closed folder for the off state, its open folder for on.
    static QIcon folderIconOf(const QStyle *style);
    // The row a load builds for `node`: its name as shown, the model's icon
    // for its type and the flags of a stored node.
    QList<QStandardItem *> rowOf(const TreeNode &node) const;

    QList<QStandardItem *> userBooksRow;
    LibraryAccess *library;
    QIcon folderIcon;
    QIcon itemIcon;
    QStringList childsId;
    bool trashMode;
    Root root;

signals:
    void itemadded(QStandardItem *iname, QStandardItem *id);
    void updated();
    void childFinded(QString id);

public slots:
    // Appends the children of the node whose id is `id`'s text below `iname`,
    // with the subtrees of the folders among them.
    void getChild(QStandardItem *iname, QStandardItem *id);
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

    QString displayName(const QString &name) const;
    QList<QStandardItem *> buildUserBooksRow() const;
    // Removes every row; unlike removeRows, in time linear in the depth.
    void clearRows();
    void appendLevel(QStandardItem *parent, const QList<TreeNode> &nodes, const QList<int> &rows);
    // Appends the queued levels of the running load until none is left or a
    // newer load has replaced it.
    void walk();
    // The code or id whose stored children the rows below `level` show;
    // empty when they are no stored node's children.
    QString storedParentOf(QStandardItem *level) const;
    // Brings the rows below `level` in line with the stored children.
    void syncLevel(QStandardItem *level);
    void updateRow(QStandardItem *level, int row, const TreeNode &node);

    // The load running now, if any: loads reached from its signals join it.
    Load *load = nullptr;
    // Counts reloads, so that a load resumed after a nested reload stops
    // instead of filling items that reload has deleted.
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
