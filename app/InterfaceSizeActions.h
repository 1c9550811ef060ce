#pragma once

#include <QObject>

class QWidget;

// The size of the window's own text, with the window's three keys that
// make it larger, smaller and normal again.
class InterfaceSizeActions : public QObject
{
    Q_OBJECT

public:
    explicit InterfaceSizeActions(QWidget *window);

    int size() const { return current; }

public slots:
    // Gives the window's text `pixelSize`, within the bounds.
    void setSize(int pixelSize);

signals:
    void changed(int pixelSize);

private:
    QWidget *window;
    int current;
};
