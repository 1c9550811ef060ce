#pragma once

#include <QFile>
#include <QString>

#include <memory>

// A folder the user brings (a copy of the content server's folder, on a USB
// stick) is outside input like a list: the names read from it may only
// reach plain files that lie inside it once links are followed, and the
// file is opened so that a device or a pipe planted under the name can
// neither block nor be read.
namespace FolderFile {

struct Opened
{
    // Open for reading, or null.
    std::unique_ptr<QFile> file;
    // Its size when it was opened.
    qint64 size = 0;
    // Why it was not opened, in Persian, when `file` is null.
    QString refusal;
    // The name leads to nothing: the folder does not hold it.
    bool missing = false;
};

// Opens `relative` ('/'-separated, already decoded: "Sorvand/update.xml")
// below `folder`. Empty steps, ".", "..", a backslash or an absolute name
// are refused before anything is looked up.
Opened open(const QString &folder, const QString &relative);

} // namespace FolderFile
