#pragma once

#include "resources/ThemeColours.h"

#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QWidget;

// The window's three themes as one group of checkable actions, and the key
// that turns night on and back to the day theme chosen last.
class ThemeActions : public QObject
{
    Q_OBJECT

public:
    explicit ThemeActions(QWidget *window);

    // Light, paper and night, in that order.
    QList<QAction *> themeActions() const;
    QAction *toggleAction() const { return toggle; }

    ThemeId theme() const { return current; }
    // The day theme Ctrl+Shift+N goes back to.
    ThemeId dayTheme() const { return lastDay; }

public slots:
    // Applies `theme` to the window and checks its action.
    void setTheme(ThemeId theme);
    // Night, or back to the last day theme.
    void toggleNight();
    // Makes `theme` the day theme to go back to, when it is one.
    void rememberDay(ThemeId theme);

signals:
    void changed(ThemeId theme);

private:
    QAction *actionOf(ThemeId theme) const;

    QWidget *window;
    QActionGroup *group;
    QAction *toggle;
    ThemeId current;
    ThemeId lastDay = ThemeId::Light;
};
