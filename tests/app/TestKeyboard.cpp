// The size keys as a main keyboard sends them: pressed through the X server
// with xdotool, so that the key events and the toolkit's shortcut matching
// are those of a real session (on most keyboards "+" is Shift with "=").
// Run by tests/support/under-xvfb.sh.

#include "app/MainWindow.h"
#include "app/ReaderPage.h"
#include "search/ReadingPane.h"
#include "support/TestSupport.h"

#include <QProcess>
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

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizeKeys();
};

void TestKeyboard::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run through tests/support/under-xvfb.sh)");
}

void TestKeyboard::sizeKeys()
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

QTEST_MAIN(TestKeyboard)
#include "TestKeyboard.moc"
