#pragma once

#include <QObject>

// Shift+F10 opens the context menu of the control in focus, as the Menu key
// does: the toolkit gives the menu to that key only.
class ContextMenuKey : public QObject
{
    Q_OBJECT

public:
    // Installs the key on the running application once, for every window.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
