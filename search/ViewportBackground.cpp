#include "search/ViewportBackground.h"

#include <QAbstractScrollArea>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>

ViewportBackground::ViewportBackground(QAbstractScrollArea *view)
    : QObject(view)
    , view(view)
{
}

void ViewportBackground::install(QAbstractScrollArea *view)
{
    auto *background = new ViewportBackground(view);
    view->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Installed last, it sees the paint event before the view does.
    view->viewport()->installEventFilter(background);
}

bool ViewportBackground::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *viewport = view->viewport();
    if (watched != viewport || event->type() != QEvent::Paint)
        return QObject::eventFilter(watched, event);
    QPainter painter(viewport);
    painter.setClipRegion(static_cast<QPaintEvent *>(event)->region());
    // What the window would have painted there: the view's own background
    // from its style sheet, placed in the view's coordinates so that a
    // gradient falls as it does there, then the viewport's filling.
    if (view->testAttribute(Qt::WA_StyledBackground)) {
        painter.save();
        painter.translate(-viewport->geometry().topLeft());
        QStyleOption option;
        option.initFrom(view);
        view->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, view);
        painter.restore();
    } else {
        painter.fillRect(viewport->rect(), view->palette().brush(view->backgroundRole()));
    }
    if (viewport->autoFillBackground())
        painter.fillRect(viewport->rect(), viewport->palette().brush(viewport->backgroundRole()));
    return QObject::eventFilter(watched, event);
}
