#include "app/ContextMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

void ContextMenuKey::install()
{
    static ContextMenuKey *key = nullptr;
    if (key)
        return;
    key = new ContextMenuKey(qApp);
    qApp->installEventFilter(key);
}

bool ContextMenuKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || watched != focus)
        return false;
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        // Where the Menu key puts it: at the control's caret or current
        // item, else in its middle.
        QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        if (!focus->rect().contains(at))
            at = focus->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at), Qt::NoModifier);
        QApplication::sendEvent(focus, &menu);
    }
    return true;
}
