#include "search/SearchExpression.h"

#include "search/PersianLetters.h"

#include <algorithm>
#include <iterator>

namespace {

const QString wordClassBody = QStringLiteral("\\p{L}\\p{N}\\p{M}_");
const QString wordClass = QLatin1Char('[') + wordClassBody + QLatin1Char(']');
const QString nonWordClass = QLatin1String("[^") + wordClassBody + QLatin1Char(']');
const QString wordBoundary = QLatin1String("(?:(?<=") + wordClass + QLatin1String(")(?!") + wordClass
    + QLatin1String(")|(?<!") + wordClass + QLatin1String(")(?=") + wordClass + QLatin1String("))");
// \b where the next character is known to be a word character.
const QString wordStart = QLatin1String("(?<!") + wordClass + QLatin1Char(')');
const QString notWordBoundary = QLatin1String("(?:(?<=") + wordClass + QLatin1String(")(?=") + wordClass
    + QLatin1String(")|(?<!") + wordClass + QLatin1String(")(?!") + wordClass + QLatin1String("))");

// Index just past the "\E" that ends a \Q quote starting at `from`, or the end.
int quoteEnd(const QString &p, int from)
{
    const int end = p.indexOf(QLatin1String("\\E"), from);
    return end < 0 ? p.size() : end + 2;
}

// Index just past the "]" closing the bracket expression that opens at
// `open`, or -1 when it is never closed. Follows the library's rules: a "]"
// first in the class is literal, escapes and [:name:] items are skipped.
int bracketEnd(const QString &p, int open)
{
    int k = open + 1;
    if (k < p.size() && p.at(k) == QLatin1Char('^'))
        ++k;
    if (k < p.size() && p.at(k) == QLatin1Char(']'))
        ++k;
    while (k < p.size()) {
        const QChar c = p.at(k);
        if (c == QLatin1Char('\\')) {
            if (k + 1 < p.size() && p.at(k + 1) == QLatin1Char('Q'))
                k = quoteEnd(p, k + 2);
            else
                k += 2;
        } else if (c == QLatin1Char('[') && k + 1 < p.size() && QStringView(u":.=").contains(p.at(k + 1))) {
            const QString close = QString(p.at(k + 1)) + QLatin1Char(']');
            const int end = p.indexOf(close, k + 2);
            k = end < 0 ? k + 1 : end + 2;
        } else if (c == QLatin1Char(']')) {
            return k + 1;
        } else {
            ++k;
        }
    }
    return -1;
}

// One bracket expression p[open, end) with \w and \W given the word set.
// \W cannot be merged into a class, so a class holding it becomes a group.
QString translateBracket(const QString &p, int open, int end)
{
    int k = open + 1;
    const bool negated = p.at(k) == QLatin1Char('^');
    if (negated)
        ++k;
    QString body;
    bool hasNonWord = false;
    const int close = end - 1;
    while (k < close) {
        const QChar c = p.at(k);
        if (c == QLatin1Char('\\') && k + 1 < close) {
            const QChar d = p.at(k + 1);
            if (d == QLatin1Char('Q')) {
                const int q = qMin(quoteEnd(p, k + 2), close);
                body += p.mid(k, q - k);
                k = q;
                continue;
            }
            if (d == QLatin1Char('w'))
                body += wordClassBody;
            else if (d == QLatin1Char('W'))
                hasNonWord = true;
            else
                body += p.mid(k, 2);
            k += 2;
        } else {
            body += c;
            ++k;
        }
    }
    if (!hasNonWord)
        return (negated ? QLatin1String("[^") : QLatin1String("[")) + body + QLatin1Char(']');
    if (body.isEmpty())
        return negated ? wordClass : nonWordClass;
    // [X\W] is X or a non-word character; [^X\W] is a word character not in X.
    if (body.startsWith(QLatin1Char('^')))
        body.prepend(QLatin1Char('\\'));
    const QString rest = QLatin1Char('[') + body + QLatin1Char(']');
    if (negated)
        return QLatin1String("(?:(?!") + rest + QLatin1Char(')') + wordClass + QLatin1Char(')');
    return QLatin1String("(?:") + rest + QLatin1Char('|') + nonWordClass + QLatin1Char(')');
}

// A character that is a word character and never a metacharacter.
bool isPlainWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

// Index just past a group "(a|b|…)" of single plain word characters that
// opens at `open`, or -1.
int letterGroupEnd(const QString &p, int open)
{
    if (p.at(open) != QLatin1Char('('))
        return -1;
    int k = open + 1;
    while (k + 1 < p.size() && isPlainWordCharacter(p.at(k))) {
        if (p.at(k + 1) == QLatin1Char(')'))
            return k + 2;
        if (p.at(k + 1) != QLatin1Char('|'))
            return -1;
        k += 2;
    }
    return -1;
}

// Whether the match must consume a word character right at `at`: a plain
// word character or a group of them, not made optional by a quantifier.
bool wordCharacterMustFollow(const QString &p, int at)
{
    if (at >= p.size())
        return false;
    int next = -1;
    if (isPlainWordCharacter(p.at(at)))
        next = at + 1;
    else
        next = letterGroupEnd(p, at);
    if (next < 0)
        return false;
    return next >= p.size() || !QStringView(u"?*{").contains(p.at(next));
}

// `lone` is for a term matched on its own: a \b that a word character must
// follow becomes a plain look-behind. That matches exactly the same and lets
// the library scan ahead for the first letter (several times faster when
// the term starts with a frequent letter such as alef). For texts without
// vowel marks the optional mark groups shrink to what the text can hold: the
// letters then stand side by side and the library scans for pairs of them.
QString translate(const QString &p, bool lone, SearchExpression::TextMarks marks)
{
    using TextMarks = SearchExpression::TextMarks;
    const QString optionalMarks = SearchExpression::markGroup() + QLatin1Char('*');
    const QString optionalNonJoiners = QStringLiteral("\\x{200C}*");
    QString out;
    out.reserve(p.size() * 2);
    int i = 0;
    while (i < p.size()) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('\\') && i + 1 < p.size()) {
            const QChar d = p.at(i + 1);
            if (d == QLatin1Char('Q')) {
                const int end = quoteEnd(p, i + 2);
                out += p.mid(i, end - i);
                i = end;
                continue;
            }
            switch (d.unicode()) {
            case 'b': out += lone && wordCharacterMustFollow(p, i + 2) ? wordStart : wordBoundary; break;
            case 'B': out += notWordBoundary; break;
            case 'w': out += wordClass; break;
            case 'W': out += nonWordClass; break;
            default: out += p.mid(i, 2); break;
            }
            i += 2;
        } else if (c == QLatin1Char('[')) {
            const int end = bracketEnd(p, i);
            if (end < 0) {
                // Never closed: the library rejects it; keep it as typed.
                out += p.mid(i);
                break;
            }
            out += translateBracket(p, i, end);
            i = end;
        } else if (marks != TextMarks::Any && c == QLatin1Char('(')
                   && QStringView(p).mid(i).startsWith(optionalMarks)) {
            if (marks == TextMarks::NonJoinersOnly)
                out += optionalNonJoiners;
            i += int(optionalMarks.size());
        } else if (c == QLatin1Char('(') && QStringView(p).mid(i, 3) == QLatin1String("(?#")) {
            const int end = p.indexOf(QLatin1Char(')'), i);
            const int stop = end < 0 ? p.size() : end + 1;
            out += p.mid(i, stop - i);
            i = stop;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Caps the engine's work for one match, so that a pattern that backtracks
// without end fails in a few milliseconds; the library's default lets one
// text take about a twentieth of a second. Ordinary terms stay far below it.
QString withMatchLimit(const QString &pattern)
{
    return QLatin1String("(*LIMIT_MATCH=1000000)") + pattern;
}

QRegularExpression::PatternOptions optionsFor(SearchExpression::Use use)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (use == SearchExpression::Use::Filter)
        options |= QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
    return options;
}

} // namespace

QString SearchExpression::translateWordEscapes(const QString &pattern)
{
    return translate(pattern, false, TextMarks::Any);
}

QRegularExpression SearchExpression::compile(const QString &pattern, Use use)
{
    QRegularExpression expression(withMatchLimit(translateWordEscapes(pattern)), optionsFor(use));
    // Compile now so that isValid() is known before the first match.
    expression.optimize();
    return expression;
}

QList<QRegularExpression> SearchExpression::compileLoneTerm(const QString &term, TextMarks marks)
{
    // A term that opens with a group of three or more letters, such as the
    // alef group, is split into terms that open with two of them each:
    // "\b(آ|أ|إ|ا)R" matches somewhere exactly when "\b(آ|أ)R" or
    // "\b(إ|ا)R" does. The library scans fast for one or two first letters
    // and slowly for more.
    QStringList pieces;
    const int open = term.startsWith(QLatin1String("\\b")) ? 2 : 0;
    const int end = open < term.size() ? letterGroupEnd(term, open) : -1;
    const int letters = (end - open) / 2;
    if (end > 0 && letters >= 3 && (end >= term.size() || !QStringView(u"?*+{").contains(term.at(end)))) {
        const QString head = term.left(open);
        const QString rest = term.mid(end);
        for (int first = 0; first < letters; first += 2) {
            QString group = QStringLiteral("(");
            for (int k = first; k < qMin(first + 2, letters); ++k) {
                if (k > first)
                    group += QLatin1Char('|');
                group += term.at(open + 1 + 2 * k);
            }
            pieces.append(head + group + QLatin1Char(')') + rest);
        }
    } else {
        pieces.append(term);
    }
    QList<QRegularExpression> expressions;
    for (const QString &piece : std::as_const(pieces)) {
        QRegularExpression expression(withMatchLimit(translate(piece, true, marks)),
                                      optionsFor(Use::Filter) | QRegularExpression::DontCaptureOption);
        expression.optimize();
        expressions.append(expression);
    }
    return expressions;
}

QString SearchExpression::markGroup()
{
    // The non-joiner is written or left out freely inside a word, so it
    // folds like a mark: optional after a letter.
    QString group = QStringLiteral("(");
    for (const char16_t mark : PersianLetters::vowelMarks)
        group += QChar(mark) + QLatin1Char('|');
    return group + QChar(PersianLetters::nonJoiner) + QLatin1Char(')');
}

namespace {

// Bit k of markLetters() stands for PersianLetters::markCarriers[k].
static_assert(PersianLetters::markCarriers.size() <= 64);

quint64 markLetterBit(QChar c)
{
    const auto &letters = PersianLetters::markCarriers;
    const auto at = std::find(letters.begin(), letters.end(), c.unicode());
    return at == letters.end() ? 0 : quint64(1) << (at - letters.begin());
}

} // namespace

quint64 SearchExpression::markLetters(QStringView text)
{
    quint64 letters = 0;
    for (const QChar c : text)
        letters |= markLetterBit(c);
    return letters;
}

quint64 SearchExpression::lettersBeforeNonJoiners(QStringView text)
{
    quint64 letters = 0;
    for (qsizetype i = text.indexOf(QChar(PersianLetters::nonJoiner)); i >= 0;
         i = text.indexOf(QChar(PersianLetters::nonJoiner), i + 1)) {
        if (i > 0)
            letters |= markLetterBit(text.at(i - 1));
    }
    return letters;
}

SearchExpression::TextMarks SearchExpression::marksIn(QStringView text)
{
    TextMarks found = TextMarks::None;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (PersianLetters::isVowelMark(code))
            return TextMarks::Any;
        if (code == PersianLetters::nonJoiner)
            found = TextMarks::NonJoinersOnly;
    }
    return found;
}

bool SearchExpression::standsAlone(const QString &term)
{
    const QString &p = term;
    int depth = 0;
    int i = 0;
    while (i < p.size()) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= p.size())
                return false;
            const QChar d = p.at(i + 1);
            if (d.isDigit() || QStringView(u"QEKGgk").contains(d))
                return false;
            i += 2;
        } else if (c == QLatin1Char('[')) {
            const int end = bracketEnd(p, i);
            if (end < 0)
                return false;
            i = end;
        } else if (c == QLatin1Char('(')) {
            if (i + 1 < p.size() && (p.at(i + 1) == QLatin1Char('?') || p.at(i + 1) == QLatin1Char('*')))
                return false;
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            if (--depth < 0)
                return false;
            ++i;
        } else if (c == QLatin1Char('|') && depth == 0) {
            return false;
        } else {
            ++i;
        }
    }
    return depth == 0;
}
