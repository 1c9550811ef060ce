#include "updater/UpdateLog.h"

#include <QDateTime>
#include <QFile>

UpdateLog::UpdateLog(const QString &fileName)
    : name(fileName)
{
}

void UpdateLog::write(const QString &step)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QString line = step;
    // Names from a received list may hold line breaks; one step stays one line.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    file.write((stamp + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
}
