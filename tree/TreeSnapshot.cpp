#include "tree/TreeSnapshot.h"

#include "store/DBConnection.h"

TreeSnapshot::TreeSnapshot(DBConnection *db, const QString &treeTable, const QString &orderClause)
{
    // A NULL Parent_ID equals no id, so such rows are nobody's children.
    // Ties are broken by rowid so equal orderings keep their stored order.
    rows = db->select(QLatin1String("Select Name,id,Parent_ID,Type,BookID From ") + treeTable
                      + QLatin1String(" Where Parent_ID IS NOT NULL ORDER BY ") + orderClause
                      + QLatin1String(", rowid ASC;"));
    if (rows.size() < 5) {
        rows.clear();
        return;
    }
    const QStringList &parents = rows.at(2);
    for (int row = 0; row < parents.size(); ++row)
        byParent[parents.at(row)].append(row);
}
