#include "resources/ThemeColours.h"

#include <array>

namespace ThemeColours {

namespace {

constexpr int RoleCount = int(ThemeColour::MarkPink) + 1;

struct Rgb
{
    int r, g, b;
};

using Table = std::array<Rgb, RoleCount>;

// One row per named colour, in the order of ThemeColour. The light theme is
// the program's first look with its edges, selection and search mark made
// dark enough to read; paper is a warm tone; night a dark grey, never black.
// tests/app/TestThemes checks every pair that is drawn one on the other.
constexpr Table Light{{
    {239, 239, 239}, // Window
    {0, 0, 0}, // WindowText
    {255, 255, 255}, // Base
    {0, 0, 0}, // Text
    {247, 247, 247}, // AlternateBase
    {239, 239, 239}, // Button
    {0, 0, 0}, // ButtonText
    {100, 100, 100}, // Border
    {105, 105, 105}, // DisabledText
    {255, 255, 255}, // PaneEdge
    {227, 255, 214}, // PaneMiddle
    {0, 0, 0}, // PaneText
    {250, 252, 253}, // ViewTop
    {239, 247, 248}, // ViewBottom
    {244, 250, 251}, // ViewPlain
    {250, 252, 253}, // CaptionEdge
    {220, 240, 240}, // CaptionMiddle
    {255, 252, 248}, // CaptionCurrent
    {0, 0, 0}, // CaptionText
    {0, 90, 160}, // Selection
    {255, 255, 255}, // SelectionText
    {214, 110, 0}, // SearchMark
    {0, 0, 0}, // SearchMarkText
    {0, 84, 180}, // Focus
    {0, 70, 170}, // Link
    {255, 255, 220}, // ToolTip
    {0, 0, 0}, // ToolTipText
    {255, 240, 150}, // MarkYellow
    {200, 240, 200}, // MarkGreen
    {205, 225, 255}, // MarkBlue
    {255, 210, 225}, // MarkPink
}};

constexpr Table Paper{{
    {238, 230, 212}, // Window
    {40, 32, 24}, // WindowText
    {250, 245, 233}, // Base
    {40, 32, 24}, // Text
    {244, 237, 221}, // AlternateBase
    {233, 224, 204}, // Button
    {40, 32, 24}, // ButtonText
    {100, 86, 68}, // Border
    {100, 88, 72}, // DisabledText
    {250, 245, 233}, // PaneEdge
    {244, 236, 216}, // PaneMiddle
    {45, 35, 25}, // PaneText
    {249, 243, 229}, // ViewTop
    {243, 235, 218}, // ViewBottom
    {246, 239, 223}, // ViewPlain
    {248, 242, 228}, // CaptionEdge
    {232, 221, 198}, // CaptionMiddle
    {252, 248, 238}, // CaptionCurrent
    {40, 32, 24}, // CaptionText
    {120, 70, 20}, // Selection
    {255, 250, 240}, // SelectionText
    {200, 110, 20}, // SearchMark
    {20, 15, 10}, // SearchMarkText
    {150, 70, 0}, // Focus
    {130, 60, 0}, // Link
    {252, 247, 232}, // ToolTip
    {40, 32, 24}, // ToolTipText
    {250, 232, 150}, // MarkYellow
    {210, 232, 190}, // MarkGreen
    {210, 222, 240}, // MarkBlue
    {245, 210, 210}, // MarkPink
}};

constexpr Table Night{{
    {45, 45, 48}, // Window
    {230, 230, 230}, // WindowText
    {34, 34, 37}, // Base
    {228, 228, 228}, // Text
    {40, 40, 44}, // AlternateBase
    {58, 58, 62}, // Button
    {230, 230, 230}, // ButtonText
    {178, 178, 182}, // Border
    {168, 168, 168}, // DisabledText
    {36, 37, 40}, // PaneEdge
    {42, 46, 42}, // PaneMiddle
    {224, 224, 218}, // PaneText
    {40, 41, 44}, // ViewTop
    {36, 37, 40}, // ViewBottom
    {38, 39, 42}, // ViewPlain
    {58, 60, 64}, // CaptionEdge
    {50, 52, 56}, // CaptionMiddle
    {66, 68, 74}, // CaptionCurrent
    {232, 232, 232}, // CaptionText
    {40, 80, 140}, // Selection
    {240, 240, 240}, // SelectionText
    {230, 170, 40}, // SearchMark
    {25, 25, 25}, // SearchMarkText
    {125, 185, 255}, // Focus
    {130, 180, 255}, // Link
    {58, 58, 62}, // ToolTip
    {235, 235, 235}, // ToolTipText
    {76, 68, 20}, // MarkYellow
    {40, 75, 45}, // MarkGreen
    {40, 60, 100}, // MarkBlue
    {95, 45, 65}, // MarkPink
}};

const Table &table(ThemeId theme)
{
    switch (theme) {
    case ThemeId::Light: return Light;
    case ThemeId::Paper: return Paper;
    case ThemeId::Night: return Night;
    }
    return Light;
}

} // namespace

QColor colour(ThemeId theme, ThemeColour role)
{
    const Rgb &rgb = table(theme).at(std::size_t(role));
    return QColor(rgb.r, rgb.g, rgb.b);
}

QList<ThemeColour> all()
{
    QList<ThemeColour> roles;
    for (int role = 0; role < RoleCount; ++role)
        roles.append(ThemeColour(role));
    return roles;
}

QString name(ThemeColour role)
{
    static const std::array<const char *, RoleCount> names{
        "window",      "windowText", "base",          "text",        "alternateBase",  "button",
        "buttonText",  "border",     "disabledText",  "paneEdge",    "paneMiddle",     "paneText",
        "viewTop",     "viewBottom", "viewPlain",     "captionEdge", "captionMiddle",  "captionCurrent",
        "captionText", "selection",  "selectionText", "searchMark",  "searchMarkText", "focus",
        "link",        "toolTip",    "toolTipText",   "markYellow",  "markGreen",      "markBlue",
        "markPink"};
    return QLatin1String(names.at(std::size_t(role)));
}

bool isDark(ThemeId theme)
{
    return theme == ThemeId::Night;
}

QString caption(ThemeId theme)
{
    switch (theme) {
    case ThemeId::Light: return QStringLiteral(u"روشن");
    case ThemeId::Paper: return QStringLiteral(u"کاغذی");
    case ThemeId::Night: return QStringLiteral(u"شب");
    }
    return QString();
}

QString key(ThemeId theme)
{
    switch (theme) {
    case ThemeId::Light: return QStringLiteral("light");
    case ThemeId::Paper: return QStringLiteral("paper");
    case ThemeId::Night: return QStringLiteral("night");
    }
    return QString();
}

bool fromKey(const QString &word, ThemeId *theme)
{
    for (const ThemeId candidate : AllThemes) {
        if (word == key(candidate)) {
            *theme = candidate;
            return true;
        }
    }
    return false;
}

} // namespace ThemeColours
