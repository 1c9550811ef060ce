#pragma once

#include "online/OfferedRule.h"
#include "store/EntryKind.h"
#include "store/ListReader.h"

#include <QString>

// One entry of the update list as the list (or the user's own picture
// record) gives it, with what the offered rule decided for it when the
// list was read.
struct UpdateEntry
{
    EntryKind kind = EntryKind::Unknown;
    // The caption, whole.
    QString name;
    QString address;
    // The name its file is saved under ("text").
    QString fileName;
    // The list's "size": a version for a program, bytes for a library.
    QString size;
    // The SHA-256 digest its file must have; empty when the list gives none.
    QString digest;
    OfferedRule::Decision decision;
    // The rowid of the user's own picture record, or -1 for a listed entry.
    qint64 userRecord = -1;
    // The group it is listed in: an index into its list's groups.
    int group = -1;
    // A library's: the digest of its publisher rows, and the patches that
    // lead to it from earlier libraries.
    QString rows = {};
    QList<ListPatch> patches = {};

    bool offered() const { return decision.offer == OfferedRule::Offer::Offered; }
};
