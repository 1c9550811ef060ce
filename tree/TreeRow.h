#pragma once

#include <QString>

// One node of a tree model as the six text cells of its row, so that views
// and editing read a node's id, type and book without a query. A node's
// children are the child rows of its name cell.
struct TreeRow
{
    enum Column {
        NameColumn,
        IdColumn,
        ParentColumn,
        // "1" for a stored node; nothing reads it.
        MarkColumn,
        TypeColumn,
        BookColumn,
        ColumnCount
    };

    // The name as shown.
    QString name;
    QString id;
    QString parentId;
    QString mark = QStringLiteral("1");
    QString type;
    QString bookId;
};
