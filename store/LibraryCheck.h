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

// The settings for any connection to a file from outside: no trigger fires,
// no view is read, no function named in its schema runs, and the schema
// itself cannot be written.
void defend(sqlite3 *handle);

} // namespace LibraryCheck
