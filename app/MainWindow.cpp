#include "app/MainWindow.h"

#include "app/AppFonts.h"
#include "search/DBSearch.h"
#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "ui_MainWindow.h"

#include <QFile>
#include <QTextStream>

namespace {

// Every line trimmed, as the sheet was written for a loader that did so.
QString styleSheetText()
{
    QFile file(QStringLiteral(":Style.css"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QStringList lines;
    while (!file.atEnd())
        lines.append(QString::fromUtf8(file.readLine()).trimmed());
    return lines.join(QLatin1Char('\n'));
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
    setStyleSheet(styleSheetText());
    ui->dockWidget->setTitleBarWidget(new QWidget(ui->dockWidget));
    updaterPending = false;
    dbFileName = QStringLiteral("db");
    ui->widget->hide();

    db = new DBConnection(dbFileName);
    Seeding::seedIfNeeded(db, utility);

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

    ui->treeWidgetUpdate->setColumnCount(5);
    for (int column = 1; column <= 4; ++column)
        ui->treeWidgetUpdate->hideColumn(column);

    const QString aboutId = DBConnection::quote(TableCodes::AboutTextId);
    const QString aboutName = db->selectValue(QLatin1String("Select Name From table1 Where id =") + aboutId + QLatin1Char(';'));
    const QString aboutText = db->selectValue(QLatin1String("Select Text From table1Value Where idText =") + aboutId + QLatin1Char(';'));
    ui->textBrowser->setText(aboutText);
    ui->tabWidget->setTabText(1, aboutName);
}

MainWindow::~MainWindow()
{
    delete ui;
    delete db;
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
