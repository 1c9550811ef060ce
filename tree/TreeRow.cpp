/*
 * Turns one node's strings into a newly allocated row of items, which the caller has to hand to a
 * model or delete.
 */
#include "tree/TreeRow.h"

#include <QStandardItem>

QList<QStandardItem *> TreeRow::build(const QIcon &icon, NameFlags flags) const
{
    auto *nameItem = new QStandardItem(name);
    if (!icon.isNull())
        nameItem->setIcon(icon);
    if (flags == NameFlags::Node)
        nameItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
                           | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // Must follow the order of the Column enum: `type` comes fifth, at TypeColumn = 4.
    return {nameItem,
            new QStandardItem(id),
            new QStandardItem(parentId),
            new QStandardItem(mark),
            new QStandardItem(type),
            new QStandardItem(bookId)};
}
