#pragma once

#include <QAccessibleWidget>

class QAbstractScrollArea;

// A scroll area as a screen reader reads it: its viewport, the bars that
// show and the corner widget. The toolkit's own interface indexes that list
// unchecked, so a reader asking for a child that a bar just took away when
// it hid (a tool box page that settles after it is shown) crashed the
// program; here a child that is gone is simply not there.
class ScrollAreaAccessible : public QAccessibleWidget
{
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    // Lets plain scroll areas, and classes the toolkit reads as one, be read
    // through this interface; text views and item views keep their own.
    static void install();

private:
    QWidgetList parts() const;
};
