#pragma once

#include <QString>
#include <QStringList>

class DBConnection;
class Utility;

// A patch between two published libraries: a small SQLite file with the
// publisher's rows (PublisherRows) that the newer library adds, changes and
// removes, and the digests of the publisher's rows of the library it
// applies to and of the one it produces. Its tables:
// - about (name, value): "format" (1), "from" and "to", the two digests;
// - removed (tableIndex, row): a row of the older library, by its digest;
// - added_table1 and added_table1Value (seq, replaces, then the table's
//   columns): rows of the newer library in the order it stores them, their
//   values as it stores them. One whose `replaces` gives the digest of a row
//   of the older library is that row changed and takes its place; the
//   others follow the library's last rows.
// The user's own rows are none of the patch's business: applying it takes
// them out of the copy it works on and carries them back in afterwards
// with the updater's merge (ContributionMerge), ids and all.
namespace LibraryPatch {

inline constexpr int Format = 1;
inline const QString AboutTable = QStringLiteral("about");
inline const QString RemovedTable = QStringLiteral("removed");
// The table of rows added to the table `table` of PublisherRows::tables().
QString addedTable(int table);
// Makes the tables of an empty patch.
QString schemaSql();

// The digests a patch states, and a list gives for it.
struct About
{
    QString from;
    QString to;
};

// Why the file `path` is not a patch of this form, or empty; `about`, when
// given, then holds its digests. The file is read as a file from outside.
QString refusal(const QString &path, About *about = nullptr);

enum class Outcome {
    Applied,
    // The library is not the one the patch applies to, or the patch says
    // it is for another than the list does.
    NotForThisLibrary,
    // The patched rows are not the library the patch promises.
    ResultDiffers,
    // The disk is full, or it could not be written or read.
    NoRoom,
    // Another program has the library open; nothing was tried.
    Busy,
    Failed,
};

struct Result
{
    Outcome outcome = Outcome::Failed;
    QString problem;
    // The ids of the tree rows whose row, place or texts changed.
    QStringList changedIds;
};

// Applies the patch `patchFile` (which refusal() accepts) to the library on
// `copy`, a copy of the user's library `own`, in one transaction: the
// copy's publisher rows must have the digest `listed.from`; the user's
// rows are taken out, the patch's rows removed, changed and added, and the
// publisher's rows must then have the digest `listed.to`; then the user's
// books, weblogs and pictures are carried in from `own` exactly as the
// updater carries them into a received library. Nothing is committed unless
// all of it worked. `own` is only read.
Result apply(DBConnection *copy, DBConnection *own, const QString &patchFile, const About &listed,
             const Utility &utility);

} // namespace LibraryPatch
