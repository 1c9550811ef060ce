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

// One statement per table, prepared once and run for every row with the
// values bound: no SQL text is built per section.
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

    bool node(const QString &id, const QString &name, const QString &parentId, const QString &type, qint64 ordering,
              const QString &bookId)
    {
        tree.bind(1, id);
        tree.bind(2, name);
        tree.bind(3, parentId);
        tree.bind(4, type);
        // As text, the way the engine has always received orderings: the
        // column's affinity stores it as a number.
        tree.bind(5, QString::number(ordering));
        tree.bind(6, bookId);
        return tree.run();
    }

    bool section(const QString &id, const QString &body, const QString &bookId)
    {
        text.bind(1, id);
        text.bind(2, body);
        text.bind(3, bookId);
        return text.run();
    }

    Statement tree;
    Statement text;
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
    if (!writers.node(bookId, book.name, TableCodes::UserBooks, TableCodes::FolderType,
                      Ordering::next(db, treeTable, TableCodes::UserBooks), QString()))
        return result;

    // The book is new, so its sections follow one another from the first
    // ordering on; read once, since each read scans the siblings.
    qint64 ordering = Ordering::next(db, treeTable, bookId);
    for (qsizetype k = 1; k <= book.sections.size(); ++k) {
        const BookSection &section = book.sections.at(k - 1);
        const QString id = QString::number(first + k);
        if (!writers.node(id, section.title, bookId, TableCodes::TextType, ordering, bookId)
            || !writers.section(id, section.text, bookId))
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
