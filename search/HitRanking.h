#pragma once

#include "search/SearchExpression.h"
#include "search/WordIndex.h"

#include <QList>
#include <QStringList>

#include <vector>

class SearchTexts;

// Puts the hits of one search in the order a reader wants them when asking
// for the nearest match: first the texts where the query's terms stand
// together in the query's order, then the texts where they stand closer,
// then by BM25 over the folded words, a term in the title counting extra;
// equal ones in library order. The terms' places come from matching their
// expressions in each hit, so they are those the highlighter marks; how
// often a plain word stands in a text comes from the word index.
class HitRanking
{
public:
    // BM25's usual constants, and the weight of a term in the title
    // against one in the text.
    static constexpr double K1 = 1.2;
    static constexpr double B = 0.75;
    static constexpr double TitleWeight = 3.0;
    // The places of one term looked at in one text; enough to find the
    // closest ones, and a bound on the work a long text can cause.
    static constexpr int MaxPlaces = 256;
    // How long the places of the terms are looked for, from the best BM25
    // score down; a search of many common words has more hits than that
    // allows, and its hits after those looked at follow by score alone.
    static constexpr int PlacesBudgetMs = 250;

    struct Query
    {
        // The folded terms, in query order.
        QStringList terms;
        // Per term, the word index's look-up of its part (an empty word
        // when it is no plain word); none when the index is not used.
        QList<WordIndex::Lookup> words;
    };

    // What decides a hit's place, for one hit.
    struct Rank
    {
        // The terms stand one after the other in the query's order, with
        // nothing but spaces and punctuation between them.
        bool together = false;
        // Characters from the first to the last of the closest places
        // holding every term; 0 for a single term.
        int span = 0;
        double score = 0;
    };

    // What the scores of one search are weighed by: each term's rarity and
    // the average lengths. Kept with a search's hits, so that a text edited
    // afterwards is scored as the others were.
    struct Weights
    {
        std::vector<double> terms;
        double textAverage = 1;
        double titleAverage = 1;
    };

    // `texts` and `index` (which may be none) stay the caller's.
    HitRanking(const SearchTexts &texts, const WordIndex *index, int textColumn, int titleColumn);

    // `rows` ascending; returns them in the order above, with their ranks
    // in `ordered` and the weights used in `weights` when asked for.
    std::vector<int> order(const Query &query, const std::vector<int> &rows, std::vector<Rank> *ordered = nullptr,
                           Weights *weights = nullptr) const;
    // The rank of each of `rows`, in their order, weighed over `rows` as the
    // hits of the query; the weights used in `weights` when asked for.
    std::vector<Rank> ranks(const Query &query, const std::vector<int> &rows, Weights *weights = nullptr) const;
    // The same, weighed by the `weights` of an earlier search.
    std::vector<Rank> ranksBy(const Query &query, const std::vector<int> &rows, const Weights &weights) const;
    // Whether `a` of row `rowA` comes before `b` of row `rowB`: the order
    // above, equal ranks in library order.
    static bool before(const Rank &a, int rowA, const Rank &b, int rowB);

private:
    // How often term `t` stands in each of `rows` of `column`.
    std::vector<int> frequencies(const Query &query, int t, int column, const std::vector<int> &rows,
                                 int *rowsHolding) const;
    double averageLength(int column) const;
    std::vector<Rank> rank(const Query &query, const std::vector<int> &rows, const Weights *kept, Weights *used) const;

    const SearchTexts &texts;
    const WordIndex *index;
    int textColumn;
    int titleColumn;
};
