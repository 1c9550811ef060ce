#pragma once

#include <QString>

// What a reading pane shows of a stored text, which may be of any size.
// The toolkit lays out one paragraph in one step, in a time that grows with
// the square of its length where it has no blank (a paragraph of 200,000
// letters takes a second, one of millions hangs the window), and a pane
// holds the whole laid-out text in memory. So a very long paragraph is
// broken for display, at a blank where there is one, and a very long text
// is cut, each with a note above it; the stored text stays whole.
namespace ShownText {

// The most characters a pane shows of one text.
inline constexpr qsizetype MaxCharacters = 1000000;
// The longest paragraph (or run of rich text between tags) shown whole.
inline constexpr qsizetype MaxParagraph = 20000;

// Whether `text` is shown as it is: neither too long nor with a paragraph
// too long. Rich text counts a tag or a line break as the end of a run.
bool withinBounds(const QString &text, bool rich);

struct Shown
{
    // The note and the bounded text, as plain text.
    QString text;
    bool cut = false;
    bool broken = false;
};

// The plain text `plain` bounded for display, the note first.
Shown bounded(const QString &plain);

} // namespace ShownText
