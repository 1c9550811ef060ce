#pragma once

#include "store/TextAnchor.h"

#include <QDateTime>
#include <QString>

// A reader's highlight or note on words of a stored text: the words, the
// colour they are marked in (none for a note alone) and the note.
struct StudyNote
{
    enum class Colour { None, Yellow, Green, Blue, Pink };
    static constexpr int ColourCount = 5;
    // Bounds on what is kept of one note; a file from outside is held to them.
    static constexpr int MaxNote = 100000;
    static constexpr int MaxReference = 2000;
    static constexpr int MaxIdLength = 64;

    // The row in the notes file; 0 before it is stored.
    qint64 row = 0;
    // Its identity in every file it is copied to: "urn:uuid:…".
    QString uid;
    QString textId;
    TextAnchor anchor;
    Colour colour = Colour::Yellow;
    QString note;
    // «کتاب › بخش › عنوان» when it was made, shown when the text is gone.
    QString reference;
    QDateTime created;
    QDateTime modified;

    static QString newUid();
};
