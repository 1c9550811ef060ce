#include "search/HitSnippet.h"

#include "resources/Theme.h"
#include "search/SearchExpression.h"

#include <QList>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace {

// Renders stored rich text without reaching for the images or style sheets
// it names: those come from outside.
class InertDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

QList<QRegularExpression> compileTerms(const QStringList &terms)
{
    QList<QRegularExpression> rules;
    for (const QString &term : terms) {
        QRegularExpression rule = SearchExpression::compile(term, SearchExpression::Use::Highlight);
        if (rule.isValid())
            rules.append(rule);
    }
    return rules;
}

// Keeps a cut from splitting a surrogate pair.
int alignedStart(const QString &text, int at)
{
    // Both helpers move a cut outwards: if index 60 is a low surrogate, the start becomes 59 and
    // the end 61.
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at - 1 : at;
}

int alignedEnd(const QString &text, int at)
{
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at + 1 : at;
}

} // namespace

namespace HitSnippet {

QString shownText(const QString &text)
{
    // Plain text skips the HTML parser, which would collapse its line breaks and runs of blanks.
    if (!Qt::mightBeRichText(text))
        return text;
    InertDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString html(const QString &stored, const QStringList &terms)
{
    const QString text = shownText(stored);
    const QList<QRegularExpression> rules = compileTerms(terms);
    qsizetype first = -1;
    qsizetype firstLength = 0;
    for (const QRegularExpression &rule : rules) {
        QRegularExpressionMatchIterator matches = rule.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (match.capturedLength() == 0)
                continue;
            if (first < 0 || match.capturedStart() < first) {
                first = match.capturedStart();
                firstLength = match.capturedLength();
            }
            break;
        }
    }
    const int from = alignedStart(text, first < 0 ? 0 : int(std::max<qsizetype>(0, first - Before)));
    const int to = alignedEnd(
        text, int(std::min<qsizetype>(text.size(), std::max<qsizetype>(first, 0) + firstLength + After)));

    QList<bool> marked(to - from, false);
    for (const QRegularExpression &rule : rules) {
        QRegularExpressionMatchIterator matches = rule.globalMatch(text, from);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (match.capturedStart() >= to)
                break;
            const qsizetype end = std::min<qsizetype>(match.capturedEnd(), to);
            for (qsizetype k = match.capturedStart(); k < end; ++k)
                marked[k - from] = true;
        }
    }

    // The theme's search mark, as the pane shows it.
    const QString open = QStringLiteral("<b style=\"background-color:%1;color:%2\">")
                             .arg(Theme::colour(ThemeColour::SearchMark).name(),
                                  Theme::colour(ThemeColour::SearchMarkText).name());
    QString out;
    if (from > 0)
        out += QChar(0x2026);
    int k = from;
    while (k < to) {
        const bool mark = marked.at(k - from);
        int end = k;
        while (end < to && marked.at(end - from) == mark)
            ++end;
        QString piece = text.mid(k, end - k);
        // One line in the list: line and paragraph breaks become blanks.
        for (QChar &c : piece) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
                || c == QChar::LineSeparator)
                c = QLatin1Char(' ');
        }
        piece = piece.toHtmlEscaped();
        out += mark ? open + piece + QLatin1String("</b>") : piece;
        k = end;
    }
    if (to < text.size())
        out += QChar(0x2026);
    return out;
}

} // namespace HitSnippet
