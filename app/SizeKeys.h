#pragma once

#include "app/InterfaceSizeActions.h"

#include <QObject>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;
class ReadingPane;

// The keys and the menu that size text. Ctrl with "+" or "=", "-" and "0"
// zooms the reading pane in front; with Shift held as well the same keys
// size the interface. Each key has this one owner, whatever the keyboard
// sends with it: on most keyboards "+" is Shift with "=", so Ctrl+Shift+=
// comes as Ctrl+Shift++, and the toolkit's shortcuts would see several
// matches and take none. A key press is told by its modifiers instead.
class SizeKeys : public QObject
{
    Q_OBJECT

public:
    enum class Target { None, Interface, Reading };
    using Step = InterfaceSizeActions::Step;
    struct Press
    {
        Target target = Target::None;
        Step step = Step::Normal;
    };

    // What a key press asks for.
    static Press classify(const QKeyEvent *event);

    // `front` gives the pane of the tab in front, or none.
    SizeKeys(QWidget *window, InterfaceSizeActions *interface, std::function<ReadingPane *()> front);

    // The menu that reaches the same from the mouse.
    QMenu *menu() const { return sizeMenu; }
    QAction *zoomAction(Step step) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window;
    InterfaceSizeActions *interface;
    std::function<ReadingPane *()> front;
    QMenu *sizeMenu;
    QAction *zoomIn;
    QAction *zoomOut;
    QAction *zoomNormal;
};
