#pragma once

#include <QString>
#include <QStringList>

// The names of the files the program and the updater keep in the working
// directory. Each is written here only; list entries that would write over
// one of them are refused by these names.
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
// The SHA-256 digest of the received library, written by the program when
// it places a verified one and checked by the updater before it installs.
inline const QString ReceivedDigest = QStringLiteral("db.received.sha256");

inline const QString LogFile = QStringLiteral("update.log");

// The reader's own memory of its place (last text, bookmarks, sizes, the
// window's layout), an INI file. The updater and the launcher leave it alone.
inline const QString ReaderState = QStringLiteral("sorvand.ini");

// The program and its updater, which the hand-over starts by this name.
inline const QString Program = QStringLiteral("sorvand");
inline const QString UpdaterProgram = QStringLiteral("Updator.exe");
// Every name under which a downloaded file would be run as the program.
inline const QStringList ProgramFiles{Program, Program + QLatin1String(".exe"), UpdaterProgram};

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

// Files of the working directory that a download must never write: the
// program would take them for its own checks.
inline const QStringList CheckFiles{UpdateListSignature, WeblogListSignature, ReceivedDigest};

} // namespace WorkingFiles
