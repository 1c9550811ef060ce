#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

// Words of a shown text, kept so that they are found again when the text
// has changed: the words themselves, a little of what stands before and
// after them, and where they stood. Positions count characters of the text
// as a reading pane shows it (its plain text).
struct TextAnchor
{
    // How much of the text before and after the words is kept.
    static constexpr int ContextLength = 32;
    // The longest quote kept; longer selections are cut to it.
    static constexpr int MaxQuote = 10000;

    QString quote;
    QString before;
    QString after;
    int start = -1;
    int end = -1;

    bool isEmpty() const { return quote.isEmpty(); }
    bool operator==(const TextAnchor &other) const
    {
        return quote == other.quote && before == other.before && after == other.after && start == other.start
            && end == other.end;
    }

    // The anchor of the characters [start, end) of `text`.
    static TextAnchor around(const QString &text, int start, int end);
};

namespace Anchoring {

// A text made comparable the way a search compares it, with the position in
// the original text of each character it kept (`origin` has one entry per
// character of the result).
using Folding = std::function<QString(QStringView text, QList<int> *origin)>;

struct Placement
{
    enum class How {
        Exact, // the words as they were
        Folded, // the words with other letter forms or marks
        Context, // the words changed, found between what stood around them
        Lost,
    };
    How how = How::Lost;
    int start = -1;
    int end = -1;
    bool found() const { return how != How::Lost; }
};

// Where the words of `anchor` stand in `text` now: the quote itself where it
// is, else its folded form, else the span between its context; among several,
// the one whose context agrees most, then the one nearest its old place.
// Lost when none of that is found.
Placement locate(const TextAnchor &anchor, const QString &text, const Folding &fold);

} // namespace Anchoring
