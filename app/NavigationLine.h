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
    // The parts of the line, book first, as the tree names them (a narrow
    // line shows them cut).
    QStringList crumbs() const;

    QAction *nextAct;
    QAction *previousAct;

signals:
    void showInTree(const QModelIndex &index);
    void openRequested(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    // Cuts the parts' names with «…» to share the line's width, so that no
    // part is clipped at either end.
    void fitCrumbs();
    void step(int by);

    QAbstractItemModel *tree;
    QString id;
    QHBoxLayout *crumbRow;
    QList<QWidget *> crumbWidgets;
    QTimer *refreshLater;
    QToolButton *previousButton;
    QToolButton *nextButton;
};
