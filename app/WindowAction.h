#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QWidget;

namespace WindowAction {

// An action of `window` named `name`, reached by `keys` wherever the focus
// is in that window.
QAction *make(QWidget *window, const QString &name, const QString &text, const QList<QKeySequence> &keys);

} // namespace WindowAction
