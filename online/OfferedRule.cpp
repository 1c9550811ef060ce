#include "online/OfferedRule.h"

#include "store/EntryPath.h"
#include "store/FileDigest.h"
#include "store/ListReader.h"

#include <QFileInfo>

OfferedRule::OfferedRule(int appVersion, const QString &dbFileName, bool digestRequired)
    : appVersion(appVersion)
    , dbFileName(dbFileName)
    , dbSize(QFileInfo(dbFileName).size())
    , digestRequired(digestRequired)
{
}

QString OfferedRule::targetPath(EntryKind kind, const QString &text)
{
    return kind == EntryKind::Picture ? QLatin1String("images/") + text : text;
}

QString OfferedRule::refusal(EntryKind kind, const QString &text, const QString &dbFileName)
{
    const bool picture = kind == EntryKind::Picture;
    const QString unsafe = EntryPath::refusal(
        text, picture ? EntryPath::Below::Pictures : EntryPath::Below::WorkingDirectory);
    if (!unsafe.isEmpty())
        return unsafe;
    // The library is replaced only by a received library, which is checked
    // before it may.
    if (kind != EntryKind::Data && EntryPath::sameFile(targetPath(kind, text), dbFileName))
        return QStringLiteral("only a data entry may replace the library");
    // A planted link (images/evil -> elsewhere) would carry the file out.
    return EntryPath::placeRefusal(targetPath(kind, text));
}

OfferedRule::Decision OfferedRule::decide(const ListEntry &entry) const
{
    const QString reason = refusal(entry.kind, entry.text, dbFileName);
    if (!reason.isEmpty())
        return {Offer::Refused, reason};
    // With a key, the signed list vouches for a file only through its
    // digest: without one, any server that answers the address would be
    // believed.
    const bool undigested = digestRequired && !FileDigest::isDigest(entry.sha256);
    const Decision noDigest{Offer::Undigested, QStringLiteral("the list gives the file no digest")};
    bool offered = false;
    switch (entry.kind) {
    case EntryKind::Picture:
        if (QFileInfo::exists(targetPath(entry.kind, entry.text)))
            return {Offer::Present};
        if (undigested)
            return noDigest;
        offered = true;
        break;
    case EntryKind::Program: return {entry.size.toInt() > appVersion ? Offer::Announced : Offer::NotOffered};
    case EntryKind::Data:
        // Only the library is offered by its size; another data file is
        // a file like any other.
        if (EntryPath::sameFile(targetPath(entry.kind, entry.text), dbFileName)) {
            if (undigested)
                return noDigest;
            offered = dbSize < entry.size.toLongLong();
            break;
        }
        [[fallthrough]];
    case EntryKind::Other:
        offered = !QFileInfo::exists(entry.text);
        if (offered && undigested)
            return noDigest;
        break;
    case EntryKind::Weblog:
    case EntryKind::Unknown: break;
    }
    return {offered ? Offer::Offered : Offer::NotOffered};
}

OfferedRule::Decision OfferedRule::decideUserPicture(const QString &fileName) const
{
    const QString reason = refusal(EntryKind::Picture, fileName, dbFileName);
    if (!reason.isEmpty())
        return {Offer::Refused, reason};
    return {Offer::Offered};
}
