#include "store/NotesStore.h"

#include "store/DBConnection.h"
#include "store/FileReplace.h"
#include "store/LibraryCheck.h"
#include "store/OwnFile.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "store/WorkingFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

namespace {

constexpr int SchemaVersion = 1;

const QString Columns = QStringLiteral(
    "row, uid, textId, quote, before, after, start, end, colour, note, reference, created, modified");

const QString Schema = QStringLiteral(
    "CREATE TABLE notes (row INTEGER PRIMARY KEY, uid TEXT NOT NULL UNIQUE, textId TEXT NOT NULL, "
    "quote TEXT NOT NULL, before TEXT NOT NULL, after TEXT NOT NULL, start INTEGER NOT NULL, end INTEGER NOT NULL, "
    "colour INTEGER NOT NULL, note TEXT NOT NULL, reference TEXT NOT NULL, created TEXT NOT NULL, "
    "modified TEXT NOT NULL);"
    "CREATE INDEX notesByText ON notes (textId);");

const QString NotesName = QStringLiteral(u"پرونده یادداشت‌ها (%1)");

enum class Kind { Missing, Plain, Link, Other };

Kind kindOf(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return Kind::Missing;
    if (S_ISLNK(status.st_mode))
        return Kind::Link;
    return S_ISREG(status.st_mode) ? Kind::Plain : Kind::Other;
}

// The file and the engine's companions beside it.
QStringList namesOf(const QString &path)
{
    QStringList names{path};
    for (const QString &suffix : WorkingFiles::JournalSuffixes)
        names.append(path + suffix);
    return names;
}

// Why the name `path` (or a companion of it) is no file of ours to open:
// the rule of the program's other own files.
QString refusalOf(const QString &path)
{
    for (const QString &name : namesOf(path)) {
        if (!OwnFile::refusal(name).isEmpty()) {
            return kindOf(name) == Kind::Link
                ? QStringLiteral(u"«%1» پیوندی به جای دیگری است").arg(name)
                : QStringLiteral(u"«%1» پرونده‌ای معمولی نیست").arg(name);
        }
    }
    return QString();
}

// Moves the file and its companions to a dated name beside it, each by one
// rename that never follows a link.
bool moveAside(const QString &path, QString *keptAs)
{
    *keptAs = FileReplace::unusedDatedName(path + QLatin1String(".damaged-"));
    const QStringList from = namesOf(path);
    const QStringList to = namesOf(*keptAs);
    for (int k = 0; k < from.size(); ++k) {
        if (kindOf(from.at(k)) == Kind::Missing)
            continue;
        if (std::rename(QFile::encodeName(from.at(k)).constData(), QFile::encodeName(to.at(k)).constData()) != 0)
            return false;
    }
    FileReplace::syncFolder();
    return true;
}

// Why the file at `path` is neither ours nor empty, read as it lies on disk:
// no journal beside it is replayed or removed, since a journal beside a file
// that is not ours belongs to that file. Empty when it is ours or empty.
QString notOurs(const QString &path)
{
    sqlite3 *handle = nullptr;
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    QString reason;
    if (sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                        nullptr)
        != SQLITE_OK) {
        reason = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_close(handle);
        return reason;
    }
    LibraryCheck::defend(handle);
    sqlite3_stmt *statement = nullptr;
    qint64 application = -1;
    qint64 tables = -1;
    if (sqlite3_prepare_v2(handle, "PRAGMA application_id;", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        application = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    statement = nullptr;
    if (application >= 0
        && sqlite3_prepare_v2(handle, "SELECT count(*) FROM sqlite_master;", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        tables = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (tables < 0)
        reason = QString::fromUtf8(sqlite3_errmsg(handle));
    else if (application != NotesStore::ApplicationId && !(application == 0 && tables == 0))
        reason = QStringLiteral(u"پروندهٔ برنامهٔ دیگری است");
    sqlite3_close(handle);
    return reason;
}

QString bounded(const QString &text, int most)
{
    return text.size() > most ? text.left(most) : text;
}

QDateTime timeOf(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

QString textOf(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString setAsideMessage(const QString &name, const QString &reason, const QString &keptAs)
{
    return QStringLiteral(
               u"%1 خراب بود یا از این برنامه نبود (%2). به آن دست زده نشد: با نام «%3» کنار "
               u"گذاشته شد، و پروندهٔ تازه‌ای برای یادداشت‌ها ساخته شد.")
        .arg(name, reason, keptAs);
}

bool busy(int code)
{
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

} // namespace

QString StudyNote::newUid()
{
    return QLatin1String("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

NotesStore::NotesStore(QObject *parent)
    : QObject(parent)
{
}

NotesStore::~NotesStore() = default;

bool NotesStore::isOpen() const
{
    return (db && db->handle) || !file.isEmpty();
}

QString NotesStore::lastError() const
{
    return db ? db->lastError() : failure;
}

bool NotesStore::ensureFile()
{
    if (db)
        return true;
    if (file.isEmpty() || !refusalOf(file).isEmpty())
        return false;
    db = std::make_unique<DBConnection>(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW);
    db->setBusyTimeout(busyTimeout);
    LibraryCheck::defend(db->handle);
    const QString reason = db->handle ? unusable() : db->lastError();
    if (reason.isEmpty())
        return true;
    failure = reason;
    db.reset();
    return false;
}

NotesStore::Outcome NotesStore::open(const QString &path, int busyMs)
{
    db.reset();
    file.clear();
    Outcome outcome;
    const QString name = NotesName.arg(path);
    const QString refused = refusalOf(path);
    if (!refused.isEmpty()) {
        outcome.how = Opened::Refused;
        outcome.message
            = QStringLiteral(
                  u"%1 باز نشد: %2. به آن دست زده نشد، و یادداشت‌ها و برجسته‌های "
                  u"این بار نگه داشته نمی‌شوند.")
                  .arg(name, refused);
        return outcome;
    }
    bool existed = kindOf(path) == Kind::Plain;
    // A damaged or foreign file goes aside whole; if it cannot, notes are
    // not kept this time.
    const auto setAside = [&](const QString &why) {
        if (!moveAside(path, &outcome.keptAs)) {
            outcome.how = Opened::Failed;
            outcome.message = QStringLiteral(
                                  u"%1 خراب است یا از این برنامه نیست، و کنار گذاشته نشد؛ "
                                  u"یادداشت‌ها این بار نگه داشته نمی‌شوند.")
                                  .arg(name);
            return false;
        }
        outcome.how = Opened::SetAside;
        outcome.message = setAsideMessage(name, why, outcome.keptAs);
        existed = false;
        return true;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A file that is not ours is looked at only as it lies, and set aside
        // before anything opens it for writing.
        const QString foreign = existed ? notOurs(path) : QString();
        if (!foreign.isEmpty() && !setAside(foreign))
            return outcome;
        // A new file is made when the first note is written: until then
        // nothing is added to the working directory.
        if (!existed) {
            file = path;
            busyTimeout = busyMs;
            if (outcome.how != Opened::SetAside)
                outcome.how = Opened::Created;
            return outcome;
        }
        db = std::make_unique<DBConnection>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW);
        db->setBusyTimeout(busyMs);
        LibraryCheck::defend(db->handle);
        const QString reason = db->handle ? unusable() : db->lastError();
        if (reason.isEmpty()) {
            if (outcome.how != Opened::SetAside)
                outcome.how = existed ? Opened::Ready : Opened::Created;
            return outcome;
        }
        const bool locked = db->handle && busy(sqlite3_errcode(db->handle));
        const bool newer = reason == QLatin1String("newer");
        db.reset();
        if (attempt > 0 || locked || newer || !existed) {
            outcome.how = newer ? Opened::Refused : Opened::Failed;
            outcome.message = newer
                ? QStringLiteral(
                      u"%1 را نسخهٔ تازه‌تری از برنامه نوشته است؛ به آن دست زده "
                      u"نشد و یادداشت‌ها این بار نگه داشته نمی‌شوند.")
                      .arg(name)
                : QStringLiteral(
                      u"%1 باز نشد (%2)؛ یادداشت‌ها این بار نگه داشته نمی‌شوند.")
                      .arg(name, reason);
            return outcome;
        }
        if (!setAside(reason))
            return outcome;
    }
    return outcome;
}

QString NotesStore::unusable()
{
    Statement id(db.get(), QStringLiteral("PRAGMA application_id;"));
    if (!id.next())
        return db->lastError();
    const qint64 application = id.integer(0);
    Statement tables(db.get(), QStringLiteral("SELECT count(*) FROM sqlite_master;"));
    if (!tables.next())
        return db->lastError();
    if (application == 0 && tables.integer(0) == 0)
        return createSchema() ? QString() : db->lastError();
    if (application != ApplicationId)
        return QStringLiteral(u"پروندهٔ برنامهٔ دیگری است");
    Statement version(db.get(), QStringLiteral("PRAGMA user_version;"));
    if (version.next() && version.integer(0) > SchemaVersion)
        return QStringLiteral("newer");
    Statement check(db.get(), QStringLiteral("PRAGMA quick_check;"));
    if (!check.next())
        return db->lastError();
    if (check.text(0) != QLatin1String("ok"))
        return check.text(0);
    Statement columns(db.get(), QLatin1String("SELECT ") + Columns + QLatin1String(" FROM notes LIMIT 0;"));
    if (!columns.prepared())
        return db->lastError();
    return QString();
}

bool NotesStore::createSchema()
{
    Transaction transaction(db.get());
    return transaction.began() && db->run(Schema)
        && db->run(QStringLiteral("PRAGMA application_id = %1;").arg(ApplicationId))
        && db->run(QStringLiteral("PRAGMA user_version = %1;").arg(SchemaVersion)) && transaction.commit();
}

QList<StudyNote> NotesStore::all() const
{
    return read(QString(), QString());
}

QList<StudyNote> NotesStore::forText(const QString &textId) const
{
    return read(QStringLiteral("WHERE textId = ?1"), textId);
}

QList<StudyNote> NotesStore::read(const QString &where, const QString &value) const
{
    QList<StudyNote> notes;
    if (!db)
        return notes;
    Statement query(db.get(),
                    QLatin1String("SELECT ") + Columns + QLatin1String(" FROM notes ") + where
                        + QLatin1String(" ORDER BY created DESC, row DESC;"));
    if (!where.isEmpty())
        query.bind(1, value);
    // What the file holds is held to the bounds a note has, whoever wrote it.
    while (query.next()) {
        StudyNote note;
        note.row = query.integer(0);
        note.uid = bounded(query.text(1), 200);
        note.textId = bounded(query.text(2), StudyNote::MaxIdLength);
        note.anchor.quote = bounded(query.text(3), TextAnchor::MaxQuote);
        note.anchor.before = bounded(query.text(4), TextAnchor::ContextLength);
        note.anchor.after = bounded(query.text(5), TextAnchor::ContextLength);
        note.anchor.start = int(std::clamp<qint64>(query.integer(6), 0, 1 << 30));
        note.anchor.end = int(std::clamp<qint64>(query.integer(7), note.anchor.start, 1 << 30));
        const qint64 colour = query.integer(8);
        note.colour = colour >= 0 && colour < StudyNote::ColourCount ? StudyNote::Colour(colour)
                                                                     : StudyNote::Colour::Yellow;
        note.note = bounded(query.text(9), StudyNote::MaxNote);
        note.reference = bounded(query.text(10), StudyNote::MaxReference);
        note.created = timeOf(query.text(11));
        note.modified = timeOf(query.text(12));
        notes.append(note);
    }
    return notes;
}

bool NotesStore::insert(const StudyNote &note, qint64 *row)
{
    Statement statement(db.get(),
                        QLatin1String("INSERT INTO notes (") + Columns.section(QLatin1Char(','), 1)
                            + QLatin1String(") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12);"));
    statement.bind(1, note.uid);
    statement.bind(2, note.textId);
    statement.bind(3, note.anchor.quote);
    statement.bind(4, note.anchor.before);
    statement.bind(5, note.anchor.after);
    statement.bind(6, qint64(note.anchor.start));
    statement.bind(7, qint64(note.anchor.end));
    statement.bind(8, qint64(note.colour));
    statement.bind(9, note.note);
    statement.bind(10, note.reference);
    statement.bind(11, textOf(note.created));
    statement.bind(12, textOf(note.modified));
    if (!statement.run())
        return false;
    if (row)
        *row = sqlite3_last_insert_rowid(db->handle);
    return true;
}

bool NotesStore::store(const StudyNote &note)
{
    Statement statement(db.get(),
                        QStringLiteral("UPDATE notes SET quote = ?1, before = ?2, after = ?3, start = ?4, "
                                       "end = ?5, colour = ?6, note = ?7, reference = ?8, modified = ?9 "
                                       "WHERE row = ?10;"));
    statement.bind(1, note.anchor.quote);
    statement.bind(2, note.anchor.before);
    statement.bind(3, note.anchor.after);
    statement.bind(4, qint64(note.anchor.start));
    statement.bind(5, qint64(note.anchor.end));
    statement.bind(6, qint64(note.colour));
    statement.bind(7, note.note);
    statement.bind(8, note.reference);
    statement.bind(9, textOf(note.modified));
    statement.bind(10, note.row);
    return statement.run() && statement.changes() == 1;
}

bool NotesStore::add(StudyNote &note)
{
    if (note.anchor.isEmpty() || note.textId.isEmpty() || !ensureFile())
        return false;
    StudyNote stored = note;
    if (stored.uid.isEmpty())
        stored.uid = StudyNote::newUid();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!stored.created.isValid())
        stored.created = now;
    if (!stored.modified.isValid())
        stored.modified = stored.created;
    Transaction transaction(db.get());
    if (!transaction.began() || !insert(stored, &stored.row) || !transaction.commit())
        return false;
    note = stored;
    emit changed();
    return true;
}

bool NotesStore::update(StudyNote &note)
{
    if (note.row <= 0 || !db)
        return false;
    StudyNote stored = note;
    stored.modified = QDateTime::currentDateTimeUtc();
    Transaction transaction(db.get());
    if (!transaction.began() || !store(stored) || !transaction.commit())
        return false;
    note = stored;
    emit changed();
    return true;
}

bool NotesStore::remove(qint64 row)
{
    if (!db)
        return false;
    Transaction transaction(db.get());
    if (!transaction.began())
        return false;
    Statement statement(db.get(), QStringLiteral("DELETE FROM notes WHERE row = ?1;"));
    statement.bind(1, row);
    if (!statement.run() || statement.changes() != 1 || !transaction.commit())
        return false;
    emit changed();
    return true;
}

std::optional<NotesStore::Merged> NotesStore::merge(const QList<StudyNote> &notes)
{
    if (!ensureFile())
        return std::nullopt;
    QList<StudyNote> held = all();
    Merged merged;
    Transaction transaction(db.get());
    if (!transaction.began())
        return std::nullopt;
    for (const StudyNote &incoming : notes) {
        auto same = std::find_if(held.begin(), held.end(), [&incoming](const StudyNote &note) {
            return (!incoming.uid.isEmpty() && note.uid == incoming.uid)
                || (note.textId == incoming.textId && note.anchor.quote == incoming.anchor.quote
                    && note.anchor.start == incoming.anchor.start);
        });
        if (same == held.end()) {
            StudyNote added = incoming;
            if (added.uid.isEmpty())
                added.uid = StudyNote::newUid();
            const QDateTime now = QDateTime::currentDateTimeUtc();
            if (!added.created.isValid())
                added.created = now;
            if (!added.modified.isValid())
                added.modified = added.created;
            if (!insert(added, &added.row))
                return std::nullopt;
            held.append(added);
            ++merged.added;
            continue;
        }
        const bool differs = same->note != incoming.note || same->colour != incoming.colour;
        if (!differs || !incoming.modified.isValid() || incoming.modified <= same->modified) {
            ++merged.unchanged;
            continue;
        }
        same->note = incoming.note;
        same->colour = incoming.colour;
        same->modified = incoming.modified;
        if (!store(*same))
            return std::nullopt;
        ++merged.updated;
    }
    if (!transaction.commit())
        return std::nullopt;
    if (merged.added || merged.updated)
        emit changed();
    return merged;
}
