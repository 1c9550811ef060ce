#include "app/FocusOrder.h"

#include <QWidget>

namespace FocusOrder {

void placeAfter(QWidget *anchor, const QList<QWidget *> &subtrees)
{
    QWidget *previous = anchor;
    for (QWidget *root : subtrees) {
        QList<QWidget *> members;
        for (QWidget *at = root->nextInFocusChain(); at != root; at = at->nextInFocusChain()) {
            if (at->focusPolicy() != Qt::NoFocus && root->isAncestorOf(at))
                members.append(at);
        }
        for (QWidget *member : std::as_const(members)) {
            QWidget::setTabOrder(previous, member);
            previous = member;
        }
    }
}

} // namespace FocusOrder
