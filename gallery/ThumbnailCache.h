#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

// The desktop's shared thumbnail cache (freedesktop Thumbnail Managing
// Standard), "normal" size: PNGs of at most 128 x 128 named by the MD5 of the
// picture's URI, valid while their Thumb::URI and Thumb::MTime match the
// picture. File managers read and write the same files, so thumbnails made by
// either side are reused by the other.
//
// find() and store() may run on any thread at once; prepare() and setRoot()
// run on the GUI thread, between scans.
class ThumbnailCache
{
public:
    static constexpr int NormalSize = 128;
    static constexpr int LargeSize = 256;

    // `root` is the cache folder holding normal/; empty means the standard
    // location, resolved on first use.
    explicit ThumbnailCache(const QString &root = QString());

    // The cache of the program.
    static ThumbnailCache &shared();

    // Points the cache at `root` and gives writing a new chance.
    void setRoot(const QString &root);
    QString root();

    // Makes the folders before a scan. False when thumbnails cannot be
    // written; after the first failure writing is not tried again.
    bool prepare();
    bool isWritable() const { return writable; }

    static QString uriFor(const QString &path);
    QString thumbnailPath(const QString &uri) const;
    // `picture` scaled to fit the normal size, never enlarged.
    static QSize normalSize(const QSize &picture);

    // The thumbnail stored for the picture of `uri` as it is now (its
    // modification time in seconds and its size in bytes), or a null image
    // when none is stored, it is stale, too large or unreadable. A large one
    // stands in, scaled to the normal size, when there is no normal one.
    QImage find(const QString &uri, qint64 modified, qint64 size) const;
    // Stores `thumbnail` atomically, readable by the owner only. A failure
    // turns writing off.
    void store(const QString &uri, qint64 modified, qint64 size, const QSize &picture, const QImage &thumbnail);

private:
    static QImage readValid(const QString &path, int maxSize, const QString &uri, qint64 modified, qint64 size);

    QString rootPath;
    std::atomic<bool> writable{true};
};
