#pragma once

class QTabWidget;
class QToolBar;
class QToolBox;
class QWidget;

// What the toolkit leaves out for readers without a screen or a mouse.
namespace WindowAccess {

// The tool box's captions take no focus of their own, and each page sits in
// a scroll area that takes it for nothing: the keyboard goes to the captions
// (Space opens one) and from there into the page, which carries its
// caption as its name; Tab reaches each page right after its caption, the
// library tree among them. Run once every page is in.
void openToolBoxToKeys(QToolBox *toolBox);
// The tool bar's buttons take no focus in the toolkit: they join the Tab
// order, right before `next`.
void toolBarToKeys(QToolBar *toolBar, QWidget *next);
// The tab bar's scroll arrows, shown when the tabs do not fit, carry the
// toolkit's English names and would take the focus for what the tab bar's
// own arrow keys do.
void quietTabArrows(QTabWidget *tabs);

} // namespace WindowAccess
