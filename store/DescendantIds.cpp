#include "store/DescendantIds.h"

#include "store/TableCodes.h"

#include <QSet>

DescendantIds::DescendantIds(const QList<TreeNode> &nodes)
{
    for (const TreeNode &node : nodes)
        children[node.parentId].append({node.id, node.type == TableCodes::FolderType});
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
