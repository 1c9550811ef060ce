#include "store/Transaction.h"

#include "store/DBConnection.h"

#include <sqlite3.h>

Transaction::Transaction(DBConnection *db)
    : db(db)
    , open(db->run(QStringLiteral("BEGIN IMMEDIATE;")))
{
}

Transaction::~Transaction()
{
    if (open)
        rollBackOpen(db);
}

bool Transaction::began() const
{
    return open;
}

bool Transaction::commit()
{
    // After a failed commit the destructor still rolls back, so that the
    // commit's message stays the connection's last error meanwhile.
    if (!open || !db->run(QStringLiteral("COMMIT;")))
        return false;
    open = false;
    return true;
}

void Transaction::rollBackOpen(DBConnection *db)
{
    if (db->handle && !sqlite3_get_autocommit(db->handle))
        db->run(QStringLiteral("ROLLBACK;"));
}
