#pragma once

#include "store/StudyNote.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The reader's notes, highlights and bookmarks written out for reading
// (Markdown, HTML) or for moving to another computer (JSON in the W3C Web
// Annotation form), and read back from that JSON. Each item carries its
// words, its note and its reference «کتاب › بخش › عنوان».
namespace NotesExchange {

struct Collection
{
    QList<StudyNote> notes;
    // The bookmarks, each at the first words it was left at; no colour, no note.
    QList<StudyNote> bookmarks;
};

enum class Format { Markdown, Html, Json, Unknown };
// By the file name's ending: .md, .html (or .htm), .json.
Format formatOf(const QString &fileName);

QByteArray write(const Collection &collection, Format format, const QDateTime &made);

// A file read back is outside input: read only up to these bounds.
inline constexpr qint64 MaxFileBytes = 64 << 20;
inline constexpr int MaxItems = 100000;

struct Read
{
    Collection collection;
    // Items that were not annotations of ours or broke a bound.
    int skipped = 0;
    // Why nothing could be read, in Persian; empty when it could.
    QString error;
};
Read readJson(const QByteArray &bytes);

// The address an exported item gives the text it belongs to.
QString sourceOf(const QString &textId);

} // namespace NotesExchange
