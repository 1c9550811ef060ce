#pragma once

#include <QString>
#include <QStringList>

// Which files of images/ the gallery shows: those named with one of its
// picture endings, in any case.
namespace PictureFiles {

// The endings as directory name filters.
QStringList nameFilters();
bool isShown(const QString &fileName);

} // namespace PictureFiles
