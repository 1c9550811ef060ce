#include "updater/LibraryRecode.h"

#include "store/LibraryCheck.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <sqlite3.h>

namespace {

// One connection, closed on every way out.
struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close(db); }
};

QString message(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

struct SchemaEntry
{
    QString type;
    QString name;
    QString sql;
};

// The tables first, then the indexes, as the file declares them; views and
// triggers are not the merge's and are left out.
QString readSchema(sqlite3 *db, QList<SchemaEntry> *entries)
{
    sqlite3_stmt *read = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE "
                           "'sqlite_%' AND type IN ('table', 'index') ORDER BY type = 'index', rowid;",
                           -1, &read, nullptr)
        != SQLITE_OK)
        return message(db);
    int step;
    while ((step = sqlite3_step(read)) == SQLITE_ROW) {
        entries->append({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(read, 0))),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(read, 1))),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(read, 2)))});
    }
    sqlite3_finalize(read);
    return step == SQLITE_DONE ? QString() : message(db);
}

// Runs the one statement that declares `entry`: a schema read from a file
// from outside is text like any other, and runs only when it is one
// CREATE statement and nothing after it.
QString createOne(sqlite3 *db, const SchemaEntry &entry)
{
    const QByteArray sql = entry.sql.toUtf8();
    if (!entry.sql.trimmed().startsWith(QLatin1String("CREATE "), Qt::CaseInsensitive))
        return QStringLiteral("%1 is not declared by a CREATE statement").arg(entry.name);
    sqlite3_stmt *create = nullptr;
    const char *rest = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &create, &rest) != SQLITE_OK)
        return message(db);
    const bool alone = QByteArray(rest).trimmed().isEmpty();
    const int step = alone ? sqlite3_step(create) : SQLITE_MISUSE;
    sqlite3_finalize(create);
    if (!alone)
        return QStringLiteral("more than one statement declares %1").arg(entry.name);
    return step == SQLITE_DONE ? QString() : message(db);
}

QString copyRows(sqlite3 *from, sqlite3 *to, const QString &table)
{
    sqlite3_stmt *read = nullptr;
    sqlite3_stmt *write = nullptr;
    const QString select = QLatin1String("SELECT * FROM ") + quotedName(table) + QLatin1Char(';');
    if (sqlite3_prepare_v2(from, select.toUtf8().constData(), -1, &read, nullptr) != SQLITE_OK)
        return message(from);
    const int columns = sqlite3_column_count(read);
    QStringList places;
    for (int c = 1; c <= columns; ++c)
        places << QLatin1Char('?') + QString::number(c);
    const QString insert = QLatin1String("INSERT INTO ") + quotedName(table) + QLatin1String(" VALUES (")
        + places.join(QLatin1Char(',')) + QLatin1String(");");
    QString problem;
    if (sqlite3_prepare_v2(to, insert.toUtf8().constData(), -1, &write, nullptr) != SQLITE_OK)
        problem = message(to);
    int step = SQLITE_DONE;
    while (problem.isEmpty() && (step = sqlite3_step(read)) == SQLITE_ROW) {
        // Each value as it is stored; a text is turned into UTF-8 as it is bound.
        for (int c = 0; c < columns; ++c)
            sqlite3_bind_value(write, c + 1, sqlite3_column_value(read, c));
        if (sqlite3_step(write) != SQLITE_DONE)
            problem = message(to);
        sqlite3_reset(write);
    }
    if (problem.isEmpty() && step != SQLITE_DONE)
        problem = message(from);
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    return problem;
}

} // namespace

namespace LibraryRecode {

QString encodingOf(const QString &path)
{
    Handle handle;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return QString();
    LibraryCheck::defend(handle.db);
    sqlite3_stmt *read = nullptr;
    QString encoding;
    if (sqlite3_prepare_v2(handle.db, "PRAGMA encoding;", -1, &read, nullptr) == SQLITE_OK
        && sqlite3_step(read) == SQLITE_ROW)
        encoding = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(read, 0)));
    sqlite3_finalize(read);
    return encoding;
}

QString toUtf8(const QString &from, const QString &to)
{
    QString problem;
    {
        Handle source;
        Handle target;
        if (sqlite3_open_v2(QFile::encodeName(from).constData(), &source.db, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK)
            return message(source.db);
        LibraryCheck::defend(source.db);
        QFile::remove(to);
        if (sqlite3_open_v2(QFile::encodeName(to).constData(), &target.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK)
            return message(target.db);
        LibraryCheck::defend(target.db);
        QList<SchemaEntry> schema;
        problem = readSchema(source.db, &schema);
        // The copy is thrown away unless it is whole: no syncing meanwhile.
        if (problem.isEmpty()
            && sqlite3_exec(target.db,
                            "PRAGMA encoding = 'UTF-8'; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;",
                            nullptr, nullptr, nullptr)
                != SQLITE_OK)
            problem = message(target.db);
        for (const SchemaEntry &entry : std::as_const(schema)) {
            if (!problem.isEmpty())
                break;
            problem = createOne(target.db, entry);
            if (problem.isEmpty() && entry.type == QLatin1String("table"))
                problem = copyRows(source.db, target.db, entry.name);
        }
        if (problem.isEmpty() && sqlite3_exec(target.db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
            problem = message(target.db);
    }
    if (!problem.isEmpty())
        QFile::remove(to);
    return problem;
}

} // namespace LibraryRecode
