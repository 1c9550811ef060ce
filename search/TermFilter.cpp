#include "search/TermFilter.h"

#include "search/SearchExpression.h"

#include <algorithm>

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
    const QRegularExpression whole = SearchExpression::compile(pattern, SearchExpression::Use::Filter);
    if (!whole.isValid()) {
        valid = false;
        return;
    }
    const bool split = terms.size() > 1 && combine(terms) == pattern
        && std::all_of(terms.cbegin(), terms.cend(), SearchExpression::standsAlone);
    if (split) {
        QList<QRegularExpression> each;
        for (const QString &term : terms) {
            QRegularExpression expression = SearchExpression::compile(term, SearchExpression::Use::Filter);
            // Standing alone means no back-references, so groups need no captures.
            expression.setPatternOptions(expression.patternOptions() | QRegularExpression::DontCaptureOption);
            expression.optimize();
            if (!expression.isValid())
                break;
            each.append(expression);
        }
        if (each.size() == terms.size()) {
            parts = each;
            return;
        }
    }
    parts.append(whole);
}

bool TermFilter::accepts(const QString &text) const
{
    if (!valid)
        return false;
    for (const QRegularExpression &part : parts) {
        if (!part.match(text).hasMatch())
            return false;
    }
    return true;
}
