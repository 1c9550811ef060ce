#pragma once

#include "online/EntryGroup.h"
#include "online/WeblogEntry.h"
#include "store/UserEntryRecord.h"

#include <QList>

// The weblog list as typed values: the groups of the list file with their
// weblogs and, last, the group of the user's own weblogs.
struct WeblogList
{
    QList<EntryGroup> groups;
    QList<WeblogEntry> weblogs;

    // Reads `listFile` (a missing or unreadable one gives no groups of its
    // own) and adds the user's `weblogs`. Only the list's "weblog" entries
    // are weblogs; an empty row for any other kind would only be a blank
    // line that opens nothing.
    static WeblogList read(const QString &listFile, const QList<UserEntryRecord::Entry> &userWeblogs);
};
