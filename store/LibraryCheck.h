#pragma once

#include <QString>

// A received library replaces "db" only when it is one: an SQLite file that
// passes its integrity check and holds both tables, readable.
namespace LibraryCheck {

// Why the file at `path` is not a usable library, or empty when it is.
QString refusal(const QString &path);

} // namespace LibraryCheck
