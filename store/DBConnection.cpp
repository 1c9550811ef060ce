#include "store/DBConnection.h"

#include <sqlite3.h>

namespace {

// SQLite keeps just the message of the latest call on a connection, so read it before making
// another.
QString engineMessage(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

const QString noConnection = QStringLiteral("no database connection");
// What update() answers when the statement ran.
const QString okText = QStringLiteral("ok");

} // namespace

DBConnection::DBConnection(const QString &fileName)
    : DBConnection(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
{
}

DBConnection::DBConnection(const QString &fileName, int openFlags)
    : file(fileName)
    , flags(openFlags)
{
    open();
}

DBConnection::~DBConnection()
{
    sqlite3_close(handle);
}

bool DBConnection::open()
{
    const QByteArray name = file.toUtf8();
    if (sqlite3_open_v2(name.constData(), &handle, flags, nullptr) != SQLITE_OK) {
        errors.append(engineMessage(handle));
        sqlite3_close(handle);
        handle = nullptr;
        return false;
    }
    sqlite3_busy_timeout(handle, BusyTimeoutMs);
    // With empty result callbacks a query without rows still reports its
    // columns, so select() returns one empty list per column.
    if (sqlite3_exec(handle, "PRAGMA empty_result_callbacks = ON;", nullptr, nullptr, nullptr) == SQLITE_OK)
        sqlite3_exec(handle, "PRAGMA show_datatypes = ON;", nullptr, nullptr, nullptr);
    return true;
}

bool DBConnection::reopen()
{
    // A statement still open elsewhere keeps the old file until it is
    // finalized; the connection itself lets go of it at once.
    sqlite3_close_v2(handle);
    handle = nullptr;
    return open();
}

// Doubles the quotes inside, so it's becomes 'it''s'. Meant for values, not for table or column
// names.
QString DBConnection::quote(const QString &value)
{
    QString literal = value;
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + literal + QLatin1Char('\'');
}

void DBConnection::setBusyTimeout(int milliseconds)
{
    if (handle)
        sqlite3_busy_timeout(handle, milliseconds);
}

// The text may hold several statements; execution stops at the first that fails, and outside a
// transaction the earlier ones stay in effect.
bool DBConnection::run(const QString &sql)
{
    if (!handle) {
        errors.append(noConnection);
        return false;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(handle, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        errors.append(engineMessage(handle));
        return false;
    }
    return true;
}

// run() appends a message on every failure, so the last entry exists and belongs to this call.
QString DBConnection::exec(const QString &sql, const QString &okText)
{
    return run(sql) ? okText : errors.constLast();
}

// On true the caller owns the table and must free it with sqlite3_free_table(); on false it is
// already freed and null.
bool DBConnection::getTable(const QString &sql, char ***table, int *rows, int *columns, bool emptyIsError)
{
    *table = nullptr;
    *rows = 0;
    *columns = 0;
    if (!handle) {
        errors.append(noConnection);
        return false;
    }
    char *message = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_get_table(handle, text.constData(), table, rows, columns, &message);
    // When an empty result counts as an error there is no engine message, and an empty string is
    // recorded.
    if (rc != SQLITE_OK || (emptyIsError && *rows == 0)) {
        errors.append(message ? QString::fromUtf8(message) : QString());
        sqlite3_free(message);
        sqlite3_free_table(*table);
        *table = nullptr;
        return false;
    }
    sqlite3_free(message);
    return true;
}

QString DBConnection::selectValue(const QString &sql)
{
    char **table;
    int rows, columns;
    // Asking for at least one row guarantees that table[columns] exists. With 3 columns, entries 0
    // to 2 are names and entry 3 is the value.
    if (!getTable(sql, &table, &rows, &columns, true))
        return QString();
    // Row 0 holds the column names; the first value follows them.
    const QString value = QString::fromUtf8(table[columns]);
    sqlite3_free_table(table);
    return value;
}

QList<QStringList> DBConnection::select(const QString &sql)
{
    char **table;
    int rows, columns;
    QList<QStringList> result;
    if (!getTable(sql, &table, &rows, &columns, false))
        return result;
    result.reserve(columns);
    // The library's table runs row by row, while the result is grouped by column. With 2 columns,
    // row 2 of column 1 is entry 2 * 2 + 1 = 5.
    for (int c = 0; c < columns; ++c) {
        QStringList column;
        column.reserve(rows);
        for (int r = 1; r <= rows; ++r)
            column.append(QString::fromUtf8(table[r * columns + c]));
        result.append(column);
    }
    sqlite3_free_table(table);
    return result;
}

// Needs a value for every column. Columns a, b with values 1, x give a='1',b='x'.
QString DBConnection::setClause(const QStringList &columns, const QStringList &values) const
{
    QStringList assignments;
    assignments.reserve(columns.size());
    for (int i = 0; i < columns.size(); ++i)
        assignments.append(columns.at(i) + QLatin1Char('=') + quote(values.at(i)));
    return assignments.join(QLatin1Char(','));
}

// All conditions share `op`. A third column brings in the second as well, so both must then be
// given. The answer is "ok" even when no row matched.
QString DBConnection::update(const QString &table, const QStringList &columns, const QStringList &values,
                             const QString &column1, const QString &value1, const QString &op, const QString &column2,
                             const QString &value2, const QString &column3, const QString &value3)
{
    const auto condition = [&op](const QString &column, const QString &value) {
        return column + QLatin1Char(' ') + op + QLatin1Char(' ') + quote(value);
    };
    QString sql = QLatin1String("UPDATE ") + table + QLatin1String(" SET ") + setClause(columns, values)
        + QLatin1String(" WHERE ") + condition(column1, value1);
    if (!column3.isEmpty())
        sql += QLatin1String(" AND ") + condition(column2, value2) + QLatin1String(" AND ")
            + condition(column3, value3);
    else if (!column2.isEmpty())
        sql += QLatin1String(" AND ") + condition(column2, value2);
    return exec(sql + QLatin1Char(';'), okText);
}
