#include "TestHttpServer.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

TestHttpServer::TestHttpServer(const QString &root)
    : root(root)
{
}

TestHttpServer::~TestHttpServer()
{
    stop();
}

bool TestHttpServer::start()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return false;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(python, {QStringLiteral(SORVAND_TEST_HTTP_SERVER), root});
    if (!process.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        // A failed wait loops back to the condition, which then ends on the timeout or on the
        // child's exit.
        if (!process.canReadLine() && !process.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        const QByteArray line = process.readLine().trimmed();
        if (line.startsWith("PORT ")) {
            // "PORT 8123" gives 8123; text that is no number gives 0, which counts as a failed
            // start.
            port = line.mid(5).toInt();
            return port > 0;
        }
    }
    return false;
}

void TestHttpServer::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Closing its input ends the server; kill it if it does not go.
    process.closeWriteChannel();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

QString TestHttpServer::url(const QString &path) const
{
    return baseUrl() + path;
}

QStringList TestHttpServer::requests()
{
    readLog();
    return received;
}

QStringList TestHttpServer::ranges()
{
    readLog();
    return rangeLines;
}

qint64 TestHttpServer::sentBytes()
{
    readLog();
    return sent;
}

void TestHttpServer::readLog()
{
    // The server logs a request before answering it, so a finished fetch's
    // line is already in the pipe: what is there is read without waiting.
    while (process.waitForReadyRead(0))
        ;
    pending += process.readAllStandardOutput();
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(end).trimmed();
        pending.remove(0, end + 1);
        if (line.startsWith("GET "))
            received.append(QString::fromUtf8(line.mid(4)));
        else if (line.startsWith("RANGE "))
            rangeLines.append(QString::fromUtf8(line.mid(6)));
        else if (line.startsWith("SENT "))
            sent += line.mid(line.lastIndexOf(' ') + 1).toLongLong();
    }
}

ServedFolder::ServedFolder()
    : server(root.path())
{
}

bool ServedFolder::start()
{
    return root.isValid() && server.start();
}

void ServedFolder::put(const QString &path, const QByteArray &bytes) const
{
    writeFile(root.filePath(path), bytes);
}

QString ServedFolder::filePath(const QString &path) const
{
    return root.filePath(path);
}

QString ServedFolder::folder() const
{
    return root.path();
}
