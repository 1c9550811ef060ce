#pragma once

#include "store/TreeNode.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The parent, id and type of every tree row, so that collecting the
// descendants of many folders, or of one folder holding thousands, costs no
// read per folder. Taken before a purge runs, it also keeps the tree as it
// was while the deletions are being prepared.
class DescendantIds
{
public:
    // `nodes` in the order siblings are shown (ordering, then stored order);
    // only their ids, parents and types are used.
    explicit DescendantIds(const QList<TreeNode> &nodes);

    // The ids below `id`, each before those of its own descendants, siblings
    // in ordering order; only folders are descended into. Each folder is
    // descended into once, so a row that is its own ancestor cannot make
    // the walk endless.
    QStringList of(const QString &id) const;

private:
    struct Child
    {
        QString id;
        bool folder;
    };
    QHash<QString, QList<Child>> children;
};
