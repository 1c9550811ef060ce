/*
 * Puts questions to a file in a fixed order and returns the reason of the first one that fails.
 * The file system is asked first, then one connection serves for the integrity, table and column
 * checks. An empty string means that nothing failed.
 */
#include "updater/MergeableLibrary.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"

#include <QFileInfo>

QString MergeableLibrary::problem(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return QStringLiteral("the file is missing");
    if (!info.isFile())
        return QStringLiteral("not a plain file");
    DBConnection db(fileName);
    if (!db.handle)
        return QStringLiteral("cannot be opened: ") + db.errors.value(0);
    // Keeps SQL functions and virtual tables not marked harmless from being used by the file's own
    // schema.
    db.exec(QStringLiteral("PRAGMA trusted_schema = OFF;"), QStringLiteral("ok"));

    const QString integrity = db.selectValue(QStringLiteral("PRAGMA integrity_check;"));
    if (integrity != QLatin1String("ok"))
        return QStringLiteral("integrity check failed: ")
            + (integrity.isEmpty() ? db.errors.value(db.errors.size() - 1) : integrity);

    const QString tree = TableCodes::TreeTable;
    const QString texts = tree + TableCodes::TextTableSuffix;
    const QString tables
        = db.selectValue(QLatin1String("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (")
            + DBConnection::quote(tree) + QLatin1Char(',') + DBConnection::quote(texts) + QLatin1String(");"));
    if (tables != QLatin1String("2"))
        return QStringLiteral("the tables %1 and %2 are not both present").arg(tree, texts);

    const int before = db.errors.size();
    // SQLite resolves column names when it prepares a statement, so a missing column adds an error
    // even if the table is empty. Only growth counts: errors already in the list before these two
    // reads don't reject the file.
    db.select(QLatin1String("SELECT id, Name, Parent_ID, Type, rating, ordering, Date, BookId FROM ") + tree
        + QLatin1String(" LIMIT 1;"));
    db.select(QLatin1String("SELECT id, idText, Text, Page, BookId FROM ") + texts + QLatin1String(" LIMIT 1;"));
    if (db.errors.size() != before)
        return QStringLiteral("the tables cannot be read: ") + db.errors.constLast();
    return QString();
}
