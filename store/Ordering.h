#pragma once

#include <QString>

class DBConnection;

// Where a row goes when it joins the end of its siblings: the one rule for
// every place that adds or moves a row.
class Ordering
{
public:
    // One more than the largest numeric ordering among the children of
    // `parentId` in `treeTable`, rounded down first (41.5 gives 42). Text and
    // NULL orderings are not numbers and do not count; no numeric sibling,
    // or a failed read, gives 1. The largest whole number there is leaves no
    // room above it and is given again.
    static qint64 next(DBConnection *db, const QString &treeTable, const QString &parentId);
    // The same rule on the largest numeric ordering as the engine writes it
    // ("41", "41.5", "1.0e+300"); empty when there is none.
    static qint64 after(const QString &largest);
};
