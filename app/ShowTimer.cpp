#include "app/ShowTimer.h"

#include <QWidget>

#include <algorithm>

ShowTimer::ShowTimer()
{
    sinceCreated.start();
}

void ShowTimer::begin(QWidget *window, QWidget *splash)
{
    connect(this, &QTimer::timeout, window, &QWidget::show);
    connect(this, &QTimer::timeout, splash, &QWidget::hide);
    // Set on every timeout, so the repeats come one interval apart.
    connect(this, &QTimer::timeout, this, [this] { setInterval(IntervalMs); });
    start(int(std::max<qint64>(0, IntervalMs - sinceCreated.elapsed())));
}
