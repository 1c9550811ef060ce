#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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
    TreeSnapshot(DBConnection *db, const QString &treeTable, const QString &orderClause);

    // Column-major rows: Name, id, Parent_ID, Type, BookID.
    const QList<QStringList> &columns() const { return rows; }
    // Row numbers of the children of `parentId` (an id as read back).
    QList<int> children(const QString &parentId) const { return byParent.value(parentId); }

private:
    QList<QStringList> rows;
    QHash<QString, QList<int>> byParent;
};
