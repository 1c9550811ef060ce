#pragma once

#include <QObject>

#include <functional>

class QAction;
class QTextEdit;
class QWidget;
class ReadAloud;

// The window's two keys for reading the text in front aloud: one reads,
// pauses and goes on, the other stops. Their texts follow what is going on.
class ReadAloudActions : public QObject
{
    Q_OBJECT

public:
    // `front` gives the pane in front, or none.
    ReadAloudActions(QWidget *window, std::function<QTextEdit *()> front);

    ReadAloud *reader() const { return readAloud; }
    QAction *readAction() const { return readAct; }
    QAction *stopAction() const { return stopAct; }

signals:
    // A word for the user, in Persian.
    void message(const QString &text);

private:
    ReadAloud *readAloud;
    QAction *readAct;
    QAction *stopAct;
};
