#include "online/ListShape.h"

#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

ListShape::ListShape(QTreeWidget *tree, Key key)
    : tree(tree)
    , key(std::move(key))
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        expanded.insert(this->key(tree->topLevelItem(i)), tree->topLevelItem(i)->isExpanded());
    if (tree->verticalScrollBar()->value() > 0) {
        if (const QTreeWidgetItem *top = tree->itemAt(1, 1))
            topKey = this->key(top);
    }
}

void ListShape::restore() const
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree->topLevelItem(i);
        const auto known = expanded.constFind(key(group));
        if (known != expanded.constEnd())
            group->setExpanded(*known);
    }
    if (topKey.isEmpty())
        return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (key(*it) == topKey) {
            tree->scrollToItem(*it, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}
