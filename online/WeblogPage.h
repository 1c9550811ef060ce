#pragma once

#include "online/EntryGroup.h"
#include "online/WeblogEntry.h"
#include "online/WeblogList.h"
#include "store/UserEntryRecord.h"

#include <QList>
#include <QWidget>

#include <memory>

class LibraryAccess;
class QModelIndex;
class QTreeWidgetItem;

namespace Ui {
class WeblogPage;
}

// The weblog page of the dock: the weblogs of "weblogs.xml" and the user's
// own, each opened in the desktop's browser. The rows only show the
// weblogs, which the page keeps as typed values.
class WeblogPage : public QWidget
{
    Q_OBJECT

public:
    explicit WeblogPage(LibraryAccess *library, QWidget *parent = nullptr);
    ~WeblogPage() override;

    // Fills the list with the user's `weblogs` already read.
    void showList(const QList<UserEntryRecord::Entry> &weblogs);

    // What a row of the list shows: a weblog, a group, or nothing.
    const WeblogEntry *weblogOf(const QTreeWidgetItem *row) const;
    const EntryGroup *groupOf(const QTreeWidgetItem *row) const;

public slots:
    // Reads the list file and the user's weblogs again.
    void treeChargeWeblogs();
    // Opens the current row's address in the browser, if it is a web address.
    void on_treeWidgetWeblog_clicked(const QModelIndex &index);
    // While a flow runs, the user's weblogs are not deleted.
    void setFlowRunning(bool running) { flowRunning = running; }

private:
    QString rowKey(const QTreeWidgetItem *row) const;
    QString addressOf(const QTreeWidgetItem *row) const;

    std::unique_ptr<Ui::WeblogPage> ui;
    LibraryAccess *library;
    WeblogList list;
    bool flowRunning = false;
};
