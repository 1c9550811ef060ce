#include "app/PaneMarks.h"

#include "app/ReadingPlace.h"
#include "resources/PaneLayers.h"
#include "resources/Theme.h"
#include "search/FindBar.h"
#include "search/Highlighter.h"
#include "store/NotesStore.h"

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

namespace {

// The most of a note a tool tip shows.
constexpr int TipLength = 600;

// Paints over the pane's viewport what its text has no room for: the marks
// of the notes. Lets every mouse event through to the text.
class Overlay : public QWidget
{
public:
    Overlay(QWidget *viewport, std::function<void(QWidget *)> paint)
        : QWidget(viewport)
        , painter(std::move(paint))
    {
        setObjectName(QStringLiteral("noteMarks"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override { painter(this); }

private:
    std::function<void(QWidget *)> painter;
};

// [start, end) without the runs in `holes` (sorted, as position and length).
QList<QPair<int, int>> without(int start, int end, const QList<QPair<int, int>> &holes)
{
    QList<QPair<int, int>> left;
    int from = start;
    for (const QPair<int, int> &hole : holes) {
        const int holeEnd = hole.first + hole.second;
        if (holeEnd <= from || hole.first >= end)
            continue;
        if (hole.first > from)
            left.append({from, hole.first});
        from = std::max(from, holeEnd);
    }
    if (from < end)
        left.append({from, end});
    return left;
}

} // namespace

PaneMarks::PaneMarks(QTextEdit *pane, NotesStore *notes, std::function<QString()> shownId)
    : QObject(pane)
    , shownPane(pane)
    , notes(notes)
    , shownId(std::move(shownId))
{
    setObjectName(QStringLiteral("paneMarks"));
    overlay = new Overlay(pane->viewport(), [this](QWidget *on) { paintNoteMarks(on); });
    overlay->setGeometry(pane->viewport()->rect());
    overlay->show();
    pane->viewport()->installEventFilter(this);
    connect(pane->document(), &QTextDocument::contentsChange, this, &PaneMarks::refreshLater);
    connect(pane->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // The viewport moves its children as it scrolls.
        overlay->setGeometry(shownPane->viewport()->rect());
        overlay->update();
    });
    connect(notes, &NotesStore::changed, this, [this] {
        placedIn.clear();
        refreshLater();
    });
    connect(Theme::instance(), &Theme::changed, this, &PaneMarks::paint);
}

QColor PaneMarks::colourOf(StudyNote::Colour colour)
{
    switch (colour) {
    case StudyNote::Colour::Yellow: return Theme::colour(ThemeColour::MarkYellow);
    case StudyNote::Colour::Green: return Theme::colour(ThemeColour::MarkGreen);
    case StudyNote::Colour::Blue: return Theme::colour(ThemeColour::MarkBlue);
    case StudyNote::Colour::Pink: return Theme::colour(ThemeColour::MarkPink);
    case StudyNote::Colour::None: break;
    }
    return QColor();
}

void PaneMarks::keepVisible(FindBar *bar)
{
    finder = bar;
    connect(bar, &FindBar::marksChanged, this, &PaneMarks::refreshLater);
}

std::optional<PaneMarks::Shown> PaneMarks::at(int position) const
{
    return overlapping(position, position + 1);
}

std::optional<PaneMarks::Shown> PaneMarks::overlapping(int start, int end) const
{
    std::optional<Shown> latest;
    for (const Shown &note : placed) {
        const bool overlaps = note.start < end && start < note.end;
        if (overlaps && (!latest || note.note.created >= latest->note.created))
            latest = note;
    }
    return latest;
}

void PaneMarks::refreshLater()
{
    if (scheduled)
        return;
    scheduled = true;
    // A text is set in many steps (its direction, its colours): placed once
    // they are done.
    QTimer::singleShot(0, this, [this] {
        scheduled = false;
        refresh();
    });
}

void PaneMarks::refresh()
{
    const QString id = shownId();
    const QString plain = shownPane->document()->toPlainText();
    if (id != placedId || plain != placedIn) {
        placed.clear();
        missing.clear();
        const QList<StudyNote> ofText = id.isEmpty() || !notes ? QList<StudyNote>() : notes->forText(id);
        for (const StudyNote &note : ofText) {
            const Anchoring::Placement where = ReadingPlace::locate(note.anchor, plain);
            if (where.found() && where.end > where.start)
                placed.append({note, where.start, where.end});
            else
                missing.append(note);
        }
        // The older first, so a newer mark is drawn over an older one.
        std::sort(placed.begin(), placed.end(),
                  [](const Shown &a, const Shown &b) { return a.note.created < b.note.created; });
        placedId = id;
        placedIn = plain;
    }
    paint();
}

void PaneMarks::paint()
{
    QList<QPair<int, int>> searchMarks;
    if (const auto *search = shownPane->document()->findChild<Highlighter *>(QString(), Qt::FindDirectChildrenOnly))
        searchMarks = search->matches();
    if (finder) {
        searchMarks += finder->markedRuns();
        std::sort(searchMarks.begin(), searchMarks.end());
    }
    QList<QTextEdit::ExtraSelection> marks;
    const QColor text = Theme::colour(ThemeColour::PaneText);
    for (const Shown &note : std::as_const(placed)) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(shownPane->document());
        if (note.note.colour == StudyNote::Colour::None) {
            // A note alone is underlined, which leaves a search mark as it is.
            mark.cursor.setPosition(note.start);
            mark.cursor.setPosition(note.end, QTextCursor::KeepAnchor);
            mark.format.setUnderlineStyle(QTextCharFormat::DashUnderline);
            mark.format.setUnderlineColor(Theme::colour(ThemeColour::Link));
            marks.append(mark);
            continue;
        }
        // The body text stands at least 7:1 on every mark of every theme.
        mark.format.setBackground(colourOf(note.note.colour));
        mark.format.setForeground(text);
        if (!note.note.note.isEmpty()) {
            mark.format.setUnderlineStyle(QTextCharFormat::DashUnderline);
            mark.format.setUnderlineColor(Theme::colour(ThemeColour::Link));
        }
        // The searched and found words keep their own mark on top.
        for (const QPair<int, int> &run : without(note.start, note.end, searchMarks)) {
            mark.cursor.setPosition(run.first);
            mark.cursor.setPosition(run.second, QTextCursor::KeepAnchor);
            marks.append(mark);
        }
    }
    PaneLayers::set(shownPane, PaneLayers::Layer::Highlights, marks);
    overlay->setGeometry(shownPane->viewport()->rect());
    overlay->update();
    emit painted();
}

void PaneMarks::paintNoteMarks(QWidget *on)
{
    QPainter painter(on);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::colour(ThemeColour::Link));
    const QRect visible = on->rect();
    for (const Shown &note : std::as_const(placed)) {
        if (note.note.note.isEmpty())
            continue;
        QTextCursor end(shownPane->document());
        end.setPosition(note.end);
        const QRect caret = shownPane->cursorRect(end);
        if (!caret.intersects(visible.adjusted(-10, -10, 10, 10)))
            continue;
        // A small round mark just after the last word, at its top: on the
        // left in a right-to-left line.
        const bool rightToLeft = end.block().textDirection() == Qt::RightToLeft;
        const int radius = std::max(3, caret.height() / 8);
        const QPoint centre(rightToLeft ? caret.left() - radius : caret.right() + radius, caret.top() + radius);
        painter.drawEllipse(centre, radius, radius);
    }
}

bool PaneMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != shownPane->viewport())
        return false;
    if (event->type() == QEvent::Resize) {
        overlay->setGeometry(shownPane->viewport()->rect());
    } else if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int position = shownPane->cursorForPosition(help->pos()).position();
        const std::optional<Shown> note = at(position);
        if (note && !note->note.note.isEmpty()) {
            QString tip = note->note.note.left(TipLength);
            if (note->note.note.size() > TipLength)
                tip += QStringLiteral("…");
            QToolTip::showText(help->globalPos(), tip, shownPane->viewport());
            return true;
        }
    }
    return false;
}
