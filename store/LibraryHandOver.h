#pragma once

#include <QString>

// A received library reaches the user in two halves. The program, before
// the received file replaces the library, keeps the user's library as
// WorkingFiles::previousLibrary(); the updater, once the program has ended,
// gives the received file its own name and puts the user's library back,
// so that the user's library is there whatever happens to the merge.
namespace LibraryHandOver {

// The program's half, for a received file that is a library and is about
// to replace `library`: keeps `library` as its previous library. A kept one
// of an update the updater never finished is set aside under a dated name,
// not deleted: it may hold contributions of its own. Nothing is kept when
// `library` does not exist. Why the received file may not replace it, or
// empty when it may.
QString keepForUpdater(const QString &library);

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
// WorkingFiles::Library. Every step is a link or a rename.
TakenBack takeBack();

} // namespace LibraryHandOver
