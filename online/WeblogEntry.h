#pragma once

#include <QString>

// One weblog of the weblog list, from the list file or the user's records.
struct WeblogEntry
{
    // The caption, whole.
    QString name;
    QString address;
    // Kept, not shown.
    QString description;
    // The rowid of the user's own record, or -1 for a listed weblog.
    qint64 userRecord = -1;
    // The group it is listed in: an index into its list's groups.
    int group = -1;
};
