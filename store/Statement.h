#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class DBConnection;
struct sqlite3_stmt;

// One prepared statement on a connection, with values bound by position
// instead of written into the SQL text: the one way to run a statement many
// times, or with values that are too large to quote. Every failure is
// recorded in the connection's `errors`, like the connection's own calls.
class Statement
{
public:
    Statement(DBConnection *db, const QString &sql);
    ~Statement();

    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool prepared() const { return statement != nullptr; }

    // Positions count from 1, as in the engine. A value is bound as text,
    // the way a quoted literal would reach the engine.
    void bind(int position, const QString &value);
    void bindNull(int position);
    // A whole number as the engine's integer: for rowids.
    void bind(int position, qint64 value);
    // Bytes as the engine's blob: for digests.
    void bindBytes(int position, const QByteArray &value);
    // Binds column `column` of `from`'s current row as it was read: its text
    // bytes, or NULL.
    void bindColumn(int position, const Statement &from, int column);

    // Runs one step: true while a row is there. False at the end and on a
    // failure; failed() tells them apart.
    bool next();
    // Runs the statement to its end, then resets it for the next values;
    // false when it failed.
    bool run();
    // Makes the statement ready to run again; bound values stay.
    void reset();
    bool failed() const { return failure != 0; }
    // The rows the last finished run inserted, changed or deleted.
    int changes() const;
    // The engine's primary result code of the last failure, 0 when none.
    int failureCode() const { return failure; }

    bool isNull(int column) const;
    QString text(int column) const;
    QByteArray bytes(int column) const;
    qint64 integer(int column) const;

private:
    void fail();

    DBConnection *db;
    sqlite3_stmt *statement = nullptr;
    // The texts bound by position, which the engine reads in place.
    QList<QByteArray> held;
    int failure = 0;
};
