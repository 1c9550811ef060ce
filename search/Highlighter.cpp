#include "search/Highlighter.h"

#include "resources/Theme.h"
#include "search/SearchExpression.h"

#include <QBrush>
#include <QFont>
#include <QRegularExpressionMatchIterator>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

Highlighter::Highlighter(const QStringList &terms, QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    matchFormat.setFontWeight(QFont::Bold);
    rules.reserve(terms.size());
    for (const QString &term : terms)
        rules.append({SearchExpression::compile(term, SearchExpression::Use::Highlight), matchFormat});
    takeThemeColours();
    connect(Theme::instance(), &Theme::changed, this, [this] {
        takeThemeColours();
        rehighlight();
    });
}

void Highlighter::takeThemeColours()
{
    matchFormat.setBackground(Theme::colour(ThemeColour::SearchMark));
    matchFormat.setForeground(Theme::colour(ThemeColour::SearchMarkText));
    for (HighlightRule &rule : rules)
        rule.format = matchFormat;
}

void Highlighter::highlightBlock(const QString &text)
{
    for (const HighlightRule &rule : std::as_const(rules)) {
        // An invalid term marks nothing (and must not warn once per paragraph).
        if (!rule.pattern.isValid())
            continue;
        // The global iteration steps past empty matches, so a term that can
        // match nothing does not stall; "^" stays at the paragraph start.
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (match.capturedLength() > 0)
                setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
        }
    }
    setCurrentBlockState(0);
}

int Highlighter::firstMatch() const
{
    const QTextDocument *shown = document();
    if (!shown)
        return -1;
    for (QTextBlock block = shown->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        qsizetype first = -1;
        for (const HighlightRule &rule : rules) {
            if (!rule.pattern.isValid())
                continue;
            QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                if (match.capturedLength() == 0)
                    continue;
                // Rules run in term order, not text order: with matches at 30 and then 12, 12
                // wins.
                if (first < 0 || match.capturedStart() < first)
                    first = match.capturedStart();
                break;
            }
        }
        // Offsets count from the paragraph start: a paragraph at position 120 with a match at 7
        // gives 127.
        if (first >= 0)
            return block.position() + int(first);
    }
    return -1;
}

QList<QPair<int, int>> Highlighter::matches() const
{
    QList<QPair<int, int>> runs;
    const QTextDocument *shown = document();
    if (!shown)
        return runs;
    for (QTextBlock block = shown->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QList<QPair<int, int>> inBlock;
        for (const HighlightRule &rule : rules) {
            if (!rule.pattern.isValid())
                continue;
            QRegularExpressionMatchIterator found = rule.pattern.globalMatch(text);
            while (found.hasNext()) {
                const QRegularExpressionMatch match = found.next();
                if (match.capturedLength() > 0)
                    inBlock.append({block.position() + int(match.capturedStart()), int(match.capturedLength())});
            }
        }
        std::sort(inBlock.begin(), inBlock.end());
        runs += inBlock;
    }
    return runs;
}
