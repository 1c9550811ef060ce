#include "PatchFixtures.h"

#include "store/DBConnection.h"
#include "store/PatchMaker.h"
#include "store/PublisherRows.h"
#include "store/TableCodes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

namespace PatchFixtures {

namespace {

QString q(const QString &value)
{
    return DBConnection::quote(value);
}

// Written with an escaped question mark, or the compiler warns about trigraphs.
const QString separator = QStringLiteral("<?\?>");

} // namespace

QString addedBookSql(const QString &word)
{
    QString sql = QStringLiteral("INSERT INTO table1 VALUES(600000001,'کتاب تازه',0,0,'',6,'2024-03-01 10:00:00','');");
    for (int k = 1; k <= 3; ++k) {
        const QString id = QString::number(600000001 + k);
        sql += QStringLiteral(
                   "INSERT INTO table1 VALUES(%1,'بخش %2',600000001,1,'',%2,'2024-03-01 10:00:00',600000001);")
                   .arg(id)
                   .arg(k);
        sql += QStringLiteral("INSERT INTO table1Value VALUES(%1,%1,%2,'',600000001);")
                   .arg(id, q(QStringLiteral("متن بخش %1 با واژه‌ی %2 در میان").arg(k).arg(word)));
    }
    return sql;
}

QList<Change> publisherChanges()
{
    return {
        {"a text rewritten",
         QStringLiteral("UPDATE table1Value SET Text = Text || ' و سطری افزوده' "
                        "WHERE idText = 522442374;")},
        {"a book added", addedBookSql(QStringLiteral("نوبرگ"))},
        {"a book removed",
         QStringLiteral("DELETE FROM table1Value WHERE idText IN (SELECT id FROM table1 "
                        "WHERE Parent_ID = 521072886); DELETE FROM table1 WHERE Parent_ID = "
                        "521072886 OR id = 521072886;")},
        {"a row renamed and moved",
         QStringLiteral("UPDATE table1 SET Name = 'نام تازه', Parent_ID = 522442372, "
                        "ordering = 9 WHERE id = 522442375;")},
        {"a second text for an item",
         QStringLiteral("INSERT INTO table1Value VALUES(522442390,522442376,"
                        "'متن دوم',NULL,522442372);")},
        // Values told apart by their type only: an empty text for NULL.
        {"a NULL made empty", QStringLiteral("UPDATE table1 SET BookId = '' WHERE id = 522442376;")},
        // The publisher's new book takes the id of the user's own: the
        // user's book is given fresh ids, as the updater gives them.
        {"a book at the user's book id",
         QStringLiteral("INSERT INTO table1 VALUES(1299999910,'کتاب ناشر',0,0,'',7,'2024-03-01 10:00:00','');"
                        "INSERT INTO table1 VALUES(1299999911,'بخش ناشر',1299999910,1,'',1,'2024-03-01 10:00:00',"
                        "1299999910);"
                        "INSERT INTO table1Value VALUES(1299999911,1299999911,'متن ناشر','',1299999910);")},
    };
}

void addUserContributions(DBConnection &db)
{
    const QString book = UserBookId;
    QString sql = QLatin1String("BEGIN; INSERT INTO table1 VALUES(") + book + QLatin1Char(',') + q(UserBookName)
        + QLatin1String(",12,0,'',1,DATETIME('NOW'),'');");
    const QStringList texts{QStringLiteral("متن 'یک'\nدوم"), QStringLiteral("متن دو")};
    for (int k = 1; k <= texts.size(); ++k) {
        const QString id = QString::number(book.toLongLong() + k);
        sql += QStringLiteral("INSERT INTO table1 VALUES(%1,'فصل %2',%3,1,'',%2,DATETIME('NOW'),%3);")
                   .arg(id)
                   .arg(k)
                   .arg(book);
        sql += QLatin1String("INSERT INTO table1Value (id, idText, Text, BookId) VALUES(") + id + QLatin1Char(',') + id
            + QLatin1Char(',') + q(texts.at(k - 1)) + QLatin1Char(',') + book + QLatin1String(");");
    }
    const QString weblog = QStringLiteral("وبلاگ من") + separator + QStringLiteral("توضیح") + separator
        + QStringLiteral("http://example.invalid/blog") + separator;
    const QString picture = QStringLiteral("عکس من") + separator + QStringLiteral("mine.jpg") + separator
        + QStringLiteral("http://example.invalid/mine.jpg") + separator;
    sql += QLatin1String("INSERT INTO table1Value (Text, BookId) VALUES(") + q(weblog) + QLatin1String(",124);");
    sql += QLatin1String("INSERT INTO table1Value (Text, BookId) VALUES(") + q(picture) + QLatin1String(",123);");
    QVERIFY2(db.run(sql + QLatin1String("COMMIT;")), qPrintable(db.lastError()));
}

QStringList userRowsOf(DBConnection &db)
{
    QStringList rows;
    const QList<QStringList> tree = db.select(QStringLiteral(
        "WITH RECURSIVE own(id) AS (SELECT id FROM table1 WHERE Parent_ID = 12 UNION SELECT t.id FROM table1 t "
        "JOIN own ON t.Parent_ID = own.id) SELECT t.Name || '|' || t.Type || '|' || coalesce(v.Text, '') FROM "
        "table1 t LEFT JOIN table1Value v ON v.idText = t.id WHERE t.id IN (SELECT id FROM own);"));
    rows << tree.value(0);
    const QList<QStringList> records = db.select(
        QStringLiteral("SELECT 'record|' || BookId || '|' || Text FROM table1Value WHERE BookId IN (123, 124);"));
    rows << records.value(0);
    rows.sort();
    return rows;
}

void writeLibrary(const QString &path, const QString &sql)
{
    seedLibrary(path);
    if (sql.isEmpty())
        return;
    DBConnection db(path);
    QVERIFY2(db.run(QLatin1String("BEGIN;") + sql + QLatin1String("COMMIT;")), qPrintable(db.lastError()));
}

void writeReaderLibrary(const QString &path, const QString &sql)
{
    writeLibrary(path, sql);
    DBConnection db(path);
    addUserContributions(db);
}

QString rowsDigest(const QString &path)
{
    QString problem;
    const QString digest = PublisherRows::digestOfFile(path, &problem);
    [&] { QVERIFY2(!digest.isEmpty(), qPrintable(path + ": " + problem)); }();
    return digest;
}

LibraryPatch::About makePatch(const QString &older, const QString &newer, const QString &patchFile)
{
    const PatchMaker::Made made = PatchMaker::make(older, newer, patchFile);
    [&] {
        QVERIFY2(made.problem.isEmpty(), qPrintable(made.problem));
        QVERIFY(!made.same);
    }();
    return made.about;
}

QStringList rowsOf(DBConnection &db)
{
    QStringList rows;
    for (const QString &row : storeContents(db)) {
        const int table = row.indexOf(QLatin1Char('|'));
        const int rowId = row.indexOf(QLatin1Char('|'), table + 1);
        rows.append(row.left(table) + row.mid(rowId));
    }
    rows.sort();
    return rows;
}

QStringList filesLike(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
}

} // namespace PatchFixtures
