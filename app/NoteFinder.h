#pragma once

#include "store/StudyNote.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class LibraryAccess;
class ReadingPane;

// Whether a note's words are still in its text, as a reading pane would
// show that text now; the answer is kept until the library changes the text.
class NoteFinder : public QObject
{
    Q_OBJECT

public:
    explicit NoteFinder(LibraryAccess *library, QObject *parent = nullptr);
    ~NoteFinder() override;

    bool found(const StudyNote &note);

private:
    LibraryAccess *library;
    // Lays texts out as the panes do, never shown.
    std::unique_ptr<ReadingPane> renderer;
    struct Answer
    {
        QString textId;
        bool found = false;
    };
    QHash<QString, Answer> answers;
};
