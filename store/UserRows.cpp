#include "store/UserRows.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"

namespace {

QString codeList(std::initializer_list<QLatin1String> codes)
{
    QStringList quoted;
    for (const QLatin1String &code : codes)
        quoted << DBConnection::quote(code);
    return quoted.join(QLatin1Char(','));
}

} // namespace

namespace UserRows {

const QStringList &treeColumns()
{
    static const QStringList columns{QStringLiteral("id"),   QStringLiteral("Name"),   QStringLiteral("Parent_ID"),
                                     QStringLiteral("Type"), QStringLiteral("rating"), QStringLiteral("ordering"),
                                     QStringLiteral("Date"), QStringLiteral("BookId")};
    return columns;
}

const QStringList &textColumns()
{
    static const QStringList columns{QStringLiteral("id"), QStringLiteral("idText"), QStringLiteral("Text"),
                                     QStringLiteral("Page"), QStringLiteral("BookId")};
    return columns;
}

QString recordCodes()
{
    return codeList({TableCodes::UserPictureEntry, TableCodes::UserWeblogEntry});
}

QString nodeCodes()
{
    return codeList({TableCodes::TopLevel, TableCodes::UserBooks, TableCodes::Trash});
}

QString ownedTreeSql(const QString &schema, const QString &name)
{
    const QString tree = schema + QLatin1Char('.') + TableCodes::TreeTable;
    const QString codes = nodeCodes();
    // UNION, not UNION ALL: a cycle of parent links ends instead of recursing.
    return QLatin1String("CREATE TEMP TABLE ") + name
        + QLatin1String(" AS WITH RECURSIVE own(rid, id) AS (SELECT rowid, id FROM ") + tree
        + QLatin1String(" WHERE Parent_ID = ") + DBConnection::quote(TableCodes::UserBooks)
        + QLatin1String(" AND (id IS NULL OR id NOT IN (") + codes + QLatin1String("))")
        + QLatin1String(" UNION SELECT t.rowid, t.id FROM ") + tree
        + QLatin1String(" t JOIN own ON t.Parent_ID = own.id WHERE t.id NOT IN (") + codes
        + QLatin1String(")) SELECT rid, id FROM own;");
}

QString dropSql(const QString &name)
{
    return QLatin1String("DROP TABLE IF EXISTS temp.") + name + QLatin1Char(';');
}

QString textOfOwned(const QString &row, const QString &owned)
{
    return row + QLatin1String(".idText IN (SELECT id FROM temp.") + owned + QLatin1Char(')');
}

QString ownsText(const QString &row, const QString &owned)
{
    return QLatin1String("(coalesce(") + textOfOwned(row, owned) + QLatin1String(", 0) OR coalesce(") + row
        + QLatin1String(".BookId IN (") + recordCodes() + QLatin1String("), 0))");
}

} // namespace UserRows
