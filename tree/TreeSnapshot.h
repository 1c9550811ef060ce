#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DBConnection;

// The whole tree table read with one query and grouped by parent, so that a
// load walks any number of folders without scanning the table once per
// folder. The table is read sorted by the order column, ties in stored
// order, and each group keeps that sequence, so every folder gets exactly
// the rows, in exactly the order, of its own "Where Parent_ID = ..." query
// (the tests compare the two on ties).
class TreeSnapshot
{
public:
    // Rows read between two calls of `pause`, which lets the caller keep its
    // window painting through a table of any size.
    static constexpr int PauseEvery = 1000;

    TreeSnapshot(DBConnection *db, const QString &treeTable, const QString &orderClause,
                 const std::function<void()> &pause);

    // Column-major rows: Name, id, Parent_ID, Type, BookID.
    const QList<QStringList> &columns() const { return rows; }
    // Row numbers of the children of `parentId` (an id as read back).
    QList<int> children(const QString &parentId) const { return byParent.value(parentId); }

private:
    QList<QStringList> rows;
    QHash<QString, QList<int>> byParent;
};
