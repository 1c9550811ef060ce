#pragma once

#include "store/LibraryPatch.h"

#include <QString>

// The publisher's side of a patch: from an earlier published library and
// the one published now, the patch that turns the one into the other.
namespace PatchMaker {

struct Made
{
    // Why no patch was made, or empty.
    QString problem;
    // Both libraries hold the same publisher rows: no patch is needed and
    // none was written.
    bool same = false;
    LibraryPatch::About about;
    int removedRows = 0;
    int changedRows = 0;
    int addedRows = 0;
};

// Writes at `patchFile` the patch from the library `older` to `newer`, and
// checks it as a reader would: applied to a copy of `older`, it must give
// `newer`'s digest. Libraries that hold rows of a user's own (below the
// user-books node, or records) get no patch: a patch carries the
// publisher's rows only. On any problem no file is left at `patchFile`.
Made make(const QString &older, const QString &newer, const QString &patchFile);

} // namespace PatchMaker
