#include "online/SourceFetch.h"

#include "online/Downloader.h"
#include "online/MessageText.h"

namespace SourceFetch {

QString Place::label() const
{
    return source.isValid() ? source.location : address;
}

std::optional<Place> placeOf(const ContentSource &source, const QString &path)
{
    if (!source.isValid())
        return std::nullopt;
    if (!source.isFolder())
        return Place{source, source.addressOf(path), QString()};
    const QString relative = source.fileOf(path);
    if (relative.isEmpty())
        return std::nullopt;
    return Place{source, QString(), relative};
}

Place addressPlace(const QString &address)
{
    return {ContentSource(), address, QString()};
}

bool fetch(Downloader &downloader, const Place &place, const QString &target)
{
    if (place.source.isFolder())
        return downloader.copyFile(place.source.location, place.relative, target);
    return downloader.fetchFile(place.address, target);
}

bool tryNext(const Downloader &downloader)
{
    switch (downloader.failure()) {
    case Downloader::Failure::Unreachable:
    case Downloader::Failure::NotThere:
    case Downloader::Failure::Broken:
    case Downloader::Failure::Refused: return !downloader.cancelled();
    case Downloader::Failure::None:
    case Downloader::Failure::Declined:
    case Downloader::Failure::Cancelled:
    case Downloader::Failure::Local: return false;
    }
    return false;
}

QString describe(const QList<Tried> &tried)
{
    QStringList lines;
    for (const Tried &each : tried)
        // A right-to-left mark first: a line that began with the address
        // would be laid out left to right.
        lines.append(QChar(0x200f) + QStringLiteral("• ") + MessageText::isolated(each.label) + QStringLiteral(": ")
                     + each.reason);
    return lines.join(QLatin1Char('\n'));
}

} // namespace SourceFetch
