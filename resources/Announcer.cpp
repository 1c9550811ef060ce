#include "resources/Announcer.h"

#include <QAccessible>
#include <QWidget>

namespace Announcer {

void announce(QWidget *widget, const QString &text)
{
    // The description stays for whoever looks at the widget later; the
    // setter sends its change event.
    widget->setAccessibleDescription(text);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(widget, text);
    QAccessible::updateAccessibility(&event);
#else
    // Before announcements existed an alert on the widget is what a screen
    // reader speaks without the focus there.
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
#endif
}

} // namespace Announcer
