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

// Why writing the file `target`, a path relative to the working directory,
// would land outside it once the links among its existing folders are
// followed (a planted images/evil -> elsewhere), or an empty string when it
// stays inside. A target below images/ must stay inside the folder images/
// leads to, which may itself be a link. Run it right before the folders are
// made and again before the file is moved into place.
QString placeRefusal(const QString &target);

} // namespace EntryPath
