// Search speed on a generated corpus, on the seed library copied 100 times
// with variations, and on the seed library copied 1000 times, by scanning
// every text and from the word index.

#include "bench/BenchTiming.h"
#include "bench/SeedLibrary.h"
#include "support/SyntheticCorpus.h"

#include "search/DBSearch.h"
#include "search/SearchExpression.h"
#include "search/SearchResults.h"
#include "search/WordIndex.h"
#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/Utility.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// Ids of the texts the search lists, in order; the search's outcome in
// `outcome`.
QStringList searchHits(DBSearch &search, const QString &query, SearchOutcome *outcome = nullptr)
{
    const SearchOutcome found = search.search(query);
    SearchResults result;
    result.setHits(found.hits);
    QStringList ids;
    for (int row = 0; row < result.rowCount(); ++row)
        ids.append(result.index(row, 2).data().toString());
    if (outcome)
        *outcome = found;
    return ids;
}

// One search as the search button runs it: pattern, filter, the hits shown
// in the window's one result list in place of the last ones, the label.
QString runSearch(DBSearch &search, SearchResults &result, const QString &query,
                  SearchOutcome::Order order = SearchOutcome::Order::Library)
{
    const SearchOutcome outcome = search.search(query, order);
    result.setHits(outcome.hits);
    return outcome.countText();
}

// Shows the hits of `outcome` in `result`, as a search lists them.
void fillLike(const SearchOutcome &outcome, SearchResults &result)
{
    result.setHits(outcome.hits);
}

// The reference: the whole pattern as one expression over every text.
QStringList plainHits(const SearchTexts &source, const QString &pattern)
{
    const QRegularExpression expression = SearchExpression::compile(pattern, SearchExpression::Use::Filter);
    QStringList ids;
    if (!expression.isValid())
        return ids;
    for (int row = 0; row < source.rowCount(); ++row) {
        if (source.isLive(row) && expression.match(source.cell(row, 1)).hasMatch())
            ids.append(source.cell(row, 2));
    }
    return ids;
}

// Pins the calling thread to the core it is on at the moment. Threads it starts afterwards inherit
// the mask, so this has to run before the searches start their readers. Outside Linux it does
// nothing.
void pinToOneCore()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(sched_getcpu(), &set);
    sched_setaffinity(0, sizeof(set), &set);
#endif
}

// The seed library's own texts, each copied 100 times; copy k leaves out a
// different tenth of the words and writes every other copy with the Arabic
// yeh and kaf, so hit counts vary from copy to copy.
QList<SyntheticCorpus::Text> seedCorpus(const QString &folder)
{
    DBConnection seed(folder + QStringLiteral("/seed"));
    Seeding::seedIfNeeded(&seed, Utility());
    const QList<QStringList> rows = seed.select(QStringLiteral(
        "SELECT table1.Name, Text FROM table1Value LEFT JOIN table1 ON ( table1.id = table1Value.idText ) ;"));
    QList<SyntheticCorpus::Text> corpus;
    for (int copy = 0; copy < 100; ++copy) {
        // The result is held by column: list 0 has the names, list 1 the texts. value(1) gives an
        // empty list when the query returned nothing, and the loop is then skipped.
        for (int row = 0; row < rows.value(1).size(); ++row) {
            const QStringList words = rows.at(1).at(row).split(QLatin1Char(' '));
            QStringList kept;
            // Copy 0 drops words 0, 10, 20 and so on; copy 1 drops 3, 13, 23, since 3 + 7 = 10;
            // copy 2 drops 6, 16, 26. As 7 and 10 share no factor, ten successive copies go
            // through all ten positions.
            for (int word = 0; word < words.size(); ++word)
                if ((word + 7 * copy) % 10 != 0)
                    kept.append(words.at(word));
            QString body = kept.join(QLatin1Char(' '));
            if (copy % 2)
                body.replace(QChar(0x06CC), QChar(0x064A)).replace(QChar(0x06A9), QChar(0x0643));
            corpus.append({rows.at(0).at(row), body});
        }
    }
    return corpus;
}

// Declared ahead for measureCorpus(). The default argument stands here only, since C++ does not
// allow the definition to repeat it.
bool measureLibrary(const char *label, const QString &file, int fillRuns, const QString &common = QString());

bool measureCorpus(const char *label, const QList<SyntheticCorpus::Text> &corpus, const QString &folder)
{
    const QString file = folder + QStringLiteral("/db");
    {
        // The block closes the writing connection before measureLibrary() opens its own on the
        // same file.
        DBConnection db(file);
        SyntheticCorpus::store(&db, corpus);
    }
    return measureLibrary(label, file, 5);
}

bool measureLibrary(const char *label, const QString &file, int fillRuns, const QString &common)
{
    DBConnection db(file);
    QStringList titles;
    QStringList bodies;
    {
        DBSearch loaded(&db);
        loaded.setIndexEnabled(false);
        loaded.loadTexts();
        loaded.waitForTexts();
        for (int row = 0; row < loaded.texts().rowCount(); ++row) {
            titles.append(loaded.texts().cell(row, 0));
            bodies.append(loaded.texts().cell(row, 1));
        }
    }
    qint64 characters = 0;
    qint64 bytes = 0;
    for (const QString &body : std::as_const(bodies)) {
        characters += body.size();
        bytes += body.toUtf8().size();
    }
    const double megabytes = bytes / 1e6;
    std::printf("%s: %lld texts, %lld characters, %.1f MB as UTF-8 (%.1f MB as UTF-16), one core\n", label,
                static_cast<long long>(bodies.size()), static_cast<long long>(characters), megabytes,
                characters * 2 / 1e6);
    // Read on the reader's thread; the caller's thread only waits here.
    const double fillMs = medianMs(fillRuns, [&db] {
        DBSearch search(&db);
        search.setIndexEnabled(false);
        search.setFilterKeyColumn(1);
        search.loadTexts();
        search.waitForTexts();
    });
    const double fillWithIndexMs = medianMs(fillRuns, [&db] {
        DBSearch search(&db);
        search.setFilterKeyColumn(1);
        search.loadTexts();
        search.waitForIndex();
    });
    std::printf("texts read into the search copy: %.1f ms; read and indexed: %.1f ms (median of %d)\n", fillMs,
                fillWithIndexMs, fillRuns);
    qint64 textBytes = 0;
    for (const QStringList *column : {&titles, &bodies})
        for (const QString &value : *column)
            textBytes += value.size() * qint64(sizeof(QChar));
    const std::atomic_bool keepGoing(false);
    qint64 indexBytes = 0;
    const double buildMs = medianMs(3, [&] {
        const WordIndex index = WordIndex::build(
            2, int(bodies.size()), [&](int column, int row) { return QStringView((column ? bodies : titles).at(row)); },
            keepGoing);
        indexBytes = index.memoryBytes();
    });
    std::printf("index build: %.1f ms (median of 3, one core); index memory %.1f MB = %.0f%% of the texts' %.1f MB "
                "(titles and texts, UTF-16)\n\n",
                buildMs, indexBytes / 1e6, 100.0 * indexBytes / textBytes, textBytes / 1e6);

    DBSearch search(&db);
    search.setIndexEnabled(false);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    search.waitForTexts();
    DBSearch indexed(&db);
    indexed.setFilterKeyColumn(1);
    indexed.loadTexts();
    indexed.waitForIndex();
    SearchResults shown;
    const SearchTexts &source = search.texts();

    // The rarest word of the vocabulary that still has a hit.
    QByteArray rare;
    int rareHits = 0;
    for (const QString &word : SyntheticCorpus::vocabulary()) {
        if (word.size() < 3)
            continue;
        SearchOutcome outcome;
        const int hits = int(searchHits(indexed, word, &outcome).size());
        if (hits > 0 && (rareHits == 0 || hits < rareHits) && outcome.byIndex) {
            rareHits = hits;
            rare = word.toUtf8();
        }
    }

    const QByteArray commonUtf8 = (common.isEmpty() ? commonestWord(bodies) : common).toUtf8();
    struct Query
    {
        const char *kind;
        const char *text;
    };
    const Query timed[] = {
        {"one term", "علی"},
        {"one term", "امام"},
        {"one term", "کربلا"},
        {"one term", "quran"},
        {"two terms", "علی/حسن"},
        {"two terms", "امام/مومن"},
        {"two terms", "زیارت, اصول"},
        {"five terms", "خدا/نور/قلب/دعا/علم"},
        {"five terms", "علی/حسن/حسین/فاطمه/محمد"},
        {"five terms", "و/در/به/از/که"},
        {"five terms", "امام/اسلام/ایمان/آخرت/اخلاق"},
        {"typed", "آخرت"},
        {"typed", "قرآن"},
        {"typed", "مؤمنان"},
        {"typed", "تأثیر"},
        {"typed", "فاطمة"},
        {"typed", "آن"},
        {"typed", "آیه/سوره"},
        {"rare word", rare.constData()},
        {"commonest", commonUtf8.constData()},
    };
    bool identical = true;
    std::printf("scan ms, index ms: median of 7 searches as the search button runs them (pattern, filter, the\n"
                "hits shown in the one result list in place of the last ones, the count label), without and with\n"
                "the word index; best ms: the same with the word index, nearest hits first; model ms: of that,\n"
                "showing the hits in the result list alone; plain ms: median of 3 passes of the whole pattern as\n"
                "one expression over every text, the reference both searches' hits are compared with. typed:\n"
                "a query typing a letter variant (آ, ؤ, أ, ة).\n\n");
    std::printf("%-10s  %-28s %6s  %9s  %9s  %9s  %9s  %9s  %5s\n", "kind", "query", "hits", "scan ms", "index ms",
                "best ms", "model ms", "plain ms", "same");
    QList<double> plainWordMs;
    for (const Query &query : timed) {
        const QString text = QString::fromUtf8(query.text);
        SearchOutcome scanned;
        SearchOutcome answered;
        const QStringList hits = searchHits(search, text, &scanned);
        const QStringList indexHits = searchHits(indexed, text, &answered);
        const bool byIndex = answered.byIndex;
        const double ms = medianMs(7, [&] { runSearch(search, shown, text); });
        const double indexMs = medianMs(7, [&] { runSearch(indexed, shown, text); });
        const double bestMs = medianMs(7, [&] { runSearch(indexed, shown, text, SearchOutcome::Order::BestMatch); });
        const double modelMs = medianMs(7, [&] { fillLike(answered, shown); });
        QStringList reference;
        const double plainMs = medianMs(3, [&] { reference = plainHits(source, scanned.pattern); });
        // The nearest-first order lists the same hits.
        QStringList best = searchHits(indexed, text);
        QStringList reordered;
        {
            const SearchOutcome outcome = indexed.search(text, SearchOutcome::Order::BestMatch);
            for (int hit = 0; hit < outcome.hitCount(); ++hit)
                reordered.append(outcome.hits.cell(hit, 2));
        }
        best.sort();
        reordered.sort();
        const bool same = hits == reference && indexHits == reference && byIndex && best == reordered;
        identical = identical && same;
        std::printf("%-10s  %-28s %6lld  %9.2f  %9.2f  %9.2f  %9.2f  %9.1f  %5s\n", query.kind, query.text,
                    static_cast<long long>(hits.size()), ms, indexMs, bestMs, modelMs, plainMs, same ? "yes" : "NO");
    }

    // Patterns the term-by-term filter must hand to the whole expression,
    // and other shapes: the results must still equal the plain filter.
    const char *const others[] = {
        "ک#ب",
        "«علی",
        "نماز»",
        "علی(",
        "علی|حسن/نور",
        "(علی)/(حسن)",
        "و/در/به/از/که/این/را/با/است",
        "a, ,b",
        "quran/علی",
        "(علی) \\1/حسن",
        "\\w+ی/امام",
        "[\\w]+ا/کتاب",
        "ک#ت#ب/خدا",
    };
    int checked = 0;
    int gaveUp = 0;
    for (const char *query : others) {
        SearchOutcome scanned;
        SearchOutcome answered;
        const QStringList hits = searchHits(search, QString::fromUtf8(query), &scanned);
        const QStringList indexHits = searchHits(indexed, QString::fromUtf8(query), &answered);
        // A scan longer than the search's budget lists nothing and says so:
        // no wrong count, but nothing to compare either.
        using Status = SearchOutcome::Status;
        if (scanned.status == Status::TooComplex && answered.status == Status::TooComplex && hits.isEmpty()
            && indexHits.isEmpty()) {
            std::printf("too complex for the %d ms budget, nothing listed: %s\n", DBSearch::WorkBudgetMs, query);
            ++gaveUp;
            continue;
        }
        if (hits != plainHits(source, scanned.pattern) || hits != indexHits) {
            identical = false;
            std::printf("DIFFERENT from the plain filter: %s\n", query);
        }
        ++checked;
    }
    std::printf("\nfurther patterns checked against the plain filter: %d; given up within the budget: %d\n", checked,
                gaveUp);

    // Queries that make the engine backtrack without end: the search must
    // give up within its budget and say so, never list a partial count.
    const char *const pathological[] = {"(\\w*\\s?)*$", "علی/(\\w*\\s?)*$", "(.*)*x/(.*)*y"};
    for (const char *query : pathological) {
        QStringList hits;
        SearchOutcome outcome;
        const double ms = medianMs(3, [&] { hits = searchHits(indexed, QString::fromUtf8(query), &outcome); });
        const bool gaveUp = outcome.status == SearchOutcome::Status::TooComplex && hits.isEmpty();
        std::printf("pathological %-22s %8.1f ms  %s\n", query, ms,
                    gaveUp ? "too complex, nothing listed" : qPrintable(outcome.countText()));
    }
    std::printf("results identical to the plain regular-expression filter: %s\n", identical ? "yes" : "NO");
    return identical;
}

// A query and the texts a reader wants first for it (judgements.tsv).
struct Judgement
{
    QString library;
    QString query;
    QStringList wanted;
};

QList<Judgement> readJudgements(const QString &path)
{
    QList<Judgement> set;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return set;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 3)
            set.append({fields.at(0), fields.at(1), fields.at(2).split(QLatin1Char(','))});
    }
    return set;
}

// The place (1 based) of the first wanted text among the hits, 0 if none.
int rankOf(DBSearch &search, const Judgement &judgement, SearchOutcome::Order order)
{
    const SearchOutcome outcome = search.search(judgement.query, order);
    for (int hit = 0; hit < outcome.hitCount(); ++hit) {
        if (judgement.wanted.contains(outcome.hits.cell(hit, 2)))
            return hit + 1;
    }
    return 0;
}

// P@1 and MRR of both orders over the judgement set, on the seed library and
// on the demo server's library.
bool judgeOrders(const QString &folder)
{
    const QList<Judgement> set = readJudgements(QStringLiteral(SORVAND_JUDGEMENTS));
    const QString seedFile = folder + QStringLiteral("/seed");
    const QString demoFile = folder + QStringLiteral("/demo");
    {
        DBConnection seed(seedFile);
        Seeding::seedIfNeeded(&seed, Utility());
    }
    if (set.size() < 30 || !QFile::copy(QStringLiteral(SORVAND_DEMO_LIBRARY), demoFile)) {
        std::printf("judgement set or demo library missing\n");
        return false;
    }
    std::printf("the order judged: %lld queries (%s), each with the text a reader wants first\n",
                static_cast<long long>(set.size()), SORVAND_JUDGEMENTS);
    std::printf("%-6s  %-28s %8s %8s\n", "", "query", "library", "nearest");
    struct Score
    {
        int firsts = 0;
        double reciprocal = 0;
    };
    Score library;
    Score nearest;
    for (const QString &which : {QStringLiteral("seed"), QStringLiteral("demo")}) {
        DBConnection db(which == QLatin1String("seed") ? seedFile : demoFile);
        DBSearch search(&db);
        search.setFilterKeyColumn(1);
        search.loadTexts();
        search.waitForIndex();
        for (const Judgement &judgement : set) {
            if (judgement.library != which)
                continue;
            const int inLibrary = rankOf(search, judgement, SearchOutcome::Order::Library);
            const int inNearest = rankOf(search, judgement, SearchOutcome::Order::BestMatch);
            library.firsts += inLibrary == 1;
            nearest.firsts += inNearest == 1;
            library.reciprocal += inLibrary > 0 ? 1.0 / inLibrary : 0;
            nearest.reciprocal += inNearest > 0 ? 1.0 / inNearest : 0;
            std::printf("%-6s  %-28s %8d %8d\n", qPrintable(which), judgement.query.toUtf8().constData(), inLibrary,
                        inNearest);
        }
    }
    const double count = set.size();
    std::printf("library order:      P@1 %.2f  MRR %.2f\n", library.firsts / count, library.reciprocal / count);
    std::printf("nearest to query:   P@1 %.2f  MRR %.2f\n", nearest.firsts / count, nearest.reciprocal / count);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    pinToOneCore();
    // "--order" judges the order alone.
    if (app.arguments().contains(QStringLiteral("--order"))) {
        QTemporaryDir judged;
        return judgeOrders(judged.path()) ? 0 : 1;
    }
    QTemporaryDir synthetic;
    QTemporaryDir seeded;
    QTemporaryDir seeded1000;
    const bool generated = measureCorpus("generated corpus", SyntheticCorpus::make(129 * 100, 4242), synthetic.path());
    std::printf("\n");
    const bool seed = measureCorpus("seed library x100", seedCorpus(seeded.path()), seeded.path());
    std::printf("\n");
    const QString thousand = seeded1000.filePath(QStringLiteral("db"));
    const bool written = writeSeedLibrary(thousand, 1000);
    const bool seedThousand = written && measureLibrary("seed library x1000", thousand, 3);
    std::printf("\n");
    QTemporaryDir judged;
    const bool orders = judgeOrders(judged.path());
    return generated && seed && seedThousand && orders ? 0 : 1;
}
