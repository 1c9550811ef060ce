#pragma once

#include <Qt>

// The columns of the rows of the weblog and update lists. Column 0 shows the
// caption; the others, hidden in the update list, carry an entry's texts for
// the flows that read a row back.
namespace ListColumns {

enum Column : int {
    Caption = 0,
    // An entry's address; on a group row, the group's type ("root" for the
    // user's own entries).
    Address = 1,
    GroupType = 1,
    // An update entry's kind ("pic", "data", "app"); a weblog's description.
    Kind = 2,
    Description = 2,
    // The name an update entry's file is saved under.
    FileName = 3,
    // "item" on every update entry, nothing on group rows.
    Marker = 4,
    // Columns of the update list.
    Count = 5,
};

// On an update entry's Kind column: the "size" the list gives it.
inline constexpr int ListedSizeRole = Qt::UserRole;
// On an update entry's Kind column: the "sha256" digest the list gives its
// file, which the received file must have; empty when the list gives none.
inline constexpr int DigestRole = Qt::UserRole + 1;

} // namespace ListColumns
