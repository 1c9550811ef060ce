#include "app/AppFonts.h"
#include "app/MainWindow.h"
#include "store/DBConnection.h"
#include "support/TestSupport.h"

#include "ui_MainWindow.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRawFont>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolBox>


class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void objectNames();
    void texts_data();
    void texts();
    void richTextHints();
    void layoutProperties();
    void startState();
    void aboutText();
    void tabCloseRule();
    void fonts();
    void naskhFaceIsReal();
    void icons_data();
    void icons();
    void unusableDatabase_data();
    void unusableDatabase();
    void programStartsAndSeeds();
};

void TestMainWindow::objectNames()
{
    WorkingDir dir;
    MainWindow window;
    const QStringList names{
        "centralWidget", "verticalLayout_2", "tabWidget", "tab", "verticalLayout_4", "listWidget", "label_6", "tab_2",
        "verticalLayout_5", "textBrowser", "tabSearch", "verticalLayout_7", "horizontalLayout", "verticalLayout_6",
        "label", "lineEdit", "pushButton", "label_2", "tableView", "textBrowser_2", "menuBar", "mainToolBar",
        "statusBar", "dockWidget", "dockWidgetContents", "verticalLayout", "toolBox", "page", "verticalLayout_3",
        "page_2", "verticalLayout_9", "treeWidgetWeblog", "label_7", "page_3", "verticalLayout_10", "pushButtonUpdate",
        "treeWidgetUpdate", "widget", "verticalLayout_11", "progressBar", "progressBarTotal", "labelDown",
        "pushButtonDownPic", "page_4", "verticalLayout_8", "gridLayout", "label_5", "pushButtonAdd", "label_4",
        "pushButtonAddWeblog", "label_3", "pushButtonAddPic", "label_8"};
    for (const QString &name : names)
        QVERIFY2(window.findChild<QObject *>(name), qPrintable(name));
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
}

void TestMainWindow::texts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    QTest::newRow("title") << "MainWindow" << "windowTitle" << QString::fromUtf8("نرم افزار Sorvand نسخه 0.2");
    QTest::newRow("label_6") << "label_6" << "text"
                             << QString::fromUtf8("تصاویر در اینجا کامل نیستند در قسمت به روز رسانی عکسهای جدید را مستقیما با نرم افزار دانلود نمایید");
    QTest::newRow("pushButton") << "pushButton" << "text" << QString::fromUtf8("جستجو");
    QTest::newRow("label_2") << "label_2" << "text" << QString::fromUtf8("تعداد نتایج: 0");
    QTest::newRow("pushButtonUpdate") << "pushButtonUpdate" << "text" << QString::fromUtf8("به روز رسانی لیست");
    QTest::newRow("labelDown") << "labelDown" << "text" << "TextLabel";
    QTest::newRow("pushButtonDownPic") << "pushButtonDownPic" << "text" << QString::fromUtf8("دانلود انتخاب شدها");
    QTest::newRow("label_5") << "label_5" << "text" << QString::fromUtf8("ایجاد مطلب یا کتاب جدید");
    QTest::newRow("add tip") << "pushButtonAdd" << "toolTip"
                             << QString::fromUtf8("اگر شما هم میخواهید در توسعه این نرم افزار سهیم باشید با زدن این دکمه می توانید اینکار را انجام دهید\n"
                                                  "بعد از باز شدن صفحه ساخت کتاب می توانید راهنمایی های لازم را مشاهد نمایید");
    QTest::newRow("pushButtonAdd") << "pushButtonAdd" << "text" << "";
    QTest::newRow("label_4") << "label_4" << "text" << QString::fromUtf8("اضافه نمودن وبلاگ شما یا دوستان شما");
    QTest::newRow("pushButtonAddWeblog") << "pushButtonAddWeblog" << "text" << "";
    QTest::newRow("label_3") << "label_3" << "text" << QString::fromUtf8("اضافه نمودن عکس");
    QTest::newRow("pushButtonAddPic") << "pushButtonAddPic" << "text" << "";
    QTest::newRow("label_8") << "label_8" << "text"
                             << QString::fromUtf8("بعد از وارد کردن اطلاعات فایل(db)در کنار \nبرنامه را برای ما بفرستید تا برای دیگران\nبه اشتراک بگذاریم.");
}

void TestMainWindow::texts()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QString, text);
    WorkingDir dir;
    MainWindow window;
    QObject *target = object == "MainWindow" ? &window : window.findChild<QObject *>(object);
    QVERIFY(target);
    QCOMPARE(target->property(property.toLatin1()).toString(), text);
}

void TestMainWindow::richTextHints()
{
    WorkingDir dir;
    MainWindow window;
    const auto paragraphs = [](const QString &html) {
        const QString head = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                             "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
                             "p, li { white-space: pre-wrap; }\n"
                             "</style></head><body style=\" font-family:'MS Shell Dlg 2'; font-size:8.25pt; font-weight:400; font-style:normal;\">\n";
        return head + html + "</body></html>";
    };
    const QString p = "<p dir='rtl' style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
                      "-qt-block-indent:0; text-indent:0px;\"><span style=\" font-size:8pt;\">%1</span></p>";
    QCOMPARE(window.ui->label->text(),
             paragraphs(p.arg(QString::fromUtf8("برای جستجوی چند واژه ")) + "\n"
                        + p.arg(QString::fromUtf8("بین واژه علامت / یا , بگذارید "))));
    QCOMPARE(window.ui->label_7->text(),
             paragraphs(p.arg(QString::fromUtf8("در قسمت همکاری در توسعه نرم افزار میتوانید ")) + "\n"
                        + p.arg(QString::fromUtf8("وبلاگ خود را نیز به برنامه اضافه نمایید"))));
}

void TestMainWindow::layoutProperties()
{
    WorkingDir dir;
    MainWindow window;
    Ui_MainWindow *ui = window.ui;
    QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(ui->tabWidget->iconSize(), QSize(32, 32));
    QVERIFY(ui->tabWidget->tabsClosable());
    QCOMPARE(ui->listWidget->iconSize(), QSize(100, 100));
    QCOMPARE(ui->listWidget->viewMode(), QListView::IconMode);
    QCOMPARE(ui->listWidget->spacing(), 2);
    QCOMPARE(ui->listWidget->batchSize(), 80);
    QCOMPARE(ui->pushButton->minimumSize(), QSize(100, 50));
    QCOMPARE(ui->pushButton->maximumSize(), QSize(100, 50));
    QCOMPARE(ui->lineEdit->maximumWidth(), 300);
    QCOMPARE(ui->tableView->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(ui->treeWidgetWeblog->isHeaderHidden());
    QCOMPARE(ui->treeWidgetWeblog->headerItem()->text(0), QStringLiteral("1"));
    QCOMPARE(window.dockWidgetArea(ui->dockWidget), Qt::RightDockWidgetArea);
    QCOMPARE(ui->dockWidget->minimumSize(), QSize(300, 247));
    QCOMPARE(ui->pushButtonAddWeblog->maximumSize(), QSize(40, 40));
    QCOMPARE(ui->pushButtonAdd->maximumWidth(), 40);
    QCOMPARE(ui->pushButtonAdd->shortcut(), QKeySequence("Ctrl+A"));
    QCOMPARE(ui->verticalLayout_2->spacing(), 6);
    QCOMPARE(ui->verticalLayout_2->contentsMargins(), QMargins(11, 11, 11, 11));
    QCOMPARE(ui->horizontalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    int row, column, rowSpan, columnSpan;
    ui->gridLayout->getItemPosition(ui->gridLayout->indexOf(ui->pushButtonAddPic), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column}), QList<int>({2, 0}));
    QCOMPARE(ui->toolBox->count(), 4);
    QCOMPARE(ui->toolBox->itemText(0), QString::fromUtf8("مطالب"));
    QCOMPARE(ui->toolBox->itemText(1), QString::fromUtf8("وبلاگهای Sorvand"));
    QCOMPARE(ui->toolBox->itemText(2), QString::fromUtf8("دریافت آخرین فایلهای برنامه ،عکس ها و مطالب"));
    QCOMPARE(ui->toolBox->itemText(3), QString::fromUtf8("همکاری در توسعه نرم افزار (افزودن وبلاگ،عکس،مطلب)"));
    QCOMPARE(ui->tabWidget->tabText(0), QString::fromUtf8("تصاویر"));
    QCOMPARE(ui->tabWidget->tabText(2), QString::fromUtf8("جستجو"));
}

void TestMainWindow::startState()
{
    WorkingDir dir;
    MainWindow window;
    QCOMPARE(window.appVersion, 2);
    QCOMPARE(window.dbFileName, QStringLiteral("db"));
    QVERIFY(!window.updaterPending);
    QVERIFY(window.windowState() & Qt::WindowMaximized);
    QCOMPARE(window.ui->tabWidget->currentIndex(), 0);
    QCOMPARE(window.ui->toolBox->currentIndex(), 0);
    QVERIFY(window.ui->widget->isHidden());
    QVERIFY(window.ui->dockWidget->titleBarWidget());
    QCOMPARE(window.ui->treeWidgetUpdate->columnCount(), 5);
    for (int column = 1; column <= 4; ++column)
        QVERIFY(window.ui->treeWidgetUpdate->isColumnHidden(column));
    const QString sheet = window.styleSheet();
    QVERIFY(sheet.contains("QToolBox\n{\nicon-size: 30px;\n}"));
    QVERIFY(sheet.contains("background-image: url(:bg2.png);"));
    QVERIFY(QFile::exists("db"));
}

void TestMainWindow::aboutText()
{
    WorkingDir dir;
    MainWindow window;
    QCOMPARE(window.ui->tabWidget->tabText(1), QString::fromUtf8("درباره نرم افزار"));
    const QString stored = window.db->selectValue("Select Text From table1Value Where idText ='522442373';");
    QVERIFY(!stored.isEmpty());
    QCOMPARE(window.ui->textBrowser->toPlainText(), stored);
    QVERIFY(window.db->errors.isEmpty());
}

void TestMainWindow::tabCloseRule()
{
    WorkingDir dir;
    MainWindow window;
    QTabWidget *tabs = window.ui->tabWidget;
    QPointer<QWidget> viewer = new QWidget;
    tabs->addTab(viewer, "viewer");
    tabs->addTab(new QWidget, "second viewer");
    for (int index : {0, 1, 2}) {
        emit tabs->tabCloseRequested(index);
        QCOMPARE(tabs->count(), 5);
    }
    emit tabs->tabCloseRequested(3);
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(3), QStringLiteral("second viewer"));
    QTRY_VERIFY(viewer.isNull());
}

void TestMainWindow::fonts()
{
    WorkingDir dir;
    MainWindow window;
    QCOMPARE(window.ui->label_6->font().family(), AppFonts::family());
    QCOMPARE(window.ui->label_6->font().pixelSize(), 10);
    QCOMPARE(window.ui->toolBox->font().pixelSize(), 10);
    QCOMPARE(window.ui->textBrowser->font().pixelSize(), 14);
    QCOMPARE(window.ui->textBrowser_2->font().pixelSize(), 14);
    QCOMPARE(window.ui->textBrowser_2->font().family(), AppFonts::family());
}

// The family name must resolve to a face that really draws Arabic script,
// not to whatever the system substitutes.
void TestMainWindow::naskhFaceIsReal()
{
    WorkingDir dir;
    MainWindow window;
    const QFont font = window.ui->textBrowser->font();
    const QString family = QFontInfo(font).family();
    QVERIFY2(family.contains("Naskh"), qPrintable(family));
    QVERIFY(QRawFont::fromFont(font).supportsCharacter(QChar(0x0639)));
}

void TestMainWindow::icons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("book3") << ":/book3.png" << QSize(128, 128);
    QTest::newRow("sites") << ":sites.png" << QSize(48, 48);
    QTest::newRow("update") << ":/update.png" << QSize(128, 128);
    QTest::newRow("down") << ":/down.png" << QSize(48, 48);
    QTest::newRow("add") << ":add.png" << QSize(48, 48);
    QTest::newRow("image") << ":/image.png" << QSize(128, 128);
    QTest::newRow("page") << ":/page.png" << QSize(48, 48);
    QTest::newRow("search") << ":/search.png" << QSize(128, 128);
    QTest::newRow("sorvand") << ":sorvand.png" << QSize(35, 36);
    QTest::newRow("bg") << ":bg.png" << QSize(50, 95);
    QTest::newRow("bg2") << ":bg2.png" << QSize(80, 54);
    QTest::newRow("Image_2") << ":Image_2.png" << QSize(67, 52);
    QTest::newRow("left") << ":NavigationLeft_SelectionSubpicture.png" << QSize(60, 60);
    QTest::newRow("right") << ":NavigationRight_SelectionSubpicture.png" << QSize(60, 60);
}

void TestMainWindow::icons()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QImage image(name);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
}

void TestMainWindow::unusableDatabase_data()
{
    QTest::addColumn<bool>("garbageFile");
    QTest::newRow("not a database") << true;
    QTest::newRow("db is a folder") << false;
}

// The window still comes up with its tabs; the failures are recorded.
void TestMainWindow::unusableDatabase()
{
    QFETCH(bool, garbageFile);
    WorkingDir dir;
    if (garbageFile) {
        QFile file("db");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, '\x5a'));
    } else {
        QVERIFY(QDir().mkdir("db"));
    }
    MainWindow window;
    QVERIFY(!window.db->errors.isEmpty());
    QCOMPARE(window.ui->tabWidget->count(), 3);
    QCOMPARE(window.ui->textBrowser->toPlainText(), QString());
}

// The real program, offscreen in a new folder: it seeds its library and stays up.
void TestMainWindow::programStartsAndSeeds()
{
    WorkingDir dir;
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(SORVAND_BINARY), {});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("db")), 10000);
    QTest::qWait(2500);
    QCOMPARE(program.state(), QProcess::Running);
    {
        DBConnection db(dir.filePath("db"));
        QCOMPARE(db.selectValue("SELECT count(*) FROM table1;"), QStringLiteral("134"));
    }
    program.kill();
    program.waitForFinished();
}

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
