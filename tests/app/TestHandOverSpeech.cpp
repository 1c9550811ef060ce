// The hand-over to the updater while parts of the process are still at
// work: it never waits on them, and a received library left unused by a
// run that ended before the hand-over is offered again at the next start.

#include "app/MainWindow.h"
#include "app/ReaderState.h"
#include "store/WorkingFiles.h"
#include "support/ModalAnswerer.h"
#include "support/PrivateSpeech.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestHandOverSpeech : public QObject
{
    Q_OBJECT

private slots:
    void handOver_data();
    void handOver();
    void waitingLibraryDeclined();
};

void TestHandOverSpeech::handOver_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("a thread holds a stream's lock") << "lock";
    QTest::newRow("the desktop's speech service read aloud") << "engine";
    QTest::newRow("a received library waits from an earlier run") << "waiting";
    QTest::newRow("a search has just joined the history") << "searched";
}

void TestHandOverSpeech::handOver()
{
    QFETCH(QString, mode);
    // The driver speaks through a service of this test's own.
    PrivateSpeech speech;
    if (mode == "engine" && (QStandardPaths::findExecutable("espeak-ng").isEmpty() || !speech.start()))
        QSKIP("speech-dispatcher or espeak-ng is not installed or did not start (scripts/setup.sh installs them)");
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("Updator.exe"), "#!/bin/sh\necho \"started $#\" > updator-ran.txt\n");
    QFile::setPermissions(dir.filePath("Updator.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (mode == "waiting")
        writeFile(dir.filePath(WorkingFiles::Received), readFile("db"));

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(SORVAND_APP_HANDOVER_DRIVER), {mode});
    // The hand-over itself takes no time; what it must not do is wait.
    const bool ended = program.waitForFinished(mode == "engine" ? 40000 : 15000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
        QFAIL("the hand-over never ended the program");
    }
    if (program.exitCode() == 77)
        QSKIP("the speech service of this machine did not start reading");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(dir.filePath("updator-ran.txt")), QByteArray("started 0\n"), 10000);
    // Nothing the reader did is lost with the plain exit.
    if (mode == "searched")
        QCOMPARE(ReaderState::load(dir.filePath(WorkingFiles::ReaderState)).searches,
                 QStringList{QStringLiteral(u"واژه")});
}

// Declined, the waiting library stays as it is, to be offered again.
void TestHandOverSpeech::waitingLibraryDeclined()
{
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray received = readFile("db") + QByteArray(512, '\0');
    writeFile(dir.filePath(WorkingFiles::Received), received);
    ModalAnswerer boxes;
    boxes.press(QMessageBox::No, QString::fromUtf8("به روز رسانی کتابخانه"));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(boxes.done());
    QVERIFY(boxes.last().text.contains(QString::fromUtf8("دوباره")));
    QCOMPARE(boxes.last().preselected, QMessageBox::Yes);
    QTest::qWait(50);
    QCOMPARE(readFile(dir.filePath(WorkingFiles::Received)), received);
    QVERIFY(window.isVisible());
    // Shown again, it does not ask again in the same run.
    window.hide();
    window.show();
    QTest::qWait(50);
    QCOMPARE(boxes.seen().size(), 1);
}

QTEST_MAIN(TestHandOverSpeech)
#include "TestHandOverSpeech.moc"
