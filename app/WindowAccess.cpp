#include "app/WindowAccess.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>

namespace WindowAccess {

void openToolBoxToKeys(QToolBox *toolBox)
{
    const QList<QAbstractButton *> captions = toolBox->findChildren<QAbstractButton *>(
        QStringLiteral("qt_toolbox_toolboxbutton"), Qt::FindDirectChildrenOnly);
    for (QAbstractButton *caption : captions)
        caption->setFocusPolicy(Qt::StrongFocus);
    for (int page = 0; page < toolBox->count(); ++page) {
        QWidget *content = toolBox->widget(page);
        content->setAccessibleName(toolBox->itemText(page));
        for (QWidget *holder = content->parentWidget(); holder && holder != toolBox; holder = holder->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(holder)) {
                area->setFocusPolicy(Qt::NoFocus);
                area->setAccessibleName(toolBox->itemText(page));
            }
        }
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
