#include "PrivateSpeech.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

PrivateSpeech::PrivateSpeech()
    : before(qgetenv("SPEECHD_ADDRESS"))
    , hadAddress(qEnvironmentVariableIsSet("SPEECHD_ADDRESS"))
{
}

PrivateSpeech::~PrivateSpeech()
{
    if (service.state() != QProcess::NotRunning) {
        // The service and its output modules, all in its own session.
        ::kill(-pid_t(service.processId()), SIGKILL);
        service.waitForFinished(5000);
    }
    if (hadAddress)
        qputenv("SPEECHD_ADDRESS", before);
    else
        qunsetenv("SPEECHD_ADDRESS");
}

QByteArray PrivateSpeech::address() const
{
    return "unix_socket:" + QFile::encodeName(folder.filePath("speechd.sock"));
}

bool PrivateSpeech::start()
{
    if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty() || !folder.isValid())
        return false;
    service.setProgram(QStringLiteral("speech-dispatcher"));
    service.setArguments({"--run-single", "--communication-method", "unix_socket", "--socket-path",
                          folder.filePath("speechd.sock"), "--timeout", "0", "--log-dir", folder.path(), "--pid-file",
                          folder.filePath("speechd.pid")});
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.setChildProcessModifier([] {
        ::setsid();
        ::close_range(3, ~0U, 0);
    });
    service.start();
    if (!service.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(15000);
    while (!QFile::exists(folder.filePath("speechd.sock"))) {
        if (deadline.hasExpired() || service.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    qputenv("SPEECHD_ADDRESS", address());
    return true;
}
