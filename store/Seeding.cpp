#include "store/Seeding.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"
#include "store/Transaction.h"
#include "store/Utility.h"

#include <sqlite3.h>

#include <iterator>

namespace {

QString countTables(DBConnection *db)
{
    return db->selectValue(QStringLiteral("SELECT count(name) FROM sqlite_master WHERE type='table' ;"));
}

struct LookupIndex
{
    QLatin1String name;
    bool textTable;
    QLatin1String column;
};

const LookupIndex lookupIndexes[] = {
    {QLatin1String("table1_id"), false, QLatin1String("id")},
    {QLatin1String("table1_Parent_ID"), false, QLatin1String("Parent_ID")},
    {QLatin1String("table1Value_idText"), true, QLatin1String("idText")},
    // A new book's ids are checked against the texts' own ids too.
    {QLatin1String("table1Value_id"), true, QLatin1String("id")},
    // The user records are found by their code, which is stored after each
    // long text: without an index every text is read to reach it.
    {QLatin1String("table1Value_BookId"), true, QLatin1String("BookId")},
};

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
    if (tables < 2) {
        const QString script = utility.readLines(QStringLiteral(":Data.sql")).join(QLatin1Char('\n'));
        // The script brings its own BEGIN and COMMIT.
        if (!db->run(script))
            Transaction::rollBackOpen(db);
    }
    addIndexes(db);
    return true;
}

void Seeding::addIndexes(DBConnection *db)
{
    if (!db || !db->handle)
        return;
    const QString tree = TableCodes::TreeTable;
    const QString texts = tree + TableCodes::TextTableSuffix;
    QStringList names;
    QString sql = QStringLiteral("BEGIN;");
    for (const LookupIndex &index : lookupIndexes) {
        names.append(DBConnection::quote(index.name));
        sql += QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3);")
                   .arg(index.name, index.textTable ? texts : tree, index.column);
    }
    sql += QStringLiteral("COMMIT;");
    // Asked first, so that opening an indexed library never writes to it.
    const QString present = db->selectValue(
        QLatin1String("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN (")
        + names.join(QLatin1Char(',')) + QLatin1String(");"));
    if (present.toInt() == int(std::size(lookupIndexes)))
        return;
    // Straight to the engine: the connection would record a read-only
    // file's refusal as an error, and a library without the two tables
    // (refused, or not ours) simply keeps going without indexes.
    if (sqlite3_exec(db->handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK
        && !sqlite3_get_autocommit(db->handle))
        sqlite3_exec(db->handle, "ROLLBACK;", nullptr, nullptr, nullptr);
}
