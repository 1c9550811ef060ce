#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The open groups and the first row shown of a list, kept across a rebuild:
// a refresh or a download must not fold the list the user had opened. Rows
// are known again by `key`, which the list's page makes from what a row
// stands for.
class ListShape
{
public:
    using Key = std::function<QString(const QTreeWidgetItem *row)>;

    ListShape(QTreeWidget *tree, Key key);
    // Opens and closes the rebuilt groups as they were, and shows the same
    // first row where it is still there.
    void restore() const;

private:
    QTreeWidget *tree;
    Key key;
    QHash<QString, bool> expanded;
    QString topKey;
};
