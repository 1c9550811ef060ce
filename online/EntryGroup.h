#pragma once

#include <QString>

// A group row of the update or weblog list: a "root" of its list file, or
// the group of the user's own entries that follows them.
struct EntryGroup
{
    QString name;
    // The list's "type" text, kept with the group; empty for the user's own.
    QString type;
    bool user = false;
};
