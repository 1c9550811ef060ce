// Search speed on a corpus 100 times the size of the seed library.

#include "bench/BenchTiming.h"
#include "bench/search/SyntheticCorpus.h"

#include "search/DBSearch.h"
#include "search/SearchExpression.h"
#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/Utility.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// Ids of the texts the search lists, in order.
QStringList searchHits(DBSearch &search, const QString &query)
{
    search.terms.clear();
    QStandardItemModel result;
    search.applyFilter(search.makePattern(query), &result);
    QStringList ids;
    for (int row = 0; row < result.rowCount(); ++row)
        ids.append(result.index(row, 2).data().toString());
    return ids;
}

// The reference: the whole pattern as one expression over every text.
QStringList plainHits(const QAbstractItemModel *source, const QString &pattern)
{
    const QRegularExpression expression = SearchExpression::compile(pattern, SearchExpression::Use::Filter);
    QStringList ids;
    if (!expression.isValid())
        return ids;
    for (int row = 0; row < source->rowCount(); ++row) {
        if (expression.match(source->index(row, 1).data().toString()).hasMatch())
            ids.append(source->index(row, 2).data().toString());
    }
    return ids;
}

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
        for (int row = 0; row < rows.value(1).size(); ++row) {
            const QStringList words = rows.at(1).at(row).split(QLatin1Char(' '));
            QStringList kept;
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

bool measureCorpus(const char *label, const QList<SyntheticCorpus::Text> &corpus, const QString &folder)
{
    DBConnection db(folder + QStringLiteral("/db"));
    SyntheticCorpus::store(&db, corpus);
    qint64 characters = 0;
    qint64 bytes = 0;
    for (const SyntheticCorpus::Text &text : corpus) {
        characters += text.body.size();
        bytes += text.body.toUtf8().size();
    }
    const double megabytes = bytes / 1e6;
    std::printf("%s: %lld texts, %lld characters, %.1f MB as UTF-8 (%.1f MB as UTF-16), one core\n", label,
                static_cast<long long>(corpus.size()), static_cast<long long>(characters), megabytes,
                characters * 2 / 1e6);
    const double fillMs = medianMs(5, [&db] {
        DBSearch search(&db);
        search.setFilterKeyColumn(1);
        search.loadTexts();
    });
    std::printf("start-up fill of the source model: %.1f ms (median of 5)\n\n", fillMs);

    DBSearch search(&db);
    search.setFilterKeyColumn(1);
    search.loadTexts();
    const QAbstractItemModel *source = search.sourceModel();

    struct Query
    {
        const char *kind;
        const char *text;
    };
    const Query timed[] = {
        {"one term", "علی"}, {"one term", "امام"}, {"one term", "کربلا"}, {"one term", "quran"},
        {"two terms", "علی/حسن"}, {"two terms", "امام/مومن"}, {"two terms", "زیارت, اصول"},
        {"five terms", "خدا/نور/قلب/دعا/علم"}, {"five terms", "علی/حسن/حسین/فاطمه/محمد"},
        {"five terms", "و/در/به/از/که"}, {"five terms", "امام/اسلام/ایمان/آخرت/اخلاق"},
    };
    bool identical = true;
    std::printf("search ms: median of 7 searches as the search button runs them (pattern, filter, result model\n"
                "built and freed); MB/s: corpus UTF-8 size over that time; plain ms: median of 3 passes of the\n"
                "whole pattern as one expression over every text, the reference the hits are compared with.\n\n");
    std::printf("%-10s  %-28s %6s  %9s  %9s  %11s  %9s\n", "kind", "query", "hits", "search ms", "MB/s", "plain ms", "same");
    for (const Query &query : timed) {
        const QString text = QString::fromUtf8(query.text);
        QStringList hits;
        const double ms = medianMs(7, [&] { hits = searchHits(search, text); });
        QStringList reference;
        const double plainMs = medianMs(3, [&] { reference = plainHits(source, search.filterPattern); });
        const bool same = hits == reference;
        identical = identical && same;
        std::printf("%-10s  %-28s %6lld  %9.1f  %9.0f  %11.1f  %9s\n", query.kind, query.text,
                    static_cast<long long>(hits.size()), ms, megabytes / (ms / 1000), plainMs, same ? "yes" : "NO");
    }

    // Patterns the term-by-term filter must hand to the whole expression,
    // and other shapes: the results must still equal the plain filter.
    const char *const others[] = {
        "ک#ب", "«علی", "نماز»", "علی(", "علی|حسن/نور", "(علی)/(حسن)", "و/در/به/از/که/این/را/با/است",
        "a, ,b", "quran/علی", "(علی) \\1/حسن", "\\w+ی/امام", "[\\w]+ا/کتاب", "ک#ت#ب/خدا",
    };
    int checked = 0;
    for (const char *query : others) {
        const QStringList hits = searchHits(search, QString::fromUtf8(query));
        if (hits != plainHits(source, search.filterPattern)) {
            identical = false;
            std::printf("DIFFERENT from the plain filter: %s\n", query);
        }
        ++checked;
    }
    std::printf("\nfurther patterns checked against the plain filter: %d\n", checked);

    // Queries that make the engine backtrack without end: the search must
    // give up within its budget and say so, never list a partial count.
    const char *const pathological[] = {"(\\w*\\s?)*$", "علی/(\\w*\\s?)*$", "(.*)*x/(.*)*y"};
    for (const char *query : pathological) {
        QStringList hits;
        const double ms = medianMs(3, [&] { hits = searchHits(search, QString::fromUtf8(query)); });
        const bool gaveUp = search.outcome == DBSearch::Outcome::TooComplex && hits.isEmpty();
        std::printf("pathological %-22s %8.1f ms  %s\n", query, ms,
            gaveUp ? "too complex, nothing listed" : qPrintable(search.countText()));
    }
    std::printf("results identical to the plain regular-expression filter: %s\n", identical ? "yes" : "NO");
    return identical;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    pinToOneCore();
    QTemporaryDir synthetic;
    QTemporaryDir seeded;
    const bool generated = measureCorpus("generated corpus", SyntheticCorpus::make(129 * 100, 4242), synthetic.path());
    std::printf("\n");
    const bool seed = measureCorpus("seed library x100", seedCorpus(seeded.path()), seeded.path());
    return generated && seed ? 0 : 1;
}
