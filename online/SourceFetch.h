#pragma once

#include "online/ContentSource.h"

#include <QList>
#include <QString>

#include <optional>

class Downloader;

// One file of the content at one of its places, and what is said of the
// places that did not give it.
namespace SourceFetch {

// Where a file is fetched from: an address, or a file below a folder
// source. `source` is the source it lies at, invalid for an address that
// lies below none.
struct Place
{
    ContentSource source;
    QString address;
    QString relative;

    // The source's address or folder, or the address itself, for messages.
    QString label() const;
};

// The place of the path `path` below `source` (as ContentSources::pathOf
// gives it); nothing when the folder cannot hold it.
std::optional<Place> placeOf(const ContentSource &source, const QString &path);
// An address fetched as written.
Place addressPlace(const QString &address);

// Fetches `place` into `target` with `downloader`: a web place over the
// network, a folder's by copying it, each with all of the downloader's checks.
bool fetch(Downloader &downloader, const Place &place, const QString &target);

// Whether the failure of the last fetch leaves the next place worth trying:
// not after the user's No or cancel, nor after a failure here on this
// machine, which another place would meet too.
bool tryNext(const Downloader &downloader);

// A place tried and why it failed.
struct Tried
{
    QString label;
    QString reason;
};

// One line per place tried, in Persian and right to left: "• place: why".
QString describe(const QList<Tried> &tried);

} // namespace SourceFetch
