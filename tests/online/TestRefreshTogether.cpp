#include "OnlineFixtures.h"

#include "store/WorkingFiles.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace Texts;

class TestRefreshTogether : public QObject
{
    Q_OBJECT

private slots:
    void twoRefreshesAtOnce_data();
    void twoRefreshesAtOnce();
};

void TestRefreshTogether::twoRefreshesAtOnce_data()
{
    // Milliseconds between the pieces of each list the server sends.
    QTest::addColumn<int>("pieceMs");
    QTest::newRow("slow lists") << 30;
    QTest::newRow("quick lists") << 0;
}

// Two windows of one folder refresh at the same moment, round after round:
// the second waits for the first, so neither is asked to overwrite the
// other's received lists or told that genuine content could not be
// verified; both succeed and the folder ends with the served lists whole.
void TestRefreshTogether::twoRefreshesAtOnce()
{
    REQUIRE_DEMO_KEY();
    QFETCH(int, pieceMs);
    const QByteArray update = "<l><root Name=\"NewUpdates\"/></l>";
    const QByteArray weblogs = "<l><root Name=\"NewBlogs\"/></l>";
    ServedFolder server;
    QVERIFY(serveSigned(server, update, weblogs, QDateTime::currentSecsSinceEpoch() - 60));
    QVERIFY(server.start());
    const QString base = pieceMs ? server.url(QStringLiteral("/slow/%1").arg(pieceMs)) : server.baseUrl();
    WorkingDir dir;
    seedLibrary("db");
    for (int round = 0; round < 4; ++round) {
        std::unique_ptr<QProcess> windows[2];
        for (auto &window : windows) {
            window = std::make_unique<QProcess>();
            window->setWorkingDirectory(dir.path());
            window->start(QStringLiteral(SORVAND_REFRESH_DRIVER), {base});
        }
        for (auto &window : windows) {
            QVERIFY(window->waitForFinished(60000));
            const QString told = QString::fromUtf8(window->readAllStandardOutput()).trimmed();
            QCOMPARE(told, QStringLiteral("TELL ") + Attention + QLatin1Char('|') + RefreshDone);
            QCOMPARE(window->exitCode(), 0);
        }
        QCOMPARE(readFile(dir.filePath(WorkingFiles::UpdateList)), update);
        QCOMPARE(readFile(dir.filePath(WorkingFiles::WeblogList)), weblogs);
        QCOMPARE(readFile(dir.filePath(WorkingFiles::UpdateListSignature)),
                 readFile(server.filePath("Sorvand/update.xml.minisig")));
        QCOMPARE(QDir(dir.path()).entryList({"*-update", "*-kept-*"}, QDir::Files), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestRefreshTogether)
#include "TestRefreshTogether.moc"
