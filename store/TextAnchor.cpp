#include "store/TextAnchor.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Characters that `a` ends with and `b` ends with alike.
int commonEnd(QStringView a, QStringView b)
{
    int n = 0;
    const int most = int(std::min(a.size(), b.size()));
    while (n < most && a.at(a.size() - 1 - n) == b.at(b.size() - 1 - n))
        ++n;
    return n;
}

int commonStart(QStringView a, QStringView b)
{
    int n = 0;
    const int most = int(std::min(a.size(), b.size()));
    while (n < most && a.at(n) == b.at(n))
        ++n;
    return n;
}

// A text and its folded form, with the way back from one to the other.
struct Folded
{
    QString text;
    QList<int> origin;
    int original = 0;

    // The original position of folded position `at` (at most the end).
    int toOriginal(int at) const { return at < origin.size() ? origin.at(at) : original; }
};

Folded foldedOf(const QString &text, const Anchoring::Folding &fold)
{
    Folded folded;
    folded.original = int(text.size());
    if (fold) {
        folded.text = fold(text, &folded.origin);
        if (folded.origin.size() == folded.text.size())
            return folded;
    }
    // Without a folding that keeps its positions, the text is its own fold.
    folded.text = text;
    folded.origin.resize(text.size());
    for (int k = 0; k < text.size(); ++k)
        folded.origin[k] = k;
    return folded;
}

QString foldedWords(const QString &words, const Anchoring::Folding &fold)
{
    return fold ? fold(words, nullptr) : words;
}

struct Candidate
{
    int start = -1; // in the searched text
    int end = -1;
    int score = -1;
    int distance = 0;
};

// Of the places where `quote` stands in `haystack`, the one whose context
// agrees most with `before` and `after`, then the nearest to `oldStart`.
Candidate bestPlace(const QString &haystack, const QString &quote, const QString &before, const QString &after,
                    int oldStart, const std::function<int(int)> &toOriginal)
{
    Candidate best;
    if (quote.isEmpty())
        return best;
    const QStringView hay(haystack);
    for (qsizetype at = haystack.indexOf(quote); at >= 0; at = haystack.indexOf(quote, at + 1)) {
        const int start = int(at);
        const int end = start + int(quote.size());
        const int beforeFrom = std::max(0, start - int(before.size()));
        const int score = commonEnd(hay.mid(beforeFrom, start - beforeFrom), before)
            + commonStart(hay.mid(end, after.size()), after);
        const int distance = std::abs(toOriginal(start) - oldStart);
        if (score > best.score || (score == best.score && distance < best.distance))
            best = {start, end, score, distance};
    }
    return best;
}

// The words between `before` and `after`: the nearest such span to its old
// place, no longer than a changed quote may plausibly grow.
Candidate betweenContext(const Folded &folded, const QString &before, const QString &after, int quoteLength,
                         int oldStart)
{
    Candidate best;
    // Too little context would place the words anywhere.
    constexpr int leastContext = 8;
    if (before.size() + after.size() < leastContext)
        return best;
    const QString &hay = folded.text;
    const int longest = 2 * quoteLength + TextAnchor::ContextLength;
    const auto consider = [&](int start, int end) {
        if (end <= start || end - start > longest)
            return;
        const int distance = std::abs(folded.toOriginal(start) - oldStart);
        if (best.start < 0 || distance < best.distance)
            best = {start, end, 0, distance};
    };
    if (before.isEmpty()) {
        const qsizetype at = hay.indexOf(after);
        if (at >= 0)
            consider(0, int(at));
        return best;
    }
    for (qsizetype at = hay.indexOf(before); at >= 0; at = hay.indexOf(before, at + 1)) {
        const int start = int(at + before.size());
        if (after.isEmpty()) {
            consider(start, int(hay.size()));
            continue;
        }
        const qsizetype next = hay.indexOf(after, start + 1);
        if (next >= 0)
            consider(start, int(next));
    }
    return best;
}

} // namespace

TextAnchor TextAnchor::around(const QString &text, int start, int end)
{
    TextAnchor anchor;
    start = std::clamp(start, 0, int(text.size()));
    end = std::clamp(end, start, int(text.size()));
    end = std::min(end, start + MaxQuote);
    // Never half of a pair of surrogates at either edge.
    if (end > start && end < text.size() && text.at(end - 1).isHighSurrogate())
        --end;
    anchor.start = start;
    anchor.end = end;
    anchor.quote = text.mid(start, end - start);
    int from = std::max(0, start - ContextLength);
    if (from > 0 && text.at(from).isLowSurrogate())
        ++from;
    anchor.before = text.mid(from, start - from);
    anchor.after = text.mid(end, ContextLength);
    if (!anchor.after.isEmpty() && anchor.after.back().isHighSurrogate())
        anchor.after.chop(1);
    return anchor;
}

namespace Anchoring {

Placement locate(const TextAnchor &anchor, const QString &text, const Folding &fold)
{
    Placement placed;
    if (anchor.quote.isEmpty() || text.isEmpty())
        return placed;

    const auto same = [](int at) { return at; };
    const Candidate exact = bestPlace(text, anchor.quote, anchor.before, anchor.after, anchor.start, same);
    if (exact.start >= 0)
        return {Placement::How::Exact, exact.start, exact.end};

    const Folded folded = foldedOf(text, fold);
    const auto back = [&folded](int at) { return folded.toOriginal(at); };
    const QString before = foldedWords(anchor.before, fold);
    const QString after = foldedWords(anchor.after, fold);
    const QString quote = foldedWords(anchor.quote, fold);
    const Candidate loose = bestPlace(folded.text, quote, before, after, anchor.start, back);
    if (loose.start >= 0)
        return {Placement::How::Folded, back(loose.start), back(loose.end)};

    const Candidate between = betweenContext(folded, before, after, int(quote.size()), anchor.start);
    if (between.start >= 0)
        return {Placement::How::Context, back(between.start), back(between.end)};
    return placed;
}

} // namespace Anchoring
