#include "search/TermFilter.h"

#include "search/SearchExpression.h"

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

QString TermFilter::combine(const QStringList &terms)
{
    if (terms.size() == 1)
        return terms.first();
    QString pattern;
    if (terms.isEmpty())
        return pattern;
    pattern = QLatin1String("^");
    for (const QString &term : terms)
        pattern += QLatin1String("(?=.*") + term + QLatin1Char(')');
    return pattern;
}

TermFilter::TermFilter(const QString &pattern, const QStringList &terms)
{
    if (pattern.isEmpty())
        return;
    const bool split = !terms.isEmpty() && combine(terms) == pattern
        && std::all_of(terms.cbegin(), terms.cend(), SearchExpression::standsAlone);
    if (split) {
        // Terms that stand alone are valid together exactly when each is
        // valid on its own; compiling them one by one also keeps a long
        // query clear of the library's limit on the size of one expression.
        const auto allValid = [](const QList<QRegularExpression> &expressions) {
            return std::all_of(expressions.cbegin(), expressions.cend(), std::mem_fn(&QRegularExpression::isValid));
        };
        QStringList distinct = terms;
        distinct.removeDuplicates();
        for (const QString &term : std::as_const(distinct)) {
            Part part;
            part.term = term;
            part.markLetters = SearchExpression::markLetters(term);
            // The widest form compiles when any does; the others are made
            // when a text of their kind first asks, since a search the
            // index answers may never need them.
            QList<QRegularExpression> &widest = part.anyOf[int(SearchExpression::TextMarks::Quranic)];
            widest = SearchExpression::compileLoneTerm(term, SearchExpression::TextMarks::Quranic);
            if (!allValid(widest)) {
                valid = false;
                parts.clear();
                return;
            }
            parts.append(part);
        }
        termByTerm = true;
        return;
    }
    const QRegularExpression whole = SearchExpression::compile(pattern, SearchExpression::Use::Filter);
    if (!whole.isValid()) {
        valid = false;
        return;
    }
    Part part;
    for (QList<QRegularExpression> &forms : part.anyOf)
        forms = {whole};
    parts.append(part);
}

bool TermFilter::accepts(const QString &text, bool wellFormed, SearchExpression::TextMarks marks,
                         quint64 beforeNonJoiners) const
{
    return check(text, wellFormed, marks, beforeNonJoiners) == Verdict::Accepted;
}

TermFilter::Verdict TermFilter::check(const QString &text, bool wellFormed, SearchExpression::TextMarks marks,
                                      quint64 beforeNonJoiners) const
{
    if (!valid)
        return Verdict::Rejected;
    // The library refuses a malformed subject as "no match"; checking here
    // once instead of once per term gives the same answer.
    if (!wellFormed && !parts.isEmpty() && !QStringView(text).isValidUtf16())
        return Verdict::Rejected;
    bool gaveUp = false;
    // A match that failed with an error (the match limit) is not a "no":
    // it ends the search for this text.
    const auto found = [&text, &gaveUp](const QRegularExpression &expression) {
        const QRegularExpressionMatch match = expression.match(text, 0, QRegularExpression::NormalMatch,
                                                               QRegularExpression::DontCheckSubjectStringMatchOption);
        gaveUp = !match.isValid();
        return match.hasMatch() || gaveUp;
    };
    // The order of the parts, and of the expressions of one part, changes no
    // answer. Parts that turn texts down cheaply go first: a rare term with
    // a fast scan then rejects most texts alone. A part's expression that
    // matched last is tried first, so the commonest form of a word leads.
    if (++checkedSinceSort == 32 && parts.size() > 1) {
        checkedSinceSort = 0;
        std::stable_sort(parts.begin(), parts.end(), [](const Part &a, const Part &b) {
            return double(a.spentNs + 1) / (a.rejected + 1) < double(b.spentNs + 1) / (b.rejected + 1);
        });
    }
    QElapsedTimer timer;
    for (Part &part : parts) {
        // Without vowel marks, a non-joiner the term cannot reach is as good
        // as absent, and the plainer form is the faster one.
        SearchExpression::TextMarks form = marks;
        if (form == SearchExpression::TextMarks::NonJoinersOnly && !(part.markLetters & beforeNonJoiners))
            form = SearchExpression::TextMarks::None;
        QList<QRegularExpression> &anyOf = part.anyOf[int(form)];
        if (anyOf.isEmpty())
            anyOf = SearchExpression::compileLoneTerm(part.term, form);
        timer.start();
        const auto hit = std::find_if(anyOf.begin(), anyOf.end(), found);
        part.spentNs += timer.nsecsElapsed();
        if (gaveUp)
            return Verdict::GaveUp;
        if (hit == anyOf.end()) {
            ++part.rejected;
            return Verdict::Rejected;
        }
        std::rotate(anyOf.begin(), hit, hit + 1);
    }
    return Verdict::Accepted;
}
