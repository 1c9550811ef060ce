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
    // Whatever the route taken below, validity is that of the whole pattern.
    const QRegularExpression whole = SearchExpression::compile(pattern, SearchExpression::Use::Filter);
    if (!whole.isValid()) {
        valid = false;
        return;
    }
    const bool split = !terms.isEmpty() && combine(terms) == pattern
        && std::all_of(terms.cbegin(), terms.cend(), SearchExpression::standsAlone);
    if (split) {
        QList<Part> each;
        const auto allValid = [](const QList<QRegularExpression> &expressions) {
            return std::all_of(expressions.cbegin(), expressions.cend(), std::mem_fn(&QRegularExpression::isValid));
        };
        for (const QString &term : terms) {
            const QList<QRegularExpression> expressions = SearchExpression::compileLoneTerm(term);
            const QList<QRegularExpression> markFree = SearchExpression::compileLoneTerm(term, true);
            if (!allValid(expressions) || !allValid(markFree))
                break;
            each.append({expressions, markFree});
        }
        if (each.size() == terms.size()) {
            parts = each;
            termByTerm = true;
            return;
        }
    }
    parts.append({{whole}, {whole}});
}

bool TermFilter::accepts(const QString &text, bool wellFormed, bool markFree) const
{
    if (!valid)
        return false;
    // The library refuses a malformed subject as "no match"; checking here
    // once instead of once per term gives the same answer.
    if (!wellFormed && !parts.isEmpty() && !QStringView(text).isValidUtf16())
        return false;
    const auto found = [&text](const QRegularExpression &expression) {
        return expression.match(text, 0, QRegularExpression::NormalMatch, QRegularExpression::DontCheckSubjectStringMatchOption)
            .hasMatch();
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
        QList<QRegularExpression> &anyOf = markFree ? part.anyOfMarkFree : part.anyOf;
        timer.start();
        const auto hit = std::find_if(anyOf.begin(), anyOf.end(), found);
        part.spentNs += timer.nsecsElapsed();
        if (hit == anyOf.end()) {
            ++part.rejected;
            return false;
        }
        std::rotate(anyOf.begin(), hit, hit + 1);
    }
    return true;
}
