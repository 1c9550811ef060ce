#pragma once

#include "online/ContentSources.h"
#include "resources/ReadingStyle.h"
#include "store/TextAnchor.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A text the reader marked, and where in it: the first words on screen.
struct Bookmark
{
    QString id;
    QString title;
    TextAnchor place;
    // Pixels, as earlier versions kept the place; used only without words.
    int scroll = 0;
    // When it was made; invalid for a bookmark of an earlier version.
    QDateTime created;

    bool operator==(const Bookmark &other) const
    {
        return id == other.id && title == other.title && place == other.place && scroll == other.scroll;
    }
};

// The reader's place, kept in an INI file in the working directory beside
// the library. It is outside input like any file there: whatever the file
// holds, loading gives values in their bounds, and a file that cannot be
// read, is too large or is no plain file gives the defaults.
struct ReaderState
{
    static constexpr int MinInterfaceSize = 10;
    static constexpr int MaxInterfaceSize = 20;
    static constexpr int MaxBookmarks = 500;
    // Larger than any state the program writes.
    static constexpr qint64 MaxFileBytes = 1 << 20;
    static constexpr int MaxIdLength = 64;
    static constexpr int MaxTitleLength = 1000;
    static constexpr int MaxLayoutBytes = 16 * 1024;
    static constexpr int MaxSearches = 30;
    static constexpr int MaxSearchLength = 1000;

    QString textId;
    // The text being opened when this state was written; it stays here only
    // when the program did not finish opening it (a hang, a kill), and such
    // a text is not opened by itself again.
    QString opening;
    // Where in the text: its first words on screen, or (from a file of an
    // earlier version) pixels.
    TextAnchor place;
    int scroll = 0;
    // Only the fixed tabs are remembered (MainTab).
    int tab = 0;
    int readingZoom = 14;
    int hitZoom = 14;
    // The search lists the nearest hits first rather than in library order.
    bool bestMatchFirst = false;
    int interfaceSize = MinInterfaceSize;
    QByteArray geometry;
    QByteArray windowState;
    QList<Bookmark> bookmarks;
    // The content servers the user keeps and how they answered.
    ContentSources::Memory contentSources;
    // The theme in use and the day theme before it (ThemeColours::key);
    // no theme when the reader never chose one.
    QString theme;
    QString dayTheme;
    ReadingStyle reading;
    // The last searches, newest first.
    QStringList searches;

    static ReaderState load(const QString &path);
    // Written whole through a temporary file; false when that failed.
    bool save(const QString &path) const;

    // Whether `id` can be a stored row's id: short, no control characters.
    static bool plausibleId(const QString &id);
};
