#pragma once

#include <QHash>
#include <QString>

class LibraryAccess;

// Where a hit stands in the library, as its result row shows it: "book ›
// folder", or the book alone when the text stands right in it. Read when a
// row is drawn and kept until the library changes.
class HitPlaces
{
public:
    // How far up the tree a place is looked for; a deeper item names the
    // highest folder reached as its book. Stored rows may also point in a
    // circle: each folder is visited once.
    static constexpr int MaxDepth = 64;

    explicit HitPlaces(const LibraryAccess *library);

    // The place of item `id`; empty for a top-level item, an unknown id or
    // no library.
    QString of(const QString &id) const;
    // Forgets what was read: the tree may have changed.
    void forget() { known.clear(); }

    // "book › folder"; the folder alone without a book.
    static QString joined(const QString &book, const QString &folder);

private:
    const LibraryAccess *library;
    mutable QHash<QString, QString> known;
};
