/*
 * Keeps pictures by absolute path, each with the size and time its file had at insertion; a stale
 * entry misses in find() and stays until replaced or evicted.
 */
#include "gallery/ScaledPictureCache.h"

#include <QFileInfo>

ScaledPictureCache::ScaledPictureCache(qsizetype maxBytes)
    : entries(maxBytes)
{
}

ScaledPictureCache &ScaledPictureCache::shared()
{
    // About 10,000 thumbnails of 97 x 65.
    static ScaledPictureCache cache(256 * 1024 * 1024);
    return cache;
}

TilePicture ScaledPictureCache::find(const QFileInfo &file) const
{
    const Entry *entry = entries.object(file.absoluteFilePath());
    if (!entry || entry->size != file.size() || entry->modified != file.lastModified())
        return TilePicture();
    return entry->picture;
}

void ScaledPictureCache::insert(const QFileInfo &file, const TilePicture &picture)
{
    if (picture.isNull())
        return;
    // The cost is the picture's bytes; QCache owns the entry and evicts the least recently used.
    entries.insert(file.absoluteFilePath(), new Entry{file.size(), file.lastModified(), picture},
                   qMax<qsizetype>(1, picture.picture.sizeInBytes()));
}

void ScaledPictureCache::clear()
{
    entries.clear();
}
