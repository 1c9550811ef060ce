#include "store/LibraryAccess.h"

#include "store/BookText.h"
#include "store/DBConnection.h"
#include "store/Statement.h"
#include "store/TableCodes.h"

namespace {

const QString treeTable = TableCodes::TreeTable;
const QString textTable = QString(TableCodes::TreeTable) + TableCodes::TextTableSuffix;

// The first column of the first row `sql` gives with `id` bound, or empty.
QString firstValue(DBConnection *db, const QString &sql, const QString &id)
{
    Statement statement(db, sql);
    statement.bind(1, id);
    return statement.next() ? statement.text(0) : QString();
}

} // namespace

LibraryAccess::LibraryAccess(DBConnection *db, QObject *parent)
    : QObject(parent)
    , db(db)
{
}

QString LibraryAccess::name(const QString &id) const
{
    return firstValue(db, QLatin1String("SELECT Name FROM ") + treeTable + QLatin1String(" WHERE id = ?1;"), id);
}

QString LibraryAccess::type(const QString &id) const
{
    return firstValue(db, QLatin1String("SELECT Type FROM ") + treeTable + QLatin1String(" WHERE id = ?1;"), id);
}

bool LibraryAccess::isText(const QString &id) const
{
    return !id.isEmpty() && type(id) == TableCodes::TextType;
}

QStringList LibraryAccess::itemTexts(const QString &id) const
{
    Statement statement(
        db, QLatin1String("SELECT Text FROM ") + textTable + QLatin1String(" WHERE idText = ?1 ORDER BY Page, rowid;"));
    statement.bind(1, id);
    QStringList texts;
    while (statement.next())
        texts.append(statement.text(0));
    return texts;
}

QString LibraryAccess::folderName(const QString &id) const
{
    if (id.isEmpty())
        return {};
    return firstValue(db,
                      QLatin1String("SELECT Name FROM ") + treeTable
                          + QLatin1String(" WHERE id = (SELECT Parent_ID FROM ") + treeTable
                          + QLatin1String(" WHERE id = ?1);"),
                      id);
}

QList<QList<UserEntryRecord::Entry>> LibraryAccess::userEntries(const QStringList &entryCodes) const
{
    return UserEntryRecord::read(db, entryCodes);
}

QList<UserEntryRecord::Entry> LibraryAccess::userEntries(const QString &entryCode) const
{
    return UserEntryRecord::read(db, entryCode);
}

bool LibraryAccess::storeUserEntry(const QString &record, const QString &entryCode)
{
    if (!UserEntryRecord::store(db, record, entryCode))
        return false;
    emit userEntriesChanged(entryCode);
    return true;
}

bool LibraryAccess::removeUserEntry(qint64 rowid, const QString &entryCode)
{
    if (!UserEntryRecord::remove(db, rowid, entryCode))
        return false;
    emit userEntriesChanged(entryCode);
    return true;
}

BookStore::Result LibraryAccess::storeBook(const Utility &utility, const BookText &book)
{
    const BookStore::Result result = BookStore::store(db, utility, book);
    if (result.stored)
        emit itemsChanged(result.itemIds);
    return result;
}

QString LibraryAccess::lastError() const
{
    return db->errors.value(db->errors.size() - 1);
}
