#pragma once

#include <QString>

class UpdateLog;
class Utility;

// Finishes a received library update in the working directory.
//
// The program leaves the received library as "db" and the one it replaced
// as "db.previous". First the received file gets the name "db.received"
// and the user's library goes back to "db", so that whatever happens next
// the program finds the user's own library there. The received file is
// checked on a copy ("db.merging"), the user's contributions are merged
// into that copy in one transaction, and the committed and checked copy
// becomes "db.merged". Then "db" gets a second name, a dated backup, and
// "db.merged" replaces it. Every step is a link or a rename: a kill at any
// moment leaves "db" whole, and the next run carries on from the files it
// finds ("db.previous", "db.received", "db.merged"). The names are those
// of WorkingFiles; the first step is LibraryHandOver's updater half.
class LibraryUpdate
{
public:
    enum class Outcome { NothingReceived, Installed, Rejected, Failed };

    LibraryUpdate(UpdateLog &log, const Utility &utility);

    Outcome run();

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
