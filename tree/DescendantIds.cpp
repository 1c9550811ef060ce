/*
 * Loads the tree's id, parent and type columns once, groups them by parent, and then answers
 * descendant questions from that map alone. The constructor fills the map in sorted order; of()
 * only reads it, so one object can serve many calls.
 */
#include "tree/DescendantIds.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"

#include <QSet>

DescendantIds::DescendantIds(DBConnection *db, const QString &treeTable, const QString &orderColumn)
{
    // Ties are broken by rowid, the order a per-folder query returns them in.
    const QList<QStringList> rows = db->select(QLatin1String("Select id,Parent_ID,Type From ") + treeTable
                                               + QLatin1String(" Where Parent_ID IS NOT NULL ORDER BY ") + orderColumn
                                               + QLatin1String(" ASC, rowid ASC;"));
    // The result holds one list per selected column, so three are needed before rows.at(2) may be
    // read; with fewer, of() finds nothing.
    if (rows.size() < 3)
        return;
    readOk = true;
    for (int row = 0; row < rows.at(0).size(); ++row)
        children[rows.at(1).at(row)].append({rows.at(0).at(row), rows.at(2).at(row) == TableCodes::FolderType});
}

QStringList DescendantIds::of(const QString &id) const
{
    QStringList found;
    QSet<QString> descended{id};
    // An explicit stack: a chain of thousands of nested folders must not
    // exhaust the call stack.
    QList<const Child *> pending;
    const auto pushChildren = [&](const QString &parent) {
        const auto level = children.constFind(parent);
        if (level == children.constEnd())
            return;
        // Pushed last to first, as takeLast() pops from the end: siblings A, B go in as B, A, so A
        // and its subtree come out before B.
        for (auto child = level->crbegin(); child != level->crend(); ++child)
            pending.append(&*child);
    };
    pushChildren(id);
    while (!pending.isEmpty()) {
        const Child *child = pending.takeLast();
        found.append(child->id);
        if (child->folder && !descended.contains(child->id)) {
            descended.insert(child->id);
            pushChildren(child->id);
        }
    }
    return found;
}
