#pragma once

#include "online/EntryGroup.h"
#include "online/UpdateEntry.h"
#include "store/UserEntryRecord.h"

#include <QList>

class OfferedRule;

// The update list as typed values: the groups of the list file and, last,
// the group of the user's own pictures, with every entry in list order and
// what `rule` decided for it.
struct UpdateList
{
    QList<EntryGroup> groups;
    QList<UpdateEntry> entries;

    // Reads `listFile` (a missing or unreadable one gives no groups of its
    // own) and adds the user's `pictures`.
    static UpdateList read(const QString &listFile, const QList<UserEntryRecord::Entry> &pictures,
                           const OfferedRule &rule);
};
