#pragma once

#include "store/Utility.h"

#include <QFileInfoList>
#include <QMainWindow>

class BookmarkList;
class DBConnection;
class DBModel;
class DBSearch;
class DbTreeView;
class Downloader;
class LibraryAccess;
class NavigationLine;
class QAction;
class QTextBrowser;
class ReadAloud;
class QListWidgetItem;
class QTreeWidget;
class Ui_MainWindow;
namespace UserEntryRecord {
struct Entry;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Ui_MainWindow *ui;
    Utility utility;
    DBConnection *db;
    LibraryAccess *library = nullptr;
    DBModel *model = nullptr;
    DbTreeView *treeView = nullptr;
    QFileInfoList pictureFiles;
    DBSearch *search = nullptr;
    QString dbFileName;
    bool updaterPending;
    int appVersion;

    // The content server's base address; the two lists lie below it.
    QString contentServer;

    // The reader's side (app/MainWindowReader.cpp): the stored text shown
    // in the reading pane, the bookmarks page, the line above the pane, the
    // interface text size and the state file they are kept in.
    QString shownTextId;
    BookmarkList *bookmarks = nullptr;
    NavigationLine *navigation = nullptr;
    int interfaceSize = 10;
    QString readerStateFile;
    void setInterfaceSize(int pixelSize);
    void saveReaderState();
    void addBookmark();
    void printText();
    void savePdf();

    // Reading the text in front aloud (app/MainWindowAccess.cpp).
    ReadAloud *readAloud = nullptr;
    QAction *readAloudAct = nullptr;
    QAction *stopReadingAct = nullptr;
    // Shows `text` in the status bar and tells assistive technology.
    void announceStatus(const QString &text);

public slots:
    void on_listWidget_itemClicked(QListWidgetItem *item);
    void treeEvent();
    void chargePics();
    void on_pushButton_clicked();
    void on_tableView_clicked(const QModelIndex &index);
    void on_lineEdit_returnPressed();
    void on_tabWidget_tabCloseRequested(int index);
    void treeCharge(QTreeWidget *tree);
    void treeChargeWeblogs(QTreeWidget *tree);
    void on_treeWidgetWeblog_clicked(const QModelIndex &index);
    void on_pushButtonAdd_clicked();
    void on_pushButtonUpdate_clicked();
    void on_pushButtonDownPic_clicked();
    void runUpdator();
    void on_pushButtonAddWeblog_clicked();
    void on_pushButtonAddPic_clicked();
    void on_pushButtonMyBooks_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Downloader *makeDownloader();
    // Buttons that start a transfer or rebuild a list wait while a flow
    // holds the list's rows.
    void setOnlineActionsEnabled(bool enabled);
    // The weblog list's menu and the transfer's cancel key.
    void setUpOnlinePage();
    // The "delete" menu of the user groups' rows (online/MainWindowOnline.cpp).
    void setUpUserEntryMenus();

    // The user's books window (contrib/MainWindowContrib.cpp); its changes
    // reach search at once and the tree's user-books node when it closes.
    void openMyBooks();

    // treeCharge and treeChargeWeblogs with the user's records already read.
    void fillUpdateList(QTreeWidget *tree, const QList<UserEntryRecord::Entry> &pictures);
    void fillWeblogList(QTreeWidget *tree, const QList<UserEntryRecord::Entry> &weblogs);

    // Shows the stored text of `id` in the reading pane, labelled with its name.
    void showStoredText(const QString &id);
    // The result list's look and the search keys (search/MainWindowSearch.cpp).
    void setUpSearchTab();
    void stepHit(int step);

    // Names, keys and announcements for readers without a screen or a mouse.
    void setUpAccessibility();
    void setUpReadAloud();

    // Without a readable library the state is neither restored nor
    // written, so that it is there for the next start.
    void setUpReader(bool restore);
    void restoreReaderState();
    void scrollReadingPaneTo(int position);
    void applyPendingScroll();
    // The text in front: the reading pane's, or the open hit's when the
    // search tab is in front. No pane when there is none.
    struct FrontText
    {
        QString id;
        QString title;
        QTextBrowser *pane = nullptr;
    };
    FrontText frontText() const;
    // A scroll position waiting for the text to be laid out, or -1.
    int pendingScroll = -1;
};
