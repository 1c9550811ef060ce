// The window on a real X server: keys and clicks sent through it with
// xdotool, so that the key events, the toolkit's shortcut matching and the
// painting are those of a real session (on most keyboards "+" is Shift with
// "="), and what is read back is what the server shows. Run by
// tests/support/under-xvfb.sh.

#include "app/MainWindow.h"
#include "app/ReaderPage.h"
#include "resources/InterfaceSize.h"
#include "search/ReadingPane.h"
#include "support/TestSupport.h"
#include "tree/DbTreeView.h"

#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        warnings.append(text);
}

} // namespace

class TestRealDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizeKeys();
    void selectionLeavesNoStrip();
    void tabsWholeAtTheLargestSize();
};

void TestRealDisplay::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run through tests/support/under-xvfb.sh)");
}

void TestRealDisplay::sizeKeys()
{
    WorkingDir dir;
    MainWindow window;
    window.showNormal();
    window.resize(1200, 700);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, 10000));
    window.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
    ReadingPane *pane = window.readerPage()->pane();
    pane->setFocus();
    QTRY_VERIFY(pane->hasFocus());
    QCOMPARE(window.interfaceSize(), 10);
    QCOMPARE(pane->pixelSize(), 14);
    qInstallMessageHandler(collect);

    struct Press
    {
        const char *keys;
        int interface;
        int zoom;
    };
    // Each press in turn, with the sizes after it.
    const QList<Press> presses{
        {"ctrl+shift+equal", 12, 14}, // Ctrl+Shift+=
        {"ctrl+shift+plus", 14, 14}, // Ctrl+Shift++, the same key
        {"ctrl+plus", 16, 14}, // "+" needs Shift: the same key again
        {"ctrl+equal", 16, 16}, // Ctrl+= zooms the reading pane
        {"ctrl+KP_Add", 16, 18}, // Ctrl++ on the keypad
        {"ctrl+minus", 16, 16},       {"ctrl+KP_Subtract", 16, 14}, {"ctrl+shift+minus", 14, 14},
        {"ctrl+equal", 14, 16},       {"ctrl+0", 14, 14},           {"ctrl+shift+0", 10, 14},
    };
    for (const Press &press : presses) {
        const int before = window.interfaceSize() + pane->pixelSize();
        QCOMPARE(QProcess::execute("xdotool", {"key", "--clearmodifiers", press.keys}), 0);
        const QString what = QString::fromLatin1(press.keys);
        if (press.interface + press.zoom != before)
            QTRY_VERIFY2_WITH_TIMEOUT(window.interfaceSize() + pane->pixelSize() != before, qPrintable(what), 5000);
        else
            QTest::qWait(200);
        QVERIFY2(window.interfaceSize() == press.interface,
                 qPrintable(what + ": interface " + QString::number(window.interfaceSize())));
        QVERIFY2(pane->pixelSize() == press.zoom, qPrintable(what + ": zoom " + QString::number(pane->pixelSize())));
    }
    qInstallMessageHandler(nullptr);
    QVERIFY2(!warnings.join('\n').contains("Ambiguous"), qPrintable(warnings.join('\n')));
}

// A tree row that loses the selection loses all of its mark, in its
// indentation too, without waiting for a full repaint.
void TestRealDisplay::selectionLeavesNoStrip()
{
    WorkingDir dir;
    MainWindow window;
    window.showNormal();
    window.resize(1200, 700);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, 10000));
    DbTreeView *tree = window.treeView();
    const QAbstractItemModel *rows = tree->QTreeView::model();
    const QModelIndex book = rows->index(0, 0);
    QTest::qWait(200);
    // The indentation beside the book's row, as the server shows it.
    const auto strip = [&] {
        const QRect item = tree->visualRect(book);
        const QRect indentation = tree->isRightToLeft()
            ? QRect(QPoint(item.right() + 1, item.top()), QPoint(tree->viewport()->width() - 1, item.bottom()))
            : QRect(QPoint(0, item.top()), QPoint(item.left() - 1, item.bottom()));
        const QPoint origin = tree->viewport()->mapToGlobal(indentation.topLeft());
        return window.screen()
            ->grabWindow(0, origin.x(), origin.y(), indentation.width(), indentation.height())
            .toImage();
    };
    const QImage plain = strip();
    const auto click = [&](const QModelIndex &index, int count) {
        const QPoint at = tree->viewport()->mapToGlobal(tree->visualRect(index).center());
        QCOMPARE(QProcess::execute("xdotool",
                                   {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                                    QString::number(count), "1"}),
                 0);
        QTest::qWait(300);
    };
    // Chosen, opened with a double click, then another row chosen.
    click(book, 1);
    click(book, 2);
    QTRY_VERIFY(tree->isExpanded(book));
    click(rows->index(1, 0, book), 1);
    QTRY_COMPARE(tree->currentIndex(), rows->index(1, 0, book));
    QTest::qWait(300);
    QVERIFY2(!tree->selectionModel()->isSelected(book), "the book is still selected");
    // The branch's arrow turned when the book opened; the row's ground
    // around it is what it was.
    const QImage now = strip();
    int marked = 0;
    const QRgb ground = plain.pixel(1, plain.height() / 2);
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
            marked += now.pixel(x, y) != plain.pixel(x, y) && plain.pixel(x, y) == ground;
    QVERIFY2(marked < now.width() * now.height() / 4, qPrintable(QString::number(marked)));
}

// The largest interface size in an 800 x 480 window, as the window is first
// shown wide and then made small: the three tabs stay whole inside the tab
// widget, which leaves their arrows to the pictures' tabs.
void TestRealDisplay::tabsWholeAtTheLargestSize()
{
    WorkingDir dir;
    MainWindow window;
    window.showNormal();
    window.resize(1366, 800);
    QVERIFY(QTest::qWaitForWindowExposed(&window, 10000));
    window.resize(800, 480);
    window.setInterfaceSize(InterfaceSize::Largest);
    QTRY_COMPARE(window.width(), 800);
    QTest::qWait(100);
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QTabBar *bar = tabs->tabBar();
    QVERIFY2(tabs->rect().contains(bar->geometry()),
             qPrintable(QString("bar %1 wide in %2").arg(bar->width()).arg(tabs->width())));
    for (int tab = 0; tab < 3; ++tab)
        QVERIFY2(bar->rect().contains(bar->tabRect(tab)),
                 qPrintable(QString("%1 at %2..%3 in %4")
                                .arg(tabs->tabText(tab))
                                .arg(bar->tabRect(tab).left())
                                .arg(bar->tabRect(tab).right())
                                .arg(bar->width())));
}

QTEST_MAIN(TestRealDisplay)
#include "TestRealDisplay.moc"
