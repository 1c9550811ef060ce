#include "store/Seeding.h"

#include "store/DBConnection.h"
#include "store/Transaction.h"
#include "store/Utility.h"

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
    // The script brings its own BEGIN and COMMIT.
    if (!db->run(script))
        Transaction::rollBackOpen(db);
    return true;
}
