#pragma once

#include <QString>

// The local file names that list entries and user picture records give come
// from outside: a name may only ever denote a plain file below the working
// directory (or below images/ for a picture), never the program's own files.
namespace EntryPath {

// Where a name from outside is taken to lie.
enum class Below {
    WorkingDirectory,
    // images/, where pictures are saved under their own names.
    Pictures,
};

// Why `name`, a path below `folder`, may not be written to, or an empty
// string when it is safe: a name that is no plain relative path, or one of
// the working directory's reserved names (WorkingFiles::ReservedNames).
QString refusal(const QString &name, Below folder = Below::WorkingDirectory);
inline bool isSafe(const QString &name, Below folder = Below::WorkingDirectory)
{
    return refusal(name, folder).isEmpty();
}

// What the working directory keeps under `path` (relative to it, cleaned),
// from WorkingFiles::ReservedNames, or an empty string.
QString reservation(const QString &path);

// Whether two paths relative to the working directory name one file, on a
// file system that may ignore case.
bool sameFile(const QString &a, const QString &b);

// Why writing the file `target`, a path relative to the working directory,
// would land outside it once the links among its existing folders are
// followed (a planted images/evil -> elsewhere), or an empty string when it
// stays inside. A target below images/ must stay inside the folder images/
// leads to, which may itself be a link. Run it right before the folders are
// made and again before the file is moved into place.
QString placeRefusal(const QString &target);

} // namespace EntryPath
