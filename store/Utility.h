#pragma once

#include <QString>
#include <QStringList>

class DBConnection;
class IdSource;

// Row identifiers and reading text files line by line. Ids are stamped
// from an IdSource: the process's clock unless one is given.
class Utility
{
public:
    Utility();
    explicit Utility(IdSource &ids);

    // "Mddmmss" of the source's local time followed by its number from 10
    // to 99.
    QString newId() const;
    // A newId() that no row of `treeTable` holds yet: two adds within one
    // second must not share an id.
    QString newId(DBConnection *db, const QString &treeTable) const;
    // The first of `count` consecutive ids, the first in newId()'s format,
    // none of which a row of `treeTable` or of its text table uses as id,
    // parent or text id. Empty when every stamp of the coming hour is blocked.
    QString newIdRun(DBConnection *db, const QString &treeTable, int count) const;

    // The lines of a file or resource, decoded as UTF-8 and trimmed; empty
    // lines are kept. A file that cannot be opened gives an empty list.
    QStringList readLines(const QString &path) const;

private:
    IdSource *ids;
};
