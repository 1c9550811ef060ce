#pragma once

#include <QObject>

class QAbstractScrollArea;

// Lets a scroll area's viewport paint the view's own background under what
// it draws, so the viewport is opaque: a change in the list repaints the
// list alone, not every widget of the window below it. With a style sheet
// the background and its rounded border belong to the view, and the
// viewport over them is see-through; this draws the view's background,
// placed as the view places it, in the viewport's region first.
class ViewportBackground : public QObject
{
    Q_OBJECT

public:
    // Parented to `view`.
    static void install(QAbstractScrollArea *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ViewportBackground(QAbstractScrollArea *view);

    QAbstractScrollArea *view;
};
