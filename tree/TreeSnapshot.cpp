#include "tree/TreeSnapshot.h"

#include "store/DBConnection.h"
#include "store/Statement.h"

TreeSnapshot::TreeSnapshot(DBConnection *db, const QString &treeTable, const QString &orderClause,
                           const std::function<void()> &pause)
{
    // A NULL Parent_ID equals no id, so such rows are nobody's children.
    // Ties are broken by rowid so equal orderings keep their stored order.
    Statement read(db,
                   QLatin1String("Select Name,id,Parent_ID,Type,BookID From ") + treeTable
                       + QLatin1String(" Where Parent_ID IS NOT NULL ORDER BY ") + orderClause
                       + QLatin1String(", rowid ASC;"));
    if (!read.prepared())
        return;
    const int columnCount = 5;
    rows = QList<QStringList>(columnCount);
    // Stepped rather than read whole, so the rows come in batches with the
    // caller's events between them.
    for (int row = 0; read.next(); ++row) {
        for (int column = 0; column < columnCount; ++column)
            rows[column].append(read.text(column));
        byParent[rows.at(2).constLast()].append(row);
        if ((row + 1) % PauseEvery == 0)
            pause();
    }
    if (read.failed()) {
        // Like a failed whole-table read: no rows rather than some of them.
        rows.clear();
        byParent.clear();
    }
}
