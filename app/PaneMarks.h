#pragma once

#include "store/StudyNote.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class FindBar;
class NotesStore;
class QTextEdit;
class QWidget;

// The reader's highlights and notes painted over one reading pane: each
// time a text is shown its notes are found at their words and marked in
// their colour, over the text and under the search and find marks, which
// stay visible; a note is a mark beside its words and a tool tip over them.
// Nothing in the document changes (ReadingLook owns its formats).
class PaneMarks : public QObject
{
    Q_OBJECT

public:
    // `shownId` tells the stored text the pane shows; empty for none.
    PaneMarks(QTextEdit *pane, NotesStore *notes, std::function<QString()> shownId);

    QTextEdit *pane() const { return shownPane; }
    QString textId() const { return shownId(); }

    // A note found in the text shown, and where.
    struct Shown
    {
        StudyNote note;
        int start = 0;
        int end = 0;
    };
    const QList<Shown> &shown() const { return placed; }
    // The notes of the text that were not found in it.
    const QList<StudyNote> &lost() const { return missing; }
    // The latest note whose words cover `position`, or that overlaps
    // [start, end).
    std::optional<Shown> at(int position) const;
    std::optional<Shown> overlapping(int start, int end) const;

    // The colour `colour` is painted in, in the theme in use.
    static QColor colourOf(StudyNote::Colour colour);

    // The matches of `finder`, which finds in this pane, stay visible over
    // the highlights as they change.
    void keepVisible(FindBar *finder);

public slots:
    // Finds the notes of the text shown again and paints them.
    void refresh();

signals:
    // The marks were placed and painted anew.
    void painted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshLater();
    void paint();
    void paintNoteMarks(QWidget *overlay);

    QTextEdit *shownPane;
    NotesStore *notes;
    std::function<QString()> shownId;
    QWidget *overlay;
    QPointer<FindBar> finder;
    QList<Shown> placed;
    QList<StudyNote> missing;
    // The text the notes were last placed in.
    QString placedIn;
    QString placedId;
    bool scheduled = false;
};
