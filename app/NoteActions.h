#pragma once

#include "store/NotesExchange.h"
#include "store/StudyNote.h"

#include <QList>
#include <QObject>

#include <functional>

class LibraryAccess;
class NotesStore;
class PaneMarks;
class QAction;
class QMenu;
class QTextEdit;
class QWidget;

// What the reader does with selected words of a reading pane: highlight
// them in one of four colours, write a note on them, copy them with their
// reference; and writing every note out or reading notes in. The actions
// are the window's, for the pane in front; each pane's context menu offers
// them for itself.
class NoteActions : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // The marks of the pane in front, or none.
        std::function<PaneMarks *()> front;
        // The bookmarks to write out, each as a note without a note.
        std::function<QList<StudyNote>()> bookmarks;
        // Takes bookmarks read in; how many were new.
        std::function<int(const QList<StudyNote> &)> addBookmarks;
    };
    NoteActions(QWidget *window, NotesStore *notes, LibraryAccess *library, Hooks hooks);

    // Gives `marks`' pane the context menu with these actions.
    void addPane(PaneMarks *marks);

    QAction *highlightAction() const { return highlightAct; }
    QAction *colourAction(StudyNote::Colour colour) const;
    QAction *noteAction() const { return noteAct; }
    QAction *removeAction() const { return removeAct; }
    QAction *copyWithReferenceAction() const { return copyAct; }
    QAction *exportAction() const { return exportAct; }
    QAction *importAction() const { return importAct; }
    QMenu *colourMenu() const { return colours; }

    // The same as the actions, on a given pane (none: nothing).
    bool highlight(PaneMarks *marks, StudyNote::Colour colour);
    bool writeNote(PaneMarks *marks);
    bool removeMark(PaneMarks *marks);
    bool copyWithReference(PaneMarks *marks);
    // Writes every note and bookmark to `fileName`, in the form its ending
    // names; says why not when it cannot.
    bool exportTo(const QString &fileName);
    // Merges the notes and bookmarks of the JSON file `fileName`.
    bool importFrom(const QString &fileName);

    // What a copy with the reference puts on the clipboard.
    static QString referencedText(const QString &words, const QString &reference);
    static QString referencedHtml(const QString &words, const QString &reference);

signals:
    // A word for the status bar, in Persian.
    void message(const QString &text);

private:
    // The pane the next action is for: the one whose menu is open, else the
    // one in front.
    PaneMarks *target() const;
    void showMenu(PaneMarks *marks, const QPoint &at);
    // The selected words of `marks`' pane, trimmed, as document positions.
    bool selection(PaneMarks *marks, int *start, int *end) const;
    StudyNote noteOnSelection(PaneMarks *marks, int start, int end) const;
    void exportWithDialog();
    void importWithDialog();

    QWidget *window;
    NotesStore *notes;
    LibraryAccess *library;
    Hooks hooks;
    QAction *highlightAct;
    QList<QAction *> colourActs;
    QAction *noteAct;
    QAction *removeAct;
    QAction *copyAct;
    QAction *exportAct;
    QAction *importAct;
    QMenu *colours;
    PaneMarks *menuPane = nullptr;
    // Where the menu was opened in its pane's text, or -1.
    int menuPosition = -1;
    StudyNote::Colour lastColour = StudyNote::Colour::Yellow;
    QString lastFolder;
};
