#pragma once

#include "store/WorkingFiles.h"

#include <QString>

// "update.log" in the working directory: one line per step of the updater,
// each with the local time, appended so that earlier runs stay readable.
// Only a plain file of that name is written (OwnFile).
class UpdateLog
{
public:
    explicit UpdateLog(const QString &fileName = WorkingFiles::LogFile);

    void write(const QString &step);

private:
    QString name;
};
