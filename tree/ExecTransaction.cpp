#include "tree/ExecTransaction.h"

#include "store/DBConnection.h"
#include "store/Transaction.h"

bool execTransaction(DBConnection *db, const QStringList &batch)
{
    // Without our own transaction (another one still open, no connection)
    // every statement would commit on its own: better to run none.
    Transaction transaction(db);
    if (!transaction.began())
        return false;
    for (const QString &statement : batch) {
        if (!db->run(statement))
            return false;
    }
    return transaction.commit();
}
