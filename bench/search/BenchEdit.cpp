// What one edit of the library costs the search at 100,000 texts: a rename,
// a changed text, a pasted book of two sections and its deletion, each with
// no search before it and right after a search whose hits are still shown.
// The peer is FTS5 updating one row of a table of the same texts.

#include "bench/BenchTiming.h"
#include "support/SyntheticCorpus.h"

#include "search/DBSearch.h"
#include "search/SearchResults.h"
#include "store/BookStore.h"
#include "store/BookText.h"
#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/Utility.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int Texts = 100000;
constexpr int Runs = 21;

// The search as the window holds it after Enter: the outcome and the list
// showing its hits.
struct Shown
{
    SearchOutcome outcome;
    SearchResults list;
};

void show(DBSearch &search, Shown &shown, const QString &query,
          SearchOutcome::Order order = SearchOutcome::Order::Library)
{
    shown.outcome = search.search(query, order);
    shown.list.setHits(shown.outcome.hits);
}

// The edit as the window takes it: the search's copy and index, then the
// hits shown, when there are any, following it.
void takeEdit(DBSearch &search, const QStringList &ids, Shown *shown)
{
    const DBSearch::Edit edit = search.textsChanged(ids);
    if (!shown)
        return;
    DBSearch::Followed followed = search.follow(shown->outcome, edit);
    shown->outcome = std::move(followed.outcome);
    shown->list.follow(shown->outcome.hits, followed.changes);
}

// The median time of takeEdit() after `change` has been stored, `Runs`
// times; before each, `before` runs untimed.
double editMs(DBSearch &search, const std::function<QStringList(int run)> &change, const std::function<void()> &before,
              Shown *shown)
{
    QList<double> times;
    for (int run = 0; run < Runs; ++run) {
        before();
        const QStringList ids = change(run);
        times.append(medianMs(1, [&] { takeEdit(search, ids, shown); }));
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// FTS5 over the same titles and texts: the median time of updating one row's
// title and of one row's text.
void ftsPeer(const QList<SyntheticCorpus::Text> &texts, const QString &file, double *title, double *body)
{
    sqlite3 *handle = nullptr;
    sqlite3_open(file.toUtf8().constData(), &handle);
    sqlite3_exec(handle, "CREATE VIRTUAL TABLE t USING fts5(title, body); BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(handle, "INSERT INTO t(rowid, title, body) VALUES (?, ?, ?);", -1, &insert, nullptr);
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray name = texts.at(i).title.toUtf8();
        const QByteArray text = texts.at(i).body.toUtf8();
        sqlite3_bind_int(insert, 1, 1000 + i);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(handle, "COMMIT;", nullptr, nullptr, nullptr);
    const auto update = [&](const char *sql, int column) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
        int run = 0;
        const double ms = medianMs(Runs, [&] {
            const QByteArray value
                = (column == 0 ? QStringLiteral("عنوان نو %1") : QStringLiteral("متن نو و تازه %1")).arg(run).toUtf8();
            sqlite3_bind_text(statement, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(statement, 2, 1000 + 7 * run++);
            sqlite3_step(statement);
            sqlite3_reset(statement);
        });
        sqlite3_finalize(statement);
        return ms;
    };
    *title = update("UPDATE t SET title=? WHERE rowid=?;", 0);
    *body = update("UPDATE t SET body=? WHERE rowid=?;", 1);
    sqlite3_close(handle);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    DBConnection db(folder.filePath(QStringLiteral("db")));
    const QList<SyntheticCorpus::Text> corpus = SyntheticCorpus::make(Texts, 4242);
    SyntheticCorpus::store(&db, corpus);
    Seeding::addIndexes(&db);

    DBSearch search(&db);
    search.setFilterKeyColumn(DBSearch::TextColumn);
    search.loadTexts();
    search.waitForIndex();

    Shown shown;
    const QString common = SyntheticCorpus::vocabulary().first();
    show(search, shown, common);
    const int commonHits = shown.outcome.hitCount();
    show(search, shown, QStringLiteral("زمردنگار"));
    std::printf("library: %d texts; common word \"%s\" %d hits\n", Texts, qPrintable(common), commonHits);

    int renames = 0;
    const auto rename = [&](int run) {
        const QString id = QString::number(1000 + 13 * run + 31 * renames++);
        db.exec(QStringLiteral("UPDATE table1 SET Name='عنوان نو %1' WHERE id=%2;").arg(renames).arg(id),
                QStringLiteral("rename"));
        return QStringList{id};
    };
    const auto retext = [&](int run) {
        const QString id = QString::number(1000 + 17 * run + 37 * renames++);
        db.exec(QStringLiteral("UPDATE table1Value SET Text='متن نو و تازه %1' WHERE idText=%2;").arg(renames).arg(id),
                QStringLiteral("text"));
        return QStringList{id};
    };
    QStringList pasted;
    const auto paste = [&](int run) {
        BookText book;
        book.name = QStringLiteral("کتاب %1").arg(run);
        book.sections = {{QStringLiteral("یک"), QStringLiteral("متن یک زمردنگار")},
                         {QStringLiteral("دو"), QStringLiteral("متن دو")}};
        pasted = BookStore::store(&db, Utility(), book).itemIds;
        return pasted;
    };
    const auto remove = [&](int) {
        const QString in = QLatin1Char('(') + pasted.join(QLatin1Char(',')) + QLatin1Char(')');
        db.exec(QStringLiteral("DELETE FROM table1 WHERE id IN %1;DELETE FROM table1Value WHERE idText IN %1;").arg(in),
                QStringLiteral("delete"));
        return pasted;
    };
    const auto nothing = [] {};
    const auto afterCommon = [&] { show(search, shown, common); };
    const auto afterRare = [&] { show(search, shown, QStringLiteral("زمردنگار")); };
    const auto afterNearest = [&] { show(search, shown, common, SearchOutcome::Order::BestMatch); };

    std::printf("median of %d edits, textsChanged() and, after a search, the hits shown following it, ms:\n", Runs);
    std::printf("%-26s %10s %14s %12s %14s\n", "edit", "no search", "after common", "after rare", "common, nearest");
    const auto row = [&](const char *name, const std::function<QStringList(int)> &change) {
        const double alone = editMs(search, change, nothing, nullptr);
        const double common = editMs(search, change, afterCommon, &shown);
        const double rare = editMs(search, change, afterRare, &shown);
        const double nearest = editMs(search, change, afterNearest, &shown);
        std::printf("%-26s %10.2f %14.2f %12.2f %14.2f   (%.2fx, %.2fx, %.2fx)\n", name, alone, common, rare, nearest,
                    common / alone, rare / alone, nearest / alone);
    };
    row("rename", rename);
    row("changed text", retext);
    // A paste and its deletion in turn, so the library keeps its size.
    QList<double> pastes;
    QList<double> deletions;
    // With no search, after the common word's and after the pasted word's,
    // whose list the pasted book joins.
    const std::function<void()> befores[] = {nothing, afterCommon, afterRare};
    for (int b = 0; b < 3; ++b) {
        const std::function<void()> &before = befores[b];
        Shown *following = b == 0 ? nullptr : &shown;
        QList<double> in;
        QList<double> out;
        for (int run = 0; run < Runs; ++run) {
            before();
            const QStringList added = paste(run);
            in.append(medianMs(1, [&] { takeEdit(search, added, following); }));
            before();
            const QStringList gone = remove(run);
            out.append(medianMs(1, [&] { takeEdit(search, gone, following); }));
        }
        std::sort(in.begin(), in.end());
        std::sort(out.begin(), out.end());
        pastes.append(in.at(Runs / 2));
        deletions.append(out.at(Runs / 2));
    }
    std::printf("%-26s %10.2f %14.2f %12.2f   (%.2fx, %.2fx)\n", "pasted book, 2 sections", pastes.at(0), pastes.at(1),
                pastes.at(2), pastes.at(1) / pastes.at(0), pastes.at(2) / pastes.at(0));
    std::printf("%-26s %10.2f %14.2f %12.2f   (%.2fx, %.2fx)\n", "its deletion", deletions.at(0), deletions.at(1),
                deletions.at(2), deletions.at(1) / deletions.at(0), deletions.at(2) / deletions.at(0));
    show(search, shown, QStringLiteral("زمردنگار"));
    const int rareHits = shown.outcome.hitCount();

    double title = 0;
    double body = 0;
    ftsPeer(corpus, folder.filePath(QStringLiteral("fts")), &title, &body);
    std::printf("peer, FTS5 one-row update: title %.2f ms, text %.2f ms\n", title, body);
    // Every pasted book was deleted again: the marker is found nowhere.
    return rareHits == 0 ? 0 : 1;
}
