#pragma once

#include "resources/ThemeColours.h"

#include <QObject>
#include <QPalette>

class QWidget;

// The look in use. Applying a theme gives the application its palette (so
// menus, tool tips, boxes and dialogs follow, disabled text included) and
// the window its style sheet, made from one template over the theme's named
// colours. Code that paints in its own colours (the search marks, marks on
// passages) asks colour() and follows changed().
class Theme : public QObject
{
    Q_OBJECT

public:
    static Theme *instance();

    ThemeId current() const { return theme; }
    // The named colour of the theme in use.
    static QColor colour(ThemeColour role);

    // Gives the application the palette of `id` and `window` its style
    // sheet; tells changed() when the theme was another.
    void apply(ThemeId id, QWidget *window);

    // The style sheet of `id`: the template with every name filled in.
    static QString styleSheet(ThemeId id);
    static QPalette palette(ThemeId id);
    // The theme that suits a desktop with `desktop` as its palette: night
    // when its window is darker than its text.
    static ThemeId suiting(const QPalette &desktop);
    // The theme that suits the desktop the program started on.
    ThemeId suitingDesktop() const { return suiting(desktopPalette); }

signals:
    void changed(ThemeId id);

private:
    Theme();

    ThemeId theme = ThemeId::Light;
    // The desktop's own palette, taken before the first theme replaces it.
    const QPalette desktopPalette;
};
