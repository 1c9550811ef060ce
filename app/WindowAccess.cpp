#include "app/WindowAccess.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>

#include <algorithm>

namespace WindowAccess {

void openToolBoxToKeys(QToolBox *toolBox)
{
    const QList<QAbstractButton *> captions = toolBox->findChildren<QAbstractButton *>(
        QStringLiteral("qt_toolbox_toolboxbutton"), Qt::FindDirectChildrenOnly);
    for (QAbstractButton *caption : captions)
        caption->setFocusPolicy(Qt::StrongFocus);
    QWidget *previous = nullptr;
    for (int page = 0; page < toolBox->count(); ++page) {
        QWidget *content = toolBox->widget(page);
        // Each caption, then what its page holds: a page filled after the
        // others were put in would otherwise follow every caption.
        const auto caption = std::find_if(captions.cbegin(), captions.cend(), [&](const QAbstractButton *button) {
            return button->text() == toolBox->itemText(page);
        });
        if (caption != captions.cend()) {
            if (previous)
                QWidget::setTabOrder(previous, *caption);
            previous = *caption;
            for (QWidget *at = content->nextInFocusChain(); at != content; at = at->nextInFocusChain()) {
                if (at->focusPolicy() == Qt::NoFocus || !content->isAncestorOf(at))
                    continue;
                QWidget::setTabOrder(previous, at);
                previous = at;
            }
        }
        content->setAccessibleName(toolBox->itemText(page));
        for (QWidget *holder = content->parentWidget(); holder && holder != toolBox; holder = holder->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(holder)) {
                area->setFocusPolicy(Qt::NoFocus);
                area->setAccessibleName(toolBox->itemText(page));
            }
        }
    }
}

void toolBarToKeys(QToolBar *toolBar, QWidget *next)
{
    QWidget *previous = next->previousInFocusChain();
    const QList<QAction *> actions = toolBar->actions();
    for (QAction *action : actions) {
        QWidget *button = toolBar->widgetForAction(action);
        if (!button || action->isSeparator())
            continue;
        button->setFocusPolicy(Qt::TabFocus);
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')));
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
}

void quietTabArrows(QTabWidget *tabs)
{
    const QList<QToolButton *> arrows = tabs->tabBar()->findChildren<QToolButton *>();
    for (QToolButton *arrow : arrows) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAccessibleName(arrow->arrowType() == Qt::LeftArrow
                                     ? QStringLiteral(u"برگه‌های سمت چپ")
                                     : QStringLiteral(u"برگه‌های سمت راست"));
    }
}

} // namespace WindowAccess
