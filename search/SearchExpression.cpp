#include "search/SearchExpression.h"

#include "search/PersianLetters.h"

#include <algorithm>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

QString codePoint(char16_t c)
{
    return QStringLiteral("\\x{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
}

// Inside a bracket expression: every character a search reads past after a
// letter, the non-joiner aside.
QString readPastBody()
{
    QString body;
    for (const char16_t mark : PersianLetters::vowelMarks)
        body += codePoint(mark);
    for (const PersianLetters::Range &range : PersianLetters::quranicMarks) {
        body += codePoint(range.first);
        if (range.last != range.first)
            body += QLatin1Char('-') + codePoint(range.last);
    }
    for (const PersianLetters::SmallLetter &small : PersianLetters::smallLetters)
        body += codePoint(small.small);
    return body;
}

// The mark group as a text in the Quran's script fills it; still a group,
// so that the numbers of the groups after it stay.
const QString &quranicMarkGroup()
{
    static const QString group = QLatin1String("([") + readPastBody() + codePoint(PersianLetters::nonJoiner)
        + QLatin1String("])");
    return group;
}

// Each way the Quran's script may write a plain letter of the query, as a
// piece of a pattern: its forms, the alef wasla for alef, the small letter
// that stands for it, and for alef a lone hamza before any alef.
QStringList quranicReadings(const PersianLetters::Variant &variant)
{
    QStringList readings;
    for (const char16_t form : variant.forms)
        readings.append(QString(QChar(form)));
    const bool alef = variant.letter == 0x0627;
    if (alef)
        readings.append(QString(QChar(PersianLetters::alefWasla)));
    const QString alefs = QLatin1String("(?:") + readings.join(QLatin1Char('|')) + QLatin1Char(')');
    for (const PersianLetters::SmallLetter &small : PersianLetters::smallLetters) {
        if (small.letter == variant.letter)
            readings.append(QString(QChar(small.small)));
    }
    if (alef)
        readings.append(QChar(PersianLetters::hamza) + QLatin1Char('[') + readPastBody() + QLatin1String("]*") + alefs);
    return readings;
}

// A typed alef with madda as the Quran's script may write it. Not a
// capturing group, so that the numbers of the groups after it stay.
const QString &quranicMadda()
{
    static const QString group = QLatin1String("(?:") + QChar(PersianLetters::alefMadda) + QLatin1Char('|')
        + QChar(PersianLetters::hamza) + QLatin1Char('[') + readPastBody() + QLatin1String("]*")
        + QChar(PersianLetters::plainAlef) + QLatin1Char(')');
    return group;
}

// A plain letter's group as the Quran's script fills it; still one group.
QString quranicGroup(const PersianLetters::Variant &variant)
{
    return QLatin1Char('(') + quranicReadings(variant).join(QLatin1Char('|')) + QLatin1Char(')');
}

// The plain letter whose group `group` is, if it is one.
const PersianLetters::Variant *variantOfGroup(QStringView group)
{
    for (const PersianLetters::Variant &variant : PersianLetters::variants) {
        if (group == SearchExpression::variantGroup(variant))
            return &variant;
    }
    return nullptr;
}

// `lone` is for a term matched on its own: a \b that a word character must
// follow becomes a plain look-behind. That matches exactly the same and lets
// the library scan ahead for the first letter (several times faster when
// the term starts with a frequent letter such as alef). For texts without
// vowel marks the optional mark groups shrink to what the text can hold: the
// letters then stand side by side and the library scans for pairs of them.
// When the mark group or a plain letter's group opens at `i`, writes what it
// means in the Quran's script to `out`, moves `i` past it and says so.
bool widenGroup(const QString &p, int &i, QString &out)
{
    const QStringView rest = QStringView(p).mid(i);
    const QString marks = SearchExpression::markGroup();
    if (rest.startsWith(marks)) {
        out += quranicMarkGroup();
        i += int(marks.size());
        return true;
    }
    for (const PersianLetters::Variant &variant : PersianLetters::variants) {
        const QString group = SearchExpression::variantGroup(variant);
        if (rest.startsWith(group)) {
            out += quranicGroup(variant);
            i += int(group.size());
            return true;
        }
    }
    return false;
}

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
        } else if ((marks == TextMarks::NonJoinersOnly || marks == TextMarks::None) && c == QLatin1Char('(')
                   && QStringView(p).mid(i).startsWith(optionalMarks)) {
            if (marks == TextMarks::NonJoinersOnly)
                out += optionalNonJoiners;
            i += int(optionalMarks.size());
        } else if (marks == TextMarks::Quranic && c == QLatin1Char('(') && widenGroup(p, i, out)) {
            continue;
        } else if (marks == TextMarks::Quranic && c == QChar(PersianLetters::alefMadda)) {
            out += quranicMadda();
            ++i;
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
    QRegularExpression expression(withMatchLimit(translate(pattern, false, TextMarks::Quranic)), optionsFor(use));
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
    // In the Quran's script a plain letter's group is read more ways; they
    // are split the same way, a lone hamza's way on its own.
    QStringList pieces;
    const int open = term.startsWith(QLatin1String("\\b")) ? 2 : 0;
    const int end = open < term.size() ? letterGroupEnd(term, open) : -1;
    if (end > 0 && (end >= term.size() || !QStringView(u"?*+{").contains(term.at(end)))) {
        QStringList readings;
        const PersianLetters::Variant *variant = variantOfGroup(QStringView(term).mid(open, end - open));
        if (marks == TextMarks::Quranic && variant) {
            readings = quranicReadings(*variant);
        } else if ((end - open) / 2 >= 3) {
            for (int k = open + 1; k < end; k += 2)
                readings.append(term.at(k));
        }
        const QString head = term.left(open);
        const QString rest = term.mid(end);
        QStringList letters;
        for (const QString &reading : std::as_const(readings)) {
            if (reading.size() > 1) {
                pieces.append(head + QLatin1Char('(') + reading + QLatin1Char(')') + rest);
                continue;
            }
            letters.append(reading);
            if (letters.size() == 2) {
                pieces.append(head + QLatin1Char('(') + letters.join(QLatin1Char('|')) + QLatin1Char(')') + rest);
                letters.clear();
            }
        }
        if (!letters.isEmpty())
            pieces.append(head + QLatin1Char('(') + letters.join(QLatin1Char('|')) + QLatin1Char(')') + rest);
        // A group short enough to scan for as it is.
        if (readings.size() <= 2)
            pieces.clear();
    }
    if (pieces.isEmpty())
        pieces.append(term);
    QList<QRegularExpression> expressions;
    for (const QString &piece : std::as_const(pieces)) {
        QRegularExpression expression(withMatchLimit(translate(piece, true, marks)),
                                      optionsFor(Use::Filter) | QRegularExpression::DontCaptureOption);
        expression.optimize();
        expressions.append(expression);
    }
    return expressions;
}

QString SearchExpression::variantGroup(const PersianLetters::Variant &variant)
{
    QString group = QStringLiteral("(");
    for (const char16_t form : variant.forms) {
        if (group.size() > 1)
            group += QLatin1Char('|');
        group += QChar(form);
    }
    return group + QLatin1Char(')');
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

namespace {

// What each character from hamza to the last Quranic sign tells of a text.
enum CharacterKind : quint8 { Plain, VowelMark, Quranic, Hamza };

struct KindTable
{
    quint8 kind[PersianLetters::lastQuranic - PersianLetters::hamza + 1] = {};

    constexpr KindTable()
    {
        for (char16_t c = PersianLetters::hamza; c <= PersianLetters::lastQuranic; ++c) {
            quint8 &k = kind[c - PersianLetters::hamza];
            // A superscript alef is a vowel mark, but its reading as alef
            // belongs to the Quran's script.
            if (c == PersianLetters::alefWasla || PersianLetters::isQuranicMark(c)
                || PersianLetters::smallLetterOf(c) != 0)
                k = Quranic;
            else if (PersianLetters::isVowelMark(c))
                k = VowelMark;
            else if (c == PersianLetters::hamza)
                k = Hamza;
        }
    }
};

constexpr KindTable kinds;

} // namespace

namespace {

// Whether any of p[0, Block) is a character marksIn() must look at: the
// hamza, the marks, the Quran's letters and signs, the non-joiner. A
// Persian text has such a character in few of its blocks, so the test runs
// eight characters at a time where the processor can.
constexpr qsizetype Block = 32;

// What is still worth a look: a text known to hold vowel marks is only
// looked at again for the Quran's script.
enum Wanted { QuranicOnly, AlsoVowelMarks, AlsoNonJoiners };

#ifdef __SSE2__
bool blockNeedsLook(const char16_t *p, Wanted wanted)
{
    // lo <= c <= hi as one unsigned test: (c - lo) - (hi - lo), saturating, is 0.
    const auto within = [](__m128i c, char16_t lo, char16_t hi) {
        const __m128i shifted = _mm_sub_epi16(c, _mm_set1_epi16(short(lo)));
        return _mm_cmpeq_epi16(_mm_subs_epu16(shifted, _mm_set1_epi16(short(hi - lo))), _mm_setzero_si128());
    };
    // The vowel marks and the Quran's marks after them are one range.
    const char16_t firstMark = wanted == QuranicOnly ? 0x0653 : 0x064B;
    __m128i any = _mm_setzero_si128();
    for (qsizetype k = 0; k < Block; k += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        any = _mm_or_si128(any, _mm_cmpeq_epi16(c, _mm_set1_epi16(short(PersianLetters::hamza))));
        any = _mm_or_si128(any, _mm_cmpeq_epi16(c, _mm_set1_epi16(short(PersianLetters::tatweel))));
        any = _mm_or_si128(any, within(c, firstMark, 0x065F));
        any = _mm_or_si128(any, within(c, 0x0670, 0x0671));
        any = _mm_or_si128(any, within(c, 0x06D6, PersianLetters::lastQuranic));
        if (wanted == AlsoNonJoiners)
            any = _mm_or_si128(any, _mm_cmpeq_epi16(c, _mm_set1_epi16(short(PersianLetters::nonJoiner))));
    }
    return _mm_movemask_epi8(any) != 0;
}
#else
bool blockNeedsLook(const char16_t *p, Wanted wanted)
{
    const char16_t firstMark = wanted == QuranicOnly ? 0x0653 : 0x064B;
    unsigned any = 0;
    for (qsizetype k = 0; k < Block; ++k) {
        const char16_t c = p[k];
        any |= unsigned(c == PersianLetters::hamza) | unsigned(c == PersianLetters::tatweel)
            | unsigned(char16_t(c - firstMark) <= 0x065F - firstMark) | unsigned(char16_t(c - 0x0670) <= 1)
            | unsigned(char16_t(c - 0x06D6) <= PersianLetters::lastQuranic - 0x06D6)
            | unsigned(wanted == AlsoNonJoiners && c == PersianLetters::nonJoiner);
    }
    return any != 0;
}
#endif

} // namespace

SearchExpression::TextMarks SearchExpression::marksIn(QStringView text)
{
    // Called for every text once it is read.
    TextMarks found = TextMarks::None;
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    const auto look = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = p[i];
            const char16_t offset = char16_t(c - PersianLetters::hamza);
            if (offset <= PersianLetters::lastQuranic - PersianLetters::hamza) {
                switch (kinds.kind[offset]) {
                case Plain: break;
                case VowelMark: found = TextMarks::Any; break;
                case Quranic: return true;
                case Hamza: {
                    qsizetype next = i + 1;
                    while (next < n && PersianLetters::isReadPast(p[next]))
                        ++next;
                    if (next < n && PersianLetters::isAlefForm(p[next]))
                        return true;
                    break;
                }
                }
            } else if (c == PersianLetters::nonJoiner && found == TextMarks::None) {
                found = TextMarks::NonJoinersOnly;
            }
        }
        return false;
    };
    qsizetype i = 0;
    for (; i + Block <= n; i += Block) {
        const Wanted wanted = found == TextMarks::Any ? QuranicOnly
            : found == TextMarks::None                ? AlsoNonJoiners
                                                      : AlsoVowelMarks;
        if (blockNeedsLook(p + i, wanted) && look(i, i + Block))
            return TextMarks::Quranic;
    }
    return look(i, n) ? TextMarks::Quranic : found;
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
