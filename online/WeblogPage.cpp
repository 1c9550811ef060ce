#include "online/WeblogPage.h"

#include "online/ListShape.h"
#include "online/MessageText.h"
#include "online/RowDescription.h"
#include "online/UserEntryMenu.h"
#include "resources/EnterOpens.h"
#include "resources/MessageBox.h"
#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"
#include "store/WebAddress.h"
#include "store/WorkingFiles.h"
#include "ui_WeblogPage.h"

#include <QAction>
#include <QClipboard>
#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>

namespace {

const QString WeblogTitle = QString::fromUtf8("وبلاگ");
const QString NotOpenedText = QString::fromUtf8(
    "مرورگر نشانی %1 را باز نکرد. می‌توانید نشانی را از همین‌جا انتخاب و رونوشت کنید و در مرورگر بگذارید.");

// Which group or weblog a row shows: an index into the page's groups for a
// top-level row, into its weblogs for a row below one.
constexpr int IndexRole = Qt::UserRole;

int indexOf(const QTreeWidgetItem *row)
{
    const QVariant index = row ? row->data(0, IndexRole) : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

// Captions come from outside and may be huge; the row shows a line's worth
// and keeps the whole caption as its tool tip.
void setCaption(QTreeWidgetItem *row, const QString &caption)
{
    const QString shown = DisplayText::shortLabel(caption);
    row->setText(0, shown);
    if (shown != caption)
        row->setToolTip(0, caption);
}

} // namespace

WeblogPage::WeblogPage(LibraryAccess *library, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WeblogPage>())
    , library(library)
{
    ui->setupUi(this);
    auto *copyAddress = new QAction(QString::fromUtf8("رونوشت نشانی"), ui->treeWidgetWeblog);
    connect(copyAddress, &QAction::triggered, this, [this] {
        if (const WeblogEntry *weblog = weblogOf(ui->treeWidgetWeblog->currentItem()))
            QGuiApplication::clipboard()->setText(weblog->address);
    });
    ui->treeWidgetWeblog->addAction(copyAddress);
    EnterOpens::follow(ui->treeWidgetWeblog,
                       [this] { on_treeWidgetWeblog_clicked(ui->treeWidgetWeblog->currentIndex()); });

    connect(library, &LibraryAccess::userEntriesChanged, this, [this](const QString &code) {
        if (code == TableCodes::UserWeblogEntry)
            treeChargeWeblogs();
    });
    UserEntryMenu::install(
        ui->treeWidgetWeblog,
        [this](const QTreeWidgetItem *row) {
            const WeblogEntry *weblog = weblogOf(row);
            return weblog ? weblog->userRecord : qint64(-1);
        },
        [this] { return !flowRunning; },
        [this](qint64 rowid) { this->library->removeUserEntry(rowid, TableCodes::UserWeblogEntry); });
}

WeblogPage::~WeblogPage() = default;

const WeblogEntry *WeblogPage::weblogOf(const QTreeWidgetItem *row) const
{
    const int index = indexOf(row);
    return row && row->parent() && index >= 0 && index < list.weblogs.size() ? &list.weblogs.at(index) : nullptr;
}

const EntryGroup *WeblogPage::groupOf(const QTreeWidgetItem *row) const
{
    const int index = indexOf(row);
    return row && !row->parent() && index >= 0 && index < list.groups.size() ? &list.groups.at(index) : nullptr;
}

QString WeblogPage::rowKey(const QTreeWidgetItem *row) const
{
    if (const EntryGroup *group = groupOf(row))
        return group->name + QChar(0x1f) + group->type
            + (group->user ? QChar(0x1f) + QStringLiteral("user") : QString());
    const WeblogEntry *weblog = weblogOf(row);
    if (!weblog)
        return QString();
    return rowKey(row->parent()) + QChar(0x1e) + weblog->name + QChar(0x1f) + weblog->address;
}

void WeblogPage::treeChargeWeblogs()
{
    showList(library->userEntries(TableCodes::UserWeblogEntry));
}

void WeblogPage::showList(const QList<UserEntryRecord::Entry> &userWeblogs)
{
    QTreeWidget *tree = ui->treeWidgetWeblog;
    const ListShape shape(tree, [this](const QTreeWidgetItem *row) { return rowKey(row); });
    tree->clear();
    list = WeblogList::read(WorkingFiles::WeblogList, userWeblogs);
    const QIcon sitesIcon(QStringLiteral(":sites.png"));

    QList<QTreeWidgetItem *> rows;
    rows.reserve(list.groups.size());
    int next = 0;
    for (int group = 0; group < list.groups.size(); ++group) {
        auto *groupRow = new QTreeWidgetItem;
        groupRow->setData(0, IndexRole, group);
        setCaption(groupRow, list.groups.at(group).name);
        QList<QTreeWidgetItem *> children;
        for (; next < list.weblogs.size() && list.weblogs.at(next).group == group; ++next) {
            const WeblogEntry &weblog = list.weblogs.at(next);
            auto *row = new QTreeWidgetItem;
            row->setData(0, IndexRole, next);
            row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            row->setIcon(0, sitesIcon);
            setCaption(row, weblog.name);
            const QString tip = row->toolTip(0);
            const QString address = MessageText::isolated(weblog.address);
            row->setToolTip(0, tip.isEmpty() ? address : tip + QLatin1Char('\n') + address);
            row->setData(0, Qt::AccessibleDescriptionRole, RowDescription::weblog(weblog.address));
            children.append(row);
        }
        groupRow->addChildren(children);
        groupRow->setData(0, Qt::AccessibleDescriptionRole, RowDescription::weblogGroup(int(children.size())));
        rows.append(groupRow);
    }
    tree->addTopLevelItems(rows);
    for (QTreeWidgetItem *row : std::as_const(rows))
        row->setExpanded(true);
    shape.restore();
}

QString WeblogPage::addressOf(const QTreeWidgetItem *row) const
{
    if (const WeblogEntry *weblog = weblogOf(row))
        return weblog->address;
    // A group row carries its type.
    if (const EntryGroup *group = groupOf(row))
        return group->type;
    return QString();
}

void WeblogPage::on_treeWidgetWeblog_clicked(const QModelIndex &)
{
    const QTreeWidgetItem *row = ui->treeWidgetWeblog->currentItem();
    if (!row)
        return;
    // A weblog's address comes from a server or a form: the browser only
    // ever gets a web address.
    const QString text = addressOf(row);
    QUrl address(text, QUrl::TolerantMode);
    // A weblog stored as a bare host ("www.example.org") means its site.
    if (row->parent() && address.scheme().isEmpty() && address.host().isEmpty() && text.contains(QLatin1Char('.'))
        && !text.startsWith(QLatin1Char('/')))
        address = QUrl(QLatin1String("http://") + text, QUrl::TolerantMode);
    if (!WebAddress::isWeb(address)) {
        qDebug() << "not a web address, not opened:" << text;
        return;
    }
    if (!QDesktopServices::openUrl(address))
        MessageBox::tell(this,
                         {Question::Kind::Warning, WeblogTitle,
                          NotOpenedText.arg(MessageText::isolated(address.toString())), false, true});
}
