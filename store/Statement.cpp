#include "store/Statement.h"

#include "store/DBConnection.h"

#include <sqlite3.h>

#include <utility>

Statement::Statement(DBConnection *db, const QString &sql)
    : db(db)
{
    if (!db->handle) {
        db->errors.append(QStringLiteral("no database connection"));
        failure = SQLITE_MISUSE;
        return;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db->handle, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        // Comes first because it reads the connection's current error, which a later engine call
        // may replace.
        fail();
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(statement);
}

void Statement::bind(int position, const QString &value)
{
    if (!statement)
        return;
    // Kept until the position is bound again or the statement goes, so that
    // the engine reads the text where it is instead of copying it.
    const bool inRange = position >= 1 && position <= sqlite3_bind_parameter_count(statement);
    QByteArray text = value.toUtf8();
    if (inRange) {
        if (held.size() < position)
            held.resize(position);
        held[position - 1] = std::move(text);
    }
    const QByteArray &bound = inRange ? held.at(position - 1) : text;
    if (sqlite3_bind_text64(statement, position, bound.constData(), sqlite3_uint64(bound.size()),
                            inRange ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8)
        != SQLITE_OK)
        fail();
}

void Statement::bindNull(int position)
{
    if (statement && sqlite3_bind_null(statement, position) != SQLITE_OK)
        fail();
}

void Statement::bind(int position, qint64 value)
{
    if (statement && sqlite3_bind_int64(statement, position, value) != SQLITE_OK)
        fail();
}

void Statement::bindBytes(int position, const QByteArray &value)
{
    if (statement
        && sqlite3_bind_blob64(statement, position, value.constData(), sqlite3_uint64(value.size()), SQLITE_TRANSIENT)
            != SQLITE_OK)
        fail();
}

void Statement::bindColumn(int position, const Statement &from, int column)
{
    if (!statement)
        return;
    if (from.isNull(column)) {
        bindNull(position);
        return;
    }
    // The text pointer first, then its length: the engine's documented order.
    const unsigned char *text = sqlite3_column_text(from.statement, column);
    const int size = sqlite3_column_bytes(from.statement, column);
    // Copied as well: the pointer belongs to `from` and lasts only until that statement moves on.
    if (sqlite3_bind_text64(statement, position, reinterpret_cast<const char *>(text), sqlite3_uint64(size),
                            SQLITE_TRANSIENT, SQLITE_UTF8)
        != SQLITE_OK)
        fail();
}

bool Statement::next()
{
    // A failed bind also stops here, so the statement does not run with a value missing.
    if (!statement || failure)
        return false;
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW)
        return true;
    if (step != SQLITE_DONE)
        fail();
    return false;
}

bool Statement::run()
{
    while (next()) { }
    // The engine refuses new values on a statement that has been stepped and not reset.
    reset();
    return !failure;
}

void Statement::reset()
{
    if (statement)
        sqlite3_reset(statement);
}

int Statement::changes() const
{
    return statement ? sqlite3_changes(db->handle) : 0;
}

bool Statement::isNull(int column) const
{
    return !statement || sqlite3_column_type(statement, column) == SQLITE_NULL;
}

QString Statement::text(int column) const
{
    return QString::fromUtf8(bytes(column));
}

QByteArray Statement::bytes(int column) const
{
    if (!statement)
        return QByteArray();
    const unsigned char *text = sqlite3_column_text(statement, column);
    return QByteArray(reinterpret_cast<const char *>(text), sqlite3_column_bytes(statement, column));
}

qint64 Statement::integer(int column) const
{
    return statement ? sqlite3_column_int64(statement, column) : 0;
}

void Statement::fail()
{
    // The low byte is the primary code: 517 (SQLITE_BUSY_SNAPSHOT) becomes 5 (SQLITE_BUSY). A 0 is
    // replaced below so that failed() still holds.
    failure = sqlite3_errcode(db->handle) & 0xff;
    if (failure == SQLITE_OK)
        failure = SQLITE_ERROR;
    db->errors.append(QString::fromUtf8(sqlite3_errmsg(db->handle)));
}
