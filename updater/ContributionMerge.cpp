#include "updater/ContributionMerge.h"

#include "store/DBConnection.h"
#include "store/LibraryCheck.h"
#include "store/Ordering.h"
#include "store/Statement.h"
#include "store/TableCodes.h"
#include "store/Transaction.h"
#include "store/Utility.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

namespace {

const QStringList treeColumns{QStringLiteral("id"),   QStringLiteral("Name"),   QStringLiteral("Parent_ID"),
                              QStringLiteral("Type"), QStringLiteral("rating"), QStringLiteral("ordering"),
                              QStringLiteral("Date"), QStringLiteral("BookId")};
enum TreeColumn { TreeId = 0, TreeName = 1, TreeParent = 2, TreeType = 3, TreeBook = 7 };

const QStringList textColumns{QStringLiteral("id"), QStringLiteral("idText"), QStringLiteral("Text"),
                              QStringLiteral("Page"), QStringLiteral("BookId")};
enum TextColumn { TextId = 0, TextOwner = 1, TextBody = 2, TextPage = 3, TextBook = 4 };

// Every value travels with its own NULL flag: user records keep their NULL
// id, idText and Page, which read back as empty text.
struct Row
{
    QStringList values;
    QList<bool> nulls;
};

Row rowOf(const Statement &statement, int columnCount)
{
    Row row;
    for (int c = 0; c < columnCount; ++c) {
        row.values << statement.text(c);
        row.nulls << statement.isNull(c);
    }
    return row;
}

QString columnList(const QStringList &columns)
{
    return columns.join(QLatin1String(", "));
}

QString insertSql(const QString &table, const QStringList &columns)
{
    QStringList places;
    for (int c = 1; c <= columns.size(); ++c)
        places << QLatin1Char('?') + QString::number(c);
    return QLatin1String("INSERT INTO ") + table + QLatin1String(" (") + columns.join(QLatin1Char(','))
        + QLatin1String(") VALUES (") + places.join(QLatin1Char(',')) + QLatin1String(");");
}

QString byRowIdSql(const QString &table, const QStringList &columns)
{
    return QLatin1String("SELECT ") + columnList(columns) + QLatin1String(" FROM ") + table
        + QLatin1String(" WHERE rowid = ?1;");
}

void bindRow(Statement &insert, const Row &row)
{
    for (int c = 0; c < row.values.size(); ++c) {
        if (row.nulls.at(c))
            insert.bindNull(c + 1);
        else
            insert.bind(c + 1, row.values.at(c));
    }
}

// A digest of one row's values as the engine holds them, NULLs apart from
// empty texts, so that a text written can be compared with the one read back
// without keeping it. The values are the user's own, not chosen against it:
// a fast hash with this run's seed tells a changed row apart.
class RowDigest
{
public:
    void add(const QByteArray &value, bool isNull)
    {
        const qint64 size = isNull ? -1 : value.size();
        digest = qHashMulti(QHashSeed::globalSeed(), digest, size,
                            qHash(QByteArrayView(value), QHashSeed::globalSeed()));
    }
    void add(const QString &value, bool isNull) { add(value.toUtf8(), isNull); }
    size_t result() const { return digest; }

private:
    size_t digest = 0;
};

size_t digestOf(const Statement &read, int columnCount)
{
    RowDigest digest;
    for (int c = 0; c < columnCount; ++c)
        digest.add(read.bytes(c), read.isNull(c));
    return digest.result();
}

QString codeList(std::initializer_list<QLatin1String> codes)
{
    QStringList quoted;
    for (const QLatin1String &code : codes)
        quoted << DBConnection::quote(code);
    return quoted.join(QLatin1Char(','));
}

QString treeTable()
{
    return TableCodes::TreeTable;
}

QString textTable()
{
    return TableCodes::TreeTable + TableCodes::TextTableSuffix;
}

QString recordCodes()
{
    return codeList({TableCodes::UserPictureEntry, TableCodes::UserWeblogEntry});
}

// Codes are never ids of carried rows: a row "0" below the user books would
// otherwise pull the whole library in as its descendants.
QString nodeCodes()
{
    return codeList({TableCodes::TopLevel, TableCodes::UserBooks, TableCodes::Trash});
}

// The rows below the user-books node with all their descendants, as the
// table `own(rid, id)` for the statement that follows it.
QString ownRows()
{
    const QString tree = treeTable();
    const QString codes = nodeCodes();
    // UNION, not UNION ALL: a cycle of parent links ends instead of recursing.
    return QLatin1String("WITH RECURSIVE own(rid, id) AS (SELECT rowid, id FROM ") + tree
        + QLatin1String(" WHERE Parent_ID = ") + DBConnection::quote(TableCodes::UserBooks)
        + QLatin1String(" AND (id IS NULL OR id NOT IN (") + codes + QLatin1String("))")
        + QLatin1String(" UNION SELECT t.rowid, t.id FROM ") + tree
        + QLatin1String(" t JOIN own ON t.Parent_ID = own.id WHERE t.id NOT IN (") + codes + QLatin1String(")) ");
}

qint64 rowCount(DBConnection *db, const QString &table)
{
    Statement count(db, QLatin1String("SELECT count(*) FROM ") + table + QLatin1Char(';'));
    return count.next() ? count.integer(0) : -1;
}

bool worthRetrying(int code)
{
    switch (code) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT: return true;
    default: return false;
    }
}

using NameAndType = QPair<QString, QString>;

} // namespace

// What both libraries hold, read before anything is written.
struct ContributionMerge::Read
{
    // The previous library's rows to carry. Texts can be large: they are
    // read one at a time while they are written.
    QList<Row> treeRows;
    QList<Row> recordRows;

    // The received library: names and types by id, the ids that own a text,
    // how often each record is there, and the row counts.
    QHash<QString, QList<NameAndType>> libraryRows;
    QSet<QString> textOwners;
    QHash<QPair<QString, QString>, int> heldRecordCount;
    qint64 treeBefore = 0;
    qint64 textsBefore = 0;
};

// The id each carried row gets in the received library.
struct ContributionMerge::Plan
{
    // The tree rows to write, parents before children, with their new ids.
    QList<Row> treeRows;
    QHash<QString, QString> newIdOf;
    // Rows the received library already holds under the same id.
    QSet<QString> heldIds;
};

ContributionMerge::ContributionMerge(DBConnection *previous, DBConnection *library, const Utility &utility)
    : previous(previous)
    , library(library)
    , utility(utility)
{
}

bool ContributionMerge::fail(DBConnection *db, const QString &what, int code)
{
    if (code < 0 && db->handle)
        code = sqlite3_errcode(db->handle) & 0xff;
    retryLater = retryLater || worthRetrying(code);
    problem = what + (db->errors.isEmpty() ? QString() : QLatin1String(": ") + db->errors.constLast());
    return false;
}

bool ContributionMerge::run()
{
    LibraryCheck::defend(previous->handle);
    LibraryCheck::defend(library->handle);
    // The texts are read from one file and written to the other, then read
    // back: pages kept in memory save the engine most of its reads.
    for (DBConnection *db : {previous, library})
        db->run(QStringLiteral("PRAGMA cache_size = -65536;"));
    Transaction transaction(library);
    if (!transaction.began())
        return fail(library, QStringLiteral("cannot start a transaction"));
    // Triggers do not fire on this connection, but they would in the program
    // once the library is installed.
    Statement triggers(library, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger';"));
    if (!triggers.next() || triggers.integer(0) != 0) {
        problem = QStringLiteral("the received library holds triggers");
        return false;
    }
    if (!carry())
        return false;
    if (!transaction.commit())
        return fail(library, QStringLiteral("the transaction did not commit"));
    return true;
}

bool ContributionMerge::carry()
{
    Read read;
    if (!readPrevious(read) || !readReceived(read) || !moveServerRows(read))
        return false;
    const Plan plan = planIds(read);
    return writeTree(plan) && writeTexts(read, plan) && writeRecords(read) && verify(read, plan);
}

bool ContributionMerge::readPrevious(Read &read)
{
    const QString texts = textTable();
    Statement tree(previous,
                   ownRows() + QLatin1String("SELECT ") + columnList(treeColumns) + QLatin1String(" FROM ")
                       + treeTable() + QLatin1String(" WHERE rowid IN (SELECT rid FROM own) ORDER BY rowid;"));
    while (tree.next())
        read.treeRows.append(rowOf(tree, treeColumns.size()));
    Statement records(previous,
                      QLatin1String("SELECT ") + columnList(textColumns) + QLatin1String(" FROM ") + texts
                          + QLatin1String(" WHERE BookId IN (") + recordCodes() + QLatin1String(") ORDER BY rowid;"));
    while (records.next())
        read.recordRows.append(rowOf(records, textColumns.size()));
    if (tree.failed() || records.failed())
        return fail(previous, QStringLiteral("the previous library cannot be read"));
    return true;
}

bool ContributionMerge::readReceived(Read &read)
{
    const QString tree = treeTable();
    const QString texts = textTable();
    Statement held(library, QLatin1String("SELECT id, Name, Type FROM ") + tree + QLatin1Char(';'));
    while (held.next())
        read.libraryRows[held.text(0)].append({held.text(1), held.text(2)});
    Statement owners(
        library, QLatin1String("SELECT DISTINCT idText FROM ") + texts + QLatin1String(" WHERE idText IS NOT NULL;"));
    while (owners.next())
        read.textOwners.insert(owners.text(0));
    Statement heldRecords(library,
                          QLatin1String("SELECT BookId, Text FROM ") + texts + QLatin1String(" WHERE BookId IN (")
                              + recordCodes() + QLatin1String(");"));
    while (heldRecords.next())
        ++read.heldRecordCount[{heldRecords.text(0), heldRecords.text(1)}];
    read.treeBefore = rowCount(library, tree);
    read.textsBefore = rowCount(library, texts);
    if (held.failed() || owners.failed() || heldRecords.failed() || read.treeBefore < 0 || read.textsBefore < 0)
        return fail(library, QStringLiteral("the received library cannot be read"));
    return true;
}

bool ContributionMerge::moveServerRows(const Read &read)
{
    // What the user made below the node is what their own library holds there.
    QSet<QPair<QString, NameAndType>> own;
    for (const Row &row : read.treeRows) {
        if (row.values.at(TreeParent) == TableCodes::UserBooks)
            own.insert({row.values.at(TreeId), {row.values.at(TreeName), row.values.at(TreeType)}});
    }
    const QString tree = treeTable();
    Statement below(library,
                    QLatin1String("SELECT rowid, id, Name, Type FROM ") + tree + QLatin1String(" WHERE Parent_ID = ")
                        + DBConnection::quote(TableCodes::UserBooks) + QLatin1String(" AND (id IS NULL OR id NOT IN (")
                        + nodeCodes() + QLatin1String(")) ORDER BY rowid;"));
    QList<qint64> serverRows;
    while (below.next()) {
        if (!own.contains({below.text(1), {below.text(2), below.text(3)}}))
            serverRows.append(below.integer(0));
    }
    if (below.failed())
        return fail(library, QStringLiteral("the received library cannot be read"));
    Statement move(library,
                   QLatin1String("UPDATE ") + tree + QLatin1String(" SET Parent_ID = ?1, ") + TableCodes::OrderColumn
                       + QLatin1String(" = ?2 WHERE rowid = ?3;"));
    for (const qint64 rowId : serverRows) {
        move.bind(1, TableCodes::TopLevel);
        move.bind(2, QString::number(Ordering::next(library, tree, TableCodes::TopLevel)));
        move.bind(3, QString::number(rowId));
        if (!move.run())
            return fail(library, QStringLiteral("a row could not be moved out of the user books"), move.failureCode());
        ++movedRows;
    }
    return true;
}

ContributionMerge::Plan ContributionMerge::planIds(Read &read)
{
    const QString tree = treeTable();
    QSet<QString> previousIds;
    QHash<QString, QList<int>> childrenOf;
    for (int i = 0; i < read.treeRows.size(); ++i) {
        previousIds.insert(read.treeRows.at(i).values.at(TreeId));
        childrenOf[read.treeRows.at(i).values.at(TreeParent)].append(i);
    }
    // Every planned id is entered in `libraryRows` at once, so no two
    // carried rows are given the same fresh id.
    const auto isFree = [&](const QString &id) { return !read.libraryRows.contains(id) && !previousIds.contains(id); };
    const auto freshId = [&](const QString &oldId, const QString &oldParent, const QString &newParent) {
        if (oldParent != newParent) {
            const qint64 step = oldId.toLongLong() - oldParent.toLongLong();
            const QString candidate = QString::number(newParent.toLongLong() + step);
            if (step > 0 && step <= 1000 && isFree(candidate))
                return candidate;
        }
        for (;;) {
            const QString candidate = utility.newId(library, tree);
            if (isFree(candidate))
                return candidate;
        }
    };

    // Parents before children, so that a renumbered parent's new id is known
    // when its children are planned.
    Plan plan;
    QSet<int> done;
    QList<int> queue = childrenOf.value(TableCodes::UserBooks);
    for (int next = 0; next < queue.size(); ++next) {
        const int index = queue.at(next);
        if (done.contains(index))
            continue;
        done.insert(index);
        Row row = read.treeRows.at(index);
        const QString oldId = row.values.at(TreeId);
        const QString oldParent = row.values.at(TreeParent);
        const QString parent = plan.newIdOf.value(oldParent, oldParent);
        QString id = oldId;
        // Below a renumbered row everything is the user's own, even where the
        // received library has a row of the same id and name ("Introduction").
        if (parent != oldParent) {
            id = freshId(oldId, oldParent, parent);
            ++renumberedRows;
        } else if (!row.nulls.at(TreeId) && read.libraryRows.contains(oldId)) {
            const QPair<QString, QString> nameAndType{row.values.at(TreeName), row.values.at(TreeType)};
            if (read.libraryRows.value(oldId).contains(nameAndType)) {
                ++heldRows;
                plan.heldIds.insert(oldId);
                plan.newIdOf.insert(oldId, oldId);
                queue << childrenOf.value(oldId);
                continue;
            }
            id = freshId(oldId, oldParent, parent);
            ++renumberedRows;
        }
        plan.newIdOf.insert(oldId, id);
        row.values[TreeId] = id;
        row.values[TreeParent] = parent;
        row.values[TreeBook] = plan.newIdOf.value(row.values.at(TreeBook), row.values.at(TreeBook));
        read.libraryRows[id].append({row.values.at(TreeName), row.values.at(TreeType)});
        plan.treeRows.append(row);
        queue << childrenOf.value(oldId);
    }
    return plan;
}

bool ContributionMerge::writeTree(const Plan &plan)
{
    Statement insert(library, insertSql(treeTable(), treeColumns));
    for (int i = 0; i < plan.treeRows.size(); ++i) {
        bindRow(insert, plan.treeRows.at(i));
        if (!insert.run())
            return fail(library, QStringLiteral("a row could not be stored"), insert.failureCode());
        writtenTree.append({sqlite3_last_insert_rowid(library->handle), i});
        ++carriedRows;
    }
    return true;
}

bool ContributionMerge::writeTexts(const Read &read, const Plan &plan)
{
    const QString texts = textTable();
    Statement source(previous,
                     ownRows() + QLatin1String("SELECT ") + columnList(textColumns) + QLatin1String(" FROM ") + texts
                         + QLatin1String(" WHERE idText IN (SELECT id FROM own) AND (BookId IS NULL OR "
                                         "BookId NOT IN (")
                         + recordCodes() + QLatin1String(")) ORDER BY rowid;"));
    Statement insert(library, insertSql(texts, textColumns));
    while (source.next()) {
        const QString owner = source.text(TextOwner);
        if (!plan.newIdOf.contains(owner))
            continue;
        // The received library's own version of a row it already holds wins.
        if (plan.heldIds.contains(owner) && read.textOwners.contains(owner))
            continue;
        RowDigest digest;
        // The ids follow their rows; the text and the page go over as they are.
        for (const int column : {TextId, TextOwner, TextBook}) {
            if (source.isNull(column)) {
                insert.bindNull(column + 1);
                digest.add(QByteArray(), true);
                continue;
            }
            const QString value = source.text(column);
            const QString id = column == TextOwner ? plan.newIdOf.value(owner) : plan.newIdOf.value(value, value);
            insert.bind(column + 1, id);
            digest.add(id, false);
            if (column == TextOwner) {
                for (const int copied : {TextBody, TextPage}) {
                    insert.bindColumn(copied + 1, source, copied);
                    digest.add(source.bytes(copied), source.isNull(copied));
                }
            }
        }
        if (!insert.run())
            return fail(library, QStringLiteral("a text could not be stored"), insert.failureCode());
        writtenTexts.append({sqlite3_last_insert_rowid(library->handle), digest.result()});
        ++carriedTexts;
    }
    if (source.failed())
        return fail(previous, QStringLiteral("the previous library cannot be read"));
    return true;
}

bool ContributionMerge::writeRecords(const Read &read)
{
    // Counted down as they are met: a record the user stored twice, held
    // once, is carried once.
    QHash<QPair<QString, QString>, int> heldRecordCount = read.heldRecordCount;
    Statement insert(library, insertSql(textTable(), textColumns));
    for (const Row &row : read.recordRows) {
        int &alreadyThere = heldRecordCount[{row.values.at(TextBook), row.values.at(TextBody)}];
        if (alreadyThere > 0) {
            --alreadyThere;
            ++heldRecords;
            continue;
        }
        bindRow(insert, row);
        if (!insert.run())
            return fail(library, QStringLiteral("a record could not be stored"), insert.failureCode());
        RowDigest digest;
        for (int c = 0; c < row.values.size(); ++c)
            digest.add(row.values.at(c), row.nulls.at(c));
        writtenTexts.append({sqlite3_last_insert_rowid(library->handle), digest.result()});
        ++carriedRecords;
    }
    return true;
}

bool ContributionMerge::verify(const Read &read, const Plan &plan)
{
    // The counts must come out exactly as written, and every written row must
    // read back as it was written: a library whose columns turn the user's
    // texts into other values is not taken.
    const QString kept = QStringLiteral("the received library did not keep the rows written into it");
    const qint64 treeAfter = rowCount(library, treeTable());
    const qint64 textsAfter = rowCount(library, textTable());
    if (treeAfter != read.treeBefore + carriedRows || textsAfter != read.textsBefore + carriedTexts + carriedRecords) {
        problem = kept;
        return false;
    }
    Statement tree(library, byRowIdSql(treeTable(), treeColumns));
    for (const auto &[rowId, index] : std::as_const(writtenTree)) {
        tree.bind(1, QString::number(rowId));
        const bool found = tree.next();
        const Row back = rowOf(tree, treeColumns.size());
        tree.reset();
        const Row &written = plan.treeRows.at(index);
        if (!found || back.values != written.values || back.nulls != written.nulls) {
            problem = kept;
            return false;
        }
    }
    Statement texts(library, byRowIdSql(textTable(), textColumns));
    for (const auto &[rowId, digest] : std::as_const(writtenTexts)) {
        texts.bind(1, QString::number(rowId));
        const bool found = texts.next();
        const size_t back = digestOf(texts, textColumns.size());
        texts.reset();
        if (!found || back != digest) {
            problem = kept;
            return false;
        }
    }
    if (tree.failed() || texts.failed())
        return fail(library, QStringLiteral("the merged rows cannot be read back"));
    return true;
}
