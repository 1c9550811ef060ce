#pragma once

#include <QString>

// A received library reaches the user in two halves. The program stores the
// received file as WorkingFiles::receivedLibrary() and leaves the user's
// library where it is; the updater, once the program has ended, merges the
// user's contributions into a copy of the received file and only then puts
// that copy in place of the library.
//
// An earlier version of the program let the received file replace the
// library and kept the user's library as WorkingFiles::previousLibrary().
// The updater's half below turns such a folder into the current form first.
namespace LibraryHandOver {

// The program's half, too, for the received file `received` before it is
// placed: it must have the digest `expected` when the list gave one (empty
// otherwise), and its digest is passed along to the updater in
// WorkingFiles::ReceivedDigest. Why it may not be placed, or empty when it
// may; on a refusal the digest file is left as it was.
QString passDigest(const QString &received, const QString &expected);

// The updater's check before it installs `file`, its copy of the received
// library: why it is not the file whose digest the program passed along,
// or empty when it is. When no digest was passed along, `file` is refused
// only if `required`.
QString digestRefusal(const QString &file, bool required);

// What the updater's half did, in the working directory's names.
struct TakenBack
{
    // An earlier received library that was never merged, kept under this name.
    QString earlierReceivedKeptAs;
    // The received library that the program ran on as if it were the user's,
    // kept whole under this name because a newer one arrived after it: the
    // user may have stored books in it meanwhile.
    QString ranOnKeptAs;
    // The received file is WorkingFiles::Received now.
    bool kept = false;
    // No received library in WorkingFiles::Library to keep.
    bool receivedMissing = false;
    // Why the received library could not be given its name, when it could not.
    QString notKeptProblem;
    // WorkingFiles::Previous is WorkingFiles::Library again.
    bool restored = false;
    QString restoreProblem;
};

// The updater's half, when WorkingFiles::Previous exists: the received file
// becomes WorkingFiles::Received and the previous library goes back to
// WorkingFiles::Library. Of two received libraries, the newer is kept as
// WorkingFiles::Received and the other is set aside under a dated name.
// Every step is a link or a rename.
TakenBack takeBack();

} // namespace LibraryHandOver
