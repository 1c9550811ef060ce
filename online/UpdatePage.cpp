#include "online/UpdatePage.h"

#include "online/ContentSources.h"
#include "online/ContentSourcesDialog.h"
#include "online/DownloadFlow.h"
#include "online/ListShape.h"
#include "online/MessageText.h"
#include "online/RefreshFlow.h"
#include "online/RowDescription.h"
#include "online/UserEntryMenu.h"
#include "store/ContentKey.h"
#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/ListTrust.h"
#include "store/PictureFiles.h"
#include "store/TableCodes.h"
#include "store/WorkingFiles.h"
#include "ui_UpdatePage.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

const QString UndigestedTip = QString::fromUtf8(
    "فهرست چکیده‌ی SHA-256 این فایل را نمی‌دهد، پس درستی آن را نمی‌توان سنجید و دریافت نمی‌شود.");
const QString ListsAgeTip = QString::fromUtf8("فهرست‌ها %1 روز پیش امضا شده‌اند");
const QString ListsTodayTip = QString::fromUtf8("فهرست‌ها امروز امضا شده‌اند");
const QString ProgramNewsTip = QString::fromUtf8(
    "نسخه‌ی تازه‌ای از برنامه (%1) هست. برنامه از این‌جا به روز نمی‌شود: آن را با مدیر بسته‌های سیستم "
    "یا با ساختن نسخه‌ی تازه به روز کنید.");
const QString HiddenPictureTip = QString::fromUtf8(
    "نام این عکس به ‎.png‎، ‎.jpg‎ یا ‎.jpeg‎ ختم نمی‌شود؛ گالری آن را پس از دریافت نشان نخواهد داد.");

// Which group or entry a row shows: an index into the page's groups for a
// top-level row, into its entries for a row below one.
constexpr int IndexRole = Qt::UserRole;

constexpr Qt::ItemFlags ShownFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
constexpr Qt::ItemFlags OfferedFlags = ShownFlags | Qt::ItemIsUserCheckable;

// Captions come from outside and may be huge; the row shows a line's worth
// and keeps the whole caption as its tool tip.
void setCaption(QTreeWidgetItem *row, const QString &caption)
{
    const QString shown = DisplayText::shortLabel(caption);
    row->setText(0, shown);
    if (shown != caption)
        row->setToolTip(0, caption);
}

// Adds `note` below what the row's tool tip already says.
void addToolTip(QTreeWidgetItem *row, const QString &note)
{
    const QString tip = row->toolTip(0);
    row->setToolTip(0, tip.isEmpty() ? note : tip + QLatin1Char('\n') + note);
}

int indexOf(const QTreeWidgetItem *row)
{
    const QVariant index = row ? row->data(0, IndexRole) : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

} // namespace

// Holds the list for one flow: the buttons that start a flow wait, and a
// rebuild asked for meanwhile comes once the flow has ended.
class UpdatePage::Busy
{
public:
    explicit Busy(UpdatePage *page)
        : page(page)
    {
        page->setBusy(true);
    }
    ~Busy() { page->setBusy(false); }

private:
    UpdatePage *page;
};

UpdatePage::UpdatePage(LibraryAccess *library, int appVersion, const QString &dbFileName, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::UpdatePage>())
    , library(library)
    , appVersion(appVersion)
    , dbFileName(dbFileName)
    , sources(new ContentSources(this))
    , refresh(new RefreshFlow(questions, this))
    , download(new DownloadFlow(questions, dbFileName, this))
    , pictureIcon(QStringLiteral(":image.png"))
{
    ui->setupUi(this);
    ui->widget->hide();
    // The share done in Persian digits and with the Persian sign.
    for (QProgressBar *bar : {ui->progressBar, ui->progressBarTotal}) {
        bar->setFormat(tr("%p%"));
        bar->setLocale(QLocale(QLocale::Persian, QLocale::Iran));
    }
    addSourceActions();
    download->setSources(sources);
    download->setLibrary(library);
    connect(download, &DownloadFlow::sourceAnswered, sources, &ContentSources::answeredBy);
    // Esc ends a transfer as the button does; both live only while one runs.
    ui->pushButtonCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    for (TransferFlow *flow : {static_cast<TransferFlow *>(refresh), static_cast<TransferFlow *>(download)}) {
        connect(flow, &TransferFlow::transferRunning, ui->progressBar, &QWidget::setVisible);
        connect(flow, &TransferFlow::transferRunning, ui->widget, &QWidget::setVisible);
        connect(flow, &TransferFlow::transferProgress, ui->progressBar, [this](int value, int maximum) {
            ui->progressBar->setMaximum(maximum);
            ui->progressBar->setValue(value);
        });
        connect(flow, &TransferFlow::transferStatus, ui->labelDown, &QLabel::setText);
        connect(ui->pushButtonCancel, &QPushButton::clicked, flow, &TransferFlow::cancel);
    }
    connect(download, &DownloadFlow::totalPlanned, this, [this](int count) {
        ui->progressBarTotal->setVisible(count >= 2);
        ui->progressBarTotal->setMaximum(count);
    });
    connect(download, &DownloadFlow::totalDone, ui->progressBarTotal, &QProgressBar::setValue);
    connect(download, &DownloadFlow::pictureArrived, this, &UpdatePage::picturesChanged);
    // Received pictures now show as present, and their boxes are gone.
    connect(download, &DownloadFlow::walkDone, this,
            [this] { rebuild(this->library->userEntries(TableCodes::UserPictureEntry)); });

    connect(library, &LibraryAccess::userEntriesChanged, this, [this](const QString &code) {
        if (code == TableCodes::UserPictureEntry)
            treeCharge();
    });
    UserEntryMenu::install(
        ui->treeWidgetUpdate,
        [this](const QTreeWidgetItem *row) {
            const UpdateEntry *entry = entryOf(row);
            return entry ? entry->userRecord : qint64(-1);
        },
        [this] { return !busy; },
        [this](qint64 rowid) { this->library->removeUserEntry(rowid, TableCodes::UserPictureEntry); });
    RowDescription::follow(ui->treeWidgetUpdate, RowDescription::updateRow);
}

UpdatePage::~UpdatePage() = default;

void UpdatePage::addSourceActions()
{
    contentSourcesAct = new QAction(style()->standardIcon(QStyle::SP_DriveNetIcon),
                                    QString::fromUtf8("منبع به روز رسانی…"), this);
    contentSourcesAct->setObjectName(QStringLiteral("contentSourcesAct"));
    contentSourcesAct->setToolTip(QString::fromUtf8(
        "نشانی‌هایی که فهرست‌ها و فایل‌ها از آن‌ها گرفته می‌شوند"));
    updateFromFolderAct = new QAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                      QString::fromUtf8("به روز رسانی از پوشه…"), this);
    updateFromFolderAct->setObjectName(QStringLiteral("updateFromFolderAct"));
    updateFromFolderAct->setToolTip(QString::fromUtf8(
        "فهرست‌ها و فایل‌ها را از رونوشت پوشه‌ی سرور بگیرید، مثلاً روی یک حافظه‌ی USB، بی‌آن‌که به شبکه رفته شود"));
    connect(contentSourcesAct, &QAction::triggered, this, &UpdatePage::openContentSources);
    connect(updateFromFolderAct, &QAction::triggered, this, &UpdatePage::chooseUpdateFolder);

    // Under the refresh button, one above the other: side by side they
    // would widen the dock.
    auto *row = new QVBoxLayout;
    for (QAction *action : {contentSourcesAct, updateFromFolderAct}) {
        auto *button = new QToolButton;
        button->setObjectName(action->objectName().replace(QLatin1String("Act"), QLatin1String("Button")));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setAccessibleName(action->text().remove(QChar(0x2026)));
        row->addWidget(button);
    }
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertLayout(layout->indexOf(ui->pushButtonUpdate) + 1, row);
}

void UpdatePage::setContentServer(const QString &addresses)
{
    sources->setAddresses(addresses.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
}

void UpdatePage::setTransferWaits(const Downloader::Waits &waits)
{
    refresh->setWaits(waits);
    download->setWaits(waits);
}

const UpdateEntry *UpdatePage::entryOf(const QTreeWidgetItem *row) const
{
    const int index = indexOf(row);
    return row && row->parent() && index >= 0 && index < list.entries.size() ? &list.entries.at(index) : nullptr;
}

const EntryGroup *UpdatePage::groupOf(const QTreeWidgetItem *row) const
{
    const int index = indexOf(row);
    return row && !row->parent() && index >= 0 && index < list.groups.size() ? &list.groups.at(index) : nullptr;
}

void UpdatePage::treeCharge()
{
    if (busy) {
        rebuildWaiting = true;
        return;
    }
    rebuild(library->userEntries(TableCodes::UserPictureEntry));
}

void UpdatePage::showList(const QList<UserEntryRecord::Entry> &pictures)
{
    rebuild(pictures);
}

QString UpdatePage::rowKey(const QTreeWidgetItem *row) const
{
    if (const EntryGroup *group = groupOf(row))
        return group->name + QChar(0x1f) + group->type
            + (group->user ? QChar(0x1f) + QStringLiteral("user") : QString());
    const UpdateEntry *entry = entryOf(row);
    if (!entry)
        return QString();
    return rowKey(row->parent()) + QChar(0x1e) + entry->name + QChar(0x1f) + entry->address;
}

QTreeWidgetItem *UpdatePage::entryRow(int index)
{
    const UpdateEntry &entry = list.entries.at(index);
    auto *row = new QTreeWidgetItem;
    row->setData(0, IndexRole, index);
    setCaption(row, entry.name);
    switch (entry.decision.offer) {
    case OfferedRule::Offer::Offered:
        row->setFlags(OfferedFlags);
        row->setCheckState(0, Qt::Unchecked);
        break;
    case OfferedRule::Offer::Present:
        row->setFlags(ShownFlags);
        row->setIcon(0, pictureIcon);
        break;
    case OfferedRule::Offer::Refused:
        qDebug() << "update entry" << entry.name << "not offered: its file name" << entry.fileName
                 << entry.decision.reason;
        row->setFlags(ShownFlags);
        break;
    case OfferedRule::Offer::NotOffered: row->setFlags(ShownFlags); break;
    case OfferedRule::Offer::Undigested:
        row->setFlags(ShownFlags);
        row->setToolTip(0, UndigestedTip);
        break;
    case OfferedRule::Offer::Announced:
        row->setFlags(ShownFlags);
        row->setToolTip(0, ProgramNewsTip.arg(MessageText::isolated(row->text(0))));
        break;
    }
    if (entry.kind == EntryKind::Picture && !PictureFiles::isShown(entry.fileName))
        addToolTip(row, HiddenPictureTip);
    return row;
}

void UpdatePage::rebuild(const QList<UserEntryRecord::Entry> &pictures)
{
    rebuildWaiting = false;
    QTreeWidget *tree = ui->treeWidgetUpdate;
    const ListShape shape(tree, [this](const QTreeWidgetItem *row) { return rowKey(row); });
    tree->clear();
    entryRows.clear();
    list = UpdateList::read(WorkingFiles::UpdateList, pictures,
                            OfferedRule(appVersion, dbFileName, ContentKey::isConfigured()));

    QList<QTreeWidgetItem *> rows;
    rows.reserve(list.groups.size());
    entryRows.reserve(list.entries.size());
    int next = 0;
    for (int group = 0; group < list.groups.size(); ++group) {
        auto *groupRow = new QTreeWidgetItem;
        groupRow->setData(0, IndexRole, group);
        setCaption(groupRow, list.groups.at(group).name);
        QList<QTreeWidgetItem *> children;
        for (; next < list.entries.size() && list.entries.at(next).group == group; ++next) {
            children.append(entryRow(next));
            entryRows.append(children.last());
        }
        // Adding whole batches keeps a long list from announcing every row.
        groupRow->addChildren(children);
        rows.append(groupRow);
    }
    tree->addTopLevelItems(rows);
    // The user's own group, last, is open.
    if (!rows.isEmpty())
        rows.last()->setExpanded(true);
    shape.restore();
    showListsAge();
}

void UpdatePage::showListsAge()
{
    // A server that stopped publishing shows as lists that grow old.
    const std::optional<qint64> days = ListTrust::acceptedAgeDays(
        {WorkingFiles::UpdateListSignature, WorkingFiles::WeblogListSignature}, QDateTime::currentDateTimeUtc());
    QString tip;
    if (days)
        tip = *days == 0 ? ListsTodayTip : ListsAgeTip.arg(*days);
    ui->pushButtonUpdate->setToolTip(tip);
}

void UpdatePage::setBusy(bool flowRunning)
{
    busy = flowRunning;
    ui->pushButtonUpdate->setEnabled(!flowRunning);
    ui->pushButtonDownPic->setEnabled(!flowRunning);
    contentSourcesAct->setEnabled(!flowRunning);
    updateFromFolderAct->setEnabled(!flowRunning);
    emit busyChanged(flowRunning);
    if (!flowRunning && rebuildWaiting)
        treeCharge();
}

bool UpdatePage::refreshFrom(const QList<ContentSource> &order)
{
    bool replaced = false;
    {
        const Busy held(this);
        ui->progressBarTotal->hide();
        if (const std::optional<ContentSource> from = refresh->run(order)) {
            sources->listsTaken(*from);
            rebuild(library->userEntries(TableCodes::UserPictureEntry));
            emit listsReplaced();
            replaced = true;
        }
    }
    emit refreshFinished(replaced);
    return replaced;
}

void UpdatePage::on_pushButtonUpdate_clicked()
{
    refreshFrom(sources->refreshOrder());
}

void UpdatePage::updateFromFolder(const QString &folder)
{
    refreshFrom({ContentSource::folder(folder)});
}

void UpdatePage::chooseUpdateFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QString::fromUtf8("پوشه‌ای که رونوشت سرور در آن است"), QDir::homePath());
    if (!folder.isEmpty())
        updateFromFolder(folder);
}

void UpdatePage::openContentSources()
{
    ContentSourcesDialog dialog(sources, this);
    dialog.exec();
}

void UpdatePage::setProgramLock(FileLock *lock)
{
    download->setLibrary(library, lock);
}

void UpdatePage::on_pushButtonDownPic_clicked()
{
    DownloadFlow::Outcome outcome;
    {
        const Busy held(this);
        // The walk keeps its own copy: the list is rebuilt when it is done.
        const QList<UpdateEntry> walked = list.entries;
        const QList<QTreeWidgetItem *> rows = entryRows;
        outcome = download->run(walked, [&rows](int index) {
            // Read when reached: a box changed during an earlier transfer counts.
            return rows.at(index)->checkState(0) == Qt::Checked;
        });
        libraryWaiting = libraryWaiting || outcome.libraryReceived;
        // A library that did arrive is the updater's to merge, cancel or not.
        if (libraryWaiting)
            emit libraryReceived();
    }
    emit downloadFinished(outcome.fetched, outcome.failed, outcome.cancelled);
}
