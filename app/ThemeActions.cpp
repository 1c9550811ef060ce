#include "app/ThemeActions.h"

#include "app/WindowAction.h"
#include "resources/Theme.h"

#include <QAction>
#include <QActionGroup>
#include <QWidget>

namespace {

QString objectNameOf(ThemeId theme)
{
    switch (theme) {
    case ThemeId::Light: return QStringLiteral("themeLightAct");
    case ThemeId::Paper: return QStringLiteral("themePaperAct");
    case ThemeId::Night: return QStringLiteral("themeNightAct");
    }
    return QString();
}

} // namespace

ThemeActions::ThemeActions(QWidget *window)
    : QObject(window)
    , window(window)
    , group(new QActionGroup(this))
    , current(Theme::instance()->current())
{
    group->setExclusive(true);
    for (const ThemeId theme : ThemeColours::AllThemes) {
        QAction *action = WindowAction::make(window, objectNameOf(theme), ThemeColours::caption(theme), {});
        action->setCheckable(true);
        action->setData(int(theme));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, theme] { setTheme(theme); });
    }
    toggle = WindowAction::make(window, QStringLiteral("themeToggleAct"), QStringLiteral(u"شب و روز"),
                                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)});
    connect(toggle, &QAction::triggered, this, &ThemeActions::toggleNight);
    actionOf(current)->setChecked(true);
}

QList<QAction *> ThemeActions::themeActions() const
{
    return group->actions();
}

QAction *ThemeActions::actionOf(ThemeId theme) const
{
    const QList<QAction *> actions = group->actions();
    for (QAction *action : actions) {
        if (action->data().toInt() == int(theme))
            return action;
    }
    return actions.first();
}

void ThemeActions::setTheme(ThemeId theme)
{
    rememberDay(theme);
    actionOf(theme)->setChecked(true);
    const bool other = theme != current || Theme::instance()->current() != theme;
    current = theme;
    if (!other && !window->styleSheet().isEmpty())
        return;
    Theme::instance()->apply(theme, window);
    emit changed(theme);
}

void ThemeActions::rememberDay(ThemeId theme)
{
    if (!ThemeColours::isDark(theme))
        lastDay = theme;
}

void ThemeActions::toggleNight()
{
    setTheme(ThemeColours::isDark(current) ? lastDay : ThemeId::Night);
}
