// How long a pasted book takes to become searchable in a large library: a
// book of 1,000 sections stored into a library of 100,000 texts, then only
// its items read into the search copy and the word index. Also a rename of
// one section and the deletion of the whole book.

#include "search/DBSearch.h"
#include "search/SearchResults.h"
#include "store/BookStore.h"
#include "store/BookText.h"
#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/Utility.h"
#include "support/SyntheticCorpus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The hits the search lists for `query`; `byIndex` says whether the word
// index answered.
int hits(DBSearch &search, const QString &query, bool *byIndex = nullptr)
{
    const SearchOutcome outcome = search.search(query);
    SearchResults results;
    results.setHits(outcome.hits);
    if (byIndex)
        *byIndex = outcome.byIndex;
    return results.rowCount();
}

// Milliseconds since the timer was started or last read. Reading restarts it, so calls in a row
// measure neighbouring steps, and whatever runs between two reads counts towards the later one.
double ms(QElapsedTimer &timer)
{
    const double elapsed = timer.nsecsElapsed() / 1e6;
    timer.restart();
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    DBConnection db(folder.filePath(QStringLiteral("db")));
    SyntheticCorpus::store(&db, SyntheticCorpus::make(100000, 4242));
    // As the program finds its library once it has opened it.
    QElapsedTimer opening;
    opening.start();
    Seeding::addIndexes(&db);
    std::printf("lookup indexes added in %.0f ms (once per library)\n", opening.nsecsElapsed() / 1e6);

    DBSearch search(&db);
    search.setFilterKeyColumn(DBSearch::TextColumn);
    QElapsedTimer timer;
    timer.start();
    search.loadTexts();
    search.waitForIndex();
    std::printf("library: %d texts, loaded and indexed whole in %.0f ms\n", search.texts().liveCount(), ms(timer));

    const QString marker = QStringLiteral("زمردنگار");
    BookText book;
    book.name = QStringLiteral("کتاب تازه");
    for (const SyntheticCorpus::Text &text : SyntheticCorpus::make(1000, 77))
        book.sections.append({text.title, text.body + QLatin1Char(' ') + marker});
    std::printf("before: \"%s\" found %d times\n", qPrintable(marker), hits(search, marker));

    timer.restart();
    const BookStore::Result stored = BookStore::store(&db, Utility(), book);
    const double storing = ms(timer);
    search.textsChanged(stored.itemIds);
    const double updating = ms(timer);
    bool byIndex = false;
    const int found = hits(search, marker, &byIndex);
    const double searching = ms(timer);
    std::printf("1,000-section book: stored in %.1f ms; searchable after %.1f ms more (search copy and word index, "
                "%lld items); the next search finds it %d times in %.1f ms%s\n",
                storing, updating, static_cast<long long>(stored.itemIds.size()), found, searching,
                byIndex ? " from the index" : "");

    const QString section = stored.itemIds.value(1);
    db.exec(QStringLiteral("UPDATE table1 SET Name='عنوان نو' WHERE id='%1';").arg(section), QStringLiteral("ok"));
    timer.restart();
    search.textsChanged({section});
    std::printf("rename of one section: search copy updated in %.1f ms\n", ms(timer));

    const QString in = QLatin1Char('(') + stored.itemIds.join(QLatin1Char(',')) + QLatin1Char(')');
    db.exec(QStringLiteral("DELETE FROM table1 WHERE id IN %1;DELETE FROM table1Value WHERE idText IN %1;").arg(in),
            QStringLiteral("ok"));
    timer.restart();
    search.textsChanged(stored.itemIds);
    const double deleting = ms(timer);
    std::printf("deletion of the book: search copy updated in %.1f ms; \"%s\" then found %d times, %d texts left\n",
                deleting, qPrintable(marker), hits(search, marker), search.texts().liveCount());
    return found == 1000 ? 0 : 1;
}
