#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QStandardItem;

// One node of a tree model as the six text cells of its row, so that views
// and editing read a node's id, type and book without a query. A node's
// children are the child rows of its name item.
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

    enum class NameFlags {
        Default, // the toolkit's own
        Node // what a stored node's name allows: editing, dragging, dropping, checking
    };

    // The name as shown.
    QString name;
    QString id;
    QString parentId;
    QString mark = QStringLiteral("1");
    QString type;
    QString bookId;

    // The row's items, name first; `icon` decorates the name unless it is null.
    QList<QStandardItem *> build(const QIcon &icon = QIcon(), NameFlags flags = NameFlags::Default) const;
};
