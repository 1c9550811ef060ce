#pragma once

#include <QString>

struct sqlite3;

// A received library replaces "db" only when it is one: an SQLite file that
// passes its integrity check and holds both tables, readable, as tables. A
// file from outside could also carry triggers that rewrite or drop rows
// while the user's books are written into it, or views posing as tables:
// a received library with either is refused.
namespace LibraryCheck {

// Why the received file at `path` is not a usable library, or empty when it is.
QString refusal(const QString &path);

// The same reading check for the user's own library, which is only read:
// the triggers an earlier received library may have left in it do not fire
// there, so they do not make it unreadable.
QString unreadable(const QString &path);

enum class Triggers { Refused, Allowed };

struct Finding
{
    // Why the file is not a usable library; empty when it is one.
    QString reason;
    // The engine's primary result code of the statement that failed
    // (SQLITE_BUSY for a file another program holds locked), or SQLITE_OK
    // when every statement ran and the file itself failed a check.
    int code = 0;
};

// The checks of refusal() and unreadable() on a connection opened already
// (and defended), so that a caller can tell a busy file from one that is no
// library and keep its own locks across the checks.
Finding examine(sqlite3 *handle, Triggers triggers);

// The settings for any connection to a file from outside: no trigger fires,
// no view is read, no function named in its schema runs, and the schema
// itself cannot be written.
void defend(sqlite3 *handle);

// Lets the engine read the connection's files, and those attached later,
// through a memory map: a check or a copy that reads a whole library then
// takes no second copy of every page through the system's read calls.
void readMapped(sqlite3 *handle);

} // namespace LibraryCheck
