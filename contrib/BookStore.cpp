#include "contrib/BookStore.h"

#include "contrib/BookText.h"
#include "store/DBConnection.h"
#include "store/TableCodes.h"
#include "store/Utility.h"

#include <sqlite3.h>

#include <limits>

namespace {

const QString okText = QStringLiteral("ok");
const QString treeTable = TableCodes::TreeTable;
const QString textTable = treeTable + TableCodes::TextTableSuffix;

// One more than the largest ordering below `parentId`; orderings that are
// not numbers count as 0, and so does a parent without children.
qint64 nextOrdering(DBConnection *db, const QString &parentId)
{
    const qint64 largest = db->selectValue(QLatin1String("SELECT max(CAST(ordering AS INTEGER)) FROM ") + treeTable
                                           + QLatin1String(" WHERE Parent_ID =") + DBConnection::quote(parentId)
                                           + QLatin1Char(';'))
                               .toLongLong();
    return largest < std::numeric_limits<qint64>::max() ? largest + 1 : largest;
}

QString treeRow(const QString &id, const QString &name, const QString &parentId, QLatin1String type, qint64 ordering,
                const QString &bookId)
{
    return QLatin1String("INSERT INTO ") + treeTable
        + QLatin1String(" (id, Name, Parent_ID, Type, rating, ordering, Date, BookId) VALUES (")
        + DBConnection::quote(id) + QLatin1Char(',') + DBConnection::quote(name) + QLatin1Char(',')
        + DBConnection::quote(parentId) + QLatin1Char(',') + DBConnection::quote(type) + QLatin1String(",'',")
        + DBConnection::quote(QString::number(ordering)) + QLatin1String(",DATETIME('NOW'),")
        + DBConnection::quote(bookId) + QLatin1String(");");
}

QString textRow(const QString &id, const QString &text, const QString &bookId)
{
    // id and idText both take the id of the section's tree row, which ties the text to its item.
    return QLatin1String("INSERT INTO ") + textTable + QLatin1String(" (id, idText, Text, BookId) VALUES (")
        + DBConnection::quote(id) + QLatin1Char(',') + DBConnection::quote(id) + QLatin1Char(',')
        + DBConnection::quote(text) + QLatin1Char(',') + DBConnection::quote(bookId) + QLatin1String(");");
}

BookStore::Result failed(DBConnection *db, const QString &message)
{
    // Some failures end the transaction on their own; a second rollback would
    // only add a needless error.
    if (db->handle && !sqlite3_get_autocommit(db->handle))
        db->exec(QStringLiteral("ROLLBACK;"), okText);
    BookStore::Result result;
    result.error = message;
    return result;
}

} // namespace

BookStore::Result BookStore::store(DBConnection *db, const Utility &utility, const BookText &book)
{
    // IMMEDIATE takes the write lock first: a locked library fails here,
    // before any id is chosen.
    QString outcome = db->exec(QStringLiteral("BEGIN IMMEDIATE;"), okText);
    if (outcome != okText)
        return failed(db, outcome);

    const QString bookId = utility.newIdRun(db, treeTable, int(book.sections.size()) + 1);
    if (bookId.isEmpty())
        return failed(db, QStringLiteral("no free run of ids"));
    const qint64 first = bookId.toLongLong();

    outcome = db->exec(treeRow(bookId, book.name, TableCodes::UserBooks, TableCodes::FolderType,
                               nextOrdering(db, TableCodes::UserBooks), QString()),
                       okText);
    if (outcome != okText)
        return failed(db, outcome);

    for (qsizetype k = 1; k <= book.sections.size(); ++k) {
        const BookSection &section = book.sections.at(k - 1);
        const QString id = QString::number(first + k);
        // Read after the previous section was written: the sections number 1, 2, 3 in text order.
        outcome = db->exec(treeRow(id, section.title, bookId, TableCodes::TextType, nextOrdering(db, bookId), bookId),
                           okText);
        if (outcome == okText)
            outcome = db->exec(textRow(id, section.text, bookId), okText);
        if (outcome != okText)
            return failed(db, outcome);
    }

    outcome = db->exec(QStringLiteral("COMMIT;"), okText);
    if (outcome != okText)
        return failed(db, outcome);
    Result result;
    result.stored = true;
    result.bookId = bookId;
    return result;
}
