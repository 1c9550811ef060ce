#include "app/InterfaceSizeActions.h"

#include "app/WindowAction.h"
#include "resources/InterfaceSize.h"

#include <QAction>
#include <QWidget>

InterfaceSizeActions::InterfaceSizeActions(QWidget *window)
    : QObject(window)
    , window(window)
    , current(InterfaceSize::Smallest)
{
    // With Shift held, "=" and "-" come as "+" and "_" on most keyboards.
    const auto keys = [](std::initializer_list<Qt::Key> list) {
        QList<QKeySequence> sequences;
        for (const Qt::Key key : list)
            sequences.append(QKeySequence(Qt::CTRL | Qt::SHIFT | key));
        return sequences;
    };
    QAction *larger = WindowAction::make(window, QStringLiteral("largerInterfaceAct"), QStringLiteral(u"متن بزرگتر"),
                                         keys({Qt::Key_Equal, Qt::Key_Plus}));
    QAction *smaller = WindowAction::make(window, QStringLiteral("smallerInterfaceAct"), QStringLiteral(u"متن کوچکتر"),
                                          keys({Qt::Key_Minus, Qt::Key_Underscore}));
    QAction *normal = WindowAction::make(window, QStringLiteral("normalInterfaceAct"),
                                         QStringLiteral(u"اندازه عادی متن"), keys({Qt::Key_0, Qt::Key_ParenRight}));
    connect(larger, &QAction::triggered, this, [this] { setSize(InterfaceSize::stepped(current, 1)); });
    connect(smaller, &QAction::triggered, this, [this] { setSize(InterfaceSize::stepped(current, -1)); });
    connect(normal, &QAction::triggered, this, [this] { setSize(InterfaceSize::Smallest); });
}

void InterfaceSizeActions::setSize(int pixelSize)
{
    current = qBound(InterfaceSize::Smallest, pixelSize, InterfaceSize::Largest);
    InterfaceSize::apply(window, current);
    emit changed(current);
}
