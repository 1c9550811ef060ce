#include "updater/ContributionMerge.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"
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

const QString ok = QStringLiteral("ok");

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

} // namespace

ContributionMerge::ContributionMerge(DBConnection *previous, DBConnection *library, const Utility &utility)
    : previous(previous)
    , library(library)
    , utility(utility)
{
}

bool ContributionMerge::run()
{
    previous->exec(QStringLiteral("PRAGMA trusted_schema = OFF;"), ok);
    library->exec(QStringLiteral("PRAGMA trusted_schema = OFF;"), ok);
    if (library->exec(QStringLiteral("BEGIN IMMEDIATE;"), ok) != ok) {
        problem = QStringLiteral("cannot start a transaction: ") + library->errors.value(library->errors.size() - 1);
        return false;
    }
    if (!carry()) {
        library->exec(QStringLiteral("ROLLBACK;"), ok);
        return false;
    }
    if (library->exec(QStringLiteral("COMMIT;"), ok) != ok) {
        problem = QStringLiteral("the transaction did not commit: ") + library->errors.constLast();
        library->exec(QStringLiteral("ROLLBACK;"), ok);
        return false;
    }
    return true;
}

bool ContributionMerge::carry()
{
    const QString tree = TableCodes::TreeTable;
    const QString texts = tree + TableCodes::TextTableSuffix;
    const QString userBooks = TableCodes::UserBooks;
    const QString records = codeList({TableCodes::UserPictureEntry, TableCodes::UserWeblogEntry});
    // Codes are never ids of carried rows: a row "0" below the user books
    // would otherwise pull the whole library in as its descendants.
    const QString codes = codeList({TableCodes::TopLevel, TableCodes::UserBooks, TableCodes::Trash});
    // UNION, not UNION ALL: a cycle of parent links ends instead of recursing.
    const QString own = QLatin1String("WITH RECURSIVE own(rid, id) AS (SELECT rowid, id FROM ") + tree
        + QLatin1String(" WHERE Parent_ID = ") + DBConnection::quote(userBooks)
        + QLatin1String(" AND (id IS NULL OR id NOT IN (") + codes + QLatin1String("))")
        + QLatin1String(" UNION SELECT t.rowid, t.id FROM ") + tree
        + QLatin1String(" t JOIN own ON t.Parent_ID = own.id WHERE t.id NOT IN (") + codes + QLatin1String(")) ");

    const int readErrors = previous->errors.size();
    const QList<Row> treeRows = rowsOf(
        previous->select(own + QLatin1String("SELECT ") + columnsWithNullFlags(treeColumns) + QLatin1String(" FROM ")
                         + tree + QLatin1String(" WHERE rowid IN (SELECT rid FROM own) ORDER BY rowid;")),
        treeColumns.size());
    // Texts can be large: only their row numbers are read here, the texts
    // themselves a batch at a time below.
    const QStringList textRowIds
        = previous
              ->select(own + QLatin1String("SELECT rowid FROM ") + texts
                       + QLatin1String(" WHERE idText IN (SELECT id FROM own) AND (BookId IS NULL OR BookId NOT IN (")
                       + records + QLatin1String(")) ORDER BY rowid;"))
              .value(0);
    const QList<Row> recordRows = rowsOf(
        previous->select(QLatin1String("SELECT ") + columnsWithNullFlags(textColumns) + QLatin1String(" FROM ") + texts
                         + QLatin1String(" WHERE BookId IN (") + records + QLatin1String(") ORDER BY rowid;")),
        textColumns.size());
    if (previous->errors.size() != readErrors) {
        problem = QStringLiteral("the previous library cannot be read: ") + previous->errors.constLast();
        return false;
    }

    const int libraryErrors = library->errors.size();
    QHash<QString, QList<QPair<QString, QString>>> libraryRows;
    const QList<QStringList> held = library->select(QLatin1String("SELECT id, Name, Type FROM ") + tree
                                                    + QLatin1Char(';'));
    for (int r = 0; held.size() == 3 && r < held.at(0).size(); ++r)
        libraryRows[held.at(0).at(r)].append({held.at(1).at(r), held.at(2).at(r)});
    QSet<QString> textOwners;
    const QList<QStringList> owners = library->select(QLatin1String("SELECT DISTINCT idText FROM ") + texts
                                                      + QLatin1String(" WHERE idText IS NOT NULL;"));
    for (const QString &owner : owners.value(0))
        textOwners.insert(owner);
    QHash<QPair<QString, QString>, int> heldRecordCount;
    const QList<QStringList> heldRecordTable = library->select(QLatin1String("SELECT BookId, Text FROM ") + texts
                                                               + QLatin1String(" WHERE BookId IN (") + records
                                                               + QLatin1String(");"));
    for (int r = 0; heldRecordTable.size() == 2 && r < heldRecordTable.at(0).size(); ++r)
        ++heldRecordCount[{heldRecordTable.at(0).at(r), heldRecordTable.at(1).at(r)}];
    const QString treeCount = QLatin1String("SELECT count(*) FROM ") + tree + QLatin1Char(';');
    const QString textCount = QLatin1String("SELECT count(*) FROM ") + texts + QLatin1Char(';');
    const qint64 treeBefore = library->selectValue(treeCount).toLongLong();
    const qint64 textsBefore = library->selectValue(textCount).toLongLong();
    if (library->errors.size() != libraryErrors) {
        problem = QStringLiteral("the received library cannot be read: ") + library->errors.constLast();
        return false;
    }

    QSet<QString> previousIds;
    QHash<QString, QList<int>> childrenOf;
    for (int i = 0; i < treeRows.size(); ++i) {
        previousIds.insert(treeRows.at(i).values.at(TreeId));
        childrenOf[treeRows.at(i).values.at(TreeParent)].append(i);
    }
    const auto isFree = [&](const QString &id) { return !libraryRows.contains(id) && !previousIds.contains(id); };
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
    const auto insert = [&](const QString &table, const QStringList &columns, const Row &row) {
        if (library->exec(insertStatement(table, columns, row), ok) == ok)
            return true;
        problem = QStringLiteral("a row could not be stored: ") + library->errors.constLast();
        return false;
    };

    // Parents before children, so that a renumbered parent's new id is known
    // when its children are written.
    QHash<QString, QString> newIdOf;
    QSet<QString> heldIds;
    QSet<int> done;
    QList<int> queue = childrenOf.value(userBooks);
    for (int next = 0; next < queue.size(); ++next) {
        const int index = queue.at(next);
        if (done.contains(index))
            continue;
        done.insert(index);
        Row row = treeRows.at(index);
        const QString oldId = row.values.at(TreeId);
        const QString oldParent = row.values.at(TreeParent);
        const QString parent = newIdOf.value(oldParent, oldParent);
        QString id = oldId;
        // Below a renumbered row everything is the user's own, even where the
        // received library has a row of the same id and name ("Introduction").
        if (parent != oldParent) {
            id = freshId(oldId, oldParent, parent);
            ++renumberedRows;
        } else if (!row.nulls.at(TreeId) && libraryRows.contains(oldId)) {
            const QPair<QString, QString> nameAndType{row.values.at(TreeName), row.values.at(TreeType)};
            if (libraryRows.value(oldId).contains(nameAndType)) {
                ++heldRows;
                heldIds.insert(oldId);
                newIdOf.insert(oldId, oldId);
                queue << childrenOf.value(oldId);
                continue;
            }
            id = freshId(oldId, oldParent, parent);
            ++renumberedRows;
        }
        newIdOf.insert(oldId, id);
        row.values[TreeId] = id;
        row.values[TreeParent] = parent;
        row.values[TreeBook] = newIdOf.value(row.values.at(TreeBook), row.values.at(TreeBook));
        if (!insert(tree, treeColumns, row))
            return false;
        libraryRows[id].append({row.values.at(TreeName), row.values.at(TreeType)});
        ++carriedRows;
        queue << childrenOf.value(oldId);
    }

    const int batch = 200;
    for (int first = 0; first < textRowIds.size(); first += batch) {
        QStringList quoted;
        for (const QString &rowId : textRowIds.mid(first, batch))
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
            if (!newIdOf.contains(owner))
                continue;
            // The received library's own version of a row it already holds wins.
            if (heldIds.contains(owner) && textOwners.contains(owner))
                continue;
            row.values[TextOwner] = newIdOf.value(owner);
            if (!row.nulls.at(TextId))
                row.values[TextId] = newIdOf.value(row.values.at(TextId), row.values.at(TextId));
            if (!row.nulls.at(TextBook))
                row.values[TextBook] = newIdOf.value(row.values.at(TextBook), row.values.at(TextBook));
            if (!insert(texts, textColumns, row))
                return false;
            ++carriedTexts;
        }
    }

    for (const Row &row : recordRows) {
        int &alreadyThere = heldRecordCount[{row.values.at(TextBook), row.values.at(TextBody)}];
        if (alreadyThere > 0) {
            --alreadyThere;
            ++heldRecords;
            continue;
        }
        if (!insert(texts, textColumns, row))
            return false;
        ++carriedRecords;
    }

    // A trigger in a received file could quietly drop or add rows; the
    // counts must come out exactly as written.
    const qint64 treeAfter = library->selectValue(treeCount).toLongLong();
    const qint64 textsAfter = library->selectValue(textCount).toLongLong();
    if (treeAfter != treeBefore + carriedRows || textsAfter != textsBefore + carriedTexts + carriedRecords) {
        problem = QStringLiteral("the received library did not keep the rows written into it");
        return false;
    }
    return true;
}
