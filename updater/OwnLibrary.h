#pragma once

#include <QString>

// The user's library as the updater finds it, before anything is carried
// out of it or it is kept as a backup.
//
// A window killed while it stored a book leaves a journal beside the file,
// and the file itself half written: only the engine, opening the file for
// writing, makes it whole again by rolling the journal back, as the program
// would at its next start. A write-ahead log of committed changes is folded
// into the file the same way. So the file is opened for writing, under the
// engine's locks and busy timeout, and checked on that same connection; a
// file another program holds locked is waited for and never taken for one
// that is no library.
namespace OwnLibrary {

enum class State {
    // No file of that name: nothing to carry over.
    Absent,
    // A library, whole on its own now: no journal of it is left to replay.
    Library,
    // Truly no library: not a file, not an SQLite file, damaged, or without
    // the program's tables.
    NotLibrary,
    // Another program still held it locked when the wait ended.
    Busy,
    // It could not be opened or read at the moment (no permission, an I/O
    // error, a journal that cannot be rolled back on a read-only disk).
    Unreadable,
};

struct Found
{
    State state = State::Absent;
    // What was found, for the log; empty for a library.
    QString problem;
};

// Settles the library at `path`, waiting at most `waitMs` milliseconds in
// all for a lock another program holds.
Found settle(const QString &path, int waitMs);

} // namespace OwnLibrary
