#include "updater/OwnLibrary.h"

#include "store/DBConnection.h"
#include "store/LibraryCheck.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

using OwnLibrary::Found;
using OwnLibrary::State;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// What a failed engine call says about the file.
State stateOf(int code)
{
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return State::Busy;
    // Every statement ran, or the engine found the file no database, damaged,
    // or of another shape.
    case SQLITE_OK:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_EMPTY:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE: return State::NotLibrary;
    default: return State::Unreadable;
    }
}

QString engineMessage(sqlite3 *handle, int code)
{
    const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
    return message.isEmpty() ? QString::fromUtf8(sqlite3_errstr(code)) : message;
}

bool hasSqliteHeader(const QString &path)
{
    static const QByteArray header("SQLite format 3", 16);
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && file.read(header.size()) == header;
}

bool inLogMode(sqlite3 *handle)
{
    sqlite3_stmt *mode = nullptr;
    QString journalMode;
    if (sqlite3_prepare_v2(handle, "PRAGMA journal_mode;", -1, &mode, nullptr) == SQLITE_OK
        && sqlite3_step(mode) == SQLITE_ROW)
        journalMode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)));
    sqlite3_finalize(mode);
    return journalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

// One try on a connection of its own, waiting at most `busyMs` for a lock.
Found attempt(const QString &path, int busyMs)
{
    sqlite3 *handle = nullptr;
    // No SQLITE_OPEN_CREATE: a file that vanished meanwhile is not made anew.
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) {
        const Found found{stateOf(opened & 0xff) == State::Busy ? State::Busy : State::Unreadable,
                          engineMessage(handle, opened)};
        sqlite3_close(handle);
        return found;
    }
    LibraryCheck::defend(handle);
    sqlite3_busy_timeout(handle, busyMs);
    // The first statement takes the engine's lock, and rolls a journal left
    // by a killed writer back into the file before it reads anything.
    const LibraryCheck::Finding finding = LibraryCheck::examine(handle, LibraryCheck::Triggers::Allowed);
    Found found{State::Library, QString()};
    if (!finding.reason.isEmpty()) {
        found = {stateOf(finding.code), finding.reason};
    } else if (inLogMode(handle)) {
        // Changes committed to the log go into the file itself, so that the
        // file alone is the whole library once it is kept or carried over;
        // the last connection to close removes the log.
        const int code = sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (code != SQLITE_OK)
            found = {stateOf(code & 0xff) == State::Busy ? State::Busy : State::Unreadable,
                     engineMessage(handle, code)};
    }
    sqlite3_close(handle);
    return found;
}

} // namespace

namespace OwnLibrary {

Found settle(const QString &path, int waitMs)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::lstat(name.constData(), &status) != 0)
        return errno == ENOENT ? Found{State::Absent, QString()} : Found{State::Unreadable, systemError()};
    // A link is the user's own arrangement and is followed, to a file.
    if (S_ISLNK(status.st_mode) && ::stat(name.constData(), &status) != 0)
        return {State::NotLibrary, QStringLiteral("a link to nothing")};
    // A folder, a FIFO or a device is no library, and reading a FIFO would
    // wait for ever.
    if (!S_ISREG(status.st_mode))
        return {State::NotLibrary, QStringLiteral("not a plain file")};
    // A file that does not begin as every SQLite file does was never one,
    // not even half written; the engine would replay a journal beside it
    // into it, or delete that journal, and it is kept as it is instead.
    if (!hasSqliteHeader(path))
        return {State::NotLibrary, QStringLiteral("not an SQLite file")};

    const QDeadlineTimer deadline(std::max(waitMs, 0));
    for (;;) {
        const int left = int(std::clamp<qint64>(deadline.remainingTime(), 0, DBConnection::BusyTimeoutMs));
        const Found found = attempt(path, left);
        if (found.state != State::Busy || deadline.hasExpired())
            return found;
        // The engine's busy timeout does not cover every lock (a journal
        // being rolled back by another connection): a short pause and
        // another try.
        QThread::msleep(50);
    }
}

} // namespace OwnLibrary
