// The weblog and update lists of the main window, the refresh and download
// flows of the update page, and the hand-over to the updater.

#include "app/MainWindow.h"

#include "contrib/ContribPage.h"
#include "online/ContentServer.h"
#include "online/Downloader.h"
#include "online/ListColumns.h"
#include "online/MessageText.h"
#include "online/OfferedRule.h"
#include "online/WebAddress.h"
#include "store/ContentKey.h"
#include "store/DBConnection.h"
#include "store/DisplayText.h"
#include "store/FileDigest.h"
#include "store/LibraryCheck.h"
#include "store/LibraryHandOver.h"
#include "store/ListReader.h"
#include "store/ListTrust.h"
#include "store/TableCodes.h"
#include "store/UserEntryRecord.h"
#include "store/WorkingFiles.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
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
const QString AttentionTitle = QString::fromUtf8("توجه");
const QString CancelledText = QString::fromUtf8(
    "دریافت لغو شد. فایل نیمه‌تمام پاک شد و فایل‌های موجود همان‌طور که بودند ماندند.");
const QString NothingTickedText = QString::fromUtf8(
    "هیچ موردی انتخاب نشده است. کنار موردهایی که می‌خواهید دریافت شوند تیک بزنید و دوباره دکمه‌ی دانلود را بزنید.");
const QString ReplaceLibraryText = QString::fromUtf8(
    "کتابخانه‌ی دریافتی جای کتابخانه‌ی کنونی را می‌گیرد. کتاب‌ها، وبلاگ‌ها و عکس‌هایی که خودتان افزوده‌اید "
    "به کتابخانه‌ی تازه برده می‌شوند و کتابخانه‌ی کنونی نگه داشته می‌شود.\n\nکتابخانه جایگزین شود؟");
const QString NotLibraryText = QString::fromUtf8("فایل دریافتی کتابخانه‌ای خوانا نیست");
const QString RefreshFailedText = QString::fromUtf8("به روز رسانی موفق نبود");
const QString NotListText = QString::fromUtf8("فهرست دریافتی یک سند XML درست و کامل نیست");
const QString UnverifiedListText = QString::fromUtf8(
    "درستی محتوای دریافتی تأیید نشد: امضای فهرست %1 با کلید ناشر برنامه نمی‌خواند. "
    "فهرست‌های پیشین همان‌طور که بودند ماندند.");
const QString OlderListText = QString::fromUtf8(
    "درستی محتوای دریافتی تأیید نشد: فهرست %1 پیش از فهرستی که اکنون دارید امضا شده است. "
    "فهرست‌های پیشین همان‌طور که بودند ماندند.");
const QString DigestMismatchText = QString::fromUtf8(
    "فایل دریافتی همان فایلی نیست که فهرست امضاشده نشان می‌دهد (چکیده‌ی SHA-256 آن نمی‌خواند)");
const QString DigestNotPassedText = QString::fromUtf8(
    "چکیده‌ی کتابخانه‌ی دریافتی برای برنامه‌ی به روز رسانی نوشته نشد");
const QString UndigestedTip = QString::fromUtf8(
    "فهرست چکیده‌ی SHA-256 این کتابخانه را نمی‌دهد، پس درستی آن را نمی‌توان سنجید و دریافت نمی‌شود.");
const QString ListsAgeTip = QString::fromUtf8("فهرست‌ها %1 روز پیش امضا شده‌اند");
const QString ListsTodayTip = QString::fromUtf8("فهرست‌ها امروز امضا شده‌اند");
const QString ProgramNewsTip = QString::fromUtf8(
    "نسخه‌ی تازه‌ای از برنامه (%1) هست. برنامه از این‌جا به روز نمی‌شود: آن را با مدیر بسته‌های سیستم "
    "یا با ساختن نسخه‌ی تازه به روز کنید.");
const QString HiddenPictureTip = QString::fromUtf8(
    "نام این عکس به ‎.png‎، ‎.jpg‎ یا ‎.jpeg‎ ختم نمی‌شود؛ گالری آن را پس از دریافت نشان نخواهد داد.");
const QString WeblogTitle = QString::fromUtf8("وبلاگ");
const QString NotOpenedText = QString::fromUtf8(
    "مرورگر نشانی %1 را باز نکرد. می‌توانید نشانی را از همین‌جا انتخاب و رونوشت کنید و در مرورگر بگذارید.");

// A received picture or other file may be this large, and a library its
// listed size and this much more.
constexpr qint64 LibraryMargin = 16 * 1024 * 1024;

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
    case OfferedRule::Offer::Undigested:
        row->setFlags(ShownFlags);
        row->setToolTip(ListColumns::Caption, UndigestedTip);
        break;
    case OfferedRule::Offer::Announced:
        row->setFlags(ShownFlags);
        row->setToolTip(ListColumns::Caption,
                        ProgramNewsTip.arg(MessageText::isolated(row->text(ListColumns::Caption))));
        break;
    }
}

// Adds `note` below what the row's tool tip already says.
void addToolTip(QTreeWidgetItem *row, const QString &note)
{
    const QString tip = row->toolTip(ListColumns::Caption);
    row->setToolTip(ListColumns::Caption, tip.isEmpty() ? note : tip + QLatin1Char('\n') + note);
}

// What identifies a row across a rebuild of its list.
QString rowKey(const QTreeWidgetItem *row)
{
    QString key = row->text(ListColumns::Caption) + QChar(0x1f) + row->text(ListColumns::Address);
    if (row->parent())
        key = rowKey(row->parent()) + QChar(0x1e) + key;
    return key;
}

// The open groups and the first row shown, kept across a rebuild: a
// refresh or a download must not fold the list the user had opened.
class ListShape
{
public:
    explicit ListShape(QTreeWidget *tree)
        : tree(tree)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            expanded.insert(rowKey(tree->topLevelItem(i)), tree->topLevelItem(i)->isExpanded());
        if (tree->verticalScrollBar()->value() > 0) {
            if (const QTreeWidgetItem *top = tree->itemAt(1, 1))
                topKey = rowKey(top);
        }
    }

    void restore() const
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *group = tree->topLevelItem(i);
            const auto known = expanded.constFind(rowKey(group));
            if (known != expanded.constEnd())
                group->setExpanded(*known);
        }
        if (topKey.isEmpty())
            return;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if (rowKey(*it) == topKey) {
                tree->scrollToItem(*it, QAbstractItemView::PositionAtTop);
                return;
            }
        }
    }

private:
    QTreeWidget *tree;
    QHash<QString, bool> expanded;
    QString topKey;
};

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

// How long ago the accepted lists were signed, on the refresh button's tip.
void showListsAge(QPushButton *refresh)
{
    // A server that stopped publishing shows as lists that grow old.
    const std::optional<qint64> days = ListTrust::acceptedAgeDays(
        {WorkingFiles::UpdateListSignature, WorkingFiles::WeblogListSignature}, QDateTime::currentDateTimeUtc());
    QString tip;
    if (days)
        tip = *days == 0 ? ListsTodayTip : ListsAgeTip.arg(*days);
    refresh->setToolTip(tip);
}

} // namespace

void MainWindow::treeCharge(QTreeWidget *tree)
{
    fillUpdateList(tree, UserEntryRecord::read(db, TableCodes::UserPictureEntry));
}

void MainWindow::fillUpdateList(QTreeWidget *tree, const QList<UserEntryRecord::Entry> &pictures)
{
    const ListShape shape(tree);
    tree->clear();
    const QList<ListGroup> groups = ListReader::read(WorkingFiles::UpdateList);
    const OfferedRule rule(appVersion, dbFileName, ContentKey::isConfigured());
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
            row->setData(ListColumns::Kind, ListColumns::ListedSizeRole, entry.size);
            row->setData(ListColumns::Kind, ListColumns::DigestRole, entry.sha256);
            row->setText(ListColumns::FileName, entry.text);
            row->setText(ListColumns::Marker, EntryMarker);
            applyDecision(row, rule.decide(entry), pictureIcon);
            if (entry.kind == QLatin1String("pic") && !OfferedRule::galleryShows(entry.text))
                addToolTip(row, HiddenPictureTip);
            children.append(row);
        }
        // Adding whole batches keeps a long list from announcing every row.
        groupItem->addChildren(children);
        rows.append(groupItem);
    }

    QTreeWidgetItem *userGroup = groupRow(UserPicturesCaption, UserGroupMarker);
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
        if (!OfferedRule::galleryShows(picture.text))
            addToolTip(row, HiddenPictureTip);
        userRows.append(row);
    }
    userGroup->addChildren(userRows);
    rows.append(userGroup);
    tree->addTopLevelItems(rows);
    userGroup->setExpanded(true);
    shape.restore();
    showListsAge(ui->pushButtonUpdate);
}

void MainWindow::treeChargeWeblogs(QTreeWidget *tree)
{
    fillWeblogList(tree, UserEntryRecord::read(db, TableCodes::UserWeblogEntry));
}

void MainWindow::fillWeblogList(QTreeWidget *tree, const QList<UserEntryRecord::Entry> &weblogs)
{
    const ListShape shape(tree);
    tree->clear();
    const QList<ListGroup> groups = ListReader::read(WorkingFiles::WeblogList);
    const QIcon sitesIcon(QStringLiteral(":sites.png"));
    const auto weblogRow = [&sitesIcon](const QString &caption, const QString &address, const QString &description) {
        auto *row = new QTreeWidgetItem;
        row->setFlags(ShownFlags);
        row->setIcon(ListColumns::Caption, sitesIcon);
        setCaption(row, caption);
        addToolTip(row, MessageText::isolated(address));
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
    shape.restore();
}

void MainWindow::on_treeWidgetWeblog_clicked(const QModelIndex &)
{
    const QTreeWidgetItem *row = ui->treeWidgetWeblog->currentItem();
    if (!row)
        return;
    // Group rows carry their type here, and a weblog's address comes from a
    // server or a form: the browser only ever gets a web address.
    const QString text = row->text(ListColumns::Address);
    QUrl address(text, QUrl::TolerantMode);
    // A weblog stored as a bare host ("www.example.org") means its site.
    if (row->parent() && address.scheme().isEmpty() && address.host().isEmpty() && text.contains(QLatin1Char('.'))
        && !text.startsWith(QLatin1Char('/')))
        address = QUrl(QLatin1String("http://") + text, QUrl::TolerantMode);
    if (!WebAddress::isWeb(address)) {
        qDebug() << "not a web address, not opened:" << text;
        return;
    }
    if (!QDesktopServices::openUrl(address)) {
        QMessageBox box(QMessageBox::Warning, WeblogTitle, NotOpenedText.arg(MessageText::isolated(address.toString())),
                        QMessageBox::Ok, this);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box.exec();
    }
}

void MainWindow::setUpOnlinePage()
{
    auto *copyAddress = new QAction(QString::fromUtf8("رونوشت نشانی"), ui->treeWidgetWeblog);
    connect(copyAddress, &QAction::triggered, this, [this] {
        if (const QTreeWidgetItem *row = ui->treeWidgetWeblog->currentItem(); row && row->parent())
            QGuiApplication::clipboard()->setText(row->text(ListColumns::Address));
    });
    ui->treeWidgetWeblog->addAction(copyAddress);
    // Esc ends a transfer as the button does; both live only while one runs.
    ui->pushButtonCancel->setShortcut(QKeySequence(Qt::Key_Escape));
}

Downloader *MainWindow::makeDownloader()
{
    auto *downloader = new Downloader(this, ui->progressBar, ui->labelDown);
    downloader->downloadOk = false;
    connect(downloader, &Downloader::progressEvent, ui->progressBar, &QWidget::setVisible);
    connect(downloader, &Downloader::progressEvent, ui->widget, &QWidget::setVisible);
    connect(ui->pushButtonCancel, &QPushButton::clicked, downloader, &Downloader::cancel);
    return downloader;
}

void MainWindow::setOnlineActionsEnabled(bool enabled)
{
    ui->pushButtonUpdate->setEnabled(enabled);
    ui->pushButtonDownPic->setEnabled(enabled);
    contribPage()->setEntryFormsEnabled(enabled);
}

void MainWindow::on_pushButtonUpdate_clicked()
{
    const FlowGuard guard([this](bool enabled) { setOnlineActionsEnabled(enabled); });
    Downloader *downloader = makeDownloader();

    struct Fetch
    {
        QString address;
        QString received;
        bool isList;
    };
    const QStringList names{WorkingFiles::UpdateList, WorkingFiles::WeblogList};
    // The lists first, then their signatures; without a key built in no
    // signature is fetched, but a leftover one is removed all the same.
    QList<Fetch> fetches;
    QStringList receivedFiles;
    for (const QString &name : names)
        fetches.append(
            {ContentServer::listAddress(contentServer, name), name + WorkingFiles::ReceivedListSuffix, true});
    for (const QString &name : names) {
        const QString signature = WorkingFiles::signatureOf(name);
        if (ContentKey::isConfigured())
            fetches.append({ContentServer::listAddress(contentServer, signature),
                            signature + WorkingFiles::ReceivedListSuffix, false});
        receivedFiles.append(signature + WorkingFiles::ReceivedListSuffix);
    }
    for (const QString &name : names)
        receivedFiles.append(name + WorkingFiles::ReceivedListSuffix);
    const auto removeReceived = [&receivedFiles] {
        for (const QString &file : std::as_const(receivedFiles))
            QFile::remove(file);
    };
    removeReceived();
    ui->progressBarTotal->hide();

    // A list is taken only whole: no larger than the reader reads, as long
    // as its header said, and one well-formed document to its end.
    downloader->exactLength = true;
    // The lists are replaced only together: once one failed, the refresh has.
    // A signature that did not arrive is found missing by the check below.
    bool received = true;
    for (const Fetch &fetch : std::as_const(fetches)) {
        downloader->sizeLimit = fetch.isList ? ListReader::MaxFileBytes : ListTrust::MaxSignatureBytes;
        downloader->acceptReceived = nullptr;
        if (fetch.isList)
            downloader->acceptReceived = [](const QString &path) {
                const QString problem = ListReader::refusal(path);
                if (problem.isEmpty())
                    return problem;
                qDebug() << "received list refused:" << problem;
                return NotListText;
            };
        downloader->fetchFile(fetch.address, fetch.received);
        if (downloader->cancelled)
            break;
        if (fetch.isList && !downloader->downloadOk) {
            received = false;
            break;
        }
    }
    const bool cancelled = downloader->cancelled;
    // Each manager keeps a network thread; one per click would pile up.
    downloader->deleteLater();
    if (cancelled) {
        removeReceived();
        QMessageBox::information(this, UpdateTitle, CancelledText);
        return;
    }
    if (!received) {
        removeReceived();
        QMessageBox::warning(this, UpdateTitle, RefreshFailedText);
        return;
    }

    // Only content the publisher signed, and no older than the lists held.
    for (const QString &name : names) {
        const ListTrust::Verdict verdict = ListTrust::checkReceived(ContentKey::builtIn(), name);
        if (verdict.accepted())
            continue;
        qDebug() << "received list" << name << "not verified:" << verdict.reason;
        removeReceived();
        const QString text = verdict.status == ListTrust::Status::Older ? OlderListText : UnverifiedListText;
        QMessageBox::warning(this, UpdateTitle, text.arg(MessageText::isolated(name)));
        return;
    }

    // Both lists and their signatures, or none of them: a half refresh
    // would leave the lists out of step with each other.
    QString error;
    if (!ListTrust::accept(names, &error)) {
        qDebug() << "the received lists were not put in place:" << error;
        removeReceived();
        QMessageBox::warning(this, UpdateTitle, RefreshFailedText);
        return;
    }
    QMessageBox::information(this, UpdateTitle, QString::fromUtf8("به روز رسانی موفقیت آمیز بود"));
    treeCharge(ui->treeWidgetUpdate);
    treeChargeWeblogs(ui->treeWidgetWeblog);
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
    if (ticked == 0)
        QMessageBox::information(this, UpdateTitle, NothingTickedText);

    int counter = 1;
    for (QTreeWidgetItem *row : std::as_const(entries)) {
        // Read when reached: a box changed during an earlier transfer counts.
        if (row->checkState(ListColumns::Caption) != Qt::Checked)
            continue;
        const QString kind = row->text(ListColumns::Kind);
        const QString name = row->text(ListColumns::FileName);
        const QString address = row->text(ListColumns::Address);
        const QString refusal = OfferedRule::refusal(kind, name, dbFileName);
        const QString fileName = OfferedRule::targetPath(kind, name);
        const bool isData = kind == QLatin1String("data");
        downloader->askOverwrite = true;
        downloader->sizeLimit = Downloader::FileSizeLimit;
        if (isData) {
            downloader->sizeLimit = row->data(ListColumns::Kind, ListColumns::ListedSizeRole).toLongLong()
                + LibraryMargin;
            // The library's own question: what happens to the user's books.
            if (QFileInfo::exists(fileName) && refusal.isEmpty()) {
                if (QMessageBox::question(this, AttentionTitle, ReplaceLibraryText, QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::No)
                    != QMessageBox::Yes) {
                    ui->progressBarTotal->setValue(counter);
                    ++counter;
                    continue;
                }
                downloader->askOverwrite = false;
            }
        }
        if (!refusal.isEmpty()) {
            qDebug() << "not downloaded:" << address << "file name" << name << refusal;
        } else if (kind == QLatin1String("app")) {
            // Program files are never installed from here, so never fetched.
            qDebug() << "program entry not downloaded:" << address;
        } else {
            // The library stays the user's own: a received one waits beside
            // it until the updater has merged the user's books into it.
            const bool replacesLibrary = isData && QDir::cleanPath(fileName) == QDir::cleanPath(dbFileName);
            const QString target = replacesLibrary ? WorkingFiles::receivedLibrary(dbFileName) : fileName;
            qDebug() << "downloading" << address << "into" << target;
            QDir().mkpath(QFileInfo(target).path());
            // The file must be the one the signed list gives; a library must
            // also be usable, and its digest goes along to the updater.
            const QString digest = row->data(ListColumns::Kind, ListColumns::DigestRole).toString();
            downloader->acceptReceived = [isData, digest](const QString &path) {
                if (!digest.isEmpty() && !FileDigest::matches(path, digest)) {
                    qDebug() << "received file refused: its digest is not" << digest;
                    return DigestMismatchText;
                }
                if (!isData)
                    return QString();
                const QString unusable = LibraryCheck::refusal(path);
                if (!unusable.isEmpty()) {
                    qDebug() << "received library refused:" << unusable;
                    return NotLibraryText;
                }
                const QString notPassed = LibraryHandOver::passDigest(path, digest);
                if (!notPassed.isEmpty()) {
                    qDebug() << "received library refused:" << notPassed;
                    return DigestNotPassedText;
                }
                return QString();
            };
            downloader->fetchFile(address, target);
            if (downloader->downloadOk) {
                if (kind == QLatin1String("pic"))
                    chargePics();
                else if (isData)
                    updaterPending = true;
            }
            if (downloader->cancelled)
                break;
        }
        ui->progressBarTotal->setValue(counter);
        ++counter;
    }
    const bool cancelled = downloader->cancelled;
    downloader->deleteLater();

    treeCharge(ui->treeWidgetUpdate);
    if (cancelled)
        QMessageBox::information(this, UpdateTitle, CancelledText);
    // A library that did arrive is the updater's to merge, cancel or not.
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
            const bool deletable = rowid.isValid() && ui->pushButtonUpdate->isEnabled();
            // An entry's row also offers the list's own actions; a group row
            // offers nothing.
            const bool entry = row && row->parent();
            if (!deletable && (!entry || list->actions().isEmpty()))
                return;
            QMenu menu(list);
            const QAction *remove = deletable ? menu.addAction(QStringLiteral("حذف")) : nullptr;
            if (entry) {
                if (deletable && !list->actions().isEmpty())
                    menu.addSeparator();
                menu.addActions(list->actions());
            }
            const QAction *chosen = menu.exec(list->viewport()->mapToGlobal(at));
            if (!remove || chosen != remove)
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
