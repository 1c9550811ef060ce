#include "store/Seeding.h"

#include "store/DBConnection.h"
#include "store/Utility.h"

#include <sqlite3.h>

namespace {

QString countTables(DBConnection *db)
{
    return db->selectValue(QStringLiteral("SELECT count(name) FROM sqlite_master WHERE type='table' ;"));
}

} // namespace

int Seeding::tableCount(DBConnection *db)
{
    return countTables(db).toInt();
}

bool Seeding::seedIfNeeded(DBConnection *db, const Utility &utility)
{
    bool counted = false;
    const int tables = countTables(db).toInt(&counted);
    if (!counted)
        return false;
    if (tables >= 2)
        return true;
    const QString script = utility.readLines(QStringLiteral(":Data.sql")).join(QLatin1Char('\n'));
    const QString ok = QStringLiteral("ok");
    if (db->exec(script, ok) != ok && db->handle && !sqlite3_get_autocommit(db->handle))
        db->exec(QStringLiteral("ROLLBACK;"), ok);
    return true;
}
