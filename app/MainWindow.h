#pragma once

#include "store/Utility.h"

#include <QMainWindow>

#include <memory>

class BookmarkList;
class ContribPage;
class DBConnection;
class DBModel;
class DBSearch;
class DbTreeView;
class GalleryPage;
class InterfaceSizeActions;
class LibraryAccess;
class ReadAloudActions;
class ReaderPage;
class ReaderSession;
class SearchPage;
class TextOutput;
class Ui_MainWindow;
class UpdatePage;
class WeblogPage;
class WidgetImage;
struct FrontText;

// The main window assembles: it opens the library, builds the tree, the
// search and the pages, puts them in its tabs and its dock and wires them.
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
    ContribPage *contribPage() const { return contrib; }
    // --- The search page (search/SearchPage), tab 2 ---
    SearchPage *searchPage() const { return searchTab; }
    // --- end of the search page ---
    BookmarkList *bookmarkList() const { return bookmarks; }
    int interfaceSize() const;
    void setInterfaceSize(int pixelSize);

    // --- The online pages (online/): the weblog and update pages of the
    // tool box, made and wired by setUpOnlinePages().
    UpdatePage *updatePage() const { return onlineUpdate; }
    WeblogPage *weblogPage() const { return onlineWeblogs; }
    // --- end of the online pages

    // The search tab, until it is a page of its own.
    Ui_MainWindow *ui;
    QString dbFileName;
    int appVersion = 2;

public slots:
    // Shows the text of the tree's current item when it is a text item.
    void treeEvent();
    // Rescans the gallery (after a picture download).
    void chargePics();
    void on_tabWidget_tabCloseRequested(int index);
    // Starts the updater on a received library and ends the program.
    void runUpdator();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpTabs();
    void setUpDock();
    void setUpReaderActions();
    // Gives `viewer` a tab of its own after the fixed tabs, in front.
    void addViewerTab(WidgetImage *viewer, const QString &name);
    void showStoredText(const QString &id);
    // The user's books window; its changes reach search at once and the
    // tree's user-books node when it closes.
    void openMyBooks();
    FrontText frontText() const;
    void addBookmark();
    // Shows `text` in the status bar and tells assistive technology.
    void announceStatus(const QString &text);

    // --- The online pages (online/)
    void setUpOnlinePages();
    UpdatePage *onlineUpdate = nullptr;
    WeblogPage *onlineWeblogs = nullptr;
    // --- end of the online pages

    Utility utility;
    DBConnection *db = nullptr;
    LibraryAccess *access = nullptr;
    DBModel *model = nullptr;
    DbTreeView *tree = nullptr;
    DBSearch *searchModel = nullptr;
    GalleryPage *gallery = nullptr;
    ReaderPage *reader = nullptr;
    ContribPage *contrib = nullptr;
    // --- The search page (search/SearchPage), tab 2 ---
    SearchPage *searchTab = nullptr;
    // --- end of the search page ---
    BookmarkList *bookmarks = nullptr;
    InterfaceSizeActions *sizeActions = nullptr;
    ReadAloudActions *readAloud = nullptr;
    TextOutput *output = nullptr;
    std::unique_ptr<ReaderSession> session;
};
