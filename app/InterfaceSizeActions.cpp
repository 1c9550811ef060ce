#include "app/InterfaceSizeActions.h"

#include "resources/InterfaceSize.h"

#include <QAction>
#include <QWidget>

namespace {

// A window action whose key SizeKeys takes; the menu shows the key.
QAction *make(QWidget *window, const QString &name, const QString &text, const QString &keys)
{
    auto *action = new QAction(text + QLatin1Char('\t') + keys, window);
    action->setObjectName(name);
    return action;
}

} // namespace

InterfaceSizeActions::InterfaceSizeActions(QWidget *window)
    : QObject(window)
    , window(window)
    , current(InterfaceSize::Smallest)
{
    larger = make(window, QStringLiteral("largerInterfaceAct"),
                  QStringLiteral(u"بزرگ‌تر کردن نوشته‌های برنامه"),
                  QStringLiteral("Ctrl+Shift+="));
    smaller = make(window, QStringLiteral("smallerInterfaceAct"),
                   QStringLiteral(u"کوچک‌تر کردن نوشته‌های برنامه"),
                   QStringLiteral("Ctrl+Shift+-"));
    normal = make(window, QStringLiteral("normalInterfaceAct"),
                  QStringLiteral(u"اندازهٔ عادی نوشته‌های برنامه"),
                  QStringLiteral("Ctrl+Shift+0"));
    connect(larger, &QAction::triggered, this, [this] { setSize(InterfaceSize::stepped(current, 1)); });
    connect(smaller, &QAction::triggered, this, [this] { setSize(InterfaceSize::stepped(current, -1)); });
    connect(normal, &QAction::triggered, this, [this] { setSize(InterfaceSize::Smallest); });
}

QAction *InterfaceSizeActions::action(Step step) const
{
    switch (step) {
    case Step::Larger: return larger;
    case Step::Smaller: return smaller;
    case Step::Normal: break;
    }
    return normal;
}

void InterfaceSizeActions::setSize(int pixelSize)
{
    current = qBound(InterfaceSize::Smallest, pixelSize, InterfaceSize::Largest);
    InterfaceSize::apply(window, current);
    emit changed(current);
}
