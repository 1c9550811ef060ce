#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

class QAbstractItemModel;
class QAction;
class QHBoxLayout;
class QTimer;
class QToolButton;

// The line above the reading pane: where the text in front stands in the
// library tree (book › folder › title, each part a button that shows it in
// the tree), and the previous and next text in tree order. At the first and
// last text of the tree the step that leads nowhere is disabled.
class NavigationLine : public QWidget
{
    Q_OBJECT

public:
    NavigationLine(QAbstractItemModel *tree, QWidget *parent = nullptr);

    // Shows the place of text `id`; an id the tree does not hold shows none.
    void setText(const QString &id);
    // The name cell of the text shown, or an invalid index.
    QModelIndex currentItem() const;
    // The name cell of the text `step` texts on (+1 next, -1 previous) in
    // the tree's depth-first order, or an invalid index.
    QModelIndex neighbour(int step) const;
    // The parts of the line as shown, book first.
    QStringList crumbs() const;

    QAction *nextAct;
    QAction *previousAct;

signals:
    void showInTree(const QModelIndex &index);
    void openRequested(const QModelIndex &index);

private:
    void refresh();
    void step(int by);

    QAbstractItemModel *tree;
    QString id;
    QHBoxLayout *crumbRow;
    QList<QWidget *> crumbWidgets;
    QTimer *refreshLater;
};
