#pragma once

#include <QString>
#include <QTimer>

class BookmarkList;
class ContentSources;
class InterfaceSizeActions;
class LibraryAccess;
class QMainWindow;
class QTabWidget;
class ReaderPage;
class ReadingPane;
class ReadingStyleActions;
class SearchPage;
class ThemeActions;

// The reader's place between runs, kept in the state file of the working
// directory: the text and where in it, the tab in front, both panes' zoom,
// the order of search hits, the interface size, the window's geometry and
// dock, the bookmarks, the content servers, the theme, the reading face and
// spacing, and the last searches.
class ReaderSession
{
public:
    struct Parts
    {
        QMainWindow *window;
        QTabWidget *tabs;
        ReaderPage *reader;
        // Its hit pane's zoom, its order of hits and its last searches are kept.
        SearchPage *search;
        BookmarkList *bookmarks;
        InterfaceSizeActions *interfaceSize;
        ContentSources *contentSources;
        ThemeActions *themes;
        ReadingStyleActions *readingStyle;
    };

    ReaderSession(const Parts &parts, LibraryAccess *library);

    // Brings back what `file` holds and keeps the state there from now on.
    void restore(const QString &file);
    // Writes the state, once restore() named its file, and any write
    // asked for with saveSoon() with it.
    void save();
    // Writes the state once the event loop comes round, after what is being
    // drawn now; the changes of one turn are written together.
    void saveSoon();
    // Does the write saveSoon() asked for, if it is not done yet: before the
    // program ends by a way that runs no more events.
    void savePending();

private:
    Parts parts;
    LibraryAccess *library;
    QString file;
    QTimer pending;
};
