#pragma once

#include <QString>

// The local file names that list entries and user picture records give come
// from outside: a name may only ever denote a plain file below the working
// directory (or below images/ for a picture), never the program's own files.
namespace EntryPath {

// Why `name` may not be written to, or an empty string when it is safe.
QString refusal(const QString &name);
inline bool isSafe(const QString &name)
{
    return refusal(name).isEmpty();
}

} // namespace EntryPath
