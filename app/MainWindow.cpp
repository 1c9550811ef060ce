#include "app/MainWindow.h"

#include "app/NavigationLine.h"
#include "app/ReadingPane.h"
#include "online/ContentServer.h"
#include "online/ListColumns.h"
#include "resources/AppFonts.h"
#include "search/DBSearch.h"
#include "store/DBConnection.h"
#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "store/UserEntryRecord.h"
#include "store/WorkingFiles.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"
#include "tree/TreeRow.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QTabBar>

namespace {

// Shown instead of an empty tree when the library file cannot be read.
const QString unreadableLibrary = QStringLiteral(
    u"کتابخانه (پرونده db) خوانده نشد. شاید برنامه دیگری آن را در دست دارد؛ برنامه را ببندید و دوباره باز کنید.");

// The gallery, reading and search tabs never close, so they show no close
// button; viewer tabs added later get one.
void dropPermanentCloseButtons(QTabWidget *tabs)
{
    QTabBar *bar = tabs->tabBar();
    for (int index = 0; index < 3; ++index) {
        for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
            QWidget *button = bar->tabButton(index, side);
            bar->setTabButton(index, side, nullptr);
            delete button;
        }
    }
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
{
    ui->setupUi(this);
    appVersion = 2;
    ui->toolBox->setCurrentIndex(0);
    setWindowState(Qt::WindowMaximized);
    setStyleSheet(utility.readLines(QStringLiteral(":Style.css")).join(QLatin1Char('\n')));
    ui->dockWidget->setTitleBarWidget(new QWidget(ui->dockWidget));
    dropPermanentCloseButtons(ui->tabWidget);
    // The plain label painter pushes a right-to-left line that ends in a
    // blank past the right edge and cuts its first letter; a selectable
    // label is laid out by the text document, which places it right.
    ui->label_8->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    updaterPending = false;
    dbFileName = WorkingFiles::Library;
    ui->widget->hide();

    db = new DBConnection(dbFileName);
    const bool readable = Seeding::seedIfNeeded(db, utility);
    library = new LibraryAccess(db, this);
    // The first read has waited for another program's lock already; the
    // rest of the start-up must not wait again query by query.
    if (!readable)
        db->setBusyTimeout(0);
    // The texts and their index are read on threads of their own while the
    // tree loads here.
    search = new DBSearch(db, this);
    search->setFilterKeyColumn(DBSearch::TextColumn);
    search->loadTexts();
    model = new DBModel(library, this, DBModel::Root::Library);
    treeView = new DbTreeView(library, this, model, DbTreeView::Configuration::ReadOnly);
    ui->verticalLayout_3->addWidget(treeView);
    connect(treeView, &QAbstractItemView::clicked, this, &MainWindow::treeEvent);
    connect(treeView, &QAbstractItemView::activated, this, &MainWindow::treeEvent);
    connect(treeView->myBooksAct, &QAction::triggered, this, &MainWindow::openMyBooks);
    // Like the tree load, the longer steps below let the splash paint
    // between them; the window is not shown yet, so no input reaches it.
    QCoreApplication::processEvents();

    const QFont small = AppFonts::font(10);
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    for (QWidget *widget : descendants)
        widget->setFont(small);
    const QFont large = AppFonts::font(ReadingPane::DefaultPixelSize);
    ui->textBrowser->setFont(large);
    ui->textBrowser_2->setFont(large);

    setUpSearchTab();

    contentServer = ContentServer::defaultBase();
    // The user's pictures and weblogs, read in one pass over the texts.
    const QList<QList<UserEntryRecord::Entry>> userRecords = UserEntryRecord::read(
        db, QStringList{TableCodes::UserPictureEntry, TableCodes::UserWeblogEntry});
    fillUpdateList(ui->treeWidgetUpdate, userRecords.at(0));
    fillWeblogList(ui->treeWidgetWeblog, userRecords.at(1));
    setUpOnlinePage();
    setUpUserEntryMenus();
    QCoreApplication::processEvents();

    ui->treeWidgetUpdate->setColumnCount(ListColumns::Count);
    for (int column = ListColumns::Caption + 1; column < ListColumns::Count; ++column)
        ui->treeWidgetUpdate->hideColumn(column);

    showStoredText(TableCodes::AboutTextId);
    chargePics();
    setUpReadAloud();
    setUpReader(readable);
    setUpAccessibility();

    if (!readable) {
        ui->textBrowser->setPlainText(unreadableLibrary);
        ui->tabWidget->setCurrentIndex(1);
        db->setBusyTimeout(DBConnection::BusyTimeoutMs);
    }
}

MainWindow::~MainWindow()
{
    delete ui;
    delete db;
}

// The reading pane always reads the library's own tables, whatever table a
// tree view shows. The text is taken as rich text when it looks like it.
void MainWindow::showStoredText(const QString &id)
{
    const QString quoted = DBConnection::quote(id);
    const QString name = db->selectValue(QLatin1String("Select Name From ") + TableCodes::TreeTable
                                         + QLatin1String(" Where id =") + quoted + QLatin1Char(';'));
    ui->textBrowser->showTexts(ReadingPane::itemTexts(db, id));
    shownTextId = id;
    pendingScroll = -1;
    if (navigation)
        navigation->setText(id);
    ui->tabWidget->setTabText(1, DisplayText::shortLabel(name));
    ui->tabWidget->setTabToolTip(1, name);
}

// Shows the text of the tree's current item when it is a text item.
void MainWindow::treeEvent()
{
    const QModelIndex current = treeView->currentIndex();
    if (!current.isValid() || treeView->cellText(TreeRow::TypeColumn, current) != TableCodes::TextType)
        return;
    showStoredText(treeView->cellText(TreeRow::IdColumn, current));
    ui->tabWidget->setCurrentIndex(1);
}

void MainWindow::on_tabWidget_tabCloseRequested(int index)
{
    // The gallery, reading and search tabs stay; only viewer tabs close.
    if (index <= 2)
        return;
    QWidget *page = ui->tabWidget->widget(index);
    ui->tabWidget->removeTab(index);
    page->deleteLater();
}
