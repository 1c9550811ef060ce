// The hand-over to the updater: the real window in a child process, whose
// download ends it with status 2 once a library arrived, and a child killed
// while a library arrives.

#include "OnlineFixtures.h"

#include "support/TestHttpServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Texts;

class TestHandOver : public QObject
{
    Q_OBJECT

private slots:
    void handOver_data();
    void handOver();
    void killDuringTransfer();
};

void TestHandOver::handOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("served");
    QTest::addColumn<int>("exitCode");
    // A library kept by an earlier version's update whose updater never ran.
    QTest::addColumn<bool>("leftover");
    // A received library that no updater has merged yet.
    QTest::addColumn<bool>("waiting");
    QTest::newRow("data") << "data"
                          << "/library" << 2 << false << false;
    // A program entry is never fetched: the program stays as it is.
    QTest::newRow("app") << "app"
                         << "/package" << 0 << false << false;
    QTest::newRow("data fetch fails") << "data"
                                      << "/missing" << 0 << false << false;
    QTest::newRow("data after an unfinished update") << "data"
                                                     << "/library" << 2 << true << false;
    QTest::newRow("data while a received library waits") << "data"
                                                         << "/library" << 2 << false << true;
    QTest::newRow("data fetch fails while a received library waits") << "data"
                                                                     << "/missing" << 0 << false << true;
}

void TestHandOver::handOver()
{
    QFETCH(QString, kind);
    QFETCH(QString, served);
    QFETCH(int, exitCode);
    QFETCH(bool, leftover);
    QFETCH(bool, waiting);
    ServedFolder server;
    const QByteArray library = largerLibrary(server.folder());
    server.put("library", library);
    server.put("package", "version 3\n");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray previous = readFile("db");
    QVERIFY(library.size() > previous.size());
    const QByteArray older("an older library with contributions of its own");
    if (leftover)
        writeFile(dir.filePath("db.previous"), older);
    const QByteArray waitingLibrary = largerLibrary(server.folder()) + QByteArray(4096, '\0');
    if (waiting)
        writeFile(dir.filePath("db.received"), waitingLibrary);
    const QString entry = kind == QLatin1String("data")
        ? item("Library", "data", "db", server.url(served), QString::number(library.size()), digestOf(library))
        : item("Program", "app", "sorvand-3.pkg", server.url(served), "3");
    writeFile(dir.filePath("update.xml"), (QStringLiteral("<l><root Name=\"U\">") + entry + "</root></l>").toUtf8());
    writeFile(dir.filePath("Updator.exe"), "#!/bin/sh\necho \"started $# $(pwd)\" > updator-ran.txt\n");
    QFile::setPermissions(dir.filePath("Updator.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The boxes the flow must show, answered by the driver.
    QStringList boxes;
    // A library entry asks its own question (the user's library is there)
    // and then writes beside it, over a waiting one without asking again.
    // The announced program carries no box, so nothing is ticked.
    if (kind == QLatin1String("data")) {
        boxes.append("Yes|" + LibraryTitle + "|" + LibraryQuestion);
        if (exitCode == 0)
            boxes.append("Ok|HTTP|Download failed: ");
    } else {
        boxes.append("Ok|" + Attention + "|" + NothingTicked);
    }

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(SORVAND_HANDOVER_DRIVER), boxes);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    if (exitCode == 2) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("updator-ran.txt")), 10000);
        QTRY_COMPARE(readFile(dir.filePath("updator-ran.txt")),
                     (QStringLiteral("started 0 ") + QDir(dir.path()).canonicalPath() + '\n').toUtf8());
    } else {
        QTest::qWait(300);
        QVERIFY(!QFile::exists(dir.filePath("updator-ran.txt")));
    }
    // The user's library stays "db" until the updater has merged it; the
    // received one waits beside it, and a kept one is left to the updater.
    QCOMPARE(readFile("db"), previous);
    if (kind == QLatin1String("data") && exitCode == 2) {
        QCOMPARE(readFile("db.received"), library);
        // The updater checks the library against the digest the list gave.
        QCOMPARE(readFile("db.received.sha256"), digestOf(library).toLatin1() + '\n');
    } else if (waiting)
        QCOMPARE(readFile("db.received"), waitingLibrary);
    else
        QVERIFY(!QFile::exists("db.received"));
    if (leftover)
        QCOMPARE(readFile("db.previous"), older);
    else
        QVERIFY(!QFile::exists("db.previous"));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("db.previous-*")}, QDir::Files), QStringList());
    if (kind == QLatin1String("app")) {
        QVERIFY(!QFile::exists("sorvand-3.pkg"));
        QVERIFY(!server.requests().contains("/package"));
    }
}

// A program killed in the middle of receiving the library leaves the old
// one whole and nothing the update list could take for the new one.
void TestHandOver::killDuringTransfer()
{
    ServedFolder server;
    server.put("library", largerLibrary(server.folder()));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray previous = readFile("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"U\">")
               + item("Library", "data", "db", server.url("/stall/library"), "99999999", NoFilesDigest) + "</root></l>")
                  .toUtf8());
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(SORVAND_HANDOVER_DRIVER), {"Yes|" + LibraryTitle + "|" + LibraryQuestion});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.requests().contains("/stall/library"), 20000);
    // Half the library is sent at once and the rest never comes.
    QTest::qWait(300);
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(readFile("db"), previous);
    QVERIFY(!QFile::exists("db.previous"));
    const QStringList visible = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(visible, (QStringList{"db", "update.xml"}));
}

QTEST_GUILESS_MAIN(TestHandOver)
#include "TestHandOver.moc"
