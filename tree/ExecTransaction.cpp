#include "tree/ExecTransaction.h"

#include "store/DBConnection.h"

#include <sqlite3.h>

namespace {

const QString okText = QStringLiteral("ok");

void rollBack(DBConnection *db)
{
    // Some failures (a full disk, an I/O error) end the transaction already.
    if (db->handle && !sqlite3_get_autocommit(db->handle))
        db->exec(QStringLiteral("ROLLBACK;"), okText);
}

} // namespace

bool execTransaction(DBConnection *db, const QStringList &batch)
{
    // Without our own transaction (another one still open, no connection)
    // every statement would commit on its own: better to run none.
    if (db->exec(QStringLiteral("BEGIN TRANSACTION ;"), okText) != okText)
        return false;
    for (const QString &statement : batch) {
        if (db->exec(statement, okText) != okText) {
            rollBack(db);
            return false;
        }
    }
    if (db->exec(QStringLiteral("COMMIT;"), okText) != okText) {
        rollBack(db);
        return false;
    }
    return true;
}
