#include "app/MainWindow.h"
#include "app/ShowTimer.h"
#include "app/ToolkitTranslation.h"
#include "gallery/WidgetImage.h"
#include "online/Downloader.h"
#include "online/UpdatePage.h"
#include "resources/AppFonts.h"
#include "search/ReadingPane.h"
#include "search/ShownText.h"
#include "store/DBConnection.h"
#include "store/DisplayText.h"
#include "store/Seeding.h"
#include "store/Utility.h"
#include "support/TestSupport.h"
#include "support/UrlCatcher.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <sys/stat.h>

#include <memory>
#include <thread>

namespace {

// Compared whole with what the reading pane shows, so the window's message and this text have to
// change together. lockedAtStartLoadsWhole checks that the pane shows something else, and that
// check would say nothing once the two wordings differ.
const QString unreadableMessage = QString::fromUtf8(
    "کتابخانه (پرونده db) خوانده نشد. شاید برنامه دیگری آن را در دست دارد؛ برنامه را ببندید و دوباره باز کنید.");

// Panes are found by object name so that the data tables can carry them as plain strings. A name
// that no ReadingPane in the window bears gives null.
ReadingPane *pane(MainWindow &window, const QString &name)
{
    return window.findChild<ReadingPane *>(name);
}

// The tab that holds each reading pane.
int tabOf(const QString &paneName)
{
    // Any name but "textBrowser" counts as the search pane on tab 2. Tests bring this tab to the
    // front first, because clicks, layout and the zoom keys need the pane to be the visible one.
    return paneName == QLatin1String("textBrowser") ? 1 : 2;
}

// A new window starts maximized, so it is brought to its normal size first. Key and mouse events
// are reliable only once the window is active, hence the wait. QVERIFY leaves just this helper
// when it fails: the failure is recorded, but the calling test goes on.
void showActive(MainWindow &window)
{
    window.showNormal();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// The columns that hold dark (text) pixels: first and last, or -1.
QPair<int, int> inkColumns(const QImage &image)
{
    // Both stay -1 for an image without dark pixels. With ink in columns 3 to 9 the result is {3,
    // 9}, and callers take the difference, 6, as the inked width.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Grey values run from 0 for black to 255 for white, so the pale edge pixels of
            // smoothed letters do not count as ink. The label and its twin are measured by the
            // same threshold, which keeps their widths comparable.
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                // One dark pixel settles the column, so the rest of its rows need no look.
                break;
            }
        }
    }
    return {first, last};
}

// How wide the label's text is inked when it has room to spare on both
// sides: the same label, wider by a margin that nothing can reach.
int unclippedInkWidth(const QLabel *label)
{
    // Everything that affects how the text is laid out is copied: direction, font, format,
    // wrapping, alignment and interaction flags. If one were left out, the twin could break its
    // lines elsewhere and the two ink widths would differ without anything being clipped.
    QLabel twin;
    twin.setLayoutDirection(label->layoutDirection());
    twin.setFont(label->font());
    twin.setTextFormat(label->textFormat());
    twin.setWordWrap(label->wordWrap());
    twin.setAlignment(label->alignment());
    twin.setTextInteractionFlags(label->textInteractionFlags());
    twin.setText(label->text());
    constexpr int margin = 40;
    twin.setContentsMargins(margin, 0, margin, 0);
    // The width grows by both margins so that the room for the text stays the same and lines wrap
    // alike. A label 200 pixels wide gives a twin of 280, of which 40 on each side are margin and
    // 200 are left for the text.
    twin.resize(label->width() + 2 * margin, label->height());
    const QPair<int, int> ink = inkColumns(twin.grab().toImage());
    // A label without ink gives -1 minus -1, that is 0, here and in the caller's own measurement.
    // The caller therefore checks that there is ink before it compares.
    return ink.second - ink.first;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void objectNames();
    void texts_data();
    void texts();
    void richTextHints();
    void layoutProperties();
    void startState();
    void showTimer_data();
    void showTimer();
    void aboutText();
    void tabCloseRule();
    void fonts();
    void naskhFaceIsReal();
    void icons_data();
    void icons();
    void unusableDatabase_data();
    void unusableDatabase();
    void programStartsAndSeeds();

    void shortLabel_data();
    void shortLabel();
    void longNameOpensCut();
    void hostileTexts_data();
    void hostileTexts();
    void boundedRichText_data();
    void boundedRichText();
    void deepAboutText();
    void ownResourcesLoad_data();
    void ownResourcesLoad();
    void linkClicks_data();
    void linkClicks();
    void paragraphDirection_data();
    void paragraphDirection();
    void latinCompanion_data();
    void latinCompanion();
    void minimumSize();
    void noClippedLabel_data();
    void noClippedLabel();
    void closeButtonsFromIndexThree();
    void zoom_data();
    void zoom();
    void toolkitSpeaksPersian();
    void programTextsInPersian_data();
    void programTextsInPersian();
    void lockedAtStartLoadsWhole();
    void lockedPastTheWait();
};

// Runs once before the tests; when it fails, Qt Test runs none of them. Installing the translation
// here means that the comparisons of the program's own texts also show that the translation leaves
// them alone.
void TestMainWindow::initTestCase()
{
    // As at the program's start: the toolkit's own texts in Persian.
    QVERIFY(ToolkitTranslation::install());
}

// Searches for plain QObjects because the list also holds layouts, which are not widgets. A name
// that is not found is printed by the failure message.
void TestMainWindow::objectNames()
{
    WorkingDir dir;
    MainWindow window;
    const QStringList names{"centralWidget",
                            "verticalLayout_2",
                            "tabWidget",
                            "tab",
                            "verticalLayout_4",
                            "listWidget",
                            "label_6",
                            "tab_2",
                            "verticalLayout_5",
                            "textBrowser",
                            "tabSearch",
                            "verticalLayout_7",
                            "horizontalLayout",
                            "verticalLayout_6",
                            "label",
                            "lineEdit",
                            "pushButton",
                            "label_2",
                            "tableView",
                            "textBrowser_2",
                            "menuBar",
                            "mainToolBar",
                            "statusBar",
                            "dockWidget",
                            "dockWidgetContents",
                            "verticalLayout",
                            "toolBox",
                            "page",
                            "verticalLayout_3",
                            "page_2",
                            "verticalLayout_9",
                            "treeWidgetWeblog",
                            "label_7",
                            "page_3",
                            "verticalLayout_10",
                            "pushButtonUpdate",
                            "treeWidgetUpdate",
                            "widget",
                            "verticalLayout_11",
                            "progressBar",
                            "progressBarTotal",
                            "labelDown",
                            "pushButtonDownPic",
                            "page_4",
                            "verticalLayout_8",
                            "gridLayout",
                            "label_5",
                            "pushButtonAdd",
                            "label_4",
                            "pushButtonAddWeblog",
                            "label_3",
                            "pushButtonAddPic",
                            "label_8"};
    for (const QString &name : names)
        QVERIFY2(window.findChild<QObject *>(name), qPrintable(name));
    // findChild looks at descendants only, so the window's own name needs a check of its own.
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
}

// Each row names an object, one of its properties and the text expected there, which lets one test
// cover titles, captions and tool tips. A property the object does not have reads as an empty
// string, so the rows that expect an empty text rely on the property name being spelt correctly.
void TestMainWindow::texts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    QTest::newRow("title") << "MainWindow"
                           << "windowTitle" << QString::fromUtf8("نرم افزار Sorvand نسخه 0.2");
    QTest::newRow("label_6")
        << "label_6"
        << "text"
        << QString::fromUtf8(
               "تصاویر در اینجا کامل نیستند در قسمت به روز رسانی عکسهای جدید را مستقیما با نرم افزار دانلود نمایید");
    QTest::newRow("pushButton") << "pushButton"
                                << "text" << QString::fromUtf8("جستجو");
    QTest::newRow("label_2") << "label_2"
                             << "text" << QString::fromUtf8("تعداد نتایج: 0");
    QTest::newRow("pushButtonUpdate") << "pushButtonUpdate"
                                      << "text" << QString::fromUtf8("به روز رسانی لیست");
    QTest::newRow("labelDown") << "labelDown"
                               << "text"
                               << "TextLabel";
    QTest::newRow("pushButtonDownPic") << "pushButtonDownPic"
                                       << "text" << QString::fromUtf8("دانلود انتخاب شدها");
    QTest::newRow("label_5") << "label_5"
                             << "text" << QString::fromUtf8("ایجاد مطلب یا کتاب جدید");
    QTest::newRow("add tip")
        << "pushButtonAdd"
        << "toolTip"
        << QString::fromUtf8(
               "اگر شما هم میخواهید در توسعه این نرم افزار سهیم باشید با زدن این دکمه می توانید اینکار را انجام دهید\n"
               "بعد از باز شدن صفحه ساخت کتاب می توانید راهنمایی های لازم را مشاهد نمایید");
    QTest::newRow("pushButtonAdd") << "pushButtonAdd"
                                   << "text"
                                   << "";
    QTest::newRow("label_4") << "label_4"
                             << "text" << QString::fromUtf8("اضافه نمودن وبلاگ شما یا دوستان شما");
    QTest::newRow("pushButtonAddWeblog") << "pushButtonAddWeblog"
                                         << "text"
                                         << "";
    QTest::newRow("label_3") << "label_3"
                             << "text" << QString::fromUtf8("اضافه نمودن عکس");
    QTest::newRow("pushButtonAddPic") << "pushButtonAddPic"
                                      << "text"
                                      << "";
    QTest::newRow("label_8") << "label_8"
                             << "text"
                             << QString::fromUtf8("بعد از وارد کردن اطلاعات فایل(db)در کنار \nبرنامه را برای ما "
                                                  "بفرستید تا برای دیگران\nبه اشتراک بگذاریم.");
}

void TestMainWindow::texts()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QString, text);
    WorkingDir dir;
    MainWindow window;
    // The window is not among its own descendants, so its row has to be answered here; findChild
    // would return null for it.
    QObject *target = object == "MainWindow" ? &window : window.findChild<QObject *>(object);
    QVERIFY(target);
    QCOMPARE(target->property(property.toLatin1()).toString(), text);
}

void TestMainWindow::richTextHints()
{
    WorkingDir dir;
    MainWindow window;
    QLabel *weblogHint = window.findChild<QLabel *>("label_7");
    QVERIFY(weblogHint);
    QLabel *searchHint = window.findChild<QLabel *>("label");
    QVERIFY(searchHint);
    const auto paragraphs = [](const QString &html) {
        const QString head
            = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
              "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
              "p, li { white-space: pre-wrap; }\n"
              "</style></head><body style=\" font-family:'MS Shell Dlg 2'; font-size:8.25pt; font-weight:400; "
              "font-style:normal;\">\n";
        return head + html + "</body></html>";
    };
    const QString p = "<p dir='rtl' style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
                      "-qt-block-indent:0; text-indent:0px;\"><span style=\" font-size:8pt;\">%1</span></p>";
    QCOMPARE(searchHint->text(),
             paragraphs(p.arg(QString::fromUtf8("برای جستجوی چند واژه ")) + "\n"
                        + p.arg(QString::fromUtf8("بین واژه علامت / یا , بگذارید "))));
    QCOMPARE(weblogHint->text(),
             paragraphs(p.arg(QString::fromUtf8("در قسمت همکاری در توسعه نرم افزار میتوانید ")) + "\n"
                        + p.arg(QString::fromUtf8("وبلاگ خود را نیز به برنامه اضافه نمایید"))));
}

void TestMainWindow::layoutProperties()
{
    WorkingDir dir;
    MainWindow window;
    const auto find = [&window](const char *name) { return window.findChild<QObject *>(QLatin1String(name)); };
    auto *tabs = qobject_cast<QTabWidget *>(find("tabWidget"));
    auto *gallery = qobject_cast<QListWidget *>(find("listWidget"));
    auto *searchButton = qobject_cast<QPushButton *>(find("pushButton"));
    auto *query = qobject_cast<QLineEdit *>(find("lineEdit"));
    auto *hits = qobject_cast<QTableView *>(find("tableView"));
    auto *weblogs = qobject_cast<QTreeWidget *>(find("treeWidgetWeblog"));
    auto *dock = qobject_cast<QDockWidget *>(find("dockWidget"));
    auto *addWeblog = qobject_cast<QPushButton *>(find("pushButtonAddWeblog"));
    auto *add = qobject_cast<QPushButton *>(find("pushButtonAdd"));
    auto *addPic = qobject_cast<QPushButton *>(find("pushButtonAddPic"));
    auto *central = qobject_cast<QLayout *>(find("verticalLayout_2"));
    auto *searchRow = qobject_cast<QLayout *>(find("horizontalLayout"));
    auto *grid = qobject_cast<QGridLayout *>(find("gridLayout"));
    auto *toolBox = qobject_cast<QToolBox *>(find("toolBox"));
    for (const QObject *found :
         std::initializer_list<const QObject *>{tabs, gallery, searchButton, query, hits, weblogs, dock, addWeblog, add,
                                                addPic, central, searchRow, grid, toolBox})
        QVERIFY(found);
    QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(tabs->iconSize(), QSize(32, 32));
    QVERIFY(tabs->tabsClosable());
    QCOMPARE(gallery->iconSize(), QSize(100, 100));
    QCOMPARE(gallery->viewMode(), QListView::IconMode);
    QCOMPARE(gallery->spacing(), 2);
    QCOMPARE(gallery->batchSize(), 80);
    QCOMPARE(searchButton->minimumSize(), QSize(100, 50));
    QCOMPARE(searchButton->maximumSize(), QSize(100, 50));
    QCOMPARE(query->maximumWidth(), 300);
    QCOMPARE(hits->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(weblogs->isHeaderHidden());
    QCOMPARE(weblogs->headerItem()->text(0), QStringLiteral("1"));
    QCOMPARE(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    QCOMPARE(dock->minimumSize(), QSize(300, 247));
    QCOMPARE(addWeblog->maximumSize(), QSize(40, 40));
    QCOMPARE(add->maximumWidth(), 40);
    // Ctrl+A is everyone's select-all; the button must not take it.
    QVERIFY(add->shortcut().isEmpty());
    QCOMPARE(central->spacing(), 6);
    QCOMPARE(central->contentsMargins(), QMargins(11, 11, 11, 11));
    QCOMPARE(searchRow->contentsMargins(), QMargins(0, 0, 0, 0));
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(addPic), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column}), QList<int>({2, 0}));
    QCOMPARE(toolBox->count(), 6);
    QCOMPARE(toolBox->itemText(0), QString::fromUtf8("مطالب"));
    QCOMPARE(toolBox->itemText(1), QString::fromUtf8("وبلاگهای Sorvand"));
    QCOMPARE(toolBox->itemText(2), QString::fromUtf8("دریافت آخرین فایلهای برنامه ،عکس ها و مطالب"));
    QCOMPARE(toolBox->itemText(3), QString::fromUtf8("همکاری در توسعه نرم افزار (افزودن وبلاگ،عکس،مطلب)"));
    QCOMPARE(toolBox->itemText(4), QString::fromUtf8("نشانک‌ها"));
    QCOMPARE(toolBox->itemText(5), QString::fromUtf8("یادداشت‌ها"));
    QCOMPARE(tabs->tabText(0), QString::fromUtf8("تصاویر"));
    QCOMPARE(tabs->tabText(2), QString::fromUtf8("جستجو"));
}

void TestMainWindow::startState()
{
    WorkingDir dir;
    MainWindow window;
    QWidget *progressPanel = window.findChild<QWidget *>("widget");
    QVERIFY(progressPanel);
    QDockWidget *dock = window.findChild<QDockWidget *>("dockWidget");
    QVERIFY(dock);
    QTreeWidget *updateList = window.findChild<QTreeWidget *>("treeWidgetUpdate");
    QVERIFY(updateList);
    QToolBox *toolBox = window.findChild<QToolBox *>("toolBox");
    QVERIFY(toolBox);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QCOMPARE(window.appVersion(), 2);
    QCOMPARE(window.dbFileName(), QStringLiteral("db"));
    QVERIFY(!window.updatePage()->updaterPending());
    QVERIFY(window.windowState() & Qt::WindowMaximized);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(toolBox->currentIndex(), 0);
    QVERIFY(progressPanel->isHidden());
    QVERIFY(dock->titleBarWidget());
    // The update list shows its one column; the entries behind the rows
    // are the update page's, not hidden columns.
    QCOMPARE(updateList->columnCount(), 1);
    QVERIFY(updateList->isHeaderHidden());
    const QString sheet = window.styleSheet();
    QVERIFY(sheet.contains("QToolBox\n{\nicon-size: 30px;\n}"));
    QVERIFY(sheet.contains("background-image: url(:bg2.png);"));
    QVERIFY(QFile::exists("db"));
}

// The first timeout counts from the timer's creation: a window built for
// longer than the interval is shown at the next turn of the loop, a quick one
// when the interval is up; later timeouts come one interval apart.
void TestMainWindow::showTimer_data()
{
    // The second row sleeps 100 ms longer than the interval, so that the first timeout is already
    // overdue when begin() is called.
    QTest::addColumn<int>("buildingMs");
    QTest::addColumn<bool>("dueAtOnce");
    QTest::newRow("quick construction") << 0 << false;
    QTest::newRow("long construction") << ShowTimer::IntervalMs + 100 << true;
}

void TestMainWindow::showTimer()
{
    QFETCH(int, buildingMs);
    QFETCH(bool, dueAtOnce);
    QWidget window;
    QWidget splash;
    splash.show();
    ShowTimer timer;
    // Sleeping without running the event loop stands in for a slow window constructor: time
    // passes, but no timeout can be delivered meanwhile.
    QTest::qSleep(buildingMs);
    timer.begin(&window, &splash);
    QVERIFY(timer.isActive());
    if (dueAtOnce)
        QCOMPARE(timer.interval(), 0);
    else
        QVERIFY(timer.interval() > ShowTimer::IntervalMs / 2);
    // begin() only schedules the showing; the window has to stay hidden until the event loop runs,
    // which the next check lets happen.
    QVERIFY(!window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 5000);
    QVERIFY(splash.isHidden());
    // After the first, shortened timeout the timer is back at its full interval and goes on
    // running.
    QCOMPARE(timer.interval(), ShowTimer::IntervalMs);
    QVERIFY(timer.isActive());
}

void TestMainWindow::aboutText()
{
    WorkingDir dir;
    MainWindow window;
    ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
    QVERIFY(readingPane);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QCOMPARE(tabs->tabText(1), QString::fromUtf8("درباره نرم افزار"));
    const QString stored = window.connection()->selectValue("Select Text From table1Value Where idText ='522442373';");
    QVERIFY(!stored.isEmpty());
    QCOMPARE(readingPane->toPlainText(), stored);
    QVERIFY(window.connection()->errors.isEmpty());
}

void TestMainWindow::tabCloseRule()
{
    WorkingDir dir;
    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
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
    QLabel *galleryNote = window.findChild<QLabel *>("label_6");
    QVERIFY(galleryNote);
    QToolBox *toolBox = window.findChild<QToolBox *>("toolBox");
    QVERIFY(toolBox);
    ReadingPane *hitPane = window.findChild<ReadingPane *>("textBrowser_2");
    QVERIFY(hitPane);
    ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
    QVERIFY(readingPane);
    QCOMPARE(galleryNote->font().family(), AppFonts::family());
    QCOMPARE(galleryNote->font().pixelSize(), 10);
    QCOMPARE(toolBox->font().pixelSize(), 10);
    QCOMPARE(readingPane->font().pixelSize(), 14);
    QCOMPARE(hitPane->font().pixelSize(), 14);
    QCOMPARE(hitPane->font().family(), AppFonts::family());
}

// The family name must resolve to a face that really draws Arabic script,
// not to whatever the system substitutes.
void TestMainWindow::naskhFaceIsReal()
{
    WorkingDir dir;
    MainWindow window;
    ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
    QVERIFY(readingPane);
    const QFont font = readingPane->font();
    const QString family = QFontInfo(font).family();
    QVERIFY2(family.contains("Naskh"), qPrintable(family));
    QVERIFY(QRawFont::fromFont(font).supportsCharacter(QChar(0x0639)));
}

void TestMainWindow::icons_data()
{
    // The sizes are those of the pictures compiled into the program. Names occur with and without
    // a slash after the colon, and both forms have to lead to the resource.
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
    // A path that does not resolve gives a null image and not an error, hence the separate check
    // before the size.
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

// The window still comes up with its tabs and says that the library could
// not be read; the failures are recorded.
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
    ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
    QVERIFY(readingPane);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QVERIFY(!window.connection()->errors.isEmpty());
    QCOMPARE(tabs->count(), 3);
    // Said in the reading pane, in front, rather than an empty tree.
    QCOMPARE(readingPane->toPlainText(), unreadableMessage);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(window.treeModel()->rowCount(), 1);
}

// The real program, offscreen in a new folder: it seeds its library and stays up.
void TestMainWindow::programStartsAndSeeds()
{
    WorkingDir dir;
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(SORVAND_BINARY), {});
    QVERIFY2(program.waitForStarted(), qPrintable(startFailure(program)));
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

void TestMainWindow::shortLabel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    // With N as the limit, a name of N characters stays whole, while N + 1 characters become the
    // first N - 1 and an ellipsis, which is N again.
    const QString limit(DisplayText::MaxLabelLength, QLatin1Char('a'));
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("empty") << QString() << QString();
    // The emoji takes two UTF-16 units, at positions N - 2 and N - 1. Keeping N - 1 units would
    // leave half of it, so the cut moves back by one and the label is N - 2 letters and the
    // ellipsis, one short of the limit.
    QTest::newRow("short Persian") << QString::fromUtf8("درس صبر") << QString::fromUtf8("درس صبر");
    QTest::newRow("at the limit") << limit << limit;
    QTest::newRow("one over") << limit + "b" << limit.left(DisplayText::MaxLabelLength - 1) + ellipsis;
    QTest::newRow("one megabyte") << QString(1 << 20, QChar(0x0646)) + "end"
                                  << QString(DisplayText::MaxLabelLength - 1, QChar(0x0646)) + ellipsis;
    // A character outside the basic plane standing across the cut goes whole.
    QTest::newRow("pair at the cut") << QString(DisplayText::MaxLabelLength - 2, QLatin1Char('a'))
            + QString::fromUtf8("😀 tail")
                                     << QString(DisplayText::MaxLabelLength - 2, QLatin1Char('a')) + ellipsis;
}

void TestMainWindow::shortLabel()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    const QString cut = DisplayText::shortLabel(name);
    QCOMPARE(cut, label);
    QVERIFY(cut.size() <= DisplayText::MaxLabelLength);
    QVERIFY(QString::fromUtf8(cut.toUtf8()) == cut); // no lone surrogate
}

// A stored name of a megabyte labels tab 1 cut short and stays whole in
// the tab's tool tip.
void TestMainWindow::longNameOpensCut()
{
    WorkingDir dir;
    MainWindow window;
    ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
    QVERIFY(readingPane);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    const QString name = QString(1 << 20, QChar(0x0633)) + QString::fromUtf8(" پایان");
    QCOMPARE(window.connection()->exec(
                 "INSERT INTO table1 VALUES('777'," + DBConnection::quote(name)
                     + ",0,1,'',99,'',''); INSERT INTO table1Value VALUES('777','777','متن بلند','','');",
                 "ok"),
             QStringLiteral("ok"));
    window.treeModel()->reload();
    QModelIndex item;
    for (int row = 0; row < window.treeModel()->rowCount(); ++row)
        if (window.treeModel()->index(row, 1).data().toString() == QLatin1String("777"))
            item = window.treeModel()->index(row, 0);
    QVERIFY(item.isValid());
    window.treeView()->setCurrentIndex(item);
    window.treeEvent();
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->tabText(1), DisplayText::shortLabel(name));
    QCOMPARE(tabs->tabToolTip(1), name);
    QCOMPARE(readingPane->toPlainText(), QString::fromUtf8("متن بلند"));
}

void TestMainWindow::hostileTexts_data()
{
    QTest::addColumn<QString>("paneName");
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    // The placeholders stand for values known only while the test runs: %1 the working folder, %2
    // the port of the test's server, %3 the picture in base64. The markup and the address asked
    // for afterwards are filled in the same way, so they name the same thing.
    const struct
    {
        const char *name;
        const char *html;
        int type;
        const char *url;
    } cases[] = {
        {"device", "<p>x</p><img src=\"/dev/zero\">", QTextDocument::ImageResource, "/dev/zero"},
        {"fifo", "<img src=\"%1/fifo\">", QTextDocument::ImageResource, "%1/fifo"},
        {"absolute path", "<img src=\"%1/picture.png\">", QTextDocument::ImageResource, "%1/picture.png"},
        {"relative path", "<img src=\"picture.png\">", QTextDocument::ImageResource, "picture.png"},
        {"file url", "<img src=\"file://%1/picture.png\">", QTextDocument::ImageResource, "file://%1/picture.png"},
        {"http image", "<img src=\"http://127.0.0.1:%2/picture.png\">", QTextDocument::ImageResource,
         "http://127.0.0.1:%2/picture.png"},
        {"inline data", "<img src=\"data:image/png;base64,%3\">", QTextDocument::ImageResource,
         "data:image/png;base64,%3"},
        {"table background", "<table background=\"%1/picture.png\"><tr><td>x</td></tr></table>",
         QTextDocument::ImageResource, "%1/picture.png"},
        {"style sheet",
         "<html><head><link rel=\"stylesheet\" href=\"%1/style.css\"></head><body><p>x</p></body></html>",
         QTextDocument::StyleSheetResource, "%1/style.css"},
    };
    // Nine cases for two panes give 18 rows, each named after its pane and its case.
    for (const char *paneName : {"textBrowser", "textBrowser_2"})
        for (const auto &c : cases)
            QTest::addRow("%s %s", paneName, c.name) << paneName << c.html << c.type << c.url;
}

// Stored texts that name files, devices or addresses: the pane reads and
// fetches none of them, answers at once and still shows the text.
// Markup the panes would take minutes to lay out is shown as its plain text;
// markup within the bounds keeps its formatting.
void TestMainWindow::boundedRichText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rich");
    QTest::addColumn<QString>("shown");
    const auto nested = [](const QString &tag, int depth, const QString &inner) {
        return QString("<%1>").arg(tag).repeated(depth) + inner + QString("</%1>").arg(tag).repeated(depth);
    };
    QTest::newRow("shallow markup") << "<p><b>bold</b> word</p>" << true << "bold word";
    QTest::newRow("nested to the bound") << nested("span", ReadingPane::MaxNesting - 1, "<b>inner</b>") << true
                                         << "inner";
    QTest::newRow("nested past the bound")
        << nested("span", ReadingPane::MaxNesting, "<b>inner</b>") << false << "inner";
    QTest::newRow("deeply nested") << nested("div", 20000, "inner") << false << "inner";
    QTest::newRow("deeply nested, never closed") << QString("<font>").repeated(200000) + "inner" << false << "inner";
    // Flattened to one paragraph longer than a pane lays out whole: broken.
    QTest::newRow("many elements") << "<p>" + QString("<b>x</b>").repeated(ReadingPane::MaxElements) + "</p>" << false
                                   << ShownText::bounded(QString("x").repeated(ReadingPane::MaxElements)).text;
    QTest::newRow("elements to the bound") << "<p>" + QString("<b>x</b>").repeated(ReadingPane::MaxElements - 1)
            + "</p>" << true << QString("x").repeated(ReadingPane::MaxElements - 1);
    QTest::newRow("paragraphs and breaks do not nest")
        << "<p>one<br>two" + QString("<p>p").repeated(500) << true << "one\ntwo" + QString("\np").repeated(500);
    QTest::newRow("flattened text keeps its letters")
        << nested("i", 1000, "&lt;a&gt; &amp; &#1587;&#x644; a < b<br/>line <!-- note --> end") << false
        << QString::fromUtf8("<a> & سل a < b\nline end");
    QTest::newRow("flattened text drops style and script")
        << nested("i", 1000, "<style>p{}</style>seen<script>x()</script>") << false << "seen";
}

void TestMainWindow::boundedRichText()
{
    QFETCH(QString, text);
    QFETCH(bool, rich);
    QFETCH(QString, shown);
    // The pane works without a window or a library, so the bounds are tested on it alone.
    ReadingPane pane;
    pane.resize(400, 300);
    pane.setText(text);
    // Laid out as the pane on screen would be.
    pane.document()->setTextWidth(380);
    QCOMPARE(pane.toPlainText(), shown);
    // Plain text carries no character formats: nothing bold in it.
    bool bold = false;
    // Walks the formatted pieces of each paragraph, because toPlainText() reads the same whether
    // the text was kept rich or flattened. The bold format is what tells the two apart.
    for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            bold = bold || it.fragment().charFormat().fontWeight() >= QFont::Bold;
    }
    // Bold is expected just where the markup was kept and holds a <b>. Rows such as the unclosed
    // paragraphs are rich without one, so for them nothing bold is right as well.
    QCOMPARE(bold, rich && text.contains("<b>"));
}

// The about text is shown while the window is built: deep markup in a
// received library must not hang every start.
void TestMainWindow::deepAboutText()
{
    WorkingDir dir;
    {
        seedLibrary("db");
        DBConnection db("db");
        const QString deep = QString("<div>").repeated(20000) + "about" + QString("</div>").repeated(20000);
        QVERIFY(db.run("UPDATE table1Value SET Text = " + DBConnection::quote(deep) + " WHERE idText = '522442373';"));
    }
    MainWindow window;
    ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
    QVERIFY(readingPane);
    QCOMPARE(readingPane->toPlainText(), QStringLiteral("about"));
    QVERIFY(window.connection()->errors.isEmpty());
}

void TestMainWindow::hostileTexts()
{
    QFETCH(QString, paneName);
    QFETCH(QString, html);
    QFETCH(int, type);
    QFETCH(QString, url);
    WorkingDir dir;
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save("picture.png"));
    QFile style("style.css");
    QVERIFY(style.open(QIODevice::WriteOnly));
    style.write("p { font-size: 90px; }");
    style.close();
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    connect(&server, &QTcpServer::newConnection, &server, [&] { ++connections; });
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    const auto fill = [&](QString text) {
        return text.replace("%1", dir.path())
            .replace("%2", QString::number(server.serverPort()))
            .replace("%3", QString::fromLatin1(png.toBase64()));
    };

    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    ReadingPane *reader = pane(window, paneName);
    QVERIFY(reader);
    window.resize(window.minimumSize());
    tabs->setCurrentIndex(tabOf(paneName));
    reader->setText(fill(html));
    reader->grab(); // lays out and paints, which is when pictures load
    QTest::qWait(50);

    const QVariant loaded = reader->document()->resource(type, QUrl(fill(url)));
    QVERIFY(loaded.toByteArray().isEmpty());
    QVERIFY(loaded.toString().isEmpty());
    const QImage image = loaded.value<QImage>();
    QVERIFY(image.width() <= 1 && image.height() <= 1);
    QCOMPARE(connections, 0);
    // Neither the 200 pixel picture nor the 90 pixel style shows.
    QVERIFY2(reader->document()->size().height() < 120,
             qPrintable(QString::number(reader->document()->size().height())));
    QVERIFY(reader->source().isEmpty());
}

void TestMainWindow::ownResourcesLoad_data()
{
    QTest::addColumn<QString>("paneName");
    QTest::addColumn<QString>("src");
    for (const char *paneName : {"textBrowser", "textBrowser_2"}) {
        // The same picture by both spellings of a resource address. This is the counterpart of
        // hostileTexts: refusing every picture would pass there and fail here.
        QTest::addRow("%s colon", paneName) << paneName << ":/page.png";
        QTest::addRow("%s qrc", paneName) << paneName << "qrc:/page.png";
    }
}

// The program's compiled-in pictures still show in a stored text.
void TestMainWindow::ownResourcesLoad()
{
    QFETCH(QString, paneName);
    QFETCH(QString, src);
    WorkingDir dir;
    MainWindow window;
    ReadingPane *reader = pane(window, paneName);
    reader->setText("<p><img src=\"" + src + "\"></p>");
    reader->grab();
    // page.png is 48 by 48 pixels, as the icons test states, so a document lower than that cannot
    // contain it.
    QVERIFY(reader->document()->size().height() >= 48);
    const QImage image = reader->document()->resource(QTextDocument::ImageResource, QUrl(src)).value<QImage>();
    QCOMPARE(image.size(), QSize(48, 48));
}

void TestMainWindow::linkClicks_data()
{
    QTest::addColumn<QString>("paneName");
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opened");
    // Seven links for each pane, of which the two web links may leave the program. The capital
    // HTTPS checks that the scheme is compared without regard to case.
    for (const char *paneName : {"textBrowser", "textBrowser_2"}) {
        QTest::addRow("%s http", paneName) << paneName << "http://example.org/page" << true;
        QTest::addRow("%s https", paneName) << paneName << "HTTPS://example.org/a?b=1" << true;
        QTest::addRow("%s file", paneName) << paneName << "file:///etc/passwd" << false;
        QTest::addRow("%s absolute path", paneName) << paneName << "/etc/passwd" << false;
        QTest::addRow("%s relative", paneName) << paneName << "other.html" << false;
        QTest::addRow("%s mail", paneName) << paneName << "mailto:someone@example.org" << false;
        QTest::addRow("%s anchor", paneName) << paneName << "#end" << false;
    }
}

// A click on a link never navigates the pane; only web links go to the
// desktop's browser.
void TestMainWindow::linkClicks()
{
    QFETCH(QString, paneName);
    QFETCH(QString, href);
    QFETCH(bool, opened);
    WorkingDir dir;
    writeFile("other.html", "<p>OTHER PAGE</p>");
    UrlCatcher desktop({"http", "https", "file", "mailto"});

    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    showActive(window);
    tabs->setCurrentIndex(tabOf(paneName));
    ReadingPane *reader = pane(window, paneName);
    reader->setText(
        QString::fromUtf8("<p>پیش از <a href=\"%1\">پیوند خواندنی</a> پس از</p><p><a name=\"end\">پایان</a></p>")
            .arg(href));
    const QString shown = reader->toPlainText();
    QTextCursor inside(reader->document());
    inside.setPosition(QString::fromUtf8("پیش از پیو").size());
    const QPoint point = reader->cursorRect(inside).center();
    QCOMPARE(reader->anchorAt(point), href);
    QTest::mouseClick(reader->viewport(), Qt::LeftButton, {}, point);
    QTest::qWait(20);

    QCOMPARE(desktop.opened, opened ? QList<QUrl>{QUrl(href)} : QList<QUrl>{});
    QCOMPARE(reader->toPlainText(), shown);
    QVERIFY(reader->source().isEmpty());
}

void TestMainWindow::paragraphDirection_data()
{
    QTest::addColumn<QString>("paneName");
    QTest::addColumn<QString>("text");
    // Under the usual bidirectional rule the first strong letter decides a paragraph's direction,
    // so a sentence starting with "Sorvand" would run left to right. Plain and marked-up texts are
    // both tried, some with a second paragraph, since the direction has to hold for each of them.
    for (const char *paneName : {"textBrowser", "textBrowser_2"}) {
        QTest::addRow("%s plain Latin", paneName)
            << paneName << QString::fromUtf8("Sorvand یک کتاب‌خوان است.");
        QTest::addRow("%s plain digit", paneName) << paneName << QString::fromUtf8("12 کتاب\nدوم");
        QTest::addRow("%s rich Latin", paneName) << paneName << QString::fromUtf8("<p>Sorvand <b>نرم افزار</b>.</p>");
        QTest::addRow("%s rich document", paneName)
            << paneName << QString::fromUtf8("<html><body><p>2026 سال</p><p>Qt و SQLite</p></body></html>");
    }
}

// A paragraph that starts with a Latin word or a digit still reads right
// to left: it starts at the right edge of the pane.
void TestMainWindow::paragraphDirection()
{
    QFETCH(QString, paneName);
    QFETCH(QString, text);
    WorkingDir dir;
    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    showActive(window);
    tabs->setCurrentIndex(tabOf(paneName));
    ReadingPane *reader = pane(window, paneName);
    reader->setText(text);
    for (QTextBlock block = reader->document()->firstBlock(); block.isValid(); block = block.next()) {
        QCOMPARE(block.textDirection(), Qt::RightToLeft);
        const QRect start = reader->cursorRect(QTextCursor(block));
        QVERIFY2(start.x() > reader->viewport()->width() * 3 / 4,
                 qPrintable(QString("%1 of %2").arg(start.x()).arg(reader->viewport()->width())));
    }
}

void TestMainWindow::latinCompanion_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("reading pane") << "textBrowser" << 14;
    QTest::newRow("search pane") << "textBrowser_2" << 14;
    QTest::newRow("interface") << "label_6" << 10;
}

// Latin words in Persian text are drawn by the Noto Sans face, whose
// capitals stand as high as the Naskh's own digits.
void TestMainWindow::latinCompanion()
{
    QFETCH(QString, widget);
    QFETCH(int, pixelSize);
    WorkingDir dir;
    MainWindow window;
    const QFont font = window.findChild<QWidget *>(widget)->font();
    QCOMPARE(font.pixelSize(), pixelSize);
    // One line holding Persian, Latin capitals and a digit makes the font system choose a face for
    // each part. The glyph runs can be read only after the line was created between beginLayout()
    // and endLayout().
    QTextLayout layout(QString::fromUtf8("نرم افزار Sorvand HH 1"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QRawFont latin, naskh;
    // A run has one face, so sorting the runs by family name yields the two faces in use. Either
    // stays invalid when no run used it, which the checks below turn into a failure.
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont face = run.rawFont();
        if (face.familyName() == AppFonts::latinFamily())
            latin = face;
        else if (face.familyName().contains("Naskh", Qt::CaseInsensitive))
            naskh = face;
    }
    QVERIFY(latin.isValid());
    QVERIFY(naskh.isValid());
    QCOMPARE(latin.pixelSize(), qreal(pixelSize));
    QCOMPARE(naskh.pixelSize(), qreal(pixelSize));
    // Measures the outline of the glyph itself, not the font's nominal metrics, since it is the
    // drawn height that has to match.
    const auto height = [](const QRawFont &face, QChar c) {
        const QList<quint32> glyphs = face.glyphIndexesForString(QString(c));
        return face.pathForGlyph(glyphs.value(0)).boundingRect().height();
    };
    const qreal capital = height(latin, 'H');
    const qreal digit = height(naskh, '1');
    // With two missing outlines both heights would be 0 and the comparison after this would pass.
    QVERIFY(digit > 0);
    // The tolerance is a tenth of the digit's height: for a digit 7 pixels high, a capital between
    // 6.3 and 7.7 is accepted.
    QVERIFY2(qAbs(capital - digit) <= 0.1 * digit, qPrintable(QString("%1 against %2").arg(capital).arg(digit)));
}

// The window cannot be made smaller than a size at which the dock and the
// tabs keep their content.
void TestMainWindow::minimumSize()
{
    WorkingDir dir;
    MainWindow window;
    QDockWidget *dock = window.findChild<QDockWidget *>("dockWidget");
    QVERIFY(dock);
    QVERIFY(window.minimumWidth() > 0 && window.minimumHeight() > 0);
    QVERIFY(window.minimumSize().width() <= 1366 && window.minimumSize().height() <= 800 - 40);
    window.showNormal();
    window.resize(500, 350);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), window.minimumSize());
    QVERIFY(dock->width() >= dock->minimumWidth());
    QCOMPARE(dock->visibleRegion().boundingRect(), dock->rect());
}

void TestMainWindow::noClippedLabel_data()
{
    QTest::addColumn<QSize>("grow");
    QTest::newRow("minimum") << QSize(0, 0);
    QTest::newRow("a little larger") << QSize(90, 70);
    QTest::newRow("wide and low") << QSize(500, 0);
    // A negative size is a marker, not a growth: the test then uses 1366 by 800 itself. The other
    // rows are added to the window's minimum size.
    QTest::newRow("1366 x 800") << QSize(-1, -1);
}

// Every label of every tab and tool box page shows all of its text: it
// is as large as it needs, wholly visible, and inks as wide as it does
// with room to spare.
void TestMainWindow::noClippedLabel()
{
    QFETCH(QSize, grow);
    WorkingDir dir;
    MainWindow window;
    QToolBox *toolBox = window.findChild<QToolBox *>("toolBox");
    QVERIFY(toolBox);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    window.showNormal();
    window.resize(grow.width() < 0 ? QSize(1366, 800) : window.minimumSize() + grow);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int checked = 0;
    for (int tab = 0; tab < 3; ++tab) {
        for (int page = 0; page < toolBox->count(); ++page) {
            tabs->setCurrentIndex(tab);
            toolBox->setCurrentIndex(page);
            QTest::qWait(20);
            const QList<QLabel *> labels = window.findChildren<QLabel *>();
            for (QLabel *label : labels) {
                if (!label->isVisible())
                    continue;
                const QString where = QString("%1 on tab %2, page %3: %4 x %5")
                                          .arg(label->objectName())
                                          .arg(tab)
                                          .arg(page)
                                          .arg(label->width())
                                          .arg(label->height());
                const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                              : label->sizeHint().height();
                QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(where));
                QVERIFY2(label->height() >= needed, qPrintable(where));
                QVERIFY2(label->visibleRegion().boundingRect() == label->rect(), qPrintable(where));
                const QPair<int, int> ink = inkColumns(label->grab().toImage());
                QVERIFY2(ink.first >= 0, qPrintable(where));
                QCOMPARE(ink.second - ink.first, unclippedInkWidth(label));
                ++checked;
            }
        }
    }
    QVERIFY(checked >= 20);
    // The tool box captions too.
    const QList<QAbstractButton *> captions = toolBox->findChildren<QAbstractButton *>("qt_toolbox_toolboxbutton");
    QCOMPARE(captions.size(), toolBox->count());
    for (const QAbstractButton *caption : captions)
        QVERIFY2(caption->width() >= caption->sizeHint().width(), qPrintable(caption->text()));
}

// The three permanent tabs show no close button; viewer tabs do, and it
// closes them.
void TestMainWindow::closeButtonsFromIndexThree()
{
    WorkingDir dir;
    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QTabBar *bar = tabs->tabBar();
    tabs->addTab(new QWidget, "viewer");
    tabs->addTab(new QWidget, "second viewer");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto closeButton = [bar](int index) {
        QWidget *left = bar->tabButton(index, QTabBar::LeftSide);
        return left ? left : bar->tabButton(index, QTabBar::RightSide);
    };
    for (int index = 0; index < 3; ++index)
        QVERIFY2(!closeButton(index), qPrintable(QString::number(index)));
    for (int index = 3; index < 5; ++index) {
        QVERIFY(closeButton(index));
        QVERIFY(closeButton(index)->isVisible());
    }
    auto *close = qobject_cast<QAbstractButton *>(closeButton(3));
    QVERIFY(close);
    close->click();
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(3), QStringLiteral("second viewer"));
}

void TestMainWindow::zoom_data()
{
    QTest::addColumn<QString>("paneName");
    QTest::newRow("reading pane") << "textBrowser";
    QTest::newRow("search pane") << "textBrowser_2";
}

// Ctrl with the wheel and the zoom keys change the text size of the pane
// in front, step by step and within bounds; Ctrl+0 returns to 14 pixels.
void TestMainWindow::zoom()
{
    QFETCH(QString, paneName);
    WorkingDir dir;
    MainWindow window;
    QLineEdit *query = window.findChild<QLineEdit *>("lineEdit");
    QVERIFY(query);
    QLabel *galleryNote = window.findChild<QLabel *>("label_6");
    QVERIFY(galleryNote);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    showActive(window);
    tabs->setCurrentIndex(tabOf(paneName));
    ReadingPane *reader = pane(window, paneName);
    ReadingPane *other = pane(window, paneName == "textBrowser" ? "textBrowser_2" : "textBrowser");
    reader->setPlainText(QString::fromUtf8("متن\n").repeated(200));
    QCOMPARE(reader->pixelSize(), 14);

    const auto wheel = [reader](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at = reader->viewport()->rect().center();
        QWheelEvent event(at, reader->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(reader->viewport(), &event);
    };
    const auto key = [&window](int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(&window, Qt::Key(key), modifiers);
    };

    wheel(120, Qt::ControlModifier);
    QCOMPARE(reader->pixelSize(), 16);
    wheel(60, Qt::ControlModifier);
    QCOMPARE(reader->pixelSize(), 16);
    wheel(60, Qt::ControlModifier);
    QCOMPARE(reader->pixelSize(), 18);
    wheel(-120, Qt::ControlModifier);
    QCOMPARE(reader->pixelSize(), 16);
    wheel(-120, Qt::NoModifier);
    QCOMPARE(reader->pixelSize(), 16);

    key(Qt::Key_Plus);
    QCOMPARE(reader->pixelSize(), 18);
    key(Qt::Key_Equal);
    QCOMPARE(reader->pixelSize(), 20);
    key(Qt::Key_Minus);
    QCOMPARE(reader->pixelSize(), 18);
    key(Qt::Key_0);
    QCOMPARE(reader->pixelSize(), ReadingPane::DefaultPixelSize);

    for (int i = 0; i < 30; ++i)
        key(Qt::Key_Plus);
    QCOMPARE(reader->pixelSize(), ReadingPane::MaximumPixelSize);
    for (int i = 0; i < 30; ++i)
        wheel(-120, Qt::ControlModifier);
    QCOMPARE(reader->pixelSize(), ReadingPane::MinimumPixelSize);
    QCOMPARE(reader->font().family(), AppFonts::family());

    // The pane on the hidden tab and the interface's own texts keep theirs.
    QCOMPARE(other->pixelSize(), 14);
    QCOMPARE(galleryNote->font().pixelSize(), 10);
    QCOMPARE(query->font().pixelSize(), 10);
}

void TestMainWindow::programTextsInPersian_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("persian");
    QTest::newRow("the downloader's box title") << "Downloader"
                                                << "HTTP" << QString::fromUtf8("دریافت فایل");
    QTest::newRow("a failed download") << "Downloader"
                                       << "Download failed: %1." << QString::fromUtf8("دریافت نشد: %1.");
    QTest::newRow("a file not saved") << "Downloader"
                                      << "Unable to save the file %1: %2."
                                      << QString::fromUtf8("فایل %1 ذخیره نشد: %2.");
    QTest::newRow("overwrite")
        << "Downloader"
        << "There already exists a file called %1 in the current directory. Overwrite?"
        << QString::fromUtf8("فایلی به نام %1 در پوشه‌ی کاری هست. جایگزین شود؟");
    QTest::newRow("redirect") << "Downloader"
                              << "Redirect to %1 ?"
                              << QString::fromUtf8(
                                     "سرور دریافت را به %1 می‌فرستد. دنبال شود؟");
    QTest::newRow("progress") << "Downloader"
                              << "%1 MB of %2 MB" << QString::fromUtf8("%1 از %2 مگابایت");
    QTest::newRow("next picture") << "WidgetImage"
                                  << "Next image" << QString::fromUtf8("تصویر بعدی");
    QTest::newRow("previous picture") << "WidgetImage"
                                      << "Previous image" << QString::fromUtf8("تصویر قبلی");
    QTest::newRow("actual size") << "WidgetImage"
                                 << "Actual size / fit to window" << QString::fromUtf8("اندازهٔ واقعی / اندازهٔ پنجره");
    QTest::newRow("the add dialog") << "AddDirSubDialog"
                                    << "Add a Contact" << QString::fromUtf8("افزودن");
    QTest::newRow("the ordering dialog") << "EditOrdering"
                                         << "Edit Sorting" << QString::fromUtf8("ترتیب");
    QTest::newRow("a share done") << "UpdatePage"
                                  << "%p%" << QString::fromUtf8("%p٪");
}

// The texts the code keeps in English reach the user in Persian, from the
// translation compiled into the program: in the code's own calls too.
void TestMainWindow::programTextsInPersian()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, persian);
    QCOMPARE(QCoreApplication::translate(context.toLatin1().constData(), source.toLatin1().constData()), persian);
    if (context == "Downloader" && source.contains("MB of"))
        QCOMPARE(Downloader::progressText(1572864, 123456789), QString::fromUtf8("1.5 از 117.7 مگابایت"));
    if (context == "WidgetImage") {
        WidgetImage viewer;
        QStringList tips;
        for (const QToolButton *button : viewer.findChildren<QToolButton *>())
            tips.append(button->toolTip());
        QVERIFY2(tips.contains(persian), qPrintable(tips.join(" | ")));
    }
    if (context == "UpdatePage") {
        WorkingDir dir;
        MainWindow window;
        auto *bar = window.findChild<QProgressBar *>("progressBar");
        QVERIFY(bar);
        bar->setRange(0, 4);
        bar->setValue(4);
        QCOMPARE(bar->text(), QString::fromUtf8("۱۰۰٪"));
    }
}

// The toolkit's own texts speak Persian; the program's texts are checked
// unchanged by the other tests of this program, which run translated too.
void TestMainWindow::toolkitSpeaksPersian()
{
    WorkingDir dir;
    MainWindow window;
    ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
    QVERIFY(readingPane);
    readingPane->setPlainText(QString::fromUtf8("متن"));
    readingPane->selectAll();
    const std::unique_ptr<QMenu> menu(readingPane->createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')));
    QVERIFY2(texts.contains(QString::fromUtf8("کپی")), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains(QString::fromUtf8("انتخاب همه")), qPrintable(texts.join(" | ")));
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QString::fromUtf8("بله"));
}

// Another program holds the library locked for two seconds while the
// window starts: the start waits and loads the library whole.
void TestMainWindow::lockedAtStartLoadsWhole()
{
    WorkingDir dir;
    seedLibrary(dir.filePath("db"));
    std::thread holder = holdLock(dir.filePath("db"), 2000);
    MainWindow window;
    ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
    QVERIFY(readingPane);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    holder.join();
    QVERIFY2(window.connection()->errors.isEmpty(), qPrintable(window.connection()->errors.join('\n')));
    QCOMPARE(window.treeModel()->rowCount(), 6);
    QCOMPARE(tabs->tabText(1), QString::fromUtf8("درباره نرم افزار"));
    QVERIFY(readingPane->toPlainText() != unreadableMessage);
    QVERIFY(!readingPane->toPlainText().isEmpty());
    QCOMPARE(tabs->currentIndex(), 0);
}

// Locked for longer than the connection waits: the reading pane says so
// instead of showing an empty library, and the connection waits again
// for later reads.
void TestMainWindow::lockedPastTheWait()
{
    WorkingDir dir;
    seedLibrary(dir.filePath("db"));
    std::thread holder = holdLock(dir.filePath("db"), DBConnection::BusyTimeoutMs + 1500);
    MainWindow window;
    ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
    QVERIFY(readingPane);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QCOMPARE(readingPane->toPlainText(), unreadableMessage);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(window.treeModel()->rowCount(), 1);
    QVERIFY(window.connection()->errors.last().contains("locked"));
    QCOMPARE(window.connection()->selectValue("SELECT count(*) FROM table1;"), QStringLiteral("134"));
    holder.join();
}

// Supplies main() with the QApplication that the widgets need. Since the test class is declared in
// a source file, the generated meta-object code has to be included after it.
QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
