#include "store/PatchMaker.h"

#include "store/DBConnection.h"
#include "store/LibraryCheck.h"
#include "store/PublisherRows.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "store/UserRows.h"
#include "store/Utility.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <utility>

namespace {

using PublisherRows::tables;

struct Stored
{
    qint64 rowId;
    QByteArray digest;
};

// The publisher rows of a library attached as `schema`, in stored order.
struct Rows
{
    QString digest;
    QList<QList<Stored>> tables = QList<QList<Stored>>(2);
};

Rows readRows(DBConnection *db, const QString &schema)
{
    Rows rows;
    rows.digest = PublisherRows::digest(db, schema, [&rows](int table, qint64 rowId, const QByteArray &digest) {
        rows.tables[table].append({rowId, digest});
    });
    return rows;
}

// Rows of the user's own in the library attached as `schema`.
qint64 userRowCount(DBConnection *db, const QString &schema)
{
    const QString owned = QStringLiteral("maker_owned");
    if (!db->run(UserRows::dropSql(owned) + UserRows::ownedTreeSql(schema, owned)))
        return -1;
    Statement count(db,
                    QLatin1String("SELECT (SELECT count(*) FROM temp.") + owned
                        + QLatin1String(") + (SELECT count(*) FROM ") + schema + QLatin1Char('.')
                        + tables().at(PublisherRows::TextRows).name + QLatin1String(" r WHERE ")
                        + UserRows::ownsText(QStringLiteral("r"), owned) + QLatin1String(");"));
    const qint64 rows = count.next() ? count.integer(0) : -1;
    db->run(UserRows::dropSql(owned));
    return rows;
}

// What tells a changed row from an added one: the same tree row, or the
// same text of the same item.
QString keyOf(DBConnection *db, const QString &schema, int table, qint64 rowId)
{
    Statement key(db,
                  QLatin1String("SELECT ")
                      + (table == PublisherRows::TreeRows ? QStringLiteral("quote(id)")
                                                          : QStringLiteral("quote(idText) || ' ' || quote(id)"))
                      + QLatin1String(" FROM ") + schema + QLatin1Char('.') + tables().at(table).name
                      + QLatin1String(" WHERE rowid = ?1;"));
    key.bind(1, rowId);
    return key.next() ? key.text(0) : QString();
}

class Maker
{
public:
    Maker(DBConnection *patch, PatchMaker::Made &made)
        : patch(patch)
        , made(made)
    {
    }

    bool write(const Rows &older, const Rows &newer);

private:
    bool writeTable(int table, const QList<Stored> &older, const QList<Stored> &newer);
    bool fail(const QString &what)
    {
        made.problem = what + QLatin1String(": ") + patch->lastError();
        return false;
    }

    DBConnection *patch;
    PatchMaker::Made &made;
};

bool Maker::write(const Rows &older, const Rows &newer)
{
    Transaction transaction(patch);
    if (!transaction.began())
        return fail(QStringLiteral("the patch cannot be written"));
    Statement about(patch,
                    QLatin1String("INSERT INTO main.") + LibraryPatch::AboutTable
                        + QLatin1String(" (name, value) VALUES (?1, ?2);"));
    const QList<std::pair<QString, QString>> values{{QStringLiteral("format"), QString::number(LibraryPatch::Format)},
                                                    {QStringLiteral("from"), older.digest},
                                                    {QStringLiteral("to"), newer.digest}};
    for (const auto &[name, value] : values) {
        about.bind(1, name);
        about.bind(2, value);
        if (!about.run())
            return fail(QStringLiteral("the patch cannot be written"));
    }
    for (int t = 0; t < tables().size(); ++t) {
        if (!writeTable(t, older.tables.at(t), newer.tables.at(t)))
            return false;
    }
    return transaction.commit() || fail(QStringLiteral("the patch cannot be written"));
}

bool Maker::writeTable(int table, const QList<Stored> &older, const QList<Stored> &newer)
{
    // What both hold, counted: a row stored twice and kept once is removed once.
    QHash<QByteArray, QList<qint64>> olderRows;
    for (const Stored &row : older)
        olderRows[row.digest].append(row.rowId);
    QList<Stored> added;
    for (const Stored &row : newer) {
        auto kept = olderRows.find(row.digest);
        if (kept != olderRows.end() && !kept->isEmpty())
            kept->removeFirst();
        else
            added.append(row);
    }
    // The rows left over are removed, or changed where a row of the same
    // key was added.
    QHash<QString, QList<Stored>> removedByKey;
    QList<Stored> removed;
    for (const Stored &row : older) {
        auto left = olderRows.find(row.digest);
        if (left == olderRows.end() || !left->contains(row.rowId))
            continue;
        removed.append(row);
        removedByKey[keyOf(patch, QStringLiteral("old"), table, row.rowId)].append(row);
    }
    QSet<qint64> replaced;
    const QString name = tables().at(table).name;
    const QString list = tables().at(table).columns.join(QLatin1String(", "));
    Statement add(patch,
                  QLatin1String("INSERT INTO main.") + LibraryPatch::addedTable(table)
                      + QLatin1String(" (seq, replaces, ") + list + QLatin1String(") SELECT ?1, ?2, ") + list
                      + QLatin1String(" FROM new.") + name + QLatin1String(" WHERE rowid = ?3;"));
    qint64 seq = 0;
    for (const Stored &row : std::as_const(added)) {
        add.bind(1, ++seq);
        QList<Stored> &sameKey = removedByKey[keyOf(patch, QStringLiteral("new"), table, row.rowId)];
        if (sameKey.isEmpty()) {
            add.bindNull(2);
            ++made.addedRows;
        } else {
            const Stored old = sameKey.takeFirst();
            add.bindBytes(2, old.digest);
            replaced.insert(old.rowId);
            ++made.changedRows;
        }
        add.bind(3, row.rowId);
        if (!add.run())
            return fail(QStringLiteral("the added rows cannot be written"));
    }
    Statement remove(patch,
                     QLatin1String("INSERT INTO main.") + LibraryPatch::RemovedTable
                         + QLatin1String(" (tableIndex, row) VALUES (?1, ?2);"));
    for (const Stored &row : std::as_const(removed)) {
        if (replaced.contains(row.rowId))
            continue;
        remove.bind(1, qint64(table));
        remove.bindBytes(2, row.digest);
        if (!remove.run())
            return fail(QStringLiteral("the removed rows cannot be written"));
        ++made.removedRows;
    }
    return true;
}

// Applies the patch to a copy of `older` as a reader's program does.
QString checkPatch(const QString &older, const QString &patchFile, const LibraryPatch::About &about)
{
    const QString copyFile = patchFile + QLatin1String(".check");
    QFile::remove(copyFile);
    if (!QFile::copy(older, copyFile))
        return QStringLiteral("the earlier library cannot be copied to check the patch");
    LibraryPatch::Result result;
    {
        DBConnection copy(copyFile);
        DBConnection own(older);
        copy.run(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF;"));
        result = LibraryPatch::apply(&copy, &own, patchFile, about, Utility());
    }
    QFile::remove(copyFile);
    QFile::remove(copyFile + QLatin1String("-journal"));
    if (result.outcome != LibraryPatch::Outcome::Applied)
        return QStringLiteral("the patch does not give the new library: ") + result.problem;
    return QString();
}

} // namespace

namespace PatchMaker {

Made make(const QString &older, const QString &newer, const QString &patchFile)
{
    Made made;
    for (const QString &library : {older, newer}) {
        const QString refused = LibraryCheck::refusal(library);
        if (!refused.isEmpty()) {
            made.problem = library + QLatin1String(": ") + refused;
            return made;
        }
    }
    QFile::remove(patchFile);
    {
        DBConnection patch(patchFile);
        LibraryCheck::defend(patch.handle);
        if (!patch.run(QStringLiteral("PRAGMA journal_mode = DELETE;") + LibraryPatch::schemaSql())) {
            made.problem = QStringLiteral("the patch cannot be written: ") + patch.lastError();
        } else {
            Statement attach(&patch, QStringLiteral("ATTACH DATABASE ?1 AS old;"));
            attach.bind(1, older);
            Statement attachNew(&patch, QStringLiteral("ATTACH DATABASE ?1 AS new;"));
            attachNew.bind(1, newer);
            if (!attach.run() || !attachNew.run())
                made.problem = QStringLiteral("the libraries cannot be read: ") + patch.lastError();
        }
        if (made.problem.isEmpty()
            && (userRowCount(&patch, QStringLiteral("old")) != 0 || userRowCount(&patch, QStringLiteral("new")) != 0))
            made.problem = QStringLiteral("a library holds rows of a user's own, which no patch carries");
        Rows olderRows;
        Rows newerRows;
        if (made.problem.isEmpty()) {
            olderRows = readRows(&patch, QStringLiteral("old"));
            newerRows = readRows(&patch, QStringLiteral("new"));
            if (olderRows.digest.isEmpty() || newerRows.digest.isEmpty())
                made.problem = QStringLiteral("the libraries' rows cannot be read: ") + patch.lastError();
        }
        if (made.problem.isEmpty()) {
            made.about = {olderRows.digest, newerRows.digest};
            made.same = olderRows.digest == newerRows.digest;
            if (!made.same)
                Maker(&patch, made).write(olderRows, newerRows);
        }
        patch.run(QStringLiteral("DETACH DATABASE old; DETACH DATABASE new;"));
    }
    if (made.problem.isEmpty() && !made.same)
        made.problem = checkPatch(older, patchFile, made.about);
    if (!made.problem.isEmpty() || made.same) {
        QFile::remove(patchFile);
        QFile::remove(patchFile + QLatin1String("-journal"));
    }
    return made;
}

} // namespace PatchMaker
