#include "store/ContributionMerge.h"

#include "store/DBConnection.h"
#include "store/LibraryCheck.h"
#include "store/Ordering.h"
#include "store/Statement.h"
#include "store/TableCodes.h"
#include "store/Transaction.h"
#include "store/UserRows.h"
#include "store/Utility.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

#include <sqlite3.h>

namespace {

// The user's library as it is attached to the received one's connection.
const QString PreviousSchema = QStringLiteral("previous");
const QString Previous = PreviousSchema + QLatin1Char('.');
// The user's rows of that library, read once for the tree rows and their texts.
const QString Owned = QStringLiteral("owned");

// The tree columns that the plan reads, in the order of `Row::values`; the
// plan gives a carried row its id, parent and book.
const QStringList plannedColumns{QStringLiteral("id"), QStringLiteral("Name"), QStringLiteral("Parent_ID"),
                                 QStringLiteral("Type"), QStringLiteral("BookId")};
enum TreeColumn { TreeId = 0, TreeName = 1, TreeParent = 2, TreeType = 3, TreeBook = 4 };
// The tree columns the plan gives a carried row: its id, parent and book.
const QStringList treeGiven{QStringLiteral("id"), QStringLiteral("Parent_ID"), QStringLiteral("BookId")};

// The text columns whose values follow their rows' ids.
const QStringList textFollowing{QStringLiteral("id"), QStringLiteral("idText"), QStringLiteral("BookId")};

// Every id the plan changed, old to new, as `temp.renumbered`: the texts'
// columns that hold ids follow it as the engine writes them.
const QString Renumbered = QStringLiteral("temp.renumbered");

// A tree row of the user's library as the plan sees it. Every value travels
// with its own NULL flag: a NULL id or book stays NULL.
struct Row
{
    qint64 rowId = 0;
    QStringList values;
    QList<bool> nulls;
    // The plan gave the row an id, parent or book other than its own.
    bool replanned = false;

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

QString treeTable()
{
    return TableCodes::TreeTable;
}

QString textTable()
{
    return TableCodes::TreeTable + TableCodes::TextTableSuffix;
}

// Carries rows of a table of the attached user's library into the same table
// of the received one with INSERT ... SELECT, so that the engine copies them
// and no text passes through here. Which rows go, in which order and with
// which values given, is planned first into `temp.carry_<table>`; columns
// that follow ids take the new id of a renumbered one from
// `temp.renumbered`. The carried rows get the rowids after the table's last,
// in the planned order, so that the check finds every one again and
// compares it with its source value by value.
class CarriedRows
{
public:
    // add() may be given values for the columns `given`, in their order;
    // the columns `following` hold ids that follow the renumbering.
    CarriedRows(DBConnection *db, const QString &table, const QStringList &columns, const QStringList &given,
                const QStringList &following)
        : db(db)
        , table(table)
        , columns(columns)
        , given(given)
        , following(following)
        , created(db->run(QLatin1String("DROP TABLE IF EXISTS ") + planTable() + QLatin1String("; CREATE TEMP TABLE ")
                          + planTable() + QLatin1String(" (seq INTEGER PRIMARY KEY, source INTEGER")
                          + (given.isEmpty() ? QString() : QLatin1String(", ") + columnList(given))
                          + QLatin1String(");")))
    {
    }

    // Plans to carry the row `rowId` after those planned before; a value not
    // given, or given as nullopt, is the row's own.
    void add(qint64 rowId, const QList<std::optional<QString>> &values = {})
    {
        sources.append(rowId);
        if (std::any_of(values.cbegin(), values.cend(), [](const auto &value) { return value.has_value(); }))
            givenRows.append({sources.size(), values});
    }

    enum class Written {
        Done,
        Failed, // a statement failed, or a planned row is gone from the user's library
        Changed, // a row does not read back as it was written
        Unreadable // the rows written cannot be read back
    };

    // Writes every planned row and reads each back: in steps of a few
    // hundred rows, each read back while its pages are still in the
    // engine's cache. A value is compared as the text it was written as,
    // byte for byte whatever collation a column declares.
    Written write()
    {
        if (!created || !writePlan())
            return Written::Failed;
        const qint64 planned = sources.size();
        if (planned == 0)
            return Written::Done;
        Statement last(db, QLatin1String("SELECT coalesce(max(rowid), 0) FROM main.") + table + QLatin1Char(';'));
        if (!last.next()) {
            failure = last.failureCode();
            return Written::Failed;
        }
        const qint64 base = last.integer(0);
        // A table whose rowids are at the very end has no room after them.
        if (base > std::numeric_limits<qint64>::max() - planned) {
            db->errors.append(QStringLiteral("the received library has no room for more rows"));
            return Written::Failed;
        }
        Statement insert(db, insertSql());
        Statement check(db, checkSql());
        for (qint64 from = 0; from < planned; from += StepRows) {
            const qint64 to = std::min(planned, from + StepRows);
            for (Statement *statement : {&insert, &check}) {
                statement->reset();
                statement->bind(1, base);
                statement->bind(2, from);
                statement->bind(3, to);
            }
            if (!insert.run()) {
                failure = insert.failureCode();
                return Written::Failed;
            }
            // A row that vanished from the user's library is not carried.
            if (sqlite3_changes(db->handle) != to - from) {
                db->errors.append(QStringLiteral("a row of the previous library is gone"));
                return Written::Failed;
            }
            if (!check.next())
                return Written::Unreadable;
            if (check.integer(0) != 0)
                return Written::Changed;
        }
        return Written::Done;
    }

    qint64 count() const { return sources.size(); }
    int failureCode() const { return failure; }
    QString planTable() const { return QLatin1String("temp.carry_") + table; }

private:
    // What a column is written as: the value planned, else the row's own as
    // text, the way a quoted literal would reach the engine, or for an id the
    // new one it was given.
    QString written(const QString &column) const
    {
        const QString own = QLatin1String("CAST(s.") + column + QLatin1String(" AS TEXT)");
        if (given.contains(column))
            return QLatin1String("coalesce(c.") + column + QLatin1String(", ") + own + QLatin1Char(')');
        if (following.contains(column))
            return QLatin1String("coalesce((SELECT new FROM ") + Renumbered + QLatin1String(" WHERE old = ") + own
                + QLatin1String("), ") + own + QLatin1Char(')');
        return own;
    }

    // The plan goes to the engine as one list of rowids, and the few rows
    // given values of their own are marked in it afterwards.
    bool writePlan()
    {
        QByteArray list = "[";
        for (const qint64 source : sources) {
            if (list.size() > 1)
                list += ',';
            list += QByteArray::number(source);
        }
        list += ']';
        Statement plan(db,
                       QLatin1String("INSERT INTO ") + planTable()
                           + QLatin1String(" (seq, source) SELECT key + 1, value FROM json_each(?1);"));
        plan.bind(1, QString::fromLatin1(list));
        if (!plan.run()) {
            failure = plan.failureCode();
            return false;
        }
        if (givenRows.isEmpty())
            return true;
        QStringList assignments;
        for (int g = 0; g < given.size(); ++g)
            assignments << given.at(g) + QLatin1String(" = ?") + QString::number(g + 2);
        Statement mark(db,
                       QLatin1String("UPDATE ") + planTable() + QLatin1String(" SET ")
                           + assignments.join(QLatin1String(", ")) + QLatin1String(" WHERE seq = ?1;"));
        for (const auto &[seq, values] : givenRows) {
            mark.bind(1, seq);
            for (int g = 0; g < given.size(); ++g) {
                const std::optional<QString> value = values.value(g);
                if (value)
                    mark.bind(g + 2, *value);
                else
                    mark.bindNull(g + 2);
            }
            if (!mark.run()) {
                failure = mark.failureCode();
                return false;
            }
        }
        return true;
    }

    QString insertSql() const
    {
        QStringList values;
        for (const QString &column : columns)
            values << written(column);
        return QLatin1String("INSERT INTO main.") + table + QLatin1String(" (rowid, ") + columnList(columns)
            + QLatin1String(") SELECT ?1 + c.seq, ") + values.join(QLatin1String(", ")) + QLatin1String(" FROM ")
            + planTable() + QLatin1String(" c JOIN ") + Previous + table
            + QLatin1String(" s ON s.rowid = c.source WHERE c.seq > ?2 AND c.seq <= ?3 ORDER BY c.seq;");
    }

    // Counts the rows of a step that are missing or differ from what was
    // written.
    QString checkSql() const
    {
        QStringList differs{QStringLiteral("d.rowid IS NULL"), QStringLiteral("s.rowid IS NULL")};
        for (const QString &column : columns)
            differs << QLatin1String("CAST(d.") + column + QLatin1String(" AS TEXT) COLLATE BINARY IS NOT ")
                    + written(column);
        return QLatin1String("SELECT count(*) FROM ") + planTable() + QLatin1String(" c LEFT JOIN main.") + table
            + QLatin1String(" d ON d.rowid = ?1 + c.seq LEFT JOIN ") + Previous + table
            + QLatin1String(" s ON s.rowid = c.source WHERE c.seq > ?2 AND c.seq <= ?3 AND (")
            + differs.join(QLatin1String(" OR ")) + QLatin1String(");");
    }

    DBConnection *db;
    QString table;
    QStringList columns;
    QStringList given;
    QStringList following;
    bool created;
    // The rows to carry, in order, and those given values of their own with
    // their place in that order, counted from 1.
    QList<qint64> sources;
    QList<std::pair<qint64, QList<std::optional<QString>>>> givenRows;
    int failure = 0;
    // Rows written and read back at a time: their texts stay in the cache.
    static constexpr qint64 StepRows = 500;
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

QString keptProblem()
{
    return QStringLiteral("the received library did not keep the rows written into it");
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

// The rows to carry into each table of the received library.
struct ContributionMerge::Carry
{
    // Without ids renumbered the texts' ids stay as they are, and looking
    // each one up in the empty list would only cost time.
    Carry(DBConnection *library, bool renumbering)
        : tree(library, treeTable(), UserRows::treeColumns(), treeGiven, {})
        , texts(library, textTable(), UserRows::textColumns(), {}, renumbering ? textFollowing : QStringList())
    {
    }

    // Writes `rows`; false, with the merge's problem recorded, when that
    // failed or a row did not read back as written.
    static bool write(ContributionMerge &merge, CarriedRows &rows, const QString &what)
    {
        switch (rows.write()) {
        case CarriedRows::Written::Done: return true;
        case CarriedRows::Written::Failed: return merge.fail(merge.library, what, rows.failureCode());
        case CarriedRows::Written::Unreadable:
            return merge.fail(merge.library, QStringLiteral("the merged rows cannot be read back"));
        case CarriedRows::Written::Changed: break;
        }
        merge.problem = keptProblem();
        return false;
    }

    CarriedRows tree;
    // The texts of the carried rows, then the records.
    CarriedRows texts;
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
    LibraryCheck::readMapped(library->handle);
    // A small cache: the texts go from file to file inside the engine, and
    // are read back a few hundred at a time while they are still in it. The
    // plans of what is carried are small and stay in memory.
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
    // The texts are read back from the user's library too.
    library->run(QStringLiteral("PRAGMA previous.cache_size = -8192;"));
    const bool merged = mergeAttached();
    library->run(UserRows::dropSql(Owned) + QLatin1String(" DROP TABLE IF EXISTS ") + Renumbered
                 + QLatin1String("; DROP TABLE IF EXISTS temp.carry_") + treeTable()
                 + QLatin1String("; DROP TABLE IF EXISTS temp.carry_") + textTable() + QLatin1Char(';'));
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
    {
        Statement triggers(library, QStringLiteral("SELECT count(*) FROM main.sqlite_schema WHERE type = 'trigger';"));
        if (!triggers.next() || triggers.integer(0) != 0) {
            problem = QStringLiteral("the received library holds triggers");
            return false;
        }
    }
    if (prepareReceived && !prepareReceived(*this, library))
        return false;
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
    bool renumbering = false;
    for (auto it = plan.newIdOf.cbegin(); it != plan.newIdOf.cend() && !renumbering; ++it)
        renumbering = it.key() != it.value();
    Carry carried(library, renumbering);
    return noteRenumbered(plan) && writeTree(plan, carried) && writeTexts(read, plan, carried) && verify(read);
}

bool ContributionMerge::readPrevious(Read &read)
{
    const QString texts = Previous + textTable();
    if (!library->run(UserRows::dropSql(Owned)) || !library->run(UserRows::ownedTreeSql(PreviousSchema, Owned)))
        return fail(library, QStringLiteral("the previous library cannot be read"));
    Statement tree(library,
                   QLatin1String("SELECT rowid, ") + columnList(plannedColumns) + QLatin1String(" FROM ") + Previous
                       + treeTable() + QLatin1String(" WHERE rowid IN (SELECT rid FROM temp.owned) ORDER BY rowid;"));
    while (tree.next())
        read.treeRows.append(rowOf(tree, plannedColumns.size()));
    Statement records(library,
                      QLatin1String("SELECT rowid, BookId, Text FROM ") + texts + QLatin1String(" WHERE BookId IN (")
                          + UserRows::recordCodes() + QLatin1String(") ORDER BY rowid;"));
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
                              + UserRows::recordCodes() + QLatin1String(");"));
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
                        + UserRows::nodeCodes() + QLatin1String(")) ORDER BY rowid;"));
    QList<qint64> serverRows;
    while (below.next()) {
        if (!own.contains({below.text(1), {below.text(2), below.text(3)}})) {
            serverRows.append(below.integer(0));
            changedIds.append(below.text(1));
        }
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
                changedIds.append(oldId);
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
        if (id != oldId)
            changedIds << oldId << id;
        const QString book = plan.newIdOf.value(row.values.at(TreeBook), row.values.at(TreeBook));
        // Most rows keep their values: they are not copied then.
        const auto give = [&row](int column, const QString &value) {
            if (row.values.at(column) != value) {
                row.values[column] = value;
                row.replanned = true;
            }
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

bool ContributionMerge::noteRenumbered(const Plan &plan)
{
    if (!library->run(QLatin1String("DROP TABLE IF EXISTS ") + Renumbered + QLatin1String("; CREATE TEMP TABLE ")
                      + Renumbered + QLatin1String(" (old TEXT PRIMARY KEY, new TEXT NOT NULL);")))
        return fail(library, QStringLiteral("the carried rows cannot be planned"));
    Statement note(library, QLatin1String("INSERT INTO ") + Renumbered + QLatin1String(" VALUES (?1, ?2);"));
    for (auto it = plan.newIdOf.cbegin(); it != plan.newIdOf.cend(); ++it) {
        if (it.key() == it.value())
            continue;
        note.bind(1, it.key());
        note.bind(2, it.value());
        if (!note.run())
            return fail(library, QStringLiteral("the carried rows cannot be planned"), note.failureCode());
    }
    return true;
}

bool ContributionMerge::writeTree(const Plan &plan, Carry &carried)
{
    // A row that keeps its own values is copied as it is; only the others
    // are given theirs.
    for (const Row &row : plan.treeRows) {
        if (row.replanned)
            carried.tree.add(row.rowId, {row.value(TreeId), row.value(TreeParent), row.value(TreeBook)});
        else
            carried.tree.add(row.rowId);
    }
    carriedRows = int(carried.tree.count());
    return Carry::write(*this, carried.tree, QStringLiteral("a row could not be stored"));
}

bool ContributionMerge::writeTexts(const Read &read, const Plan &plan, Carry &carried)
{
    // The records are carried on their own below. Told apart by rowid, the
    // texts are found without reading the code stored after each text.
    QSet<qint64> records;
    records.reserve(read.records.size());
    for (const auto &record : read.records)
        records.insert(record.first);
    Statement source(library,
                     QLatin1String("SELECT rowid, idText FROM ") + Previous + textTable() + QLatin1String(" s WHERE ")
                         + UserRows::textOfOwned(QStringLiteral("s"), Owned) + QLatin1String(" ORDER BY rowid;"));
    while (source.next()) {
        const QString owner = source.text(1);
        if (records.contains(source.integer(0)) || !plan.newIdOf.contains(owner))
            continue;
        // The received library's own version of a row it already holds wins.
        if (plan.heldIds.contains(owner) && read.textOwners.contains(owner))
            continue;
        carried.texts.add(source.integer(0));
        ++carriedTexts;
    }
    if (source.failed())
        return fail(library, QStringLiteral("the previous library cannot be read"));

    // Counted down as they are met: a record the user stored twice, held
    // once, is carried once.
    QHash<QPair<QString, QString>, int> heldRecordCount = read.heldRecordCount;
    for (const auto &[rowId, bookAndText] : read.records) {
        int &alreadyThere = heldRecordCount[bookAndText];
        if (alreadyThere > 0) {
            --alreadyThere;
            ++heldRecords;
            continue;
        }
        carried.texts.add(rowId);
        ++carriedRecords;
    }
    return Carry::write(*this, carried.texts, QStringLiteral("a text could not be stored"));
}

bool ContributionMerge::verify(const Read &read)
{
    // Every written row read back as it was written; the counts must come out
    // exactly as written too, so that no row went missing afterwards.
    const qint64 treeAfter = rowCount(library, treeTable());
    const qint64 textsAfter = rowCount(library, textTable());
    if (treeAfter != read.treeBefore + carriedRows || textsAfter != read.textsBefore + carriedTexts + carriedRecords) {
        problem = keptProblem();
        return false;
    }
    return true;
}
