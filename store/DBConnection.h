#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// The one connection of the process. Every failure is recorded in `errors`
// and answered with a neutral result; nothing throws and nothing is shown.
// As everywhere in store/, the result says whether a call worked and
// lastError() says why it did not.
class DBConnection
{
public:
    explicit DBConnection(const QString &fileName);
    // Opened with the engine's `openFlags` (SQLITE_OPEN_*) instead of the
    // default read, write and create.
    DBConnection(const QString &fileName, int openFlags);
    ~DBConnection();

    DBConnection(const DBConnection &) = delete;
    DBConnection &operator=(const DBConnection &) = delete;

    // Writes `value` as one SQL string literal: single quotes around it,
    // every single quote inside doubled. The only way values reach SQL text.
    static QString quote(const QString &value);

    // How long a statement waits for a lock that another program holds (a
    // second window starting, a copy being written) before it fails.
    static constexpr int BusyTimeoutMs = 5000;
    // 0 makes a locked database fail at once.
    void setBusyTimeout(int milliseconds);

    // The file given when the connection was made.
    QString fileName() const { return file; }
    // Closes the connection and opens the file of the same name again, set
    // up as at the start: after a checked library took the old one's place.
    // False when it cannot be opened, the message then in `errors`.
    bool reopen();

    // Runs `sql` (one or more statements); false when it failed, the
    // engine's message then recorded in `errors`.
    bool run(const QString &sql);
    // The same run answered in text: `okText` on success, else the message.
    QString exec(const QString &sql, const QString &okText);
    QString selectValue(const QString &sql);
    // Column-major: one list per result column, each holding that column's
    // values in row order.
    QList<QStringList> select(const QString &sql);
    QString update(const QString &table, const QStringList &columns, const QStringList &values, const QString &column1,
                   const QString &value1, const QString &op, const QString &column2, const QString &value2,
                   const QString &column3, const QString &value3);
    QString setClause(const QStringList &columns, const QStringList &values) const;

    // The message of the last failure recorded, empty when there was none.
    QString lastError() const { return errors.value(errors.size() - 1); }

    QStringList errors;
    sqlite3 *handle = nullptr;

private:
    bool open();
    // Runs sqlite3_get_table; on failure records the message and returns false.
    bool getTable(const QString &sql, char ***table, int *rows, int *columns, bool emptyIsError);

    QString file;
    // The engine's SQLITE_OPEN_* flags it is opened with, again on reopen().
    int flags = 0;
};
