#include "app/ReadingHistory.h"

#include "app/ReadingPlace.h"
#include "app/WindowAction.h"
#include "resources/Theme.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextEdit>

namespace {

// An arrow pointing right (or left), drawn in the tool bar's text colour of
// the theme in use.
QIcon arrow(bool right)
{
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        QPainterPath path;
        path.moveTo(0.15 * s, 0.42 * s);
        path.lineTo(0.55 * s, 0.42 * s);
        path.lineTo(0.55 * s, 0.22 * s);
        path.lineTo(0.88 * s, 0.5 * s);
        path.lineTo(0.55 * s, 0.78 * s);
        path.lineTo(0.55 * s, 0.58 * s);
        path.lineTo(0.15 * s, 0.58 * s);
        path.closeSubpath();
        if (!right)
            path = QTransform(-1, 0, 0, 1, s, 0).map(path);
        painter.fillPath(path, Theme::colour(ThemeColour::ButtonText));
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace

ReadingHistory::ReadingHistory(QWidget *window, std::function<QTextEdit *(Where)> pane,
                               std::function<QString(Where)> shownId)
    : QObject(window)
    , window(window)
    , pane(std::move(pane))
    , shownId(std::move(shownId))
{
    backAct = WindowAction::make(window, QStringLiteral("backAct"), QStringLiteral(u"بازگشت"), {QKeySequence::Back});
    forwardAct = WindowAction::make(window, QStringLiteral("forwardAct"), QStringLiteral(u"پیش رفتن"),
                                    {QKeySequence::Forward});
    backAct->setToolTip(QStringLiteral(u"بازگشت به مطلب پیشین (%1)")
                            .arg(QKeySequence(QKeySequence::Back).toString(QKeySequence::NativeText)));
    forwardAct->setToolTip(QStringLiteral(u"رفتن دوباره به مطلب پسین (%1)")
                               .arg(QKeySequence(QKeySequence::Forward).toString(QKeySequence::NativeText)));
    connect(backAct, &QAction::triggered, this, &ReadingHistory::back);
    connect(forwardAct, &QAction::triggered, this, &ReadingHistory::forward);
    connect(Theme::instance(), &Theme::changed, this, &ReadingHistory::paintArrows);
    paintArrows();
    updateActions();
    // The mouse's back and forward buttons, wherever they are pressed in the window.
    qApp->installEventFilter(this);
}

void ReadingHistory::paintArrows()
{
    // Back leads against the way one reads: to the right in a right-to-left window.
    const bool rightToLeft = window->layoutDirection() == Qt::RightToLeft;
    backAct->setIcon(arrow(rightToLeft));
    forwardAct->setIcon(arrow(!rightToLeft));
}

void ReadingHistory::keepPlace()
{
    if (current < 0 || current >= list.size())
        return;
    Entry &entry = list[current];
    QTextEdit *shown = pane(entry.where);
    // Only while its pane still shows its text.
    if (shown && shownId(entry.where) == entry.textId)
        entry.place = PendingPlace::of(shown)->current();
}

void ReadingHistory::leaving(Where where)
{
    if (current >= 0 && current < list.size() && list.at(current).where == where)
        keepPlace();
}

void ReadingHistory::visit(Where where, const QString &id)
{
    if (going || id.isEmpty())
        return;
    if (current >= 0 && list.at(current).where == where && list.at(current).textId == id)
        return;
    keepPlace();
    // A new way from here: the steps forward are gone.
    list.erase(list.begin() + current + 1, list.end());
    list.append({where, id, {}});
    if (list.size() > MaxEntries)
        list.removeFirst();
    current = int(list.size()) - 1;
    updateActions();
}

void ReadingHistory::back()
{
    step(-1);
}

void ReadingHistory::forward()
{
    step(1);
}

void ReadingHistory::step(int by)
{
    const int to = current + by;
    if (to < 0 || to >= list.size())
        return;
    keepPlace();
    current = to;
    updateActions();
    going = true;
    emit goTo(list.at(current));
    going = false;
}

void ReadingHistory::updateActions()
{
    backAct->setEnabled(current > 0);
    forwardAct->setEnabled(current >= 0 && current + 1 < list.size());
}

bool ReadingHistory::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window)
        return false;
    const auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() == Qt::BackButton) {
        back();
        return true;
    }
    if (press->button() == Qt::ForwardButton) {
        forward();
        return true;
    }
    return false;
}
