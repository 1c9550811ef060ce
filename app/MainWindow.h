#pragma once

#include "app/ReadingHistory.h"
#include "store/Utility.h"

#include <QMainWindow>

#include <memory>

class BookmarkList;
class ContribPage;
class NoteActions;
class NotesPage;
class NotesStore;
class PaneMarks;
class ReadingHistory;
class DBConnection;
class DBModel;
class DBSearch;
class DbTreeView;
class FileLock;
class FindActions;
class GalleryPage;
class InterfaceSizeActions;
class LibraryAccess;
class ReadAloudActions;
class ReaderPage;
class ReaderSession;
class ReadingPane;
class ReadingStyleActions;
class SearchPage;
class TextOutput;
class ThemeActions;
class Ui_MainWindow;
class UpdatePage;
class WeblogPage;
class WidgetImage;
struct FrontText;

// The main window only assembles: it opens the library, builds the tree,
// the search and the pages, puts the pages in its tabs and its dock and
// wires them to one another.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    LibraryAccess *library() const { return access; }
    DBConnection *connection() const { return db; }
    DBModel *treeModel() const { return model; }
    DbTreeView *treeView() const { return tree; }
    DBSearch *search() const { return searchModel; }
    GalleryPage *galleryPage() const { return gallery; }
    ReaderPage *readerPage() const { return reader; }
    SearchPage *searchPage() const { return searchTab; }
    WeblogPage *weblogPage() const { return weblogs; }
    UpdatePage *updatePage() const { return updates; }
    ContribPage *contribPage() const { return contrib; }
    BookmarkList *bookmarkList() const { return bookmarks; }
    NotesStore *notesStore() const { return notes; }
    NotesPage *notesPage() const { return notesList; }
    NoteActions *noteActions() const { return noteActs; }
    ReadingHistory *history() const { return steps; }
    // The marks of the reading pane and of the hit pane.
    PaneMarks *readingMarks() const { return readerMarks; }
    PaneMarks *hitMarks() const { return hitPaneMarks; }
    int interfaceSize() const;
    void setInterfaceSize(int pixelSize);
    // The program's own version, compared with the update list's.
    int appVersion() const { return version; }
    // The library file, relative to the working directory.
    QString dbFileName() const { return libraryFile; }
    // The lock the program holds while it runs (main() holds it).
    void setProgramLock(FileLock *lock);

public slots:
    // Shows the text of the tree's current item when it is a text item.
    void treeEvent();
    void on_tabWidget_tabCloseRequested(int index);
    // Starts the updater on a received library and ends the program.
    void runUpdator();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setUpTabs();
    void setUpDock();
    void setUpReaderActions();
    void setUpViewMenu();
    void setUpStudy();
    // Opens stored text `id` in the reading tab at `place`, its tree row current.
    void openAt(const QString &id, const TextAnchor &place);
    void goTo(const ReadingHistory::Entry &entry);
    // Gives `viewer` a tab of its own after the fixed tabs, in front.
    void addViewerTab(WidgetImage *viewer, const QString &name);
    void showStoredText(const QString &id);
    // Makes `index` the tree's one current and selected row, in view.
    void showInTree(const QModelIndex &index);
    // The user's books window; the tree's user-books node is read again
    // when it closes.
    void openMyBooks();
    FrontText frontText() const;
    // The reading pane of the tab in front, or none.
    ReadingPane *paneInFront() const;
    void addBookmark();
    // Shows `text` in the status bar and tells assistive technology.
    void announceStatus(const QString &text);
    // Offers to hand over a received library that an earlier run left.
    void offerWaitingLibrary();

    // The frame: tabs, dock, tool bar, status bar.
    std::unique_ptr<Ui_MainWindow> ui;
    const int version = 2;
    const QString libraryFile;
    Utility utility;
    DBConnection *db = nullptr;
    LibraryAccess *access = nullptr;
    DBModel *model = nullptr;
    DbTreeView *tree = nullptr;
    DBSearch *searchModel = nullptr;
    GalleryPage *gallery = nullptr;
    ReaderPage *reader = nullptr;
    SearchPage *searchTab = nullptr;
    WeblogPage *weblogs = nullptr;
    UpdatePage *updates = nullptr;
    ContribPage *contrib = nullptr;
    BookmarkList *bookmarks = nullptr;
    InterfaceSizeActions *sizeActions = nullptr;
    ReadAloudActions *readAloud = nullptr;
    FindActions *findActions = nullptr;
    TextOutput *output = nullptr;
    ThemeActions *themes = nullptr;
    ReadingStyleActions *readingStyle = nullptr;
    NotesStore *notes = nullptr;
    NotesPage *notesList = nullptr;
    NoteActions *noteActs = nullptr;
    ReadingHistory *steps = nullptr;
    PaneMarks *readerMarks = nullptr;
    PaneMarks *hitPaneMarks = nullptr;
    // What the notes file's opening has to tell, once the window is shown.
    QString notesMessage;
    std::unique_ptr<ReaderSession> session;
    bool askedAboutWaitingLibrary = false;
};
