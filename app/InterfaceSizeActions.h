#pragma once

#include <QObject>

class QAction;
class QWidget;

// The size of the window's own text, with the window's three actions that
// make it larger, smaller and normal again (their keys are SizeKeys').
class InterfaceSizeActions : public QObject
{
    Q_OBJECT

public:
    enum class Step { Larger, Smaller, Normal };

    explicit InterfaceSizeActions(QWidget *window);

    int size() const { return current; }
    QAction *action(Step step) const;

public slots:
    // Gives the window's text `pixelSize`, within the bounds.
    void setSize(int pixelSize);

signals:
    void changed(int pixelSize);

private:
    QWidget *window;
    int current;
    QAction *larger;
    QAction *smaller;
    QAction *normal;
};
