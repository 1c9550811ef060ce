#pragma once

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
    bool accepts(const QString &text, bool wellFormed = false) const;

private:
    bool valid = true;
    bool termByTerm = false;
    // Every entry must match somewhere, by one of its expressions; no entry
    // at all passes everything. accepts() reorders them as it learns.
    mutable QList<QList<QRegularExpression>> parts;
};
