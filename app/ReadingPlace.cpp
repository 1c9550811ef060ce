#include "app/ReadingPlace.h"

#include "search/TextFold.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

namespace ReadingPlace {

TextAnchor firstVisible(const QTextEdit *pane)
{
    const QString plain = pane->document()->toPlainText();
    if (plain.trimmed().isEmpty())
        return {};
    // The line at the top edge; in a right-to-left line its start is at the
    // right.
    QTextCursor top = pane->cursorForPosition(QPoint(pane->viewport()->width() - 1, 1));
    top.movePosition(QTextCursor::StartOfLine);
    // The line the top edge cuts belongs to the screen only when most of it
    // shows; its spacing below may reach the edge while its words are above.
    for (int step = 0; step < 3 && pane->cursorRect(top).center().y() < 0; ++step) {
        if (!top.movePosition(QTextCursor::Down) && !top.movePosition(QTextCursor::NextBlock))
            break;
        top.movePosition(QTextCursor::StartOfLine);
    }
    int start = top.position();
    // From an empty line, the words that follow it.
    while (start < plain.size() && plain.at(start).isSpace())
        ++start;
    if (start >= plain.size())
        start = int(plain.size()) - 1;
    return TextAnchor::around(plain, start, std::min(int(plain.size()), start + Words));
}

Anchoring::Placement locate(const TextAnchor &anchor, const QString &plain)
{
    return Anchoring::locate(anchor, plain,
                             [](QStringView text, QList<int> *origin) { return TextFold::fold(text, origin); });
}

int positionOf(const QTextEdit *pane, const TextAnchor &anchor)
{
    const Anchoring::Placement placed = locate(anchor, pane->document()->toPlainText());
    return placed.found() ? placed.start : -1;
}

} // namespace ReadingPlace

PendingPlace::PendingPlace(QTextEdit *pane)
    : QObject(pane)
    , pane(pane)
{
    setObjectName(QStringLiteral("pendingPlace"));
    pane->installEventFilter(this);
    QScrollBar *bar = pane->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &PendingPlace::applyLater);
    // The reader scrolled: the place waiting is no longer wanted.
    connect(bar, &QScrollBar::actionTriggered, this, &PendingPlace::clear);
}

PendingPlace *PendingPlace::of(QTextEdit *pane)
{
    auto *place = pane->findChild<PendingPlace *>(QStringLiteral("pendingPlace"), Qt::FindDirectChildrenOnly);
    return place ? place : new PendingPlace(pane);
}

void PendingPlace::set(const TextAnchor &to)
{
    anchor = to;
    pixels = -1;
    applyLater();
}

void PendingPlace::setPixels(int to)
{
    anchor = {};
    pixels = to;
    applyLater();
}

void PendingPlace::clear()
{
    anchor = {};
    pixels = -1;
}

TextAnchor PendingPlace::current() const
{
    if (pixels >= 0)
        return {};
    return anchor.isEmpty() ? ReadingPlace::firstVisible(pane) : anchor;
}

bool PendingPlace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pane && event->type() == QEvent::Show)
        applyLater();
    return false;
}

void PendingPlace::applyLater()
{
    if (!isPending() || !pane->isVisible() || scheduled)
        return;
    scheduled = true;
    // The pane shown for the first time puts its cursor in view, and a hit
    // its first match: the place is taken once that is done.
    QTimer::singleShot(0, this, [this] {
        scheduled = false;
        apply();
    });
}

void PendingPlace::apply()
{
    if (!isPending() || !pane->isVisible())
        return;
    QScrollBar *bar = pane->verticalScrollBar();
    int y = pixels;
    if (!anchor.isEmpty()) {
        const int position = ReadingPlace::positionOf(pane, anchor);
        if (position < 0) {
            clear();
            return;
        }
        // Where the caret would stand there, as the pane itself draws it.
        QTextCursor at(pane->document());
        at.setPosition(position);
        y = pane->cursorRect(at).top() + bar->value();
    }
    // The range grows as the text is laid out; a place near the end needs
    // the whole of it.
    if (y > bar->maximum())
        pane->document()->documentLayout()->blockBoundingRect(pane->document()->lastBlock());
    bar->setValue(std::min(y, bar->maximum()));
    clear();
}
