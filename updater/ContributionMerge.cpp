#include "updater/ContributionMerge.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"
#include "store/Transaction.h"
#include "store/Utility.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

namespace {

const QStringList treeColumns{QStringLiteral("id"),   QStringLiteral("Name"),   QStringLiteral("Parent_ID"),
                              QStringLiteral("Type"), QStringLiteral("rating"), QStringLiteral("ordering"),
                              QStringLiteral("Date"), QStringLiteral("BookId")};
enum TreeColumn { TreeId = 0, TreeName = 1, TreeParent = 2, TreeType = 3, TreeBook = 7 };

const QStringList textColumns{QStringLiteral("id"), QStringLiteral("idText"), QStringLiteral("Text"),
                              QStringLiteral("Page"), QStringLiteral("BookId")};
enum TextColumn { TextId = 0, TextOwner = 1, TextBody = 2, TextBook = 4 };

// NULL and the empty string read back alike, so every value travels with
// its own IS NULL flag: user records keep their NULL id, idText and Page.
struct Row
{
    QStringList values;
    QList<bool> nulls;
};

QString columnsWithNullFlags(const QStringList &columns)
{
    QStringList parts;
    for (const QString &column : columns)
        parts << column << column + QLatin1String(" IS NULL");
    return parts.join(QLatin1String(", "));
}

QList<Row> rowsOf(const QList<QStringList> &table, int columnCount)
{
    QList<Row> rows;
    if (table.size() < 2 * columnCount)
        return rows;
    const int count = table.first().size();
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        Row row;
        for (int c = 0; c < columnCount; ++c) {
            row.values << table.at(2 * c).at(r);
            row.nulls << (table.at(2 * c + 1).at(r) == QLatin1String("1"));
        }
        rows.append(row);
    }
    return rows;
}

QString insertStatement(const QString &table, const QStringList &columns, const Row &row)
{
    QStringList values;
    for (int c = 0; c < columns.size(); ++c)
        values << (row.nulls.at(c) ? QStringLiteral("NULL") : DBConnection::quote(row.values.at(c)));
    return QLatin1String("INSERT INTO ") + table + QLatin1String(" (") + columns.join(QLatin1Char(','))
        + QLatin1String(") VALUES (") + values.join(QLatin1Char(',')) + QLatin1String(");");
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

// The rows below the user-books node with all their descendants, as the
// table `own(rid, id)` for the statement that follows it.
QString ownRows()
{
    const QString tree = treeTable();
    // Codes are never ids of carried rows: a row "0" below the user books
    // would otherwise pull the whole library in as its descendants.
    const QString codes = codeList({TableCodes::TopLevel, TableCodes::UserBooks, TableCodes::Trash});
    // UNION, not UNION ALL: a cycle of parent links ends instead of recursing.
    return QLatin1String("WITH RECURSIVE own(rid, id) AS (SELECT rowid, id FROM ") + tree
        + QLatin1String(" WHERE Parent_ID = ") + DBConnection::quote(TableCodes::UserBooks)
        + QLatin1String(" AND (id IS NULL OR id NOT IN (") + codes + QLatin1String("))")
        + QLatin1String(" UNION SELECT t.rowid, t.id FROM ") + tree
        + QLatin1String(" t JOIN own ON t.Parent_ID = own.id WHERE t.id NOT IN (") + codes + QLatin1String(")) ");
}

bool insert(DBConnection *library, const QString &table, const QStringList &columns, const Row &row, QString *problem)
{
    if (library->run(insertStatement(table, columns, row)))
        return true;
    *problem = QStringLiteral("a row could not be stored: ") + library->errors.constLast();
    return false;
}

qint64 rowCount(DBConnection *db, const QString &table)
{
    return db->selectValue(QLatin1String("SELECT count(*) FROM ") + table + QLatin1Char(';')).toLongLong();
}

} // namespace

// What both libraries hold, read before anything is written.
struct ContributionMerge::Read
{
    // The previous library's rows to carry. Texts can be large: only their
    // row numbers are read first, the texts themselves a batch at a time.
    QList<Row> treeRows;
    QStringList textRowIds;
    QList<Row> recordRows;

    // The received library: names and types by id, the ids that own a text,
    // how often each record is there, and the row counts.
    QHash<QString, QList<QPair<QString, QString>>> libraryRows;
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

bool ContributionMerge::run()
{
    previous->run(QStringLiteral("PRAGMA trusted_schema = OFF;"));
    library->run(QStringLiteral("PRAGMA trusted_schema = OFF;"));
    Transaction transaction(library);
    if (!transaction.began()) {
        problem = QStringLiteral("cannot start a transaction: ") + library->errors.value(library->errors.size() - 1);
        return false;
    }
    if (!carry())
        return false;
    if (!transaction.commit()) {
        problem = QStringLiteral("the transaction did not commit: ") + library->errors.constLast();
        return false;
    }
    return true;
}

bool ContributionMerge::carry()
{
    Read read;
    if (!readPrevious(read) || !readReceived(read))
        return false;
    const Plan plan = planIds(read);
    return writeTree(plan) && writeTexts(read, plan) && writeRecords(read) && verify(read);
}

bool ContributionMerge::readPrevious(Read &read)
{
    const QString own = ownRows();
    const QString texts = textTable();
    const int readErrors = previous->errors.size();
    read.treeRows = rowsOf(previous->select(own + QLatin1String("SELECT ") + columnsWithNullFlags(treeColumns)
                                            + QLatin1String(" FROM ") + treeTable()
                                            + QLatin1String(" WHERE rowid IN (SELECT rid FROM own) ORDER BY rowid;")),
                           treeColumns.size());
    read.textRowIds = previous
                          ->select(own + QLatin1String("SELECT rowid FROM ") + texts
                                   + QLatin1String(
                                       " WHERE idText IN (SELECT id FROM own) AND (BookId IS NULL OR BookId NOT IN (")
                                   + recordCodes() + QLatin1String(")) ORDER BY rowid;"))
                          .value(0);
    read.recordRows = rowsOf(previous->select(QLatin1String("SELECT ") + columnsWithNullFlags(textColumns)
                                              + QLatin1String(" FROM ") + texts + QLatin1String(" WHERE BookId IN (")
                                              + recordCodes() + QLatin1String(") ORDER BY rowid;")),
                             textColumns.size());
    if (previous->errors.size() != readErrors) {
        problem = QStringLiteral("the previous library cannot be read: ") + previous->errors.constLast();
        return false;
    }
    return true;
}

bool ContributionMerge::readReceived(Read &read)
{
    const QString tree = treeTable();
    const QString texts = textTable();
    const int libraryErrors = library->errors.size();
    const QList<QStringList> held = library->select(QLatin1String("SELECT id, Name, Type FROM ") + tree
                                                    + QLatin1Char(';'));
    for (int r = 0; held.size() == 3 && r < held.at(0).size(); ++r)
        read.libraryRows[held.at(0).at(r)].append({held.at(1).at(r), held.at(2).at(r)});
    const QList<QStringList> owners = library->select(QLatin1String("SELECT DISTINCT idText FROM ") + texts
                                                      + QLatin1String(" WHERE idText IS NOT NULL;"));
    for (const QString &owner : owners.value(0))
        read.textOwners.insert(owner);
    const QList<QStringList> heldRecords = library->select(QLatin1String("SELECT BookId, Text FROM ") + texts
                                                           + QLatin1String(" WHERE BookId IN (") + recordCodes()
                                                           + QLatin1String(");"));
    for (int r = 0; heldRecords.size() == 2 && r < heldRecords.at(0).size(); ++r)
        ++read.heldRecordCount[{heldRecords.at(0).at(r), heldRecords.at(1).at(r)}];
    read.treeBefore = rowCount(library, tree);
    read.textsBefore = rowCount(library, texts);
    if (library->errors.size() != libraryErrors) {
        problem = QStringLiteral("the received library cannot be read: ") + library->errors.constLast();
        return false;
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
    for (const Row &row : plan.treeRows) {
        if (!insert(library, treeTable(), treeColumns, row, &problem))
            return false;
        ++carriedRows;
    }
    return true;
}

bool ContributionMerge::writeTexts(const Read &read, const Plan &plan)
{
    const QString texts = textTable();
    const int batch = 200;
    for (int first = 0; first < read.textRowIds.size(); first += batch) {
        QStringList quoted;
        for (const QString &rowId : read.textRowIds.mid(first, batch))
            quoted << DBConnection::quote(rowId);
        const int before = previous->errors.size();
        const QList<Row> textRows = rowsOf(
            previous->select(QLatin1String("SELECT ") + columnsWithNullFlags(textColumns) + QLatin1String(" FROM ")
                             + texts + QLatin1String(" WHERE rowid IN (") + quoted.join(QLatin1Char(','))
                             + QLatin1String(") ORDER BY rowid;")),
            textColumns.size());
        if (previous->errors.size() != before) {
            problem = QStringLiteral("the previous library cannot be read: ") + previous->errors.constLast();
            return false;
        }
        for (Row row : textRows) {
            const QString owner = row.values.at(TextOwner);
            if (!plan.newIdOf.contains(owner))
                continue;
            // The received library's own version of a row it already holds wins.
            if (plan.heldIds.contains(owner) && read.textOwners.contains(owner))
                continue;
            row.values[TextOwner] = plan.newIdOf.value(owner);
            if (!row.nulls.at(TextId))
                row.values[TextId] = plan.newIdOf.value(row.values.at(TextId), row.values.at(TextId));
            if (!row.nulls.at(TextBook))
                row.values[TextBook] = plan.newIdOf.value(row.values.at(TextBook), row.values.at(TextBook));
            if (!insert(library, texts, textColumns, row, &problem))
                return false;
            ++carriedTexts;
        }
    }
    return true;
}

bool ContributionMerge::writeRecords(const Read &read)
{
    // Counted down as they are met: a record the user stored twice, held
    // once, is carried once.
    QHash<QPair<QString, QString>, int> heldRecordCount = read.heldRecordCount;
    for (const Row &row : read.recordRows) {
        int &alreadyThere = heldRecordCount[{row.values.at(TextBook), row.values.at(TextBody)}];
        if (alreadyThere > 0) {
            --alreadyThere;
            ++heldRecords;
            continue;
        }
        if (!insert(library, textTable(), textColumns, row, &problem))
            return false;
        ++carriedRecords;
    }
    return true;
}

bool ContributionMerge::verify(const Read &read)
{
    // A trigger in a received file could quietly drop or add rows; the
    // counts must come out exactly as written.
    const qint64 treeAfter = rowCount(library, treeTable());
    const qint64 textsAfter = rowCount(library, textTable());
    if (treeAfter != read.treeBefore + carriedRows || textsAfter != read.textsBefore + carriedTexts + carriedRecords) {
        problem = QStringLiteral("the received library did not keep the rows written into it");
        return false;
    }
    return true;
}
