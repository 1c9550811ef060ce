#pragma once

#include <QElapsedTimer>
#include <QTimer>

class QWidget;

// The start-up timer: its first timeout shows the main window and hides the
// splash, and it repeats at the same interval, changing nothing after that.
// The first timeout counts from the timer's creation, before the window is
// built, so a long construction is not followed by a further wait.
class ShowTimer : public QTimer
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 1000;

    ShowTimer();

    // Connects the timeout to `window`'s show() and `splash`'s hide() and
    // starts the timer: due at once when the interval has already passed.
    void begin(QWidget *window, QWidget *splash);

private:
    QElapsedTimer sinceCreated;
};
