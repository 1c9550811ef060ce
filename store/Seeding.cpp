#include "store/Seeding.h"

#include "store/DBConnection.h"
#include "store/Utility.h"

#include <sqlite3.h>

int Seeding::tableCount(DBConnection *db)
{
    return db->selectValue(QStringLiteral("SELECT count(name) FROM sqlite_master WHERE type='table' ;")).toInt();
}

void Seeding::seedIfNeeded(DBConnection *db, const Utility &utility)
{
    if (tableCount(db) >= 2)
        return;
    const QString script = utility.readLines(QStringLiteral(":Data.sql")).join(QLatin1Char('\n'));
    const QString ok = QStringLiteral("ok");
    if (db->exec(script, ok) != ok && db->handle && !sqlite3_get_autocommit(db->handle))
        db->exec(QStringLiteral("ROLLBACK;"), ok);
}
