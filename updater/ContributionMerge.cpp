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

#include <optional>
#include <tuple>

#include <sqlite3.h>

namespace {

// The user's library as it is attached to the received one's connection.
const QString Previous = QStringLiteral("previous.");

const QStringList treeColumns{QStringLiteral("id"),   QStringLiteral("Name"),   QStringLiteral("Parent_ID"),
                              QStringLiteral("Type"), QStringLiteral("rating"), QStringLiteral("ordering"),
                              QStringLiteral("Date"), QStringLiteral("BookId")};
// The tree columns that the plan reads, in the order of `Row::values`; the
// plan gives a carried row its id, parent and book.
const QStringList plannedColumns{QStringLiteral("id"), QStringLiteral("Name"), QStringLiteral("Parent_ID"),
                                 QStringLiteral("Type"), QStringLiteral("BookId")};
enum TreeColumn { TreeId = 0, TreeName = 1, TreeParent = 2, TreeType = 3, TreeBook = 4 };
const QStringList treeGiven{QStringLiteral("id"), QStringLiteral("Parent_ID"), QStringLiteral("BookId")};

const QStringList textColumns{QStringLiteral("id"), QStringLiteral("idText"), QStringLiteral("Text"),
                              QStringLiteral("Page"), QStringLiteral("BookId")};
// The text columns whose values follow their rows' ids.
const QStringList textGiven{QStringLiteral("id"), QStringLiteral("idText"), QStringLiteral("BookId")};

// A tree row of the user's library as the plan sees it. Every value travels
// with its own NULL flag: a NULL id or book stays NULL.
struct Row
{
    qint64 rowId = 0;
    QStringList values;
    QList<bool> nulls;

    std::optional<QString> value(int column) const
    {
        return nulls.at(column) ? std::nullopt : std::optional<QString>(values.at(column));
    }
};

// The row whose rowid is column 0 and whose values follow it.
Row rowOf(const Statement &statement, int valueCount)
{
    Row row;
    row.rowId = statement.integer(0);
    for (int c = 1; c <= valueCount; ++c) {
        row.values << statement.text(c);
        row.nulls << statement.isNull(c);
    }
    return row;
}

QString columnList(const QStringList &columns)
{
    return columns.join(QLatin1String(", "));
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

// Notes the rows below the user-books node of the attached user's library,
// with all their descendants, as `temp.owned(rid, id)`: read once, for the
// tree rows and for their texts. Built from the columns themselves, so that
// `id` keeps its column's affinity in the comparisons that use it.
QString ownedRowsSql()
{
    const QString tree = Previous + treeTable();
    const QString codes = nodeCodes();
    // UNION, not UNION ALL: a cycle of parent links ends instead of recursing.
    return QLatin1String("CREATE TEMP TABLE owned AS WITH RECURSIVE own(rid, id) AS (SELECT rowid, id FROM ") + tree
        + QLatin1String(" WHERE Parent_ID = ") + DBConnection::quote(TableCodes::UserBooks)
        + QLatin1String(" AND (id IS NULL OR id NOT IN (") + codes + QLatin1String("))")
        + QLatin1String(" UNION SELECT t.rowid, t.id FROM ") + tree
        + QLatin1String(" t JOIN own ON t.Parent_ID = own.id WHERE t.id NOT IN (") + codes
        + QLatin1String(")) SELECT rid, id FROM own;");
}

// Copies rows of a table of the attached user's library into the same table
// of the received one inside the engine, so that no text passes through
// here, and notes in `temp.carried_<table>` which row went where with the
// values it was given: the check then reads every carried row back in one
// query and compares it value by value.
class CarriedRows
{
public:
    // `given` are the columns whose values run() may be given, in its order.
    CarriedRows(DBConnection *db, const QString &table, const QStringList &columns, const QStringList &given)
        : db(db)
        , table(table)
        , columns(columns)
        , given(given)
        , created(db->run(QLatin1String("CREATE TEMP TABLE IF NOT EXISTS ") + noteTable()
                          + QLatin1String(" (written INTEGER, source INTEGER, ") + columnList(given)
                          + QLatin1String(");")))
        , insert(db, insertSql())
        , note(db, noteSql())
    {
    }

    // Carries the row `rowId`; a value not given, or given as nullopt,
    // keeps the row's own.
    bool run(qint64 rowId, const QList<std::optional<QString>> &values = {})
    {
        if (!created)
            return false;
        insert.bind(1, rowId);
        note.bind(2, rowId);
        for (int g = 0; g < given.size(); ++g) {
            const std::optional<QString> value = values.value(g);
            for (Statement *statement : {&insert, &note}) {
                if (value)
                    statement->bind(g + 3, *value);
                else
                    statement->bindNull(g + 3);
            }
        }
        if (!insert.run())
            return false;
        // A row that vanished from the user's library is not carried.
        if (sqlite3_changes(db->handle) != 1) {
            db->errors.append(QStringLiteral("a row of the previous library is gone"));
            return false;
        }
        note.bind(1, qint64(sqlite3_last_insert_rowid(db->handle)));
        return note.run();
    }

    int failureCode() const { return insert.failed() ? insert.failureCode() : note.failureCode(); }

    // How many carried rows are missing or hold other values than were
    // written, each value compared as the text it was written as, byte for
    // byte whatever collation a column declares; -1 when that cannot be read.
    qint64 changedRows() const
    {
        QStringList differs{QStringLiteral("d.rowid IS NULL"), QStringLiteral("s.rowid IS NULL")};
        for (const QString &column : columns)
            differs << QLatin1String("CAST(d.") + column + QLatin1String(" AS TEXT) COLLATE BINARY IS NOT ")
                    + written(QStringLiteral("s."), column, true);
        Statement check(db,
                        QLatin1String("SELECT count(*) FROM ") + noteTable() + QLatin1String(" c LEFT JOIN main.")
                            + table + QLatin1String(" d ON d.rowid = c.written LEFT JOIN ") + Previous + table
                            + QLatin1String(" s ON s.rowid = c.source WHERE ") + differs.join(QLatin1String(" OR "))
                            + QLatin1Char(';'));
        return check.next() ? check.integer(0) : -1;
    }

    QString noteTable() const { return QLatin1String("temp.carried_") + table; }

private:
    // What a column is written as: the value given, else the row's own as
    // text, the way a quoted literal would reach the engine.
    // In the check the given values are the note's, `c.<column>`.
    QString written(const QString &source, const QString &column, bool inCheck) const
    {
        const int g = given.indexOf(column);
        const QString own = QLatin1String("CAST(") + source + column + QLatin1String(" AS TEXT)");
        if (g < 0)
            return own;
        const QString value = inCheck ? QLatin1String("c.") + column : QLatin1Char('?') + QString::number(g + 3);
        return QLatin1String("coalesce(") + value + QLatin1String(", ") + own + QLatin1Char(')');
    }

    QString insertSql() const
    {
        QStringList values;
        for (const QString &column : columns)
            values << written(QString(), column, false);
        return QLatin1String("INSERT INTO main.") + table + QLatin1String(" (") + columnList(columns)
            + QLatin1String(") SELECT ") + values.join(QLatin1String(", ")) + QLatin1String(" FROM ") + Previous + table
            + QLatin1String(" WHERE rowid = ?1;");
    }

    QString noteSql() const
    {
        QStringList places{QStringLiteral("?1"), QStringLiteral("?2")};
        for (int g = 0; g < given.size(); ++g)
            places << QLatin1Char('?') + QString::number(g + 3);
        return QLatin1String("INSERT INTO ") + noteTable() + QLatin1String(" VALUES (")
            + places.join(QLatin1String(", ")) + QLatin1String(");");
    }

    DBConnection *db;
    QString table;
    QStringList columns;
    QStringList given;
    bool created;
    Statement insert;
    Statement note;
};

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
    // The previous library's rows to carry, and its records by rowid with
    // their kind and text. Texts can be large: the engine copies them.
    QList<Row> treeRows;
    QList<QPair<qint64, QPair<QString, QString>>> records;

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
    // No fresh id could be read from the received library.
    bool idsFailed = false;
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
    problem = what + (db->errors.isEmpty() ? QString() : QLatin1String(": ") + db->lastError());
    return false;
}

bool ContributionMerge::run()
{
    LibraryCheck::defend(previous->handle);
    LibraryCheck::defend(library->handle);
    // A small cache: the texts go from file to file inside the engine, and
    // each is read once more for the check. The notes of what was carried
    // are small and stay in memory.
    library->run(QStringLiteral("PRAGMA cache_size = -8192; PRAGMA temp_store = MEMORY;"));
    // The user's library is read through the received one's connection, so
    // that its texts are copied by the engine instead of through here. It is
    // attached outside the transaction, as the engine requires, and only read.
    {
        Statement attach(library, QStringLiteral("ATTACH DATABASE ?1 AS previous;"));
        attach.bind(1, QString::fromUtf8(sqlite3_db_filename(previous->handle, "main")));
        if (!attach.run())
            return fail(library, QStringLiteral("the previous library cannot be read"), attach.failureCode());
    }
    const bool merged = mergeAttached();
    library->run(QLatin1String("DROP TABLE IF EXISTS temp.owned; DROP TABLE IF EXISTS temp.carried_") + treeTable()
                 + QLatin1String("; DROP TABLE IF EXISTS temp.carried_") + textTable() + QLatin1Char(';'));
    library->run(QStringLiteral("DETACH DATABASE previous;"));
    return merged;
}

bool ContributionMerge::mergeAttached()
{
    Transaction transaction(library);
    if (!transaction.began())
        return fail(library, QStringLiteral("cannot start a transaction"));
    // Triggers do not fire on this connection, but they would in the program
    // once the library is installed.
    Statement triggers(library, QStringLiteral("SELECT count(*) FROM main.sqlite_schema WHERE type = 'trigger';"));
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
    if (plan.idsFailed)
        return fail(library, QStringLiteral("no fresh id could be chosen"));
    return writeTree(plan) && writeTexts(read, plan) && writeRecords(read) && verify(read);
}

bool ContributionMerge::readPrevious(Read &read)
{
    const QString texts = Previous + textTable();
    if (!library->run(QStringLiteral("DROP TABLE IF EXISTS temp.owned;")) || !library->run(ownedRowsSql()))
        return fail(library, QStringLiteral("the previous library cannot be read"));
    Statement tree(library,
                   QLatin1String("SELECT rowid, ") + columnList(plannedColumns) + QLatin1String(" FROM ") + Previous
                       + treeTable() + QLatin1String(" WHERE rowid IN (SELECT rid FROM temp.owned) ORDER BY rowid;"));
    while (tree.next())
        read.treeRows.append(rowOf(tree, plannedColumns.size()));
    Statement records(library,
                      QLatin1String("SELECT rowid, BookId, Text FROM ") + texts + QLatin1String(" WHERE BookId IN (")
                          + recordCodes() + QLatin1String(") ORDER BY rowid;"));
    while (records.next())
        read.records.append({records.integer(0), {records.text(1), records.text(2)}});
    if (tree.failed() || records.failed())
        return fail(library, QStringLiteral("the previous library cannot be read"));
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
    const qsizetype rows = read.treeRows.size();
    QSet<QString> previousIds;
    previousIds.reserve(rows);
    QHash<QString, QList<int>> childrenOf;
    childrenOf.reserve(rows);
    read.libraryRows.reserve(read.libraryRows.size() + rows);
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
            if (candidate.isEmpty() || isFree(candidate))
                return candidate;
        }
    };

    // Parents before children, so that a renumbered parent's new id is known
    // when its children are planned.
    Plan plan;
    plan.newIdOf.reserve(rows);
    plan.treeRows.reserve(rows);
    QList<bool> done(rows, false);
    QList<int> queue = childrenOf.value(TableCodes::UserBooks);
    for (int next = 0; next < queue.size(); ++next) {
        const int index = queue.at(next);
        if (done.at(index))
            continue;
        done[index] = true;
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
        if (id.isEmpty()) {
            plan.idsFailed = true;
            return plan;
        }
        plan.newIdOf.insert(oldId, id);
        const QString book = plan.newIdOf.value(row.values.at(TreeBook), row.values.at(TreeBook));
        // Most rows keep their values: they are not copied then.
        const auto give = [&row](int column, const QString &value) {
            if (row.values.at(column) != value)
                row.values[column] = value;
        };
        give(TreeId, id);
        give(TreeParent, parent);
        give(TreeBook, book);
        read.libraryRows[id].append({row.values.at(TreeName), row.values.at(TreeType)});
        plan.treeRows.append(row);
        queue << childrenOf.value(oldId);
    }
    return plan;
}

bool ContributionMerge::writeTree(const Plan &plan)
{
    CarriedRows carry(library, treeTable(), treeColumns, treeGiven);
    for (const Row &row : plan.treeRows) {
        if (!carry.run(row.rowId, {row.value(TreeId), row.value(TreeParent), row.value(TreeBook)}))
            return fail(library, QStringLiteral("a row could not be stored"), carry.failureCode());
        ++carriedRows;
    }
    return true;
}

bool ContributionMerge::writeTexts(const Read &read, const Plan &plan)
{
    Statement source(library,
                     QLatin1String("SELECT rowid, id, idText, BookId FROM ") + Previous + textTable()
                         + QLatin1String(" WHERE idText IN (SELECT id FROM temp.owned) AND (BookId IS NULL OR "
                                         "BookId NOT IN (")
                         + recordCodes() + QLatin1String(")) ORDER BY rowid;"));
    CarriedRows carry(library, textTable(), textColumns, textGiven);
    while (source.next()) {
        const QString owner = source.text(2);
        if (!plan.newIdOf.contains(owner))
            continue;
        // The received library's own version of a row it already holds wins.
        if (plan.heldIds.contains(owner) && read.textOwners.contains(owner))
            continue;
        // The ids follow their rows; the text and the page go over as they are.
        const auto followed = [&](int column) -> std::optional<QString> {
            if (source.isNull(column))
                return std::nullopt;
            const QString value = source.text(column);
            return plan.newIdOf.value(value, value);
        };
        if (!carry.run(source.integer(0), {followed(1), plan.newIdOf.value(owner), followed(3)}))
            return fail(library, QStringLiteral("a text could not be stored"), carry.failureCode());
        ++carriedTexts;
    }
    if (source.failed())
        return fail(library, QStringLiteral("the previous library cannot be read"));
    return true;
}

bool ContributionMerge::writeRecords(const Read &read)
{
    // Counted down as they are met: a record the user stored twice, held
    // once, is carried once.
    QHash<QPair<QString, QString>, int> heldRecordCount = read.heldRecordCount;
    CarriedRows carry(library, textTable(), textColumns, textGiven);
    for (const auto &[rowId, bookAndText] : read.records) {
        int &alreadyThere = heldRecordCount[bookAndText];
        if (alreadyThere > 0) {
            --alreadyThere;
            ++heldRecords;
            continue;
        }
        if (!carry.run(rowId))
            return fail(library, QStringLiteral("a record could not be stored"), carry.failureCode());
        ++carriedRecords;
    }
    return true;
}

bool ContributionMerge::verify(const Read &read)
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
    for (const auto &[table, columns, given] :
         {std::tuple(treeTable(), treeColumns, treeGiven), std::tuple(textTable(), textColumns, textGiven)}) {
        const qint64 changed = CarriedRows(library, table, columns, given).changedRows();
        if (changed < 0)
            return fail(library, QStringLiteral("the merged rows cannot be read back"));
        if (changed > 0) {
            problem = kept;
            return false;
        }
    }
    return true;
}
