#include "app/SizeKeys.h"

#include "search/ReadingPane.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

// The zero of the Persian and the Arabic digits, which a Persian layout
// sends for the key of 0.
constexpr int PersianZero = 0x06F0;
constexpr int ArabicZero = 0x0660;

// A menu entry that shows its key without taking it from the key filter.
QAction *entry(QWidget *window, const QString &name, const QString &text, const QString &keys)
{
    auto *action = new QAction(text + QLatin1Char('\t') + keys, window);
    action->setObjectName(name);
    return action;
}

} // namespace

SizeKeys::Press SizeKeys::classify(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers held = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (!(held & Qt::ControlModifier) || (held & (Qt::AltModifier | Qt::MetaModifier)))
        return {};
    const Target target = (held & Qt::ShiftModifier) ? Target::Interface : Target::Reading;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: return {target, Step::Larger};
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return {target, Step::Smaller};
    case Qt::Key_0:
    case Qt::Key_ParenRight:
    case PersianZero:
    case ArabicZero: return {target, Step::Normal};
    default: return {};
    }
}

SizeKeys::SizeKeys(QWidget *window, InterfaceSizeActions *interface, std::function<ReadingPane *()> front)
    : QObject(window)
    , window(window)
    , interface(interface)
    , front(std::move(front))
    , sizeMenu(new QMenu(QStringLiteral(u"اندازهٔ متن"), window))
{
    sizeMenu->setObjectName(QStringLiteral("sizeMenu"));
    sizeMenu->addAction(interface->action(Step::Larger));
    sizeMenu->addAction(interface->action(Step::Smaller));
    sizeMenu->addAction(interface->action(Step::Normal));
    sizeMenu->addSeparator();
    zoomIn = entry(window, QStringLiteral("zoomInAct"), QStringLiteral(u"بزرگ‌نمایی متن خواندنی"),
                   QStringLiteral("Ctrl+="));
    zoomOut = entry(window, QStringLiteral("zoomOutAct"),
                    QStringLiteral(u"کوچک‌نمایی متن خواندنی"), QStringLiteral("Ctrl+-"));
    zoomNormal = entry(window, QStringLiteral("zoomNormalAct"), QStringLiteral(u"اندازهٔ عادی متن خواندنی"),
                       QStringLiteral("Ctrl+0"));
    const auto zoom = [this](int steps) {
        if (ReadingPane *pane = this->front())
            steps ? pane->zoomBy(steps) : pane->resetZoom();
    };
    connect(zoomIn, &QAction::triggered, this, [zoom] { zoom(1); });
    connect(zoomOut, &QAction::triggered, this, [zoom] { zoom(-1); });
    connect(zoomNormal, &QAction::triggered, this, [zoom] { zoom(0); });
    sizeMenu->addActions({zoomIn, zoomOut, zoomNormal});
    qApp->installEventFilter(this);
}

QAction *SizeKeys::zoomAction(Step step) const
{
    switch (step) {
    case Step::Larger: return zoomIn;
    case Step::Smaller: return zoomOut;
    case Step::Normal: break;
    }
    return zoomNormal;
}

bool SizeKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    // Keys to the window's own widgets; a dialog over it keeps its keys.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window)
        return false;
    const Press press = classify(static_cast<QKeyEvent *>(event));
    if (press.target == Target::None)
        return false;
    // Taken before any shortcut or widget sees it; acted on as it comes.
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        (press.target == Target::Interface ? interface->action(press.step) : zoomAction(press.step))->trigger();
    }
    return true;
}
