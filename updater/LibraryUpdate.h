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
// library there.) The received file is checked on a copy ("db.merging").
// The user's library is made whole first (OwnLibrary): one that another
// program holds locked is waited for, and if it stays locked nothing is
// changed; only a file that is truly no library is kept aside whole, with
// its journal, while the received library is installed without carrying
// anything. Otherwise the user's contributions are merged into the copy in
// one transaction, and the committed and checked copy becomes "db.merged".
// Then "db" gets a second name, a dated backup, and "db.merged" replaces
// it. Every step is a link or a rename: a kill at any moment leaves "db"
// whole, and the next run carries on from the files it finds
// ("db.previous", "db.received"); a "db.merged" found at the start is set
// aside and the merge made again, since nothing shows that it holds the
// user's library as it is now. A merge that fails for want of disk space or
// through an I/O error leaves "db.received" for the next run; only a
// received file that is no usable library is set aside.
// The names are those of WorkingFiles; the first step is LibraryHandOver's
// updater half.
class LibraryUpdate
{
public:
    enum class Outcome { NothingReceived, Installed, Rejected, Failed };

    // How long the user's library is waited for when another program holds
    // it locked: as long as the program itself is waited for.
    static constexpr int LibraryWaitMs = 30000;

    LibraryUpdate(UpdateLog &log, const Utility &utility);

    Outcome run();

    int libraryWaitMs = LibraryWaitMs;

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
    // Keeps "db" and any journal beside it under a dated backup name, then
    // puts the merged library in its place.
    Outcome install();
    Outcome reject(const QString &why);

    UpdateLog &log;
    const Utility &utility;
};
