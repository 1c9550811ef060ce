#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The names of the files the program and the updater keep in the working
// directory. Each is written here only; list entries that would write over
// one of them are refused by the table at the end.
namespace WorkingFiles {

// The library the program reads and writes. It stays the user's own
// library until the updater has merged a received one into a copy of it.
inline const QString Library = QStringLiteral("db");
// A received library is stored under this name beside `library`, and only
// the updater puts it (merged) in place of `library`.
inline QString receivedLibrary(const QString &library)
{
    return library + QLatin1String(".received");
}
inline const QString Received = receivedLibrary(Library);
// Where an earlier version of the program kept the user's library once a
// received one had replaced it; the updater still finishes such an update.
inline QString previousLibrary(const QString &library)
{
    return library + QLatin1String(".previous");
}
inline const QString Previous = previousLibrary(Library);
// The updater's own forms of the library: the copy being merged, the merged
// and checked copy, and the dated names of the libraries it replaced or did
// not use.
inline const QString Merging = QStringLiteral("db.merging");
inline const QString Merged = QStringLiteral("db.merged");
inline const QString BackupPrefix = QStringLiteral("db.backup-");
inline const QString RejectedPrefix = QStringLiteral("db.rejected-");
// A received patch waits under this name beside `library` while it is
// applied to a copy of `library`, the copy being worked on.
inline QString receivedPatch(const QString &library)
{
    return library + QLatin1String(".patch");
}
inline QString patchingLibrary(const QString &library)
{
    return library + QLatin1String(".patching");
}
// The dated names the libraries replaced by a patch are kept under, and a
// received library it made needless.
inline QString backupPrefix(const QString &library)
{
    return library + QLatin1String(".backup-");
}
inline QString rejectedPrefix(const QString &library)
{
    return library + QLatin1String(".rejected-");
}
// The SHA-256 digest of the received library, written by the program when
// it places a verified one and checked by the updater before it installs.
inline const QString ReceivedDigest = QStringLiteral("db.received.sha256");
// The engine's companions of a library file: its rollback journal, its
// write-ahead log and that log's index. Each belongs to the one file beside
// which it lies and would be replayed into any other file given that name.
inline const QStringList JournalSuffixes{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

inline const QString LogFile = QStringLiteral("update.log");

// The reader's own memory of its place (last text, bookmarks, sizes, the
// window's layout), an INI file. The updater and the launcher leave it alone.
inline const QString ReaderState = QStringLiteral("sorvand.ini");

// The reader's highlights and notes, an SQLite file of their own. Nothing
// but the reader's notes ever writes it: not a download, the updater or the
// library.
inline const QString Notes = QStringLiteral("notes.db");

// The program and its updater, which the hand-over starts by this name.
inline const QString Program = QStringLiteral("sorvand");
inline const QString UpdaterProgram = QStringLiteral("Updator.exe");

inline const QString LockSuffix = QStringLiteral(".lock");
inline const QString ProgramLock = Program + LockSuffix;
inline const QString UpdaterLock = QStringLiteral("updater") + LockSuffix;

// The two list files of the content server, and the suffix of a list while
// it is received, before it replaces the one in use.
inline const QString UpdateList = QStringLiteral("update.xml");
inline const QString WeblogList = QStringLiteral("weblogs.xml");
inline const QString ReceivedListSuffix = QStringLiteral("-update");
// Each list's signature file on the server, and the accepted list's kept
// one, whose signing time a newer list must not be older than.
inline QString signatureOf(const QString &list)
{
    return list + QLatin1String(".minisig");
}
inline const QString UpdateListSignature = signatureOf(UpdateList);
inline const QString WeblogListSignature = signatureOf(WeblogList);

// The names a download must never write, and why. A name is compared without
// regard to case, since the working directory may lie on a file system that
// ignores it, and after its "." steps are cleaned away.
struct ReservedName
{
    enum class Form {
        Exact,
        // The name followed by "." or "-" and more: a file's journals
        // (-journal, -wal, -shm), its temporary and dated forms.
        Followed,
        // Any name that ends so.
        Ending,
    };
    enum class Place {
        // Only in the working directory itself, where the files are kept.
        Top,
        // In any folder: a file that would be run or trusted under its name.
        Anywhere,
    };
    QString name;
    Form form;
    Place place;
    const char *owner;
};

// The one table of them. The library itself is not here: a received
// library is written beside it, and no other entry may name it.
inline const QList<ReservedName> ReservedNames{
    {Program, ReservedName::Form::Exact, ReservedName::Place::Anywhere, "the program's own file"},
    {Program + QLatin1String(".exe"), ReservedName::Form::Exact, ReservedName::Place::Anywhere,
     "the program's own file"},
    {UpdaterProgram, ReservedName::Form::Exact, ReservedName::Place::Anywhere, "the program's own file"},
    // The kept signatures and the received library's digest vouch for what
    // was checked.
    {UpdateListSignature, ReservedName::Form::Exact, ReservedName::Place::Anywhere,
     "a file the program checks content with"},
    {WeblogListSignature, ReservedName::Form::Exact, ReservedName::Place::Anywhere,
     "a file the program checks content with"},
    {ReceivedDigest, ReservedName::Form::Exact, ReservedName::Place::Anywhere,
     "a file the program checks content with"},
    // SQLite's journals beside the library would be replayed into it; the
    // received, kept, merged, backed-up and rejected libraries are the
    // updater's.
    {Library, ReservedName::Form::Followed, ReservedName::Place::Top, "a file that belongs to the library"},
    {LogFile, ReservedName::Form::Exact, ReservedName::Place::Top, "the updater's log"},
    {LockSuffix, ReservedName::Form::Ending, ReservedName::Place::Top, "a lock of the program or the updater"},
    // The reader's state, and the temporary and lock names it is written through.
    {ReaderState, ReservedName::Form::Exact, ReservedName::Place::Top, "the reader's state file"},
    {ReaderState, ReservedName::Form::Followed, ReservedName::Place::Top, "the reader's state file"},
    // The notes, their journals and the dated names a bad file is kept under.
    {Notes, ReservedName::Form::Exact, ReservedName::Place::Top, "the reader's notes"},
    {Notes, ReservedName::Form::Followed, ReservedName::Place::Top, "the reader's notes"},
    // The lists in use are replaced only by a signed refresh.
    {UpdateList, ReservedName::Form::Exact, ReservedName::Place::Top, "a list file"},
    {WeblogList, ReservedName::Form::Exact, ReservedName::Place::Top, "a list file"},
    {UpdateList + ReceivedListSuffix, ReservedName::Form::Exact, ReservedName::Place::Top, "a list file"},
    {WeblogList + ReceivedListSuffix, ReservedName::Form::Exact, ReservedName::Place::Top, "a list file"},
    {UpdateListSignature + ReceivedListSuffix, ReservedName::Form::Exact, ReservedName::Place::Top, "a list file"},
    {WeblogListSignature + ReceivedListSuffix, ReservedName::Form::Exact, ReservedName::Place::Top, "a list file"},
};

} // namespace WorkingFiles
