#pragma once

#include <QString>

// One row of the tree table as the tree reads it: every value as text, the
// codes as the engine reads them back (the trash parent as "101010101").
struct TreeNode
{
    QString name;
    QString id;
    QString parentId;
    // "0" folder, "1" text.
    QString type;
    QString bookId;
};
