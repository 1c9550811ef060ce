#include "updater/UpdateLog.h"

#include "store/OwnFile.h"

#include <QDateTime>

#include <cstdio>

UpdateLog::UpdateLog(const QString &fileName)
    : name(fileName)
{
}

void UpdateLog::write(const QString &step)
{
    QString line = step;
    // Names from a received list may hold line breaks; one step stays one line.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QByteArray bytes = (stamp + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8();
    // A log that became a link or a FIFO is not followed: the step goes to
    // the updater's own output instead.
    if (!OwnFile::append(name, bytes))
        std::fputs(bytes.constData(), stderr);
}
