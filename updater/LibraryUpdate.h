#pragma once

#include "online/OfferedRule.h"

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
// finds ("db.previous", "db.received", "db.merged").
class LibraryUpdate
{
public:
    static inline const QString Library = QStringLiteral("db");
    static inline const QString Previous = OfferedRule::previousLibrary(Library);
    static inline const QString Received = QStringLiteral("db.received");
    static inline const QString Merging = QStringLiteral("db.merging");
    static inline const QString Merged = QStringLiteral("db.merged");
    static inline const QString BackupPrefix = QStringLiteral("db.backup-");
    static inline const QString RejectedPrefix = QStringLiteral("db.rejected-");

    enum class Outcome { NothingReceived, Installed, Rejected, Failed };

    LibraryUpdate(UpdateLog &log, const Utility &utility);

    Outcome run();

private:
    Outcome start();
    Outcome finishInterrupted();
    // The received file becomes "db.received" and "db.previous" goes back to "db".
    Outcome receive();
    Outcome merge();
    // Keeps "db" as a dated backup, then puts the merged library in its place.
    Outcome install();
    Outcome reject(const QString &why);

    UpdateLog &log;
    const Utility &utility;
};
