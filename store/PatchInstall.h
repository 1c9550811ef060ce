#pragma once

#include "store/LibraryPatch.h"

#include <QString>

#include <functional>

class DBConnection;
class FileLock;
class Utility;

// Installs a received patch into the library the program has open, while
// it runs: the library is copied, the patch applied to the copy with the
// user's rows carried over (LibraryPatch::apply), the copy checked like a
// merged library and written to the disk, the library kept under a dated
// name and the copy renamed into its place; then the program's connection
// opens the new file. The library is not touched until the copy is checked:
// a kill at any moment leaves it as it was or as the checked copy, a full
// disk leaves it as it was. The program's lock is held exclusively for the
// whole of it, so that no other program in the folder has the file open.
// A whole library received earlier and still waiting for the updater is set
// aside once the patch is in, so that it never replaces the newer library.
class PatchInstall
{
public:
    // `library` is the program's connection; `programLock` the lock the
    // program holds shared while it runs, or none (one is then taken).
    PatchInstall(DBConnection *library, const Utility &utility, FileLock *programLock);

    LibraryPatch::Result run(const QString &patchFile, const LibraryPatch::About &listed);

    // The steps done so far, for tests that end the process at each.
    enum class Step { Copied, Applied, Checked, Kept, Replaced };
    std::function<void(Step)> stepReached;
    // Called with the connection to the copy before the patch is applied,
    // so that a test can make the disk fill up.
    std::function<void(DBConnection &copy)> beforeApply;

private:
    LibraryPatch::Result installLocked(const QString &patchFile, const LibraryPatch::About &listed);
    void reach(Step step);

    DBConnection *library;
    const Utility &utility;
    FileLock *programLock;
};
