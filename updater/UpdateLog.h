#pragma once

#include <QString>

// "update.log" in the working directory: one line per step of the updater,
// each with the local time, appended so that earlier runs stay readable.
class UpdateLog
{
public:
    static inline const QString FileName = QStringLiteral("update.log");

    explicit UpdateLog(const QString &fileName = FileName);

    void write(const QString &step);

private:
    QString name;
};
