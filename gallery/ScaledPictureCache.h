#pragma once

#include "gallery/TilePicture.h"

#include <QCache>
#include <QDateTime>
#include <QString>

class QFileInfo;

// Gallery pictures as read at tile size, kept in memory while their file is
// unchanged (same size and modification time), so that a rescan after a
// download reads only the pictures that are new or changed. Used on the GUI
// thread only.
class ScaledPictureCache
{
public:
    explicit ScaledPictureCache(qsizetype maxBytes);

    // The one cache of the program.
    static ScaledPictureCache &shared();

    // The picture stored for `file`, or a null one when it is not stored or
    // the file changed since.
    TilePicture find(const QFileInfo &file) const;
    void insert(const QFileInfo &file, const TilePicture &picture);
    void clear();

private:
    struct Entry
    {
        qint64 size;
        QDateTime modified;
        TilePicture picture;
    };
    QCache<QString, Entry> entries;
};
