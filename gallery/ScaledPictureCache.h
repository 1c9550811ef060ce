#pragma once

#include <QCache>
#include <QDateTime>
#include <QImage>
#include <QString>

class QFileInfo;

// Gallery pictures as read at thumbnail size, kept while their file is
// unchanged (same size and modification time). Decoding is bound by the
// compressed data, so the decoder's own scaling leaves tens of milliseconds
// per photograph; with this cache a rescan after a download only decodes the
// pictures that are new or changed.
class ScaledPictureCache
{
public:
    explicit ScaledPictureCache(qsizetype maxBytes);

    // The one cache of the program.
    static ScaledPictureCache &shared();

    // The picture stored for `file`, or a null image when it is not stored or
    // the file changed since.
    QImage find(const QFileInfo &file) const;
    void insert(const QFileInfo &file, const QImage &picture);
    void clear();

private:
    struct Entry
    {
        qint64 size;
        QDateTime modified;
        QImage picture;
    };
    QCache<QString, Entry> entries;
};
