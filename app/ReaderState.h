#pragma once

#include "online/ContentSources.h"
#include "resources/ReadingStyle.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A text the reader marked, and where in it.
struct Bookmark
{
    QString id;
    QString title;
    int scroll = 0;

    bool operator==(const Bookmark &other) const
    {
        return id == other.id && title == other.title && scroll == other.scroll;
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

    QString textId;
    // The text being opened when this state was written; it stays here only
    // when the program did not finish opening it (a hang, a kill), and such
    // a text is not opened by itself again.
    QString opening;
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

    static ReaderState load(const QString &path);
    // Written whole through a temporary file; false when that failed.
    bool save(const QString &path) const;

    // Whether `id` can be a stored row's id: short, no control characters.
    static bool plausibleId(const QString &id);
};
