#pragma once

#include <QString>
#include <QStringList>

// The names of the files the program and the updater keep in the working
// directory. Each is written here only; list entries that would write over
// one of them are refused by these names.
namespace WorkingFiles {

// The library the program reads and writes.
inline const QString Library = QStringLiteral("db");
// The name the library is kept under from the download of a received one
// until the updater has merged the user's contributions into it.
inline QString previousLibrary(const QString &library)
{
    return library + QLatin1String(".previous");
}
inline const QString Previous = previousLibrary(Library);
// The updater's own forms of the library: the received file once the user's
// library is back, the copy being merged, the merged and checked copy, and
// the dated names of the libraries it replaced or did not use.
inline const QString Received = QStringLiteral("db.received");
inline const QString Merging = QStringLiteral("db.merging");
inline const QString Merged = QStringLiteral("db.merged");
inline const QString BackupPrefix = QStringLiteral("db.backup-");
inline const QString RejectedPrefix = QStringLiteral("db.rejected-");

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

} // namespace WorkingFiles
