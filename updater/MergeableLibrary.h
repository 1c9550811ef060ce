#pragma once

#include <QString>

// Decides whether a file is a library the updater can merge from or into: a
// readable SQLite file that passes the engine's integrity check and holds
// both tables with every column the merge reads and writes.
class MergeableLibrary
{
public:
    // Why `fileName` is not a usable library, or an empty string when it is.
    static QString problem(const QString &fileName);
};
