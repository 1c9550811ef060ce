#pragma once

#include <QFile>
#include <QString>

#include <memory>

// A picture file opened for reading only when it is a regular file, links
// followed. Opening never waits: a FIFO put in place of a picture would
// otherwise block the reader for good.
struct RegularFile
{
    std::unique_ptr<QFile> file;
    qint64 size = 0;
    // Seconds since the epoch, of the file actually opened.
    qint64 modified = 0;

    bool isOpen() const { return file != nullptr; }

    static RegularFile open(const QString &path);
};
