#pragma once

#include <QSet>
#include <QString>

// Where a search looks: the whole library, or one book or folder and
// everything below it.
struct SearchScope
{
    // The folder's id and stored name; empty for the whole library.
    QString id;
    QString name;
    // The folder and every item below it in the tree.
    QSet<QString> itemIds;

    bool isWholeLibrary() const { return id.isEmpty(); }
};
