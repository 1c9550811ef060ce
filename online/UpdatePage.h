#pragma once

#include "online/ContentSource.h"
#include "online/Downloader.h"
#include "online/EntryGroup.h"
#include "online/UpdateEntry.h"
#include "online/UpdateList.h"
#include "resources/MessageBox.h"
#include "store/UserEntryRecord.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <memory>

class ContentSources;
class DownloadFlow;
class FileLock;
class LibraryAccess;
class QAction;
class QTreeWidgetItem;
class RefreshFlow;

namespace Ui {
class UpdatePage;
}

// The update page of the dock: the update list, built from "update.xml"
// and the user's own pictures, with a check box on every entry the offered
// rule offers; the refresh of both lists and the download of the ticked
// entries, with the transfer's progress. The rows only show the entries,
// which the page keeps as typed values.
class UpdatePage : public QWidget
{
    Q_OBJECT

public:
    // `appVersion` and the library `dbFileName` decide which entries are
    // newer than what is here.
    UpdatePage(LibraryAccess *library, int appVersion, const QString &dbFileName, QWidget *parent = nullptr);
    ~UpdatePage() override;

    // The content servers: the addresses tried, and how they answered.
    ContentSources *contentSources() const { return sources; }
    // The addresses to try, separated by spaces, as SORVAND_CONTENT_SERVER
    // gives them.
    void setContentServer(const QString &addresses);
    // «منبع به روز رسانی…» and «به روز رسانی از پوشه…», shown on the page.
    QAction *contentSourcesAction() const { return contentSourcesAct; }
    QAction *updateFromFolderAction() const { return updateFromFolderAct; }
    // How long the following transfers wait for data.
    void setTransferWaits(const Downloader::Waits &waits);
    // The lock the program holds while it runs, which a patch's install
    // turns exclusive for the moment the library's file is replaced.
    void setProgramLock(FileLock *lock);

    // Fills the list with the user's `pictures` already read.
    void showList(const QList<UserEntryRecord::Entry> &pictures);

    // The entries in list order, and what a row of the list shows: an entry
    // (an entry's row), a group (a group's row), or nothing.
    const QList<UpdateEntry> &entries() const { return list.entries; }
    const UpdateEntry *entryOf(const QTreeWidgetItem *row) const;
    const EntryGroup *groupOf(const QTreeWidgetItem *row) const;

    // Set once a download received a library for the updater.
    bool updaterPending() const { return libraryWaiting; }
    // While a flow holds the list's rows.
    bool isBusy() const { return busy; }

public slots:
    // Reads the list file and the user's pictures again. While a flow runs
    // the rebuild waits for its end.
    void treeCharge();
    void on_pushButtonUpdate_clicked();
    void on_pushButtonDownPic_clicked();
    // Refreshes the lists from `folder`, a copy of the server's folder (or
    // of its Sorvand/), with the same checks and no network; the files the
    // lists name then come from it too.
    void updateFromFolder(const QString &folder);
    // Asks for the folder, then updates from it.
    void chooseUpdateFolder();
    void openContentSources();

signals:
    // A flow holds the list (true) or has ended (false): what would start
    // another flow or rebuild a list waits.
    void busyChanged(bool busy);
    // Both list files were replaced; the weblog list reads its own again.
    void listsReplaced();
    // A picture arrived in images/.
    void picturesChanged();
    // A library arrived: the updater is to merge it, which ends the program.
    void libraryReceived();
    // The refresh or the download has ended.
    // A refresh ended; `replaced` when it took new lists.
    void refreshFinished(bool replaced);
    // A download ended: the ticked entries received and not received.
    void downloadFinished(int fetched, int failed, bool cancelled);

private:
    class Busy;
    void setBusy(bool flowRunning);
    void rebuild(const QList<UserEntryRecord::Entry> &pictures);
    QTreeWidgetItem *entryRow(int index);
    QString rowKey(const QTreeWidgetItem *row) const;
    // How long ago the accepted lists were signed, on the refresh button's tip.
    void showListsAge();
    void addSourceActions();
    // Refreshes from `order`; true when the lists were replaced.
    bool refreshFrom(const QList<ContentSource> &order);

    std::unique_ptr<Ui::UpdatePage> ui;
    LibraryAccess *library;
    int appVersion;
    QString dbFileName;
    ContentSources *sources;
    WindowQuestions questions{this};
    RefreshFlow *refresh;
    DownloadFlow *download;
    QAction *contentSourcesAct = nullptr;
    QAction *updateFromFolderAct = nullptr;
    UpdateList list;
    // The row that shows each entry of the list.
    QList<QTreeWidgetItem *> entryRows;
    // Made once: a list of thousands of pictures shares it.
    const QIcon pictureIcon;
    bool busy = false;
    bool rebuildWaiting = false;
    bool libraryWaiting = false;
};
