#pragma once

#include "resources/ReadingStyle.h"

#include <QList>
#include <QObject>

class QAction;
class QTextEdit;
class QWidget;

// The reader's face, line spacing and alignment for both reading panes,
// and the action that opens the dialog choosing them.
class ReadingStyleActions : public QObject
{
    Q_OBJECT

public:
    ReadingStyleActions(QWidget *window, const QList<QTextEdit *> &panes);

    QAction *action() const { return open; }
    ReadingStyle style() const { return current; }

public slots:
    void setStyle(const ReadingStyle &style);
    // Opens the dialog; the panes follow when it is accepted.
    void choose();

signals:
    void changed(const ReadingStyle &style);

private:
    QWidget *window;
    QList<QTextEdit *> panes;
    QAction *open;
    ReadingStyle current;
};
