// The weblog and update lists of the main window, the refresh and download
// flows of the update page, and the hand-over to the updater.

#include "app/MainWindow.h"

#include "contrib/UserEntryRecord.h"
#include "online/ContentServer.h"
#include "online/Downloader.h"
#include "online/ListColumns.h"
#include "online/OfferedRule.h"
#include "online/WebAddress.h"
#include "store/DBConnection.h"
#include "store/DisplayText.h"
#include "store/FileReplace.h"
#include "store/LibraryCheck.h"
#include "store/LibraryHandOver.h"
#include "store/ListReader.h"
#include "store/TableCodes.h"
#include "store/WorkingFiles.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

const QString EntryMarker = QStringLiteral("item");
const QString UserGroupMarker = QStringLiteral("root");
const QString UserPicturesCaption = QString::fromUtf8("عکسهای افزودن شده توسط کابر");
const QString UserWeblogsCaption = QString::fromUtf8("وبلاگ های افزودن شده توسط کابر");
const QString UpdateTitle = QString::fromUtf8("به روز رسانی");

// Where a user entry's row keeps the stored record's rowid.
constexpr int UserEntryRowid = Qt::UserRole + 1;

constexpr Qt::ItemFlags ShownFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
constexpr Qt::ItemFlags OfferedFlags = ShownFlags | Qt::ItemIsUserCheckable;

// Captions come from outside and may be huge; the row shows a line's worth
// and keeps the whole caption as its tool tip.
void setCaption(QTreeWidgetItem *row, const QString &caption)
{
    const QString shown = DisplayText::shortLabel(caption);
    row->setText(ListColumns::Caption, shown);
    if (shown != caption)
        row->setToolTip(ListColumns::Caption, caption);
}

QTreeWidgetItem *groupRow(const QString &caption, const QString &type)
{
    auto *row = new QTreeWidgetItem;
    setCaption(row, caption);
    row->setText(ListColumns::GroupType, type);
    return row;
}

void applyDecision(QTreeWidgetItem *row, const OfferedRule::Decision &decision, const QIcon &pictureIcon)
{
    switch (decision.offer) {
    case OfferedRule::Offer::Offered:
        row->setFlags(OfferedFlags);
        row->setCheckState(ListColumns::Caption, Qt::Unchecked);
        break;
    case OfferedRule::Offer::Present:
        row->setFlags(ShownFlags);
        row->setIcon(ListColumns::Caption, pictureIcon);
        break;
    case OfferedRule::Offer::Refused:
        qDebug() << "update entry" << row->text(ListColumns::Caption) << "not offered: its file name"
                 << row->text(ListColumns::FileName) << decision.reason;
        row->setFlags(ShownFlags);
        break;
    case OfferedRule::Offer::NotOffered: row->setFlags(ShownFlags); break;
    }
}

// Re-enables the online actions however a flow ends.
class FlowGuard
{
public:
    explicit FlowGuard(const std::function<void(bool)> &enable)
        : enable(enable)
    {
        enable(false);
    }
    ~FlowGuard() { enable(true); }

private:
    std::function<void(bool)> enable;
};

} // namespace

void MainWindow::treeCharge(QTreeWidget *tree)
{
    tree->clear();
    const QList<ListGroup> groups = ListReader::read(WorkingFiles::UpdateList);
    const OfferedRule rule(appVersion, dbFileName);
    const QIcon pictureIcon(QStringLiteral(":image.png"));

    QList<QTreeWidgetItem *> rows;
    rows.reserve(groups.size() + 1);
    for (const ListGroup &group : groups) {
        QTreeWidgetItem *groupItem = groupRow(group.name, group.type);
        QList<QTreeWidgetItem *> children;
        children.reserve(group.entries.size());
        for (const ListEntry &entry : group.entries) {
            auto *row = new QTreeWidgetItem;
            setCaption(row, entry.name);
            row->setText(ListColumns::Address, entry.url);
            row->setText(ListColumns::Kind, entry.kind);
            row->setText(ListColumns::FileName, entry.text);
            row->setText(ListColumns::Marker, EntryMarker);
            applyDecision(row, rule.decide(entry), pictureIcon);
            children.append(row);
        }
        // Adding whole batches keeps a long list from announcing every row.
        groupItem->addChildren(children);
        rows.append(groupItem);
    }

    QTreeWidgetItem *userGroup = groupRow(UserPicturesCaption, UserGroupMarker);
    const QList<UserEntryRecord::Entry> pictures = UserEntryRecord::read(db, TableCodes::UserPictureEntry);
    QList<QTreeWidgetItem *> userRows;
    for (const UserEntryRecord::Entry &picture : pictures) {
        auto *row = new QTreeWidgetItem;
        setCaption(row, picture.name);
        row->setText(ListColumns::Address, picture.address);
        row->setText(ListColumns::Kind, QStringLiteral("pic"));
        row->setText(ListColumns::FileName, picture.text);
        row->setText(ListColumns::Marker, EntryMarker);
        row->setData(ListColumns::Caption, UserEntryRowid, picture.rowid);
        applyDecision(row, rule.decideUserPicture(picture.text), pictureIcon);
        userRows.append(row);
    }
    userGroup->addChildren(userRows);
    rows.append(userGroup);
    tree->addTopLevelItems(rows);
    userGroup->setExpanded(true);
}

void MainWindow::treeChargeWeblogs(QTreeWidget *tree)
{
    tree->clear();
    const QList<ListGroup> groups = ListReader::read(WorkingFiles::WeblogList);
    const QIcon sitesIcon(QStringLiteral(":sites.png"));
    const auto weblogRow = [&sitesIcon](const QString &caption, const QString &address, const QString &description) {
        auto *row = new QTreeWidgetItem;
        row->setFlags(ShownFlags);
        row->setIcon(ListColumns::Caption, sitesIcon);
        setCaption(row, caption);
        row->setText(ListColumns::Address, address);
        row->setText(ListColumns::Description, description);
        return row;
    };

    QList<QTreeWidgetItem *> rows;
    rows.reserve(groups.size() + 1);
    for (const ListGroup &group : groups) {
        QTreeWidgetItem *groupItem = groupRow(group.name, group.type);
        QList<QTreeWidgetItem *> children;
        for (const ListEntry &entry : group.entries) {
            // Only weblogs are listed; an empty row for any other kind would
            // only be a blank line that opens nothing.
            if (entry.kind == QLatin1String("weblog"))
                children.append(weblogRow(entry.name, entry.url, entry.text));
        }
        groupItem->addChildren(children);
        rows.append(groupItem);
    }

    QTreeWidgetItem *userGroup = groupRow(UserWeblogsCaption, UserGroupMarker);
    const QList<UserEntryRecord::Entry> weblogs = UserEntryRecord::read(db, TableCodes::UserWeblogEntry);
    QList<QTreeWidgetItem *> userRows;
    for (const UserEntryRecord::Entry &weblog : weblogs) {
        userRows.append(weblogRow(weblog.name, weblog.address, weblog.text));
        userRows.last()->setData(ListColumns::Caption, UserEntryRowid, weblog.rowid);
    }
    userGroup->addChildren(userRows);
    rows.append(userGroup);
    tree->addTopLevelItems(rows);
    for (QTreeWidgetItem *row : std::as_const(rows))
        row->setExpanded(true);
}

void MainWindow::on_treeWidgetWeblog_clicked(const QModelIndex &)
{
    const QTreeWidgetItem *row = ui->treeWidgetWeblog->currentItem();
    if (!row)
        return;
    // Group rows carry their type here, and a weblog's address comes from a
    // server or a form: the browser only ever gets a web address.
    const QUrl address(row->text(ListColumns::Address), QUrl::TolerantMode);
    if (!WebAddress::isWeb(address)) {
        qDebug() << "not a web address, not opened:" << row->text(ListColumns::Address);
        return;
    }
    QDesktopServices::openUrl(address);
}

Downloader *MainWindow::makeDownloader()
{
    auto *downloader = new Downloader(this, ui->progressBar, ui->labelDown);
    downloader->downloadOk = false;
    connect(downloader, &Downloader::progressEvent, ui->progressBar, &QWidget::setVisible);
    connect(downloader, &Downloader::progressEvent, ui->widget, &QWidget::setVisible);
    return downloader;
}

void MainWindow::setOnlineActionsEnabled(bool enabled)
{
    ui->pushButtonUpdate->setEnabled(enabled);
    ui->pushButtonDownPic->setEnabled(enabled);
    ui->pushButtonAddWeblog->setEnabled(enabled);
    ui->pushButtonAddPic->setEnabled(enabled);
}

void MainWindow::on_pushButtonUpdate_clicked()
{
    const FlowGuard guard([this](bool enabled) { setOnlineActionsEnabled(enabled); });
    Downloader *downloader = makeDownloader();

    struct ListFile
    {
        QString address;
        QString received;
        QString name;
    };
    QList<ListFile> lists;
    for (const QString &name : {WorkingFiles::UpdateList, WorkingFiles::WeblogList})
        lists.append({ContentServer::listAddress(contentServer, name), name + WorkingFiles::ReceivedListSuffix, name});
    for (const ListFile &list : std::as_const(lists))
        QFile::remove(list.received);
    ui->progressBarTotal->hide();

    bool received = true;
    for (const ListFile &list : std::as_const(lists)) {
        downloader->fetchFile(list.address, list.received);
        received = received && downloader->downloadOk;
    }

    // Both lists or neither: a half refresh would leave them out of step,
    // and each replacement is one rename, so an old list stays whole.
    bool replaced = received;
    for (const ListFile &list : std::as_const(lists))
        replaced = replaced && FileReplace::replace(list.received, list.name);

    // Each manager keeps a network thread; one per click would pile up.
    downloader->deleteLater();

    if (replaced) {
        QMessageBox::information(this, UpdateTitle, QString::fromUtf8("به روز رسانی موفقیت آمیز بود"));
        treeCharge(ui->treeWidgetUpdate);
        treeChargeWeblogs(ui->treeWidgetWeblog);
    } else {
        QMessageBox::warning(this, UpdateTitle, QString::fromUtf8("به روز رسانی موفق نبود"));
    }
}

void MainWindow::on_pushButtonDownPic_clicked()
{
    const FlowGuard guard([this](bool enabled) { setOnlineActionsEnabled(enabled); });
    Downloader *downloader = makeDownloader();

    QList<QTreeWidgetItem *> entries;
    for (QTreeWidgetItemIterator it(ui->treeWidgetUpdate); *it; ++it) {
        if ((*it)->text(ListColumns::Marker).contains(EntryMarker))
            entries.append(*it);
    }
    int ticked = 0;
    for (const QTreeWidgetItem *row : std::as_const(entries))
        ticked += row->checkState(ListColumns::Caption) == Qt::Checked;
    ui->progressBarTotal->setVisible(ticked >= 2);
    ui->progressBarTotal->setMaximum(ticked);

    int counter = 1;
    for (QTreeWidgetItem *row : std::as_const(entries)) {
        // Read when reached: a box changed during an earlier transfer counts.
        if (row->checkState(ListColumns::Caption) != Qt::Checked)
            continue;
        const QString kind = row->text(ListColumns::Kind);
        const QString name = row->text(ListColumns::FileName);
        const QString address = row->text(ListColumns::Address);
        const QString refusal = OfferedRule::refusal(kind, name, dbFileName);
        if (!refusal.isEmpty()) {
            qDebug() << "not downloaded:" << address << "file name" << name << refusal;
        } else {
            const QString fileName = OfferedRule::targetPath(kind, name);
            qDebug() << "downloading" << address << "into" << fileName;
            QDir().mkpath(QFileInfo(fileName).path());
            downloader->acceptReceived = nullptr;
            if (kind == QLatin1String("data")) {
                const bool replacesLibrary = QDir::cleanPath(fileName) == QDir::cleanPath(dbFileName);
                downloader->acceptReceived = [this, replacesLibrary](const QString &path) {
                    const QString unusable = LibraryCheck::refusal(path);
                    if (!unusable.isEmpty() || !replacesLibrary)
                        return unusable;
                    // What the user stored stays on disk until the updater
                    // has merged it into the new library.
                    return LibraryHandOver::keepForUpdater(dbFileName);
                };
            }
            downloader->fetchFile(address, fileName);
            if (downloader->downloadOk) {
                if (kind == QLatin1String("pic"))
                    chargePics();
                else if (kind == QLatin1String("data") || kind == QLatin1String("app"))
                    updaterPending = true;
            }
        }
        ui->progressBarTotal->setValue(counter);
        ++counter;
    }
    downloader->deleteLater();

    treeCharge(ui->treeWidgetUpdate);
    if (updaterPending)
        runUpdator();
}

void MainWindow::runUpdator()
{
    const QString directory = QDir::currentPath();
    QProcess::startDetached(directory + QLatin1Char('/') + WorkingFiles::UpdaterProgram, {}, directory);
    // A plain exit: no window or database clean-up runs after the hand-over.
    std::fflush(nullptr);
    std::_Exit(2);
}

// The user's own entries can be deleted from either list; the lists' other
// rows come from the content server and are not the user's to delete.
void MainWindow::setUpUserEntryMenus()
{
    const auto offerDelete = [this](QTreeWidget *list, const QString &entryCode, const std::function<void()> &rebuild) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list, entryCode, rebuild](const QPoint &at) {
            const QTreeWidgetItem *row = list->itemAt(at);
            const QVariant rowid = row ? row->data(ListColumns::Caption, UserEntryRowid) : QVariant();
            // A flow running holds the list's rows; a rebuild would pull them away.
            if (!rowid.isValid() || !ui->pushButtonUpdate->isEnabled())
                return;
            QMenu menu(list);
            const QAction *remove = menu.addAction(QStringLiteral("حذف"));
            if (menu.exec(list->viewport()->mapToGlobal(at)) != remove)
                return;
            QMessageBox box(QMessageBox::Warning, QStringLiteral("توجه"),
                            QStringLiteral("آیا از حذف «%1» مطمئن هستید؟").arg(row->text(ListColumns::Caption)),
                            QMessageBox::Yes | QMessageBox::No, this);
            box.setDefaultButton(QMessageBox::No);
            if (box.exec() == QMessageBox::Yes && UserEntryRecord::remove(db, rowid.toLongLong(), entryCode))
                rebuild();
        });
    };
    offerDelete(ui->treeWidgetWeblog, TableCodes::UserWeblogEntry, [this] { treeChargeWeblogs(ui->treeWidgetWeblog); });
    offerDelete(ui->treeWidgetUpdate, TableCodes::UserPictureEntry, [this] { treeCharge(ui->treeWidgetUpdate); });
}
