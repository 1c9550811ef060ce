#pragma once

#include "store/StudyNote.h"

#include <QList>
#include <QWidget>

class LibraryAccess;
class NoteFinder;
class NotesStore;
class QAction;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The notes page of the dock: every highlight and note with its words, its
// note, its book › title and its date, the newest first. A click opens the
// text at the words; the buttons edit the note and delete it (after asking,
// No preselected), and write all notes out or read them in. A note whose
// words are no longer in its text stays listed, and says so.
class NotesPage : public QWidget
{
    Q_OBJECT

public:
    NotesPage(NotesStore *notes, LibraryAccess *library, NoteFinder *finder, QWidget *parent = nullptr);

    QListWidget *list() const { return rows; }
    // The note of row `row`.
    StudyNote noteAt(int row) const;
    // Whether the words of row `row` were not found in its text.
    bool isLost(int row) const;
    // Puts the window's export and import actions below the list.
    void addActions(const QList<QAction *> &actions);

    static QString lostText();

public slots:
    void refill();
    void editCurrent();
    void removeCurrent();

signals:
    void openRequested(const StudyNote &note);

private:
    void openRow(QListWidgetItem *item);

    NotesStore *notes;
    LibraryAccess *library;
    NoteFinder *finder;
    QListWidget *rows;
    QList<StudyNote> listed;
    QWidget *buttonRow;
};
