#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class DBConnection;

// The parent, id and type of every tree row, read with one query, so that
// collecting the descendants of many folders, or of one folder holding
// thousands, costs no query per folder. Taken before a purge runs, it also
// keeps the tree as it was while the deletions are being prepared.
class DescendantIds
{
public:
    DescendantIds(DBConnection *db, const QString &treeTable, const QString &orderColumn);

    // False when the rows could not be read: nothing is known below any id.
    bool ok() const { return readOk; }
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
    bool readOk = false;
};
