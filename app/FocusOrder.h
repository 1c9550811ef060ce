#pragma once

#include <QList>

class QWidget;

// The window's Tab order follows the order in which widgets joined it. The
// pages of the main tab widget join after the dock, yet Tab should reach
// them right after the tab bar.
namespace FocusOrder {

// Puts the widgets below each of `subtrees` that take the focus right after
// `anchor`, subtree by subtree, each keeping its own order.
void placeAfter(QWidget *anchor, const QList<QWidget *> &subtrees);

} // namespace FocusOrder
