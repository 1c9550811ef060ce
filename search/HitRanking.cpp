#include "search/HitRanking.h"

#include "search/SearchTexts.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QRegularExpressionMatchIterator>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace {

struct Place
{
    int start;
    int end;
};

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

// The places of `expression` in `text`, in order, at most `limit` of them;
// empty matches are no places.
std::vector<Place> placesIn(const QRegularExpression &expression, const QString &text, int limit)
{
    std::vector<Place> places;
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext() && int(places.size()) < limit) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedLength() > 0)
            places.push_back({int(match.capturedStart()), int(match.capturedEnd())});
    }
    return places;
}

// One term's expressions for finding its places, made for each kind of text
// when a text of that kind first needs them: the filter's fast forms for a
// term that stands alone, the whole term otherwise.
class TermPlaces
{
public:
    explicit TermPlaces(const QString &term)
        : term(term)
        , alone(SearchExpression::standsAlone(term))
    {
    }

    std::vector<Place> in(const QString &text, SearchExpression::TextMarks kind)
    {
        QList<QRegularExpression> &forms = byKind[alone ? int(kind) : 0];
        if (forms.isEmpty()) {
            forms = alone ? SearchExpression::compileLoneTerm(term, kind)
                          : QList<QRegularExpression>{SearchExpression::compile(term, SearchExpression::Use::Filter)};
        }
        if (forms.size() == 1)
            return placesIn(forms.first(), text, HitRanking::MaxPlaces);
        // The forms split the first letter's ways between them.
        std::vector<Place> places;
        for (const QRegularExpression &form : std::as_const(forms)) {
            const std::vector<Place> found = placesIn(form, text, HitRanking::MaxPlaces);
            places.insert(places.end(), found.cbegin(), found.cend());
        }
        std::sort(places.begin(), places.end(), [](const Place &a, const Place &b) { return a.start < b.start; });
        if (int(places.size()) > HitRanking::MaxPlaces)
            places.resize(size_t(HitRanking::MaxPlaces));
        return places;
    }

private:
    QString term;
    bool alone;
    QList<QRegularExpression> byKind[4];
};

// Whether one place of each term follows the one before with nothing but
// non-word characters between.
bool standTogether(const std::vector<std::vector<Place>> &places, const QString &text)
{
    std::vector<int> ends;
    for (const Place &place : places.front())
        ends.push_back(place.end);
    for (size_t t = 1; t < places.size() && !ends.empty(); ++t) {
        std::vector<int> next;
        const std::vector<Place> &these = places[t];
        for (const int end : ends) {
            // The only candidate is the first place from `end` on: a later
            // one has the first one's characters before it.
            const auto after = std::lower_bound(these.cbegin(), these.cend(), end,
                                                [](const Place &p, int at) { return p.start < at; });
            if (after == these.cend())
                continue;
            bool clean = true;
            for (int k = end; k < after->start && clean; ++k)
                clean = !isWordCharacter(text.at(k));
            if (clean)
                next.push_back(after->end);
        }
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
        ends.swap(next);
    }
    return !ends.empty();
}

// Characters from the first to the last place of the shortest stretch that
// holds a place of every term; INT_MAX when a term has none.
int shortestSpan(const std::vector<std::vector<Place>> &places)
{
    struct Tagged
    {
        Place place;
        int term;
    };
    std::vector<Tagged> all;
    for (size_t t = 0; t < places.size(); ++t) {
        if (places[t].empty())
            return INT_MAX;
        for (const Place &place : places[t])
            all.push_back({place, int(t)});
    }
    std::sort(all.begin(), all.end(), [](const Tagged &a, const Tagged &b) { return a.place.start < b.place.start; });
    std::vector<int> inWindow(places.size(), 0);
    int missing = int(places.size());
    int best = INT_MAX;
    size_t first = 0;
    for (size_t last = 0; last < all.size(); ++last) {
        if (inWindow[size_t(all[last].term)]++ == 0)
            --missing;
        while (missing == 0) {
            best = std::min(best, all[last].place.end - all[first].place.start);
            if (--inWindow[size_t(all[first].term)] == 0)
                ++missing;
            ++first;
        }
    }
    return best;
}

double idf(int rows, int holding)
{
    return std::log(1.0 + (rows - holding + 0.5) / (holding + 0.5));
}

} // namespace

HitRanking::HitRanking(const SearchTexts &texts, const WordIndex *index, int textColumn, int titleColumn)
    : texts(texts)
    , index(index)
    , textColumn(textColumn)
    , titleColumn(titleColumn)
{
}

double HitRanking::averageLength(int column) const
{
    if (texts.liveCount() == 0)
        return 1;
    return std::max(1.0, double(texts.totalLength(column)) / double(texts.liveCount()));
}

std::vector<int> HitRanking::frequencies(const Query &query, int t, int column, const std::vector<int> &rows,
                                         int *rowsHolding) const
{
    std::vector<int> counts;
    std::vector<size_t> unknown;
    // Only a word the index decides alone is counted there.
    if (index && t < query.words.size() && query.words.at(t).exact) {
        if (const auto known = index->frequencies(column, query.words.at(t), rows)) {
            counts = known->inRows;
            *rowsHolding = known->rowsHolding;
            // A hit the index holds nothing for is one it cannot describe.
            if (column == textColumn) {
                for (size_t h = 0; h < rows.size(); ++h) {
                    if (counts[h] == 0)
                        unknown.push_back(h);
                }
            }
            if (unknown.empty())
                return counts;
        }
    }
    const QRegularExpression expression = SearchExpression::compile(query.terms.at(t), SearchExpression::Use::Filter);
    if (!expression.isValid())
        return std::vector<int>(rows.size(), 0);
    const auto count = [&](size_t h) { return int(placesIn(expression, texts.cell(rows[h], column), 255).size()); };
    if (!counts.empty()) {
        for (const size_t h : unknown)
            counts[h] = count(h);
        return counts;
    }
    counts.resize(rows.size());
    int holding = 0;
    for (size_t h = 0; h < rows.size(); ++h) {
        counts[h] = count(h);
        holding += counts[h] > 0;
    }
    // Outside the hits the term's texts are not known: the hits are the
    // texts that hold it, as far as this search can tell.
    *rowsHolding = column == textColumn ? int(rows.size()) : holding;
    return counts;
}

std::vector<HitRanking::Rank> HitRanking::ranks(const Query &query, const std::vector<int> &rows,
                                                Weights *weights) const
{
    return rank(query, rows, nullptr, weights);
}

std::vector<HitRanking::Rank> HitRanking::ranksBy(const Query &query, const std::vector<int> &rows,
                                                  const Weights &weights) const
{
    return rank(query, rows, &weights, nullptr);
}

std::vector<HitRanking::Rank> HitRanking::rank(const Query &query, const std::vector<int> &rows, const Weights *kept,
                                               Weights *used) const
{
    std::vector<Rank> ranked(rows.size());
    const int termCount = int(query.terms.size());
    Weights weights;
    if (kept) {
        weights = *kept;
    } else {
        weights.textAverage = averageLength(textColumn);
        weights.titleAverage = averageLength(titleColumn);
    }
    const bool weighed = kept && int(kept->terms.size()) == termCount;
    if (!weighed)
        weights.terms.assign(size_t(termCount), 0);
    const auto done = [&] {
        if (used)
            *used = weights;
        return ranked;
    };
    if (rows.empty() || termCount == 0)
        return done();
    // Rows whose text went are no texts of the library.
    const int all = texts.liveCount();
    const double textAverage = weights.textAverage;
    const double titleAverage = weights.titleAverage;
    for (int t = 0; t < termCount; ++t) {
        int holding = 0;
        int titleHolding = 0;
        const std::vector<int> inText = frequencies(query, t, textColumn, rows, &holding);
        const std::vector<int> inTitle = frequencies(query, t, titleColumn, rows, &titleHolding);
        if (!weighed)
            weights.terms[size_t(t)] = idf(all, std::max(holding, 1));
        const double weight = weights.terms[size_t(t)];
        for (size_t h = 0; h < rows.size(); ++h) {
            const double text = inText[h] / (1 - B + B * texts.cell(rows[h], textColumn).size() / textAverage);
            const double title = inTitle[h] / (1 - B + B * texts.cell(rows[h], titleColumn).size() / titleAverage);
            const double tf = text + TitleWeight * title;
            ranked[h].score += weight * tf * (K1 + 1) / (tf + K1);
        }
    }
    if (termCount < 2) {
        for (Rank &rank : ranked)
            rank.together = true;
        return done();
    }
    std::vector<TermPlaces> terms;
    for (const QString &term : query.terms)
        terms.emplace_back(term);
    // The hits with the best scores are looked at first: when the time is
    // spent, those left are placed after them by their scores alone.
    std::vector<size_t> byScore(rows.size());
    std::iota(byScore.begin(), byScore.end(), 0);
    std::stable_sort(byScore.begin(), byScore.end(),
                     [&ranked](size_t a, size_t b) { return ranked[a].score > ranked[b].score; });
    QElapsedTimer timer;
    timer.start();
    std::vector<std::vector<Place>> places;
    places.resize(size_t(termCount));
    bool spent = false;
    for (size_t k = 0; k < byScore.size(); ++k) {
        Rank &rank = ranked[byScore[k]];
        rank.span = INT_MAX;
        spent = spent || ((k & 63) == 0 && timer.elapsed() > PlacesBudgetMs);
        if (spent)
            continue;
        const int row = rows[byScore[k]];
        const QString &text = texts.cell(row, textColumn);
        const auto kind = SearchExpression::TextMarks(texts.marks(row, textColumn));
        bool everyTerm = true;
        for (int t = 0; t < termCount && everyTerm; ++t) {
            places[size_t(t)] = terms[size_t(t)].in(text, kind);
            everyTerm = !places[size_t(t)].empty();
        }
        if (!everyTerm)
            continue;
        rank.together = standTogether(places, text);
        rank.span = shortestSpan(places);
    }
    return done();
}

bool HitRanking::before(const Rank &a, int rowA, const Rank &b, int rowB)
{
    if (a.together != b.together)
        return a.together;
    if (a.span != b.span)
        return a.span < b.span;
    if (a.score != b.score)
        return a.score > b.score;
    return rowA < rowB;
}

std::vector<int> HitRanking::order(const Query &query, const std::vector<int> &rows, std::vector<Rank> *ordered,
                                   Weights *weights) const
{
    const std::vector<Rank> ranked = ranks(query, rows, weights);
    std::vector<int> positions(rows.size());
    std::iota(positions.begin(), positions.end(), 0);
    // The rows come ascending: equal ranks keep the library's order.
    std::sort(positions.begin(), positions.end(), [&](int a, int b) {
        return before(ranked[size_t(a)], rows[size_t(a)], ranked[size_t(b)], rows[size_t(b)]);
    });
    std::vector<int> sorted;
    sorted.reserve(rows.size());
    for (const int position : positions)
        sorted.push_back(rows[size_t(position)]);
    if (ordered) {
        ordered->clear();
        ordered->reserve(rows.size());
        for (const int position : positions)
            ordered->push_back(ranked[size_t(position)]);
    }
    return sorted;
}
