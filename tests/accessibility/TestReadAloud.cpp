#include "app/MainWindow.h"
#include "app/ReadAloud.h"
#include "app/SpeechEngine.h"
#include "support/PrivateSpeech.h"
#include "support/TestSupport.h"
#include "tree/DbTreeView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Records what reading aloud tells the service; finish() plays the service
// reaching the end of the text it was given.
class RecordingSpeech : public SpeechEngine
{
public:
    using SpeechEngine::SpeechEngine;

    bool available() const override { return works; }
    QStringList voices(QLocale::Language language) const override { return voiceList.value(language); }
    void useVoice(const QString &name) override { voice = name; }
    void say(const QString &text) override
    {
        said.append(text);
        calls.append(QStringLiteral("say"));
    }
    void pause() override { calls.append(QStringLiteral("pause")); }
    void resume() override { calls.append(QStringLiteral("resume")); }
    void stop() override { calls.append(QStringLiteral("stop")); }
    void finish() { emit spoken(); }

    bool works = true;
    QHash<QLocale::Language, QStringList> voiceList{{QLocale::Persian, {QStringLiteral("fa")}},
                                                    {QLocale::English, {QStringLiteral("en")}}};
    QString voice;
    QStringList said;
    QStringList calls;
};

// The block the pane marks as being read, or -1.
int markedBlock(const QTextEdit &pane)
{
    const QList<QTextEdit::ExtraSelection> marks = pane.extraSelections();
    if (marks.size() != 1)
        return -1;
    const QTextCursor cursor = marks.first().cursor;
    // The whole paragraph is marked, not a point in it.
    if (cursor.selectionStart() != cursor.block().position()
        || cursor.selectionEnd() != cursor.block().position() + cursor.block().length() - 1)
        return -2;
    return cursor.block().blockNumber();
}

} // namespace

class TestReadAloud : public QObject
{
    Q_OBJECT

private slots:
    void paragraphsInOrder();
    void pauseResumeStop();
    void refusals_data();
    void refusals();
    void anotherTextStops();
    void mainWindowKeys();
    void persianVoiceOfThisMachine();
    void silentService();
    void tabOrder();
    void tabLeavesTheHits();
    void contextMenuKey();
};

// Empty paragraphs are skipped; each one reaches the engine only once the
// one before it was spoken; the pane marks the one being read; the end
// leaves no mark.
void TestReadAloud::paragraphsInOrder()
{
    QTextBrowser pane;
    pane.setPlainText(QStringLiteral(u"بند یکم\n\n  \nبند دوم\nsecond بند سوم"));
    RecordingSpeech speech;
    ReadAloud reader;
    reader.setEngine(&speech);
    QSignalSpy states(&reader, &ReadAloud::stateChanged);

    QVERIFY(reader.read(&pane));
    QCOMPARE(speech.voice, QStringLiteral("fa"));
    QCOMPARE(speech.said, QStringList{QStringLiteral(u"بند یکم")});
    QCOMPARE(markedBlock(pane), 0);
    QCOMPARE(reader.paragraph(), 0);
    speech.finish();
    QCOMPARE(speech.said, (QStringList{QStringLiteral(u"بند یکم"), QStringLiteral(u"بند دوم")}));
    QCOMPARE(markedBlock(pane), 3);
    speech.finish();
    QCOMPARE(speech.said.last(), QStringLiteral(u"second بند سوم"));
    QCOMPARE(markedBlock(pane), 4);
    QCOMPARE(reader.state(), ReadAloud::State::Speaking);
    speech.finish();
    QCOMPARE(speech.said.size(), 3);
    QCOMPARE(reader.state(), ReadAloud::State::Idle);
    QVERIFY(pane.extraSelections().isEmpty());
    QCOMPARE(reader.paragraph(), -1);
    QCOMPARE(states.size(), 2);
    // A late word from the service after the end reads nothing more.
    speech.finish();
    QCOMPARE(speech.said.size(), 3);
}

void TestReadAloud::pauseResumeStop()
{
    QTextBrowser pane;
    pane.setPlainText(QStringLiteral(u"یک\nدو\nسه"));
    RecordingSpeech speech;
    ReadAloud reader;
    reader.setEngine(&speech);
    QVERIFY(reader.read(&pane));

    reader.pause();
    QCOMPARE(reader.state(), ReadAloud::State::Paused);
    reader.pause();
    reader.resume();
    QCOMPARE(reader.state(), ReadAloud::State::Speaking);
    reader.resume();
    QCOMPARE(speech.calls, (QStringList{"say", "pause", "resume"}));
    speech.finish();
    QCOMPARE(speech.said.last(), QStringLiteral(u"دو"));
    QCOMPARE(markedBlock(pane), 1);

    reader.stop();
    QCOMPARE(reader.state(), ReadAloud::State::Idle);
    QCOMPARE(speech.calls.last(), QStringLiteral("stop"));
    QVERIFY(pane.extraSelections().isEmpty());
    // The service finishing the stopped text moves on to nothing.
    speech.finish();
    QCOMPARE(speech.said.size(), 2);
    // Idle, pause and resume tell the service nothing.
    reader.pause();
    reader.resume();
    QCOMPARE(speech.calls, (QStringList{"say", "pause", "resume", "say", "stop"}));

    // Reading again starts from the first paragraph.
    QVERIFY(reader.read(&pane));
    QCOMPARE(speech.said.last(), QStringLiteral(u"یک"));
}

void TestReadAloud::refusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("works");
    QTest::addColumn<bool>("persianVoice");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("voice");

    QTest::newRow("Persian text, no Persian voice")
        << QStringLiteral(u"متن فارسی\nدوم") << true << false << ReadAloud::noVoiceText() << QString();
    QTest::newRow("one Persian paragraph among Latin ones")
        << QStringLiteral(u"Latin\nو\nmore") << true << false << ReadAloud::noVoiceText() << QString();
    QTest::newRow("no service") << QStringLiteral(u"متن") << false << true << ReadAloud::unavailableText() << QString();
    QTest::newRow("nothing but blanks") << QStringLiteral("\n  \n") << true << true << ReadAloud::nothingToReadText()
                                        << QString();
    // A text without Persian letters needs no Persian voice.
    QTest::newRow("Latin text reads without a Persian voice")
        << QStringLiteral("Only Latin") << true << false << QString() << QString();
}

void TestReadAloud::refusals()
{
    QFETCH(QString, text);
    QFETCH(bool, works);
    QFETCH(bool, persianVoice);
    QFETCH(QString, message);

    QTextBrowser pane;
    pane.setPlainText(text);
    RecordingSpeech speech;
    speech.works = works;
    if (!persianVoice)
        speech.voiceList.remove(QLocale::Persian);
    ReadAloud reader;
    reader.setEngine(&speech);
    QSignalSpy messages(&reader, &ReadAloud::message);

    const bool reading = reader.read(&pane);
    QCOMPARE(reading, message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(speech.said, QStringList{text});
        QVERIFY(speech.voice.isEmpty());
        return;
    }
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first().toString(), message);
    QVERIFY(speech.said.isEmpty());
    QVERIFY(speech.voice.isEmpty());
    QCOMPARE(reader.state(), ReadAloud::State::Idle);
}

// A new text in the pane ends the reading of the old one.
void TestReadAloud::anotherTextStops()
{
    QTextBrowser pane;
    pane.setPlainText(QStringLiteral(u"یک\nدو"));
    RecordingSpeech speech;
    ReadAloud reader;
    reader.setEngine(&speech);
    QVERIFY(reader.read(&pane));
    pane.setPlainText(QStringLiteral(u"دیگر"));
    QCOMPARE(reader.state(), ReadAloud::State::Idle);
    QCOMPARE(speech.calls.last(), QStringLiteral("stop"));
    speech.finish();
    QCOMPARE(speech.said.size(), 1);
}

// In the window Ctrl+Shift+S reads the text in front, pauses and goes on;
// Escape stops; the refusal is shown and announced in the status bar.
void TestReadAloud::mainWindowKeys()
{
    WorkingDir dir;
    MainWindow window;
    QTextBrowser *readingPane = window.findChild<QTextBrowser *>("textBrowser");
    QVERIFY(readingPane);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    window.showNormal();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    RecordingSpeech speech;
    window.findChild<ReadAloud *>()->setEngine(&speech);

    tabs->setCurrentIndex(1);
    readingPane->setPlainText(QStringLiteral(u"بند اول\nبند دوم"));
    QVERIFY(!window.findChild<QAction *>("stopReadingAct")->isEnabled());
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(speech.said, QStringList{QStringLiteral(u"بند اول")});
    QCOMPARE(markedBlock(*readingPane), 0);
    QVERIFY(window.findChild<QAction *>("stopReadingAct")->isEnabled());
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.findChild<ReadAloud *>()->state(), ReadAloud::State::Paused);
    QCOMPARE(window.findChild<QAction *>("readAloudAct")->text(), QStringLiteral(u"ادامه خواندن"));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.findChild<ReadAloud *>()->state(), ReadAloud::State::Speaking);
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(window.findChild<ReadAloud *>()->state(), ReadAloud::State::Idle);
    QCOMPARE(speech.calls, (QStringList{"say", "pause", "resume", "stop"}));

    // The search tab in front with no hit open: nothing to read, and said so.
    tabs->setCurrentIndex(2);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(speech.said.size(), 1);
    QCOMPARE(window.statusBar()->currentMessage(), ReadAloud::nothingToReadText());

    tabs->setCurrentIndex(1);
    speech.voiceList.remove(QLocale::Persian);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(speech.said.size(), 1);
    QCOMPARE(window.statusBar()->currentMessage(), ReadAloud::noVoiceText());
    QCOMPARE(window.statusBar()->accessibleDescription(), ReadAloud::noVoiceText());
}

// Tab walks the search tab right to left, then the dock: each tool box
// caption and the open page's controls (the library tree) right after it,
// then the tool bar and the tab bar, and comes round to the search field.
// The pages not open are skipped.
void TestReadAloud::tabOrder()
{
    WorkingDir dir;
    MainWindow window;
    QLineEdit *query = window.findChild<QLineEdit *>("lineEdit");
    QVERIFY(query);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    window.showNormal();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    tabs->setCurrentIndex(2);
    query->setFocus();
    QStringList walked;
    for (int step = 0; step < 40; ++step) {
        QWidget *at = QApplication::focusWidget();
        QVERIFY(at);
        const QString name = at->accessibleName().isEmpty() ? at->objectName() : at->accessibleName();
        if (step > 0 && at == query)
            break;
        walked.append(name);
        QTest::keyClick(at, Qt::Key_Tab);
    }
    const QString caption = QStringLiteral("qt_toolbox_toolboxbutton");
    // The tree right after its own caption; the tool bar before the tabs.
    const QStringList expected{QStringLiteral(u"واژه‌های جستجو"),
                               QStringLiteral(u"جستجو"),
                               QStringLiteral(u"ترتیب نتایج"),
                               QStringLiteral(u"نتایج جستجو"),
                               QStringLiteral(u"متن نتیجهٔ جستجو"),
                               caption,
                               QStringLiteral(u"درخت کتابخانه"),
                               caption,
                               caption,
                               caption,
                               caption,
                               caption,
                               QStringLiteral(u"افزودن نشانک"),
                               QStringLiteral(u"چاپ"),
                               QStringLiteral(u"ذخیره به صورت PDF"),
                               QStringLiteral(u"اندازهٔ متن"),
                               QStringLiteral(u"نما: رنگ‌ها، قلم و فاصله خطوط"),
                               QStringLiteral(u"برجسته کردن"),
                               QStringLiteral(u"یادداشت…"),
                               QStringLiteral(u"رونوشت با نشانی"),
                               QStringLiteral("qt_tabwidget_tabbar")};
    QVERIFY2(walked == expected, qPrintable(walked.join(" | ")));
}

// Tab leaves the list of hits for the hit's text at once, whatever row is
// current: the list holds no keyboard trap.
void TestReadAloud::tabLeavesTheHits()
{
    WorkingDir dir;
    MainWindow window;
    QLineEdit *query = window.findChild<QLineEdit *>("lineEdit");
    QVERIFY(query);
    QTableView *hits = window.findChild<QTableView *>("tableView");
    QVERIFY(hits);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    window.showNormal();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    tabs->setCurrentIndex(2);
    query->setText(QStringLiteral(u"خدا"));
    QTest::keyClick(query, Qt::Key_Return);
    QTRY_VERIFY(hits->model()->rowCount() > 3);
    hits->setFocus();
    hits->setCurrentIndex(hits->model()->index(1, 0));
    QTest::keyClick(hits, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.findChild<QWidget *>("textBrowser_2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), hits);
    QTest::keyClick(hits, Qt::Key_Backtab);
    QVERIFY(!hits->hasFocus());
    QVERIFY(window.findChild<QWidget *>("tabSearch")->isAncestorOf(QApplication::focusWidget()));
}

// Shift+F10 opens the context menu of the control in focus, at its current
// row, as the Menu key does: the tree's on the user's books, the reading
// pane's own.
void TestReadAloud::contextMenuKey()
{
    WorkingDir dir;
    MainWindow window;
    window.showNormal();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    DbTreeView *tree = window.treeView();
    const QAbstractItemModel *rows = tree->QTreeView::model();
    const QModelIndex userBooks = rows->index(rows->rowCount() - 1, 0);
    tree->setFocus();
    tree->setCurrentIndex(userBooks);
    QSignalSpy asked(tree, &QWidget::customContextMenuRequested);
    // The menu that comes up is read and closed.
    QStringList shown;
    QTimer closing;
    connect(&closing, &QTimer::timeout, this, [&shown] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            QStringList entries;
            for (const QAction *action : menu->actions())
                entries.append(action->text());
            shown.append(entries.join(QLatin1Char('|')));
            menu->close();
        }
    });
    closing.start(50);
    QTest::keyClick(tree, Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(tree->indexAt(tree->viewport()->mapFrom(tree, asked.first().first().toPoint())), userBooks);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().split('|').contains(tree->myBooksAct->text()), qPrintable(shown.first()));

    QTextBrowser *pane = window.findChild<QTextBrowser *>("textBrowser");
    window.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
    pane->setFocus();
    // The key goes to the control in focus, which the window has again
    // only once it is told it is active after the tree's menu.
    QTRY_VERIFY(pane->hasFocus());
    QTest::keyClick(pane, Qt::Key_F10, Qt::ShiftModifier);
    // The pane's own menu, not one that waits.
    QTRY_COMPARE(shown.size(), 2);
    QVERIFY2(shown.last().contains(QStringLiteral("Select All")), qPrintable(shown.last()));
}

// The desktop's service, where the machine has one, offers a Persian voice.
void TestReadAloud::persianVoiceOfThisMachine()
{
#ifndef SORVAND_HAVE_SPEECH
    QSKIP("built without Qt Speech");
#else
#ifdef SORVAND_SANITIZED
    QSKIP("the speech client lists its voices too slowly under the sanitizers");
#endif
    // A service of the test's own: none is left running after it.
    PrivateSpeech service;
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty() || !service.start())
        QSKIP("speech-dispatcher or espeak-ng is not installed or did not start (scripts/setup.sh installs them)");
    SpeechEngine *speech = SpeechEngine::desktop(this);
    QTRY_VERIFY_WITH_TIMEOUT(!speech->connecting(), SpeechEngine::AnswerLimitMs + 1000);
    if (!speech->available())
        QSKIP("the speech service did not start on this machine");
    QStringList voices;
    for (int attempt = 0; attempt < 20 && voices.isEmpty(); ++attempt) {
        voices = speech->voices(QLocale::Persian);
        if (voices.isEmpty())
            QTest::qWait(250);
    }
    QVERIFY2(!voices.isEmpty(), "speech-dispatcher with espeak-ng lists no Persian voice");
    delete speech;
#endif
}

// A service that takes the connection and never answers holds nothing: the
// window goes on while it is waited for, the wait ends with a word in
// Persian, and the service is let go of within its bound.
void TestReadAloud::silentService()
{
#ifndef SORVAND_HAVE_SPEECH
    QSKIP("built without Qt Speech");
#else
    QTemporaryDir folder;
    QLocalServer server;
    const QString socket = folder.filePath("speechd.sock");
    QVERIFY(server.listen(socket));
    const QByteArray before = qgetenv("SPEECHD_ADDRESS");
    qputenv("SPEECHD_ADDRESS", "unix_socket:" + QFile::encodeName(socket));
    int ticks = 0;
    QTimer ticking;
    connect(&ticking, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticking.start(20);

    QTextBrowser pane;
    pane.setPlainText(QStringLiteral(u"بند یکم"));
    QElapsedTimer took;
    took.start();
    SpeechEngine *speech = SpeechEngine::desktop(this, 600);
    ReadAloud reader;
    reader.setEngine(speech);
    QSignalSpy messages(&reader, &ReadAloud::message);
    QVERIFY(reader.read(&pane));
    QVERIFY(took.elapsed() < 500);
    QCOMPARE(reader.state(), ReadAloud::State::Starting);
    QTRY_COMPARE_WITH_TIMEOUT(reader.state(), ReadAloud::State::Idle, 5000);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first().toString(), ReadAloud::silentServiceText());
    QVERIFY(speech->silent());
    // The window's loop ran all along.
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    QVERIFY(server.hasPendingConnections() || server.isListening());
    // Asked again, it says so at once.
    took.restart();
    QVERIFY(!reader.read(&pane));
    QVERIFY(took.elapsed() < 500);
    QCOMPARE(messages.size(), 2);
    took.restart();
    reader.shutDown();
    QVERIFY(took.elapsed() < SpeechEngine::ShutDownLimitMs + 1000);
    delete speech;
    if (before.isNull())
        qunsetenv("SPEECHD_ADDRESS");
    else
        qputenv("SPEECHD_ADDRESS", before);
#endif
}

QTEST_MAIN(TestReadAloud)
#include "TestReadAloud.moc"
