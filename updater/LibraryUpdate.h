#pragma once

#include <QString>

#include <functional>

class DBConnection;

class UpdateLog;
class Utility;

// Finishes a received library update in the working directory.
//
// The program stores a received library as "db.received" and leaves the
// user's library as "db". (An earlier version let the received file replace
// "db" and kept the user's library as "db.previous"; then the received file
// first gets the name "db.received" and the user's library goes back to
// "db", so that whatever happens next the program finds the user's own
// library there.) The received file is
// checked on a copy ("db.merging"), the user's contributions are merged
// into that copy in one transaction, and the committed and checked copy
// becomes "db.merged". Then "db" gets a second name, a dated backup, and
// "db.merged" replaces it. Every step is a link or a rename: a kill at any
// moment leaves "db" whole, and the next run carries on from the files it
// finds ("db.previous", "db.received", "db.merged"). A merge that fails for
// want of disk space or through an I/O error leaves "db.received" for the
// next run; only a received file that is no usable library is set aside.
// The names are those of WorkingFiles; the first step is LibraryHandOver's
// updater half.
class LibraryUpdate
{
public:
    enum class Outcome { NothingReceived, Installed, Rejected, Failed };

    LibraryUpdate(UpdateLog &log, const Utility &utility);

    Outcome run();

    // Called with the connection to the copy about to be merged into, so
    // that a test can make the disk fill up during the merge.
    std::function<void(DBConnection &merging)> beforeMerge;

private:
    Outcome start();
    Outcome finishInterrupted();
    // LibraryHandOver::takeBack(): "db.received" and "db" again.
    Outcome receive();
    Outcome merge();
    // Why the copy being merged is not the file whose digest the program
    // passed along (WorkingFiles::ReceivedDigest), or empty when it is.
    QString digestProblem();
    // Keeps "db" as a dated backup, then puts the merged library in its place.
    Outcome install();
    Outcome reject(const QString &why);

    UpdateLog &log;
    const Utility &utility;
};
