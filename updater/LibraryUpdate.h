#pragma once

#include <QString>

class UpdateLog;
class Utility;

// Finishes a received library update in the working directory.
//
// The program leaves the received library as "db" and the one it replaced
// as "db.previous". The user's contributions are merged into a copy of the
// received file ("db.merging"); once that transaction committed and the
// copy passed the integrity check it becomes "db.merged", then
// "db.previous" becomes a dated backup and "db.merged" replaces "db". Every
// step is a rename, so a kill at any moment leaves "db" whole (the received
// or the merged library) and the user's previous library under one of its
// names; a later run finishes an interrupted update from "db.merged".
class LibraryUpdate
{
public:
    static inline const QString Library = QStringLiteral("db");
    static inline const QString Previous = QStringLiteral("db.previous");
    static inline const QString Merging = QStringLiteral("db.merging");
    static inline const QString Merged = QStringLiteral("db.merged");
    static inline const QString BackupPrefix = QStringLiteral("db.backup-");
    static inline const QString RejectedPrefix = QStringLiteral("db.rejected-");

    enum class Outcome { NothingReceived, Installed, Restored, Failed };

    LibraryUpdate(UpdateLog &log, const Utility &utility);

    Outcome run();

private:
    Outcome finishInterrupted();
    Outcome merge();
    // Keeps the previous library as a dated backup, then puts the merged one in place.
    Outcome install();
    Outcome restorePrevious(const QString &why);
    // A name "prefix + date and time" that no file holds yet.
    static QString datedName(const QString &prefix);

    UpdateLog &log;
    const Utility &utility;
};
