#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The three looks of the window and the named colours each one gives. The
// style sheet and the palette are made from these names only, so a colour
// is changed in one place for every rule that uses it.
enum class ThemeId { Light, Paper, Night };

enum class ThemeColour {
    Window, // the frame behind pages, dock, forms and boxes
    WindowText, // labels and captions on the frame
    Base, // inputs and lists
    Text, // text in inputs and lists
    AlternateBase,
    Button,
    ButtonText,
    Border, // the edges of views, tabs and inputs
    DisabledText, // steps and controls that cannot be used now
    PaneEdge, // the reading panes: a gradient from the edges ...
    PaneMiddle, // ... to the middle
    PaneText, // the body text of both reading panes
    ViewTop, // trees and tables: a gradient from top to bottom
    ViewBottom,
    ViewPlain, // trees, whose check boxes need one plain colour
    CaptionEdge, // tool box and tab captions: a gradient from the edges ...
    CaptionMiddle, // ... to the middle
    CaptionCurrent, // the caption in front and under the mouse
    CaptionText,
    Selection, // the current row of a list, selected text
    SelectionText,
    SearchMark, // a searched word in a text and in a hit's tip
    SearchMarkText,
    Focus, // the keyboard's place
    Link,
    ToolTip,
    ToolTipText,
    // Marks a reader can put on passages; body text stays readable on each.
    MarkYellow,
    MarkGreen,
    MarkBlue,
    MarkPink,
};

namespace ThemeColours {

inline const QList<ThemeId> AllThemes{ThemeId::Light, ThemeId::Paper, ThemeId::Night};
inline const QList<ThemeColour> Marks{ThemeColour::MarkYellow, ThemeColour::MarkGreen, ThemeColour::MarkBlue,
                                      ThemeColour::MarkPink};

QColor colour(ThemeId theme, ThemeColour role);
// Every named colour, in the order of the enumeration.
QList<ThemeColour> all();
// The name the style sheet's template uses for `role` (between '@' signs).
QString name(ThemeColour role);
// Whether the theme is light text on a dark ground.
bool isDark(ThemeId theme);

// The caption of the theme's action, and the word the state file keeps.
QString caption(ThemeId theme);
QString key(ThemeId theme);
// The theme `key` names; false when it names none.
bool fromKey(const QString &key, ThemeId *theme);

} // namespace ThemeColours
