#include "TreeFixture.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"

#include <QAbstractItemModel>
#include <QTest>

namespace TreeFixture {

namespace {

QString q(const QString &value)
{
    return DBConnection::quote(value);
}

QString code(const QString &token)
{
    if (token == QLatin1String("top"))
        return TableCodes::TopLevel;
    if (token == QLatin1String("trash"))
        return TableCodes::Trash;
    if (token == QLatin1String("books"))
        return TableCodes::UserBooks;
    return token;
}

void dumpLevel(const QAbstractItemModel &model, const QModelIndex &parent, int depth, QStringList &lines)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        lines.append(QString(2 * depth, QLatin1Char(' ')) + model.index(row, 1, parent).data().toString());
        dumpLevel(model, model.index(row, 0, parent), depth + 1, lines);
    }
}

void queryLevel(DBConnection &db, const QString &parent, int depth, QStringList &lines)
{
    const QList<QStringList> rows = db.select(
        "Select Name,id,Parent_ID,Type,BookID From table1 Where Parent_ID =" + q(parent) + " ORDER BY ordering ASC;");
    // select answers by column, so rows[1] is the list of ids and rows[3] the list of types. For a
    // folder without children value(1) gives an empty list, which ends the recursion there.
    for (int row = 0; row < rows.value(1).size(); ++row) {
        lines.append(QString(2 * depth, QLatin1Char(' ')) + rows[1][row]);
        if (rows[3][row] == TableCodes::FolderType)
            queryLevel(db, rows[1][row], depth + 1, lines);
    }
}

} // namespace

void addRows(DBConnection &db, const QStringList &rows)
{
    QString sql = "BEGIN;";
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        // A bar inside a name would give six fields and stop here. The macro only returns from
        // this function, before any SQL has run.
        QVERIFY2(f.size() == 5, qPrintable(row));
        const QString type = f[3] == QLatin1String("F") ? TableCodes::FolderType : TableCodes::TextType;
        sql += "INSERT INTO table1 VALUES(" + q(f[0]) + "," + q(f[1]) + "," + q(code(f[2])) + "," + q(type) + ",'',"
            + f[4] + ",'2012-05-19 03:18:01','');";
        if (type == TableCodes::TextType)
            sql += "INSERT INTO table1Value VALUES(" + q(f[0]) + "," + q(f[0]) + "," + q("text of " + f[0])
                + ",'','');";
    }
    QCOMPARE(db.exec(sql + "COMMIT;", "ok"), QStringLiteral("ok"));
}

void writeLibrary(DBConnection &db, const QStringList &rows)
{
    QCOMPARE(db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, "
                     "ordering NUMERIC, Date DATE, BookId NUMERIC);"
                     "CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);",
                     "ok"),
             QStringLiteral("ok"));
    addRows(db, rows);
}

QStringList dump(const QAbstractItemModel &model)
{
    QStringList lines;
    dumpLevel(model, QModelIndex(), 0, lines);
    return lines;
}

QStringList expectedByQueries(DBConnection &db, bool trashMode)
{
    QStringList lines;
    queryLevel(db, trashMode ? TableCodes::Trash : TableCodes::TopLevel, 0, lines);
    // The user's books are not in the trash.
    if (trashMode)
        return lines;
    lines.append(TableCodes::UserBooks);
    queryLevel(db, TableCodes::UserBooks, 1, lines);
    return lines;
}

QModelIndex indexOfId(const QAbstractItemModel &model, const QString &id)
{
    const QModelIndexList hits = model.match(model.index(0, 1), Qt::DisplayRole, id, 1,
                                             Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? QModelIndex() : hits.first().siblingAtColumn(0);
}

} // namespace TreeFixture
