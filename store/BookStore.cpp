#include "store/BookStore.h"

#include "store/BookText.h"
#include "store/DBConnection.h"
#include "store/Ordering.h"
#include "store/Statement.h"
#include "store/TableCodes.h"
#include "store/Transaction.h"
#include "store/Utility.h"

namespace {

const QString treeTable = TableCodes::TreeTable;
const QString textTable = treeTable + TableCodes::TextTableSuffix;

qint64 number(QLatin1String code)
{
    return QString(code).toLongLong();
}

// One statement per table, prepared once and run for every row with the
// values bound: no SQL text is built per section. Ids, codes and orderings
// go in as the engine's integers, which is what the columns' affinity makes
// of their text anyway, without converting each one back from text.
struct Writers
{
    explicit Writers(DBConnection *db)
        : tree(db,
               QLatin1String("INSERT INTO ") + treeTable
                   + QLatin1String(" (id, Name, Parent_ID, Type, rating, ordering, Date, BookId) "
                                   "VALUES (?1, ?2, ?3, ?4, '', ?5, DATETIME('NOW'), ?6);"))
        , text(db,
               QLatin1String("INSERT INTO ") + textTable
                   + QLatin1String(" (id, idText, Text, BookId) VALUES (?1, ?1, ?2, ?3);"))
    {
    }

    // The book itself has no book: its BookId is empty text.
    bool book(qint64 id, const QString &name, qint64 ordering)
    {
        tree.bind(6, QString());
        return node(id, name, number(TableCodes::UserBooks), TableCodes::FolderType, ordering);
    }

    bool section(qint64 id, const BookSection &section, qint64 ordering, qint64 bookId)
    {
        tree.bind(6, bookId);
        if (!node(id, section.title, bookId, TableCodes::TextType, ordering))
            return false;
        text.bind(1, id);
        text.bind(2, section.text);
        text.bind(3, bookId);
        return text.run();
    }

    Statement tree;
    Statement text;

private:
    bool node(qint64 id, const QString &name, qint64 parentId, QLatin1String type, qint64 ordering)
    {
        tree.bind(1, id);
        tree.bind(2, name);
        tree.bind(3, parentId);
        tree.bind(4, number(type));
        tree.bind(5, ordering);
        return tree.run();
    }
};

} // namespace

BookStore::Result BookStore::store(DBConnection *db, const Utility &utility, const BookText &book)
{
    Result result;
    // Begun before any id is chosen: a locked library fails here.
    Transaction transaction(db);
    if (!transaction.began())
        return result;

    const QString bookId = utility.newIdRun(db, treeTable, int(book.sections.size()) + 1);
    if (bookId.isEmpty()) {
        db->errors.append(QStringLiteral("no free run of ids"));
        return result;
    }
    const qint64 first = bookId.toLongLong();

    Writers writers(db);
    if (!writers.tree.prepared() || !writers.text.prepared())
        return result;
    if (!writers.book(first, book.name, Ordering::next(db, treeTable, TableCodes::UserBooks)))
        return result;

    // The book is new, so its sections follow one another from the first
    // ordering on; read once, since each read scans the siblings.
    qint64 ordering = Ordering::next(db, treeTable, bookId);
    for (qsizetype k = 1; k <= book.sections.size(); ++k) {
        if (!writers.section(first + k, book.sections.at(k - 1), ordering, first))
            return result;
        ordering = Ordering::after(QString::number(ordering));
    }

    if (!transaction.commit())
        return result;
    result.stored = true;
    result.bookId = bookId;
    for (qsizetype k = 0; k <= book.sections.size(); ++k)
        result.itemIds.append(QString::number(first + k));
    return result;
}
