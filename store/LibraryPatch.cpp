#include "store/LibraryPatch.h"

#include "store/ContributionMerge.h"
#include "store/DBConnection.h"
#include "store/LibraryCheck.h"
#include "store/PublisherRows.h"
#include "store/Statement.h"
#include "store/UserRows.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sqlite3.h>

namespace {

using PublisherRows::tables;

// The patch as it is attached to the copy's connection.
const QString PatchSchema = QStringLiteral("patch");
// The user's tree rows of the copy, while they are taken out.
const QString Owned = QStringLiteral("patch_owned");

// The column of a table that names the tree row a row belongs to: a tree
// row's own id, a text's item.
QString itemColumn(int table)
{
    return table == PublisherRows::TreeRows ? QStringLiteral("id") : QStringLiteral("idText");
}

bool isMachineFailure(int code)
{
    switch (code) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN: return true;
    default: return false;
    }
}

// The single value `sql` gives on `handle`, or empty with `error` set.
QString firstValue(sqlite3 *handle, const QString &sql, QString *error)
{
    sqlite3_stmt *statement = nullptr;
    QString value;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
    } else {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        else if (step != SQLITE_DONE)
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
    }
    sqlite3_finalize(statement);
    return value;
}

// Applies the patch's rows to the copy, inside the merge's transaction.
class Applier
{
public:
    Applier(DBConnection *db, const LibraryPatch::About &listed)
        : db(db)
        , listed(listed)
    {
    }

    bool run();

    LibraryPatch::Outcome outcome = LibraryPatch::Outcome::Failed;
    QString problem;
    int failureCode = 0;
    QSet<QString> changedIds;

private:
    bool readWanted();
    bool takeOutUserRows();
    bool removeRows();
    bool changeRows();
    bool addRows();
    // The rowid of a row of table `table` whose digest is `digest`, taken
    // so that it is used once; -1 when the copy holds no more of them.
    qint64 takeRow(int table, const QByteArray &digest);
    void noteItem(int table, qint64 rowId);
    bool failed(const QString &what, int code = -1);
    bool differs(const QString &what);

    DBConnection *db;
    const LibraryPatch::About &listed;
    // The digests of the rows the patch removes or changes, per table, and
    // the rowids of the copy's publisher rows that have them.
    QList<QSet<QByteArray>> wanted = QList<QSet<QByteArray>>(2);
    QList<QHash<QByteArray, QList<qint64>>> found = QList<QHash<QByteArray, QList<qint64>>>(2);
};

bool Applier::failed(const QString &what, int code)
{
    failureCode = code >= 0 ? code : (sqlite3_errcode(db->handle) & 0xff);
    outcome = isMachineFailure(failureCode) ? LibraryPatch::Outcome::NoRoom : LibraryPatch::Outcome::Failed;
    problem = what + (db->errors.isEmpty() ? QString() : QLatin1String(": ") + db->lastError());
    return false;
}

bool Applier::differs(const QString &what)
{
    outcome = LibraryPatch::Outcome::ResultDiffers;
    problem = what;
    return false;
}

bool Applier::run()
{
    if (!readWanted())
        return false;
    const QString before = PublisherRows::digest(db, QStringLiteral("main"),
                                                 [this](int table, qint64 rowId, const QByteArray &digest) {
                                                     if (wanted.at(table).contains(digest))
                                                         found[table][digest].append(rowId);
                                                 });
    if (before.isEmpty())
        return failed(QStringLiteral("the library's rows cannot be read"));
    if (before.compare(listed.from, Qt::CaseInsensitive) != 0) {
        outcome = LibraryPatch::Outcome::NotForThisLibrary;
        problem = QStringLiteral("the patch is for another library (the publisher's rows here are %1, not %2)")
                      .arg(before, listed.from);
        return false;
    }
    if (!takeOutUserRows() || !removeRows() || !changeRows() || !addRows())
        return false;
    const QString after = PublisherRows::digest(db);
    if (after.isEmpty())
        return failed(QStringLiteral("the patched rows cannot be read"));
    if (after.compare(listed.to, Qt::CaseInsensitive) != 0)
        return differs(QStringLiteral("the patched rows are not the library the patch promises (%1, not %2)")
                           .arg(after, listed.to));
    outcome = LibraryPatch::Outcome::Applied;
    return true;
}

bool Applier::readWanted()
{
    Statement removed(
        db, QLatin1String("SELECT tableIndex, row FROM patch.") + LibraryPatch::RemovedTable + QLatin1Char(';'));
    while (removed.next()) {
        const qint64 table = removed.integer(0);
        if (table < 0 || table >= tables().size())
            return differs(QStringLiteral("the patch names a table it has no rows for"));
        wanted[int(table)].insert(removed.bytes(1));
    }
    if (removed.failed())
        return failed(QStringLiteral("the patch cannot be read"));
    for (int t = 0; t < tables().size(); ++t) {
        Statement replaced(db,
                           QLatin1String("SELECT replaces FROM patch.") + LibraryPatch::addedTable(t)
                               + QLatin1String(" WHERE replaces IS NOT NULL;"));
        while (replaced.next())
            wanted[t].insert(replaced.bytes(0));
        if (replaced.failed())
            return failed(QStringLiteral("the patch cannot be read"));
    }
    return true;
}

// The user's rows leave the copy; the merge carries them back from the
// user's library, so that they end exactly as the updater would leave them.
bool Applier::takeOutUserRows()
{
    const QString tree = tables().at(PublisherRows::TreeRows).name;
    const QString texts = tables().at(PublisherRows::TextRows).name;
    const bool removed = db->run(UserRows::dropSql(Owned) + UserRows::ownedTreeSql(QStringLiteral("main"), Owned))
        && db->run(QLatin1String("DELETE FROM main.") + texts
                   + QLatin1String(" WHERE rowid IN (SELECT r.rowid FROM main.") + texts + QLatin1String(" r WHERE ")
                   + UserRows::ownsText(QStringLiteral("r"), Owned) + QLatin1String(");"))
        && db->run(QLatin1String("DELETE FROM main.") + tree + QLatin1String(" WHERE rowid IN (SELECT rid FROM temp.")
                   + Owned + QLatin1String(");"))
        && db->run(UserRows::dropSql(Owned));
    return removed || failed(QStringLiteral("the user's rows cannot be set aside"));
}

qint64 Applier::takeRow(int table, const QByteArray &digest)
{
    auto rows = found[table].find(digest);
    if (rows == found[table].end() || rows->isEmpty())
        return -1;
    return rows->takeFirst();
}

void Applier::noteItem(int table, qint64 rowId)
{
    Statement item(db,
                   QLatin1String("SELECT ") + itemColumn(table) + QLatin1String(" FROM main.") + tables().at(table).name
                       + QLatin1String(" WHERE rowid = ?1;"));
    item.bind(1, rowId);
    if (item.next() && !item.isNull(0))
        changedIds.insert(item.text(0));
}

bool Applier::removeRows()
{
    Statement removed(db,
                      QLatin1String("SELECT tableIndex, row FROM patch.") + LibraryPatch::RemovedTable
                          + QLatin1String(" ORDER BY rowid;"));
    QList<Statement *> deletes;
    Statement deleteTree(
        db, QLatin1String("DELETE FROM main.") + tables().at(0).name + QLatin1String(" WHERE rowid = ?1;"));
    Statement deleteTexts(
        db, QLatin1String("DELETE FROM main.") + tables().at(1).name + QLatin1String(" WHERE rowid = ?1;"));
    while (removed.next()) {
        const int table = int(removed.integer(0));
        const qint64 rowId = takeRow(table, removed.bytes(1));
        if (rowId < 0)
            return differs(QStringLiteral("a row the patch removes is not in the library"));
        noteItem(table, rowId);
        Statement &remove = table == PublisherRows::TreeRows ? deleteTree : deleteTexts;
        remove.bind(1, rowId);
        if (!remove.run())
            return failed(QStringLiteral("a row could not be removed"), remove.failureCode());
    }
    if (removed.failed())
        return failed(QStringLiteral("the patch cannot be read"));
    return true;
}

bool Applier::changeRows()
{
    for (int t = 0; t < tables().size(); ++t) {
        const QStringList &columns = tables().at(t).columns;
        const QString list = columns.join(QLatin1String(", "));
        const QString added = QLatin1String("patch.") + LibraryPatch::addedTable(t);
        Statement changed(db,
                          QLatin1String("SELECT seq, replaces FROM ") + added
                              + QLatin1String(" WHERE replaces IS NOT NULL ORDER BY seq;"));
        Statement update(db,
                         QLatin1String("UPDATE main.") + tables().at(t).name + QLatin1String(" SET (") + list
                             + QLatin1String(") = (SELECT ") + list + QLatin1String(" FROM ") + added
                             + QLatin1String(" WHERE seq = ?1) WHERE rowid = ?2;"));
        while (changed.next()) {
            const qint64 rowId = takeRow(t, changed.bytes(1));
            if (rowId < 0)
                return differs(QStringLiteral("a row the patch changes is not in the library"));
            noteItem(t, rowId);
            update.bind(1, changed.integer(0));
            update.bind(2, rowId);
            if (!update.run())
                return failed(QStringLiteral("a row could not be changed"), update.failureCode());
            noteItem(t, rowId);
        }
        if (changed.failed())
            return failed(QStringLiteral("the patch cannot be read"));
    }
    return true;
}

bool Applier::addRows()
{
    for (int t = 0; t < tables().size(); ++t) {
        const QString list = tables().at(t).columns.join(QLatin1String(", "));
        const QString added = QLatin1String("patch.") + LibraryPatch::addedTable(t);
        if (!db->run(QLatin1String("INSERT INTO main.") + tables().at(t).name + QLatin1String(" (") + list
                     + QLatin1String(") SELECT ") + list + QLatin1String(" FROM ") + added
                     + QLatin1String(" WHERE replaces IS NULL ORDER BY seq;")))
            return failed(QStringLiteral("the patch's rows could not be added"));
        Statement items(db,
                        QLatin1String("SELECT DISTINCT ") + itemColumn(t) + QLatin1String(" FROM ") + added
                            + QLatin1String(" WHERE ") + itemColumn(t) + QLatin1String(" IS NOT NULL;"));
        while (items.next())
            changedIds.insert(items.text(0));
    }
    return true;
}

} // namespace

namespace LibraryPatch {

QString addedTable(int table)
{
    return QLatin1String("added_") + tables().at(table).name;
}

QString schemaSql()
{
    QString sql = QLatin1String("CREATE TABLE ") + AboutTable + QLatin1String(" (name TEXT NOT NULL, value TEXT);")
        + QLatin1String("CREATE TABLE ") + RemovedTable
        + QLatin1String(" (tableIndex INTEGER NOT NULL, row BLOB NOT NULL);");
    // No declared types: every value keeps the type the library stores it with.
    for (int t = 0; t < tables().size(); ++t)
        sql += QLatin1String("CREATE TABLE ") + addedTable(t)
            + QLatin1String(" (seq INTEGER PRIMARY KEY, replaces BLOB, ")
            + tables().at(t).columns.join(QLatin1String(", ")) + QLatin1String(");");
    return sql;
}

QString refusal(const QString &path, About *about)
{
    const QString notPatch = QStringLiteral("the file is not a library patch");
    if (!QFileInfo(path).isFile())
        return notPatch;
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return notPatch;
    }
    LibraryCheck::defend(handle);
    QString error;
    QString reason;
    const auto aboutValue = [&](const char *name) {
        return firstValue(handle,
                          QLatin1String("SELECT value FROM ") + AboutTable + QLatin1String(" WHERE name = '")
                              + QLatin1String(name) + QLatin1String("';"),
                          &error);
    };
    if (firstValue(handle, QStringLiteral("PRAGMA quick_check;"), &error) != QLatin1String("ok")) {
        reason = notPatch;
    } else if (firstValue(handle, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type <> 'table';"), &error)
               != QLatin1String("0")) {
        // An index, a view or a trigger has no business in a patch.
        reason = notPatch + QLatin1String(" (it holds more than tables)");
    } else {
        QStringList queries{QLatin1String("SELECT tableIndex, row FROM ") + RemovedTable + QLatin1String(" LIMIT 1;")};
        for (int t = 0; t < tables().size(); ++t)
            queries << QLatin1String("SELECT seq, replaces, ") + tables().at(t).columns.join(QLatin1String(", "))
                    + QLatin1String(" FROM ") + addedTable(t) + QLatin1String(" LIMIT 1;");
        for (const QString &query : std::as_const(queries)) {
            firstValue(handle, query, &error);
            if (!error.isEmpty())
                break;
        }
        const QString format = aboutValue("format");
        const About stated{aboutValue("from"), aboutValue("to")};
        if (error.isEmpty() && format != QString::number(Format))
            reason = notPatch + QLatin1String(" (its format is not ") + QString::number(Format) + QLatin1Char(')');
        else if (error.isEmpty() && (!PublisherRows::isDigest(stated.from) || !PublisherRows::isDigest(stated.to)))
            reason = notPatch + QLatin1String(" (it gives no digests)");
        else if (about)
            *about = stated;
    }
    if (reason.isEmpty() && !error.isEmpty())
        reason = notPatch + QLatin1String(" (") + error + QLatin1Char(')');
    sqlite3_close(handle);
    return reason;
}

Result apply(DBConnection *copy, DBConnection *own, const QString &patchFile, const About &listed,
             const Utility &utility)
{
    Result result;
    About stated;
    const QString notPatch = refusal(patchFile, &stated);
    if (!notPatch.isEmpty()) {
        result.outcome = Outcome::NotForThisLibrary;
        result.problem = notPatch;
        return result;
    }
    if (stated.from.compare(listed.from, Qt::CaseInsensitive) != 0
        || stated.to.compare(listed.to, Qt::CaseInsensitive) != 0) {
        result.outcome = Outcome::NotForThisLibrary;
        result.problem = QStringLiteral("the patch names other libraries than the list does");
        return result;
    }
    // The patch is read through the copy's connection, attached outside the
    // transaction as the engine requires, and only read.
    LibraryCheck::defend(copy->handle);
    {
        Statement attach(copy, QLatin1String("ATTACH DATABASE ?1 AS ") + PatchSchema + QLatin1Char(';'));
        attach.bind(1, patchFile);
        if (!attach.run()) {
            result.outcome = isMachineFailure(attach.failureCode()) ? Outcome::NoRoom : Outcome::Failed;
            result.problem = QStringLiteral("the patch cannot be read: ") + copy->lastError();
            return result;
        }
    }
    Applier applier(copy, listed);
    ContributionMerge merge(own, copy, utility);
    merge.prepareReceived = [&applier](ContributionMerge &merging, DBConnection *) {
        if (applier.run())
            return true;
        merging.problem = applier.problem;
        merging.retryLater = applier.outcome == Outcome::NoRoom;
        return false;
    };
    const bool merged = merge.run();
    copy->run(QLatin1String("DETACH DATABASE ") + PatchSchema + QLatin1Char(';'));
    if (merged) {
        result.outcome = Outcome::Applied;
        QSet<QString> changed = applier.changedIds;
        for (const QString &id : std::as_const(merge.changedIds))
            changed.insert(id);
        result.changedIds = QStringList(changed.cbegin(), changed.cend());
        result.changedIds.sort();
        return result;
    }
    result.problem = merge.problem;
    if (applier.outcome != Outcome::Applied && applier.outcome != Outcome::Failed)
        result.outcome = applier.outcome;
    else
        result.outcome = merge.retryLater ? Outcome::NoRoom : Outcome::Failed;
    return result;
}

} // namespace LibraryPatch
