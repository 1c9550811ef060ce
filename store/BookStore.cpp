#include "store/BookStore.h"

#include "store/BookText.h"
#include "store/DBConnection.h"
#include "store/Ordering.h"
#include "store/TableCodes.h"
#include "store/Transaction.h"
#include "store/Utility.h"

namespace {

const QString treeTable = TableCodes::TreeTable;
const QString textTable = treeTable + TableCodes::TextTableSuffix;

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
    return QLatin1String("INSERT INTO ") + textTable + QLatin1String(" (id, idText, Text, BookId) VALUES (")
        + DBConnection::quote(id) + QLatin1Char(',') + DBConnection::quote(id) + QLatin1Char(',')
        + DBConnection::quote(text) + QLatin1Char(',') + DBConnection::quote(bookId) + QLatin1String(");");
}

BookStore::Result failed(const QString &message)
{
    BookStore::Result result;
    result.error = message;
    return result;
}

} // namespace

BookStore::Result BookStore::store(DBConnection *db, const Utility &utility, const BookText &book)
{
    // Begun before any id is chosen: a locked library fails here.
    Transaction transaction(db);
    if (!transaction.began())
        return failed(db->errors.constLast());

    const QString bookId = utility.newIdRun(db, treeTable, int(book.sections.size()) + 1);
    if (bookId.isEmpty())
        return failed(QStringLiteral("no free run of ids"));
    const qint64 first = bookId.toLongLong();

    if (!db->run(treeRow(bookId, book.name, TableCodes::UserBooks, TableCodes::FolderType,
                         Ordering::next(db, treeTable, TableCodes::UserBooks), QString())))
        return failed(db->errors.constLast());

    // The book is new, so its sections follow one another from the first
    // ordering on; read once, since each read scans the siblings. All rows go
    // to the engine as one statement list.
    qint64 ordering = Ordering::next(db, treeTable, bookId);
    QString statements;
    for (qsizetype k = 1; k <= book.sections.size(); ++k) {
        const BookSection &section = book.sections.at(k - 1);
        const QString id = QString::number(first + k);
        statements += treeRow(id, section.title, bookId, TableCodes::TextType, ordering, bookId);
        statements += textRow(id, section.text, bookId);
        ordering = Ordering::after(QString::number(ordering));
    }
    if (!statements.isEmpty() && !db->run(statements))
        return failed(db->errors.constLast());

    if (!transaction.commit())
        return failed(db->errors.constLast());
    Result result;
    result.stored = true;
    result.bookId = bookId;
    for (qsizetype k = 0; k <= book.sections.size(); ++k)
        result.itemIds.append(QString::number(first + k));
    return result;
}
