#include "app/MainWindow.h"

#include "app/AppFonts.h"
#include "online/ContentServer.h"
#include "search/DBSearch.h"
#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"
#include "ui_MainWindow.h"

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
    updaterPending = false;
    dbFileName = QStringLiteral("db");
    ui->widget->hide();

    db = new DBConnection(dbFileName);
    Seeding::seedIfNeeded(db, utility);
    model = new DBModel(db, this, TableCodes::TreeTable, TableCodes::OrderColumn, false);
    treeView = new DbTreeView(db, this, TableCodes::TreeTable, model, false, false);
    ui->verticalLayout_3->addWidget(treeView);
    connect(treeView, &QAbstractItemView::clicked, this, &MainWindow::treeEvent);
    connect(treeView, &QAbstractItemView::activated, this, &MainWindow::treeEvent);

    const QFont small = AppFonts::font(10);
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    for (QWidget *widget : descendants)
        widget->setFont(small);
    const QFont large = AppFonts::font(14);
    ui->textBrowser->setFont(large);
    ui->textBrowser_2->setFont(large);

    search = new DBSearch(db, this);
    search->setFilterKeyColumn(1);
    search->loadTexts();
    setUpSearchTab();

    contentServer = ContentServer::defaultBase();
    treeCharge(ui->treeWidgetUpdate);
    treeChargeWeblogs(ui->treeWidgetWeblog);

    ui->treeWidgetUpdate->setColumnCount(5);
    for (int column = 1; column <= 4; ++column)
        ui->treeWidgetUpdate->hideColumn(column);

    showStoredText(TableCodes::AboutTextId);
    chargePics();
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
    const QString text = db->selectValue(QLatin1String("Select Text From ") + TableCodes::TreeTable
                                         + TableCodes::TextTableSuffix + QLatin1String(" Where idText =") + quoted
                                         + QLatin1Char(';'));
    ui->textBrowser->setText(text);
    ui->tabWidget->setTabText(1, name);
}

// Shows the text of the tree's current item when it is a text item.
void MainWindow::treeEvent()
{
    const QModelIndex current = treeView->currentIndex();
    if (!current.isValid() || treeView->cellText(4, current) != TableCodes::TextType)
        return;
    showStoredText(treeView->cellText(1, current));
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
