#pragma once

#include "store/TreeNode.h"

#include <QHash>
#include <QList>
#include <QString>

// The whole tree table grouped by parent, so that a load walks any number of
// folders without reading the table once per folder. The rows come sorted
// the way every folder's own children are (ordering, then stored order), and
// each group keeps that sequence, so every folder gets exactly the rows, in
// exactly the order, that reading its children alone gives.
class TreeSnapshot
{
public:
    // Rows read between two calls of the reader's pause, which lets the
    // caller keep its window painting through a table of any size.
    static constexpr int PauseEvery = 1000;

    // Appends the next row in the table's order.
    void append(const TreeNode &node);
    void clear();

    const QList<TreeNode> &nodes() const { return rows; }
    // Positions in nodes() of the children of `parentId` (an id as read back).
    QList<int> children(const QString &parentId) const { return byParent.value(parentId); }

private:
    QList<TreeNode> rows;
    QHash<QString, QList<int>> byParent;
};
