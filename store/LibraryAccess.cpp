#include "store/LibraryAccess.h"

#include "store/BookText.h"
#include "store/DBConnection.h"
#include "store/Ordering.h"
#include "store/PatchInstall.h"
#include "store/Statement.h"
#include "store/TableCodes.h"
#include "store/Transaction.h"

#include <sqlite3.h>

#include <utility>

namespace {

const QString treeTable = TableCodes::TreeTable;
const QString textTable = QString(TableCodes::TreeTable) + TableCodes::TextTableSuffix;
const QString nodeColumns = QStringLiteral("Name, id, Parent_ID, Type, BookID");
// Siblings in their ordering; equal orderings keep the order they were stored in.
const QString siblingOrder = QStringLiteral(" ORDER BY ordering ASC, rowid ASC");

// An IN list of this many ids keeps each statement small; one statement
// per id would scan a table without indexes once per id.
constexpr int idsPerStatement = 500;

QString sql(std::initializer_list<QString> parts)
{
    QString text;
    for (const QString &part : parts)
        text += part;
    return text;
}

// The first column of the first row `query` gives with `id` bound, or empty.
QString firstValue(DBConnection *db, const QString &query, const QString &id)
{
    Statement statement(db, query);
    statement.bind(1, id);
    return statement.next() ? statement.text(0) : QString();
}

TreeNode nodeOf(const Statement &row)
{
    return {row.text(0), row.text(1), row.text(2), row.text(3), row.text(4)};
}

// "?1,?2,...,?places": an IN list of bound values.
QString placeList(int places)
{
    QStringList marks;
    for (int place = 1; place <= places; ++place)
        marks.append(QLatin1Char('?') + QString::number(place));
    return marks.join(QLatin1Char(','));
}

// Binds the `places` ids from `first` on; the places a short last run leaves
// over hold NULL, which equals nothing.
void bindChunk(Statement &statement, const QStringList &ids, qsizetype first, int places)
{
    for (int place = 0; place < places; ++place) {
        if (first + place < ids.size())
            statement.bind(place + 1, ids.at(first + place));
        else
            statement.bindNull(place + 1);
    }
}

// Runs `statement` once for each of `ids`, bound at `position`; the other
// places keep what the caller bound.
bool runForEach(Statement &statement, const QStringList &ids, int position)
{
    for (const QString &id : ids) {
        statement.bind(position, id);
        if (!statement.run())
            return false;
    }
    return statement.prepared();
}

} // namespace

LibraryAccess::LibraryAccess(DBConnection *db, QObject *parent)
    : QObject(parent)
    , db(db)
{
}

LibraryAccess::LibraryAccess(DBConnection *db, IdSource &ids, QObject *parent)
    : QObject(parent)
    , db(db)
    , ids(ids)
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

std::optional<TreeNode> LibraryAccess::node(const QString &id) const
{
    Statement read(db,
                   sql({QStringLiteral("SELECT "), nodeColumns, QStringLiteral(" FROM "), treeTable,
                        QStringLiteral(" WHERE id = ?1 ORDER BY rowid LIMIT 1;")}));
    read.bind(1, id);
    if (!read.next())
        return std::nullopt;
    return nodeOf(read);
}

QList<TreeNode> LibraryAccess::nodes(const QStringList &ids) const
{
    QList<TreeNode> found;
    if (ids.isEmpty())
        return found;
    const int places = int(qMin<qsizetype>(ids.size(), idsPerStatement));
    Statement read(db,
                   sql({QStringLiteral("SELECT "), nodeColumns, QStringLiteral(" FROM "), treeTable,
                        QStringLiteral(" WHERE id IN ("), placeList(places), QStringLiteral(");")}));
    for (qsizetype first = 0; first < ids.size(); first += places) {
        bindChunk(read, ids, first, places);
        while (read.next())
            found.append(nodeOf(read));
        read.reset();
    }
    return found;
}

std::optional<QList<TreeNode>> LibraryAccess::children(const QString &parentId) const
{
    Statement read(db,
                   sql({QStringLiteral("SELECT "), nodeColumns, QStringLiteral(" FROM "), treeTable,
                        QStringLiteral(" WHERE Parent_ID = ?1"), siblingOrder, QStringLiteral(";")}));
    read.bind(1, parentId);
    QList<TreeNode> nodes;
    while (read.next())
        nodes.append(nodeOf(read));
    if (!read.prepared() || read.failed())
        return std::nullopt;
    return nodes;
}

bool LibraryAccess::tree(const std::function<void(TreeNode &&)> &take, const std::function<void()> &pause) const
{
    // A NULL Parent_ID equals no id, so such rows are nobody's children.
    Statement read(db,
                   sql({QStringLiteral("SELECT "), nodeColumns, QStringLiteral(" FROM "), treeTable,
                        QStringLiteral(" WHERE Parent_ID IS NOT NULL"), siblingOrder, QStringLiteral(";")}));
    // Stepped rather than read whole, so the rows come in batches with the
    // caller's events between them.
    for (int row = 1; read.next(); ++row) {
        take(nodeOf(read));
        if (row % RowsPerPause == 0 && pause)
            pause();
    }
    const bool done = read.prepared() && !read.failed();
    // The whole table went through the page cache, which no later query
    // needs as it is: give it back rather than keep it for as long as the
    // window runs.
    if (db->handle)
        sqlite3_db_release_memory(db->handle);
    return done;
}

std::optional<DescendantIds> LibraryAccess::descendants() const
{
    Statement read(db,
                   sql({QStringLiteral("SELECT id, Parent_ID, Type FROM "), treeTable,
                        QStringLiteral(" WHERE Parent_ID IS NOT NULL"), siblingOrder, QStringLiteral(";")}));
    QList<TreeNode> links;
    while (read.next())
        links.append({QString(), read.text(0), read.text(1), read.text(2), QString()});
    if (!read.prepared() || read.failed())
        return std::nullopt;
    return DescendantIds(links);
}

std::optional<QStringList> LibraryAccess::withDescendants(const QStringList &ids) const
{
    const std::optional<DescendantIds> tree = descendants();
    if (!tree)
        return std::nullopt;
    QStringList all;
    for (const QString &id : ids) {
        all.append(id);
        all.append(tree->of(id));
    }
    return all;
}

bool LibraryAccess::isAtOrBelow(const QString &id, const QSet<QString> &ids) const
{
    Statement parentOf(db,
                       QLatin1String("SELECT Parent_ID FROM ") + treeTable
                           + QLatin1String(" WHERE id = ?1 ORDER BY rowid LIMIT 1;"));
    // Stored data that is not a forest ends the walk where it comes round.
    QSet<QString> seen;
    for (QString at = id; !at.isEmpty() && !seen.contains(at);) {
        if (ids.contains(at))
            return true;
        seen.insert(at);
        parentOf.reset();
        parentOf.bind(1, at);
        at = parentOf.next() ? parentOf.text(0) : QString();
        if (at == TableCodes::TopLevel)
            break;
    }
    return false;
}

QStringList LibraryAccess::textNames(const std::function<void()> &pause) const
{
    Statement read(db, QLatin1String("SELECT Name FROM ") + treeTable + QLatin1String(" WHERE Type = ?1;"));
    read.bind(1, TableCodes::TextType);
    QStringList names;
    for (int row = 1; read.next(); ++row) {
        names.append(read.text(0));
        if (row % RowsPerPause == 0 && pause)
            pause();
    }
    // Like a failed whole-table read: no names rather than some of them.
    if (read.failed())
        names.clear();
    return names;
}

std::optional<QList<LibraryAccess::Sibling>> LibraryAccess::siblings(const QString &parentId) const
{
    Statement read(db,
                   sql({QStringLiteral("SELECT id, Name, ordering FROM "), treeTable,
                        QStringLiteral(" WHERE Parent_ID = ?1"), siblingOrder, QStringLiteral(";")}));
    read.bind(1, parentId);
    QList<Sibling> rows;
    while (read.next())
        rows.append({read.text(0), read.text(1), read.text(2)});
    if (!read.prepared() || read.failed())
        return std::nullopt;
    return rows;
}

std::optional<LibraryAccess::TrashContents> LibraryAccess::trashContents() const
{
    // Without the list of what is in the trash the texts and descendants
    // of the trashed rows could not be found again once those rows are gone.
    const std::optional<SubtreeRows> trash = subtree(TableCodes::TrashReadBack);
    if (!trash)
        return std::nullopt;
    TrashContents contents;
    contents.rows = trash->rows();
    for (const qint64 row : std::as_const(contents.rows)) {
        if (trash->parentOf(row) == TableCodes::TrashReadBack)
            contents.direct.append(trash->idOf(row));
        else
            contents.below.append(trash->idOf(row));
    }
    return contents;
}

std::optional<QList<SubtreeRows::Row>> LibraryAccess::links() const
{
    Statement read(db, QLatin1String("SELECT rowid, id, Parent_ID, Type FROM ") + treeTable + QLatin1Char(';'));
    QList<SubtreeRows::Row> rows;
    while (read.next())
        rows.append({read.integer(0), read.text(1), read.text(2), read.text(3)});
    if (!read.prepared() || read.failed())
        return std::nullopt;
    return rows;
}

std::optional<SubtreeRows> LibraryAccess::subtree(const QString &root) const
{
    const std::optional<QList<SubtreeRows::Row>> rows = links();
    if (!rows)
        return std::nullopt;
    return SubtreeRows(*rows, root,
                       {TableCodes::TopLevel, TableCodes::UserBooks, TableCodes::Trash, TableCodes::TrashReadBack});
}

bool LibraryAccess::deleteRows(const QList<qint64> &rowIds, const QStringList &textOwners)
{
    if (!rowIds.isEmpty()) {
        const int places = int(qMin<qsizetype>(rowIds.size(), idsPerStatement));
        Statement remove(db,
                         sql({QStringLiteral("DELETE FROM "), treeTable, QStringLiteral(" WHERE rowid IN ("),
                              placeList(places), QStringLiteral(");")}));
        for (qsizetype first = 0; first < rowIds.size(); first += places) {
            for (int place = 0; place < places; ++place) {
                if (first + place < rowIds.size())
                    remove.bind(place + 1, rowIds.at(first + place));
                else
                    remove.bindNull(place + 1);
            }
            if (!remove.run())
                return false;
        }
    }
    if (textOwners.isEmpty())
        return true;
    const int places = int(qMin<qsizetype>(textOwners.size(), idsPerStatement));
    Statement remove(db,
                     sql({QStringLiteral("DELETE FROM "), textTable, QStringLiteral(" WHERE idText IN ("),
                          placeList(places), QStringLiteral(");")}));
    for (qsizetype first = 0; first < textOwners.size(); first += places) {
        bindChunk(remove, textOwners, first, places);
        if (!remove.run())
            return false;
    }
    return true;
}

bool LibraryAccess::nameIsFixed(const QString &id)
{
    for (const QLatin1String fixed : TableCodes::FixedNameIds) {
        if (id == fixed)
            return true;
    }
    return false;
}

bool LibraryAccess::inTransaction(const std::function<bool()> &write, const QStringList &ids)
{
    Transaction transaction(db);
    if (!transaction.began() || !write() || !transaction.commit())
        return false;
    if (!ids.isEmpty())
        emit itemsChanged(ids);
    return true;
}

QString LibraryAccess::addItem(const QString &title, const QString &parentId, const QString &bookId, bool folder)
{
    QString id;
    // The item and its text row together or not at all: a text row without
    // its item would belong to nothing, an item without it would show no text.
    const auto write = [&] {
        // Chosen inside the transaction, so no one else takes the id meanwhile.
        id = ids.newId(db, treeTable);
        if (id.isEmpty())
            return false;
        Statement item(db,
                       sql({QStringLiteral("INSERT INTO "), treeTable,
                            QStringLiteral(" (id, Name, Parent_ID, Type, rating, ordering, Date, BookId) "
                                           "VALUES (?1, ?2, ?3, ?4, '', ?5, DATETIME('NOW'), ?6);")}));
        item.bind(1, id);
        item.bind(2, title);
        item.bind(3, parentId);
        item.bind(4, folder ? TableCodes::FolderType : TableCodes::TextType);
        item.bind(5, QString::number(Ordering::next(db, treeTable, parentId)));
        item.bind(6, bookId);
        if (!item.run())
            return false;
        if (folder)
            return true;
        const QString textId = ids.newId(db, textTable);
        if (textId.isEmpty())
            return false;
        Statement text(db,
                       QLatin1String("INSERT INTO ") + textTable
                           + QLatin1String(" (id, idText, BookId) VALUES (?1, ?2, ?3);"));
        text.bind(1, textId);
        text.bind(2, id);
        text.bind(3, bookId);
        return text.run();
    };
    if (!inTransaction(write, {}))
        return QString();
    emit itemsChanged({id});
    return id;
}

bool LibraryAccess::rename(const QString &id, const QString &name)
{
    if (nameIsFixed(id))
        return false;
    Statement update(db, QLatin1String("UPDATE ") + treeTable + QLatin1String(" SET Name = ?1 WHERE id = ?2;"));
    update.bind(1, name);
    update.bind(2, id);
    if (!update.run())
        return false;
    emit itemsChanged({id});
    return true;
}

bool LibraryAccess::moveItems(const QStringList &ids, const QString &parentId)
{
    return inTransaction(
        [&] {
            Statement move(db,
                           QLatin1String("UPDATE ") + treeTable
                               + QLatin1String(" SET Parent_ID = ?1, ordering = ?2 WHERE id = ?3;"));
            for (const QString &id : ids) {
                // Read after the item before has been written: consecutive
                // orderings in list order.
                move.bind(1, parentId);
                move.bind(2, QString::number(Ordering::next(db, treeTable, parentId)));
                move.bind(3, id);
                if (!move.run())
                    return false;
            }
            return move.prepared();
        },
        ids);
}

bool LibraryAccess::mergeTexts(const QStringList &ids, const QString &targetId)
{
    return inTransaction(
        [&] {
            // Together or not at all: a deleted item whose texts were not
            // handed over would leave them to no one.
            Statement handOver(
                db, QLatin1String("UPDATE ") + textTable + QLatin1String(" SET idText = ?1 WHERE idText = ?2;"));
            Statement remove(
                db, QLatin1String("DELETE FROM ") + treeTable + QLatin1String(" WHERE id = ?1 AND Type = ?2;"));
            handOver.bind(1, targetId);
            remove.bind(2, TableCodes::TextType);
            for (const QString &id : ids) {
                handOver.bind(2, id);
                remove.bind(1, id);
                if (!handOver.run() || !remove.run())
                    return false;
            }
            return handOver.prepared() && remove.prepared();
        },
        QStringList{targetId} + ids);
}

bool LibraryAccess::moveToTrash(const QStringList &ids)
{
    return inTransaction(
        [&] {
            Statement trash(db,
                            QLatin1String("UPDATE ") + treeTable + QLatin1String(" SET Parent_ID = ?1 WHERE id = ?2;"));
            trash.bind(1, TableCodes::Trash);
            return runForEach(trash, ids, 2);
        },
        ids);
}

bool LibraryAccess::restore(const QStringList &ids)
{
    return inTransaction(
        [&] {
            // Only a direct child of the trash moves; a row inside a trashed
            // folder or outside the trash keeps its place.
            Statement back(db,
                           QLatin1String("UPDATE ") + treeTable
                               + QLatin1String(" SET Parent_ID = ?1 WHERE id = ?3 AND Parent_ID = ?2;"));
            back.bind(1, TableCodes::TopLevel);
            back.bind(2, TableCodes::Trash);
            return runForEach(back, ids, 3);
        },
        ids);
}

bool LibraryAccess::deleteForEver(const QString &root, const QList<TreeNode> &nodes)
{
    QStringList deleted;
    const auto write = [&] {
        // Read inside the transaction: the rows deleted are the rows as they
        // are stored when they go.
        const std::optional<SubtreeRows> below = subtree(root);
        if (!below)
            return false;
        const QList<qint64> rows = below->withDescendants(nodes);
        for (const qint64 row : rows)
            deleted.append(below->idOf(row));
        // A text belongs to the id it names: while another row still holds
        // that id, the text is that row's too.
        return deleteRows(rows, below->idsHeldOnlyBy(rows));
    };
    if (!inTransaction(write, {}))
        return false;
    deleted.removeDuplicates();
    if (!deleted.isEmpty())
        emit itemsChanged(deleted);
    return true;
}

bool LibraryAccess::emptyTrash(const TrashContents &contents)
{
    const auto write = [&] {
        // The owners are judged from the rows as stored now, not when the
        // contents were read: a row that took one of their ids meanwhile
        // (while the question was open) keeps the texts.
        const std::optional<SubtreeRows> now = subtree(TableCodes::TrashReadBack);
        return now && deleteRows(contents.rows, now->idsHeldOnlyBy(contents.rows));
    };
    return inTransaction(write, contents.direct + contents.below);
}

bool LibraryAccess::setOrdering(const QString &id, const QString &ordering)
{
    Statement update(db, QLatin1String("UPDATE ") + treeTable + QLatin1String(" SET ordering = ?1 WHERE id = ?2;"));
    update.bind(1, ordering);
    update.bind(2, id);
    if (!update.run())
        return false;
    emit itemsChanged({id});
    return true;
}

BookStore::Result LibraryAccess::storeBook(const BookText &book)
{
    const BookStore::Result result = BookStore::store(db, ids, book);
    if (result.stored)
        emit itemsChanged(result.itemIds);
    return result;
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

QString LibraryAccess::lastError() const
{
    return db->lastError();
}

LibraryPatch::Result LibraryAccess::installPatch(const QString &patchFile, const LibraryPatch::About &listed,
                                                 FileLock *programLock)
{
    PatchInstall install(db, ids, programLock);
    const LibraryPatch::Result result = install.run(patchFile, listed);
    if (result.outcome == LibraryPatch::Outcome::Applied)
        emit itemsChanged(result.changedIds);
    return result;
}
