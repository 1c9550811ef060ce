#pragma once

#include <QByteArray>
#include <QString>

// A file the user names for the program to write whole (a PDF): written to
// a temporary file beside it and renamed over it only once every byte is
// on disk, so a failure leaves what was there before. Its problems are
// told in Persian.
namespace OutputFile {

// Why `fileName` may not be written at all: it is no regular file (a
// folder, a device, a pipe, a link to one), or it lies in a folder of the
// system's own that holds no documents. Empty when it may.
QString refusal(const QString &fileName);
// Writes `bytes` to `fileName`; why it failed, or empty.
QString write(const QString &fileName, const QByteArray &bytes);
// Whether `folder` is one of the system's own (/proc, /sys, /dev, /run):
// never offered again as the place to save to.
bool isSystemFolder(const QString &folder);

} // namespace OutputFile
