#pragma once

#include "store/TreeNode.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The rows of the tree table that lie below one node, told apart by rowid,
// since ids are only what the rows say: two rows may share one, a row may
// take a code ("0", the top level) or another folder's id as its own, and
// parent links may come round in a cycle.
//
// A row lies below the node when parent links lead from it up to the node.
// Each row is reached once, so a cycle ends, and the walk keeps its own
// list, so a chain of any depth costs no stack. A folder's id is followed
// to its children only when the id is no code and every row that holds it
// lies below the node too: the children of an id that a row outside shares
// are that row's as much, and are never taken for this subtree's.
class SubtreeRows
{
public:
    struct Row
    {
        qint64 rowId = 0;
        QString id;
        QString parentId;
        QString type;
    };

    // `rows` is the whole table (rows outside the subtree hold ids too);
    // `root` is the node's id as read back, `codes` the ids never followed.
    SubtreeRows(const QList<Row> &rows, const QString &root, const QStringList &codes);

    // The rows below the node, in the order they are reached.
    QList<qint64> rows() const { return reached; }
    bool contains(qint64 rowId) const { return reachedSet.contains(rowId); }

    // The rows below the node with the id and parent of one of `nodes`, each
    // followed by the rows below it, each row once however often it is
    // named or reached. The same rule holds below them: a row is followed
    // to its children only when every row holding its id goes too, since a
    // row that stays keeps those children.
    QList<qint64> withDescendants(const QList<TreeNode> &nodes) const;

    // The ids of `rows` that no other row holds: once `rows` are gone, no
    // row holds them, and their texts belong to no one. Codes are never
    // among them.
    QStringList idsHeldOnlyBy(const QList<qint64> &rows) const;

    // The row's id and parent as read; empty for a rowid not given.
    QString idOf(qint64 rowId) const { return rowAt(rowId).id; }
    QString parentOf(qint64 rowId) const { return rowAt(rowId).parentId; }

private:
    const Row &rowAt(qint64 rowId) const;
    bool follows(const Row &row, const QSet<QString> &blocked) const;
    // The rows reached from `starts` and from the children of `root`,
    // following ids not `blocked`.
    QList<qint64> walk(const QList<qint64> &starts, const QString &root, const QSet<QString> &blocked) const;
    // walk() again and again, each time blocking the followed ids that a
    // row outside the walk holds, until there is none: each round blocks
    // one id more at least, so this ends.
    QList<qint64> closedWalk(const QList<qint64> &starts, const QString &root, QSet<QString> &blocked) const;

    QList<Row> all;
    QHash<qint64, qsizetype> indexOf;
    QHash<QString, QList<qsizetype>> childrenOf;
    QHash<QString, QList<qint64>> holdersOf;
    QSet<QString> codes;
    // Ids shared with rows outside the subtree.
    QSet<QString> blocked;
    QList<qint64> reached;
    QSet<qint64> reachedSet;
};
