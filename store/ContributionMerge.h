#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class DBConnection;
class Utility;

// Carries the user's own contributions from the previous library into a
// newly received one, in one transaction on the received library: every
// tree row below the user-books node with all its descendants and their
// texts, and every user picture and weblog record.
//
// What the received library already holds is not added again: a tree row
// with the same id, name and type, the texts of such a row, and records
// with the same kind and text (counted, so a record the user stored twice
// stays twice). A tree row whose id the received library uses for
// something else gets a fresh id, and so does everything below it; a
// child keeps its distance to its parent where that id is free, so a
// book's sections stay the consecutive ids after the book's.
//
// Only what the user made belongs below the user-books node: rows the
// received library places there, and which the user's library does not hold
// there, are moved to the top level. A received library with triggers is
// refused, both connections are opened as for a file from outside, and every
// carried row is read back and compared with what was written. The user's
// library is attached, read only by our statements, to the received
// library's connection, so that the engine copies the rows between the files;
// the two files must hold their texts in the same encoding for that.
//
// Which rows are the user's is the rule of UserRows, which a patch and the
// digest of the publisher's rows follow too.
class ContributionMerge
{
public:
    ContributionMerge(DBConnection *previous, DBConnection *library, const Utility &utility);

    // False when anything failed; the received library is then unchanged
    // and `problem` says why.
    bool run();

    // Run inside the merge's transaction before the received library is
    // read: what makes the received library's rows in place (a patch
    // applied to a copy of the user's library) commits with the carried
    // rows or not at all. False stops the merge; it sets `problem` then,
    // and `retryLater` when the machine failed.
    std::function<bool(ContributionMerge &merge, DBConnection *library)> prepareReceived;

    QString problem;
    // The failure came from the machine (a full disk, an I/O error, a lock),
    // not from the received library: the merge may succeed another time.
    bool retryLater = false;
    int movedRows = 0;
    int carriedRows = 0;
    int renumberedRows = 0;
    int heldRows = 0;
    int carriedTexts = 0;
    int carriedRecords = 0;
    int heldRecords = 0;
    // The ids of tree rows whose id or place the merge chose differently
    // from either library: moved out of the user books, renumbered (both
    // ids), or held by the received library in its own version.
    QStringList changedIds;

private:
    struct Read;
    struct Plan;
    struct Carry;

    // Each step records its `problem` when it fails.
    bool mergeAttached();
    bool carry();
    bool readPrevious(Read &read);
    bool readReceived(Read &read);
    bool moveServerRows(const Read &read);
    // Decides every carried tree row's id before anything is written.
    Plan planIds(Read &read);
    // Notes the ids the plan changed, which the carried rows' ids follow.
    bool noteRenumbered(const Plan &plan);
    // Plan the rows into `carried`, then write and read them back.
    bool writeTree(const Plan &plan, Carry &carried);
    // The texts of the carried rows, then the user's records.
    bool writeTexts(const Read &read, const Plan &plan, Carry &carried);
    bool verify(const Read &read);
    // Records a failure on `db` as the merge's problem: `code` is the
    // engine's result, or -1 for that of the connection's last call.
    bool fail(DBConnection *db, const QString &what, int code = -1);

    DBConnection *previous;
    DBConnection *library;
    const Utility &utility;
};
