#include "store/TreeSnapshot.h"

void TreeSnapshot::append(const TreeNode &node)
{
    byParent[node.parentId].append(int(rows.size()));
    rows.append(node);
}

void TreeSnapshot::clear()
{
    rows.clear();
    byParent.clear();
}
