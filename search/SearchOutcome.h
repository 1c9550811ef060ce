#pragma once

#include "search/SearchHits.h"

#include <QString>
#include <QStringList>

#include <memory>

// What one search found and what the search tab says about it: a value
// that holds everything the result list, the count label, the highlighter
// and the tool tips need, so that none of them asks the search afterwards.
struct SearchOutcome
{
    // The order of the hits: the library's, or the nearest to the query
    // first (HitRanking).
    enum class Order { Library, BestMatch };

    enum class Status {
        Counted,
        Invalid, // the pattern does not compile
        TooComplex // the engine gave up, or the search ran out of time
    };

    Status status = Status::Counted;
    // The filter pattern the query became.
    QString pattern;
    // The folded term of each part of the query, in query order: what the
    // highlighter marks in an opened hit.
    QStringList terms;
    // The texts that passed, in the order of the loaded texts; none unless
    // the status is Counted.
    SearchHits hits;
    // A query of words joined by spaces found nothing while each word alone
    // finds texts: the count label says how to search for them apart.
    bool separatingHint = false;
    // Whether the word index answered, rather than a scan of every text.
    bool byIndex = false;
    Order order = Order::Library;
    // The stored name of the book or folder the search was kept to; empty
    // for the whole library.
    QString scopeName;
    // What the search was asked, for following an edit of the library
    // (DBSearch::follow()); none for an outcome made otherwise.
    struct Asked;
    std::shared_ptr<const Asked> asked;

    int hitCount() const { return hits.count(); }
    // What the count label shows: the count, with the hint below it, or why
    // there is none.
    QString countText() const;
};
