#include "search/TermFilter.h"

#include "search/SearchExpression.h"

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
        QList<QList<QRegularExpression>> each;
        for (const QString &term : terms) {
            const QList<QRegularExpression> expressions = SearchExpression::compileLoneTerm(term);
            if (!std::all_of(expressions.cbegin(), expressions.cend(), std::mem_fn(&QRegularExpression::isValid)))
                break;
            each.append(expressions);
        }
        if (each.size() == terms.size()) {
            parts = each;
            termByTerm = true;
            return;
        }
    }
    parts.append({whole});
}

bool TermFilter::accepts(const QString &text, bool wellFormed) const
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
    // The order of the terms, and of the expressions of one term, changes no
    // answer; the one that decided last goes first, so that a rare term soon
    // rejects most texts after one scan and a term's commonest form is tried
    // before its rare ones.
    for (int term = 0; term < parts.size(); ++term) {
        QList<QRegularExpression> &anyOf = parts[term];
        const auto hit = std::find_if(anyOf.begin(), anyOf.end(), found);
        if (hit == anyOf.end()) {
            std::rotate(parts.begin(), parts.begin() + term, parts.begin() + term + 1);
            return false;
        }
        std::rotate(anyOf.begin(), hit, hit + 1);
    }
    return true;
}
