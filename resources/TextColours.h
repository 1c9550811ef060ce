#pragma once

#include <QColor>
#include <QList>

class QTextDocument;

// The colours a stored rich text gives itself, fitted to the theme in use:
// a light ground of a text turns dark in a dark theme, and every coloured
// word stands out from what it is drawn on. The stored colours are kept in
// the formats, so that a change of theme fits them again from the stored
// ones and the printed page gets them back.
namespace TextColours {

// What a pane draws text on and with where the text says nothing.
struct Ground
{
    // Every colour the pane's background takes (the stops of its gradient).
    QList<QColor> backgrounds;
    QColor text;
    bool dark = false;
};

// The least contrast a coloured word keeps from its ground, and the text of
// the theme from a ground the text gives itself.
inline constexpr double WordContrast = 4.5;
inline constexpr double GroundContrast = 7.0;

// Fits the colours of the paragraphs from `from` to `to` (the whole
// document with -1), and of every table and frame.
void fit(QTextDocument *document, const Ground &ground, int from = 0, int to = -1);
// Gives every format its stored colours back.
void restoreStored(QTextDocument *document);

} // namespace TextColours
