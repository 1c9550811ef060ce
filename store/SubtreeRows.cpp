#include "store/SubtreeRows.h"

#include "store/TableCodes.h"

#include <algorithm>

SubtreeRows::SubtreeRows(const QList<Row> &rows, const QString &root, const QStringList &codes)
    : all(rows)
    , codes(codes.cbegin(), codes.cend())
{
    indexOf.reserve(all.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Row &row = all.at(i);
        indexOf.insert(row.rowId, i);
        childrenOf[row.parentId].append(i);
        holdersOf[row.id].append(row.rowId);
    }
    reached = closedWalk({}, root, blocked);
    reachedSet = QSet<qint64>(reached.cbegin(), reached.cend());
}

const SubtreeRows::Row &SubtreeRows::rowAt(qint64 rowId) const
{
    static const Row none;
    const auto at = indexOf.constFind(rowId);
    return at == indexOf.constEnd() ? none : all.at(*at);
}

bool SubtreeRows::follows(const Row &row, const QSet<QString> &blocked) const
{
    return row.type == TableCodes::FolderType && !row.id.isEmpty() && !codes.contains(row.id)
        && !blocked.contains(row.id);
}

QList<qint64> SubtreeRows::walk(const QList<qint64> &starts, const QString &root, const QSet<QString> &blocked) const
{
    QList<qint64> found;
    QSet<qint64> seen;
    // Ids whose children were taken already: rows sharing an id have the
    // same children, taken once.
    QSet<QString> entered;
    QList<qsizetype> pending;
    const auto enter = [&](const QString &id) {
        if (entered.contains(id))
            return;
        entered.insert(id);
        const QList<qsizetype> children = childrenOf.value(id);
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            pending.append(*child);
    };
    // Taken from the end: the first start first, each with its rows below.
    for (auto start = starts.crbegin(); start != starts.crend(); ++start) {
        const auto at = indexOf.constFind(*start);
        if (at != indexOf.constEnd())
            pending.append(*at);
    }
    if (!root.isEmpty())
        enter(root);
    while (!pending.isEmpty()) {
        const Row &row = all.at(pending.takeLast());
        if (seen.contains(row.rowId))
            continue;
        seen.insert(row.rowId);
        found.append(row.rowId);
        if (follows(row, blocked))
            enter(row.id);
    }
    return found;
}

QList<qint64> SubtreeRows::closedWalk(const QList<qint64> &starts, const QString &root, QSet<QString> &blocked) const
{
    for (;;) {
        const QList<qint64> found = walk(starts, root, blocked);
        const QSet<qint64> inside(found.cbegin(), found.cend());
        bool more = false;
        for (const qint64 rowId : found) {
            const Row &row = rowAt(rowId);
            if (!follows(row, blocked))
                continue;
            for (const qint64 holder : holdersOf.value(row.id)) {
                if (!inside.contains(holder)) {
                    blocked.insert(row.id);
                    more = true;
                    break;
                }
            }
        }
        if (!more)
            return found;
    }
}

QList<qint64> SubtreeRows::withDescendants(const QList<TreeNode> &nodes) const
{
    QSet<QPair<QString, QString>> named;
    for (const TreeNode &node : nodes)
        named.insert({node.id, node.parentId});
    QList<qint64> starts;
    for (const qint64 rowId : reached) {
        const Row &row = rowAt(rowId);
        if (named.contains({row.id, row.parentId}))
            starts.append(rowId);
    }
    // Starting from the subtree's own blocks, the walk never leaves it:
    // every id it follows is held inside.
    QSet<QString> kept = blocked;
    return closedWalk(starts, QString(), kept);
}

QStringList SubtreeRows::idsHeldOnlyBy(const QList<qint64> &rows) const
{
    const QSet<qint64> going(rows.cbegin(), rows.cend());
    QStringList ids;
    QSet<QString> judged;
    for (const qint64 rowId : rows) {
        const QString &id = rowAt(rowId).id;
        if (id.isEmpty() || codes.contains(id) || judged.contains(id))
            continue;
        judged.insert(id);
        const QList<qint64> holders = holdersOf.value(id);
        if (std::all_of(holders.cbegin(), holders.cend(), [&going](qint64 holder) { return going.contains(holder); }))
            ids.append(id);
    }
    return ids;
}
