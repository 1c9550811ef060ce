#pragma once

#include <QString>

// A library file may hold its texts in UTF-16 (an older tool made it so):
// the engine copies rows between two attached files only when both use one
// encoding, so the merge works on UTF-8 copies, and the library installed
// is UTF-8 whatever the received file was.
namespace LibraryRecode {

// The text encoding of the library at `path` as the engine names it
// ("UTF-8", "UTF-16le", "UTF-16be"); empty when it cannot be read.
QString encodingOf(const QString &path);

// Makes the new file `to` a UTF-8 library with the tables and indexes of
// the library `from` and every row of its tables, the texts recoded by the
// engine. Why it failed (then `to` is removed), or empty.
QString toUtf8(const QString &from, const QString &to);

} // namespace LibraryRecode
