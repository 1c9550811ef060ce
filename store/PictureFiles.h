#pragma once

#include <QString>
#include <QStringList>

// Which files of images/ the gallery shows: those named with one of its
// picture endings, in any case.
namespace PictureFiles {

// The endings as directory name filters.
QStringList nameFilters();
bool isShown(const QString &fileName);

// Why the picture file `path` was cut short, or empty when it is whole as
// far as its own format tells: a PNG ends with its IEND chunk and a JPEG
// with its end marker. A file of another format is not judged here.
QString cutShort(const QString &path);

} // namespace PictureFiles
