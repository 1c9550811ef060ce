#pragma once

#include "search/SearchExpression.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Decides whether a text passes a search pattern. A pattern in the lookahead
// form "^(?=.*T1)…(?=.*Tn)" with dot-all means "every Ti matches somewhere",
// so when its terms are known and each stands alone they are matched one by
// one: the same answer, many times faster, and no backtracking limit on long
// texts. Any other pattern is matched as a whole.
class TermFilter
{
public:
    // The filter pattern for folded terms: empty for none, the term itself
    // for one, one lookahead per term after "^" for more.
    static QString combine(const QStringList &terms);

    // Passes everything.
    TermFilter() = default;
    // `terms` is only a hint: it is used when `pattern` is exactly their
    // combination, otherwise ignored.
    TermFilter(const QString &pattern, const QStringList &terms);

    bool isValid() const { return valid; }
    // Whether the terms are matched one by one rather than the whole pattern.
    bool matchesTermByTerm() const { return termByTerm; }
    // `wellFormed` promises that `text` is valid UTF-16 (no lone surrogate)
    // and spares checking it; a malformed text passes no pattern.
    // `marks` promises which of the marks and non-joiners it holds, and
    // `beforeNonJoiners` (SearchExpression::lettersBeforeNonJoiners) at
    // least the letters it has right before a non-joiner.
    bool accepts(const QString &text, bool wellFormed = false,
                 SearchExpression::TextMarks marks = SearchExpression::TextMarks::Quranic,
                 quint64 beforeNonJoiners = ~quint64(0)) const;

    // GaveUp: the engine stopped at its match limit, so the text's answer is
    // not known.
    enum class Verdict { Rejected, Accepted, GaveUp };
    Verdict check(const QString &text, bool wellFormed = false,
                  SearchExpression::TextMarks marks = SearchExpression::TextMarks::Quranic,
                  quint64 beforeNonJoiners = ~quint64(0)) const;

private:
    // One requirement: a match of any of its expressions, with what checking
    // it has cost so far and how often it turned a text down.
    struct Part
    {
        // Indexed by SearchExpression::TextMarks: the forms for any text,
        // for texts without the Quran's script, for texts with non-joiners
        // only, for texts without marks or non-joiners.
        QList<QRegularExpression> anyOf[4];
        // The term the forms are made from; empty for a whole pattern.
        QString term;
        // SearchExpression::markLetters() of the term; all for a whole pattern.
        quint64 markLetters = ~quint64(0);
        qint64 spentNs = 0;
        int rejected = 0;
    };

    bool valid = true;
    bool termByTerm = false;
    // Every part must match; no part at all passes everything. accepts()
    // reorders them as it learns.
    mutable QList<Part> parts;
    mutable int checkedSinceSort = 0;
};
