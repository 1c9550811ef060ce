#include "app/ScrollAreaAccessible.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace {

QAccessibleInterface *scrollAreaFactory(const QString &className, QObject *object)
{
    // The toolkit picks its scroll-area interface by these two class names
    // only; every other class (text edits, item views) has its own.
    if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

} // namespace

ScrollAreaAccessible::ScrollAreaAccessible(QAbstractScrollArea *area)
    : QAccessibleWidget(area, QAccessible::Client)
{
}

QWidgetList ScrollAreaAccessible::parts() const
{
    QWidgetList list;
    const auto *area = static_cast<const QAbstractScrollArea *>(widget());
    if (QWidget *viewport = area->viewport())
        list.append(viewport);
    // A bar lives in a container of its own, which is what takes its room.
    for (const QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        if (bar && bar->isVisible() && bar->parentWidget() && bar->parentWidget() != area)
            list.append(bar->parentWidget());
    }
    if (QWidget *corner = area->cornerWidget(); corner && corner->isVisible())
        list.append(corner);
    return list;
}

int ScrollAreaAccessible::childCount() const
{
    return int(parts().size());
}

QAccessibleInterface *ScrollAreaAccessible::child(int index) const
{
    const QWidgetList list = parts();
    if (index < 0 || index >= list.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(list.at(index));
}

int ScrollAreaAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child || !child->object())
        return -1;
    return int(parts().indexOf(qobject_cast<QWidget *>(child->object())));
}

void ScrollAreaAccessible::install()
{
    // Installed factories are asked before the toolkit's own.
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(scrollAreaFactory);
        installed = true;
    }
}
