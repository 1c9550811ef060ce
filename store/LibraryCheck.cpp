#include "store/LibraryCheck.h"

#include "store/TableCodes.h"

#include <QFile>

#include <sqlite3.h>

namespace {

using LibraryCheck::Triggers;

// The first value `sql` returns, or an empty string with `error` and `code`
// set.
QString firstValue(sqlite3 *handle, const QString &sql, QString *error, int *code)
{
    sqlite3_stmt *statement = nullptr;
    QString value;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        *code = sqlite3_errcode(handle) & 0xff;
    } else {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_ROW) {
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        } else if (step != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
            *code = step & 0xff;
        }
    }
    sqlite3_finalize(statement);
    return value;
}

QString check(const QString &path, Triggers triggers)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return QStringLiteral("the received file is not a readable library");
    }
    LibraryCheck::defend(handle);
    const QString reason = LibraryCheck::examine(handle, triggers).reason;
    sqlite3_close(handle);
    return reason;
}

} // namespace

namespace LibraryCheck {

Finding examine(sqlite3 *handle, Triggers triggers)
{
    const QString notLibrary = QStringLiteral("the received file is not a readable library");
    QString error;
    int code = SQLITE_OK;
    QString reason;
    readMapped(handle);
    const QString tree = TableCodes::TreeTable;
    const QString text = tree + TableCodes::TextTableSuffix;
    if (firstValue(handle, QStringLiteral("PRAGMA integrity_check;"), &error, &code) != QLatin1String("ok")) {
        reason = notLibrary;
    } else if (firstValue(handle,
                          QLatin1String("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('") + tree
                              + QLatin1String("', '") + text + QLatin1String("');"),
                          &error, &code)
               != QLatin1String("2")) {
        reason = notLibrary + QLatin1String(" (its two tables are not both tables)");
    } else if (triggers == Triggers::Refused
               && firstValue(handle, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger';"),
                             &error, &code)
                   != QLatin1String("0")) {
        reason = notLibrary + QLatin1String(" (it holds triggers)");
    } else {
        // The columns the program reads, so that a library of another shape
        // is refused here rather than shown empty.
        const QString queries[] = {QLatin1String("SELECT id, Name, Parent_ID, Type, ordering, BookId FROM ") + tree
                                       + QLatin1String(" LIMIT 1;"),
                                   QLatin1String("SELECT idText, Text, BookId FROM ") + text
                                       + QLatin1String(" LIMIT 1;")};
        for (const QString &query : queries) {
            firstValue(handle, query, &error, &code);
            if (!error.isEmpty())
                break;
        }
    }
    if (reason.isEmpty() && !error.isEmpty())
        reason = notLibrary + QLatin1String(" (") + error + QLatin1Char(')');
    return {reason, reason.isEmpty() ? SQLITE_OK : code};
}

QString refusal(const QString &path)
{
    return check(path, Triggers::Refused);
}

QString unreadable(const QString &path)
{
    return check(path, Triggers::Allowed);
}

void defend(sqlite3 *handle)
{
    if (!handle)
        return;
    // These settings belong to the connection and are not stored in the file, so every newly
    // opened handle needs them before its first query.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_exec(handle, "PRAGMA trusted_schema = OFF;", nullptr, nullptr, nullptr);
}

void readMapped(sqlite3 *handle)
{
    // A gigabyte of address space; a larger library is read the usual way
    // beyond it. The engine caps it at what it was built to allow.
    if (handle)
        sqlite3_exec(handle, "PRAGMA mmap_size = 1073741824;", nullptr, nullptr, nullptr);
}

} // namespace LibraryCheck
