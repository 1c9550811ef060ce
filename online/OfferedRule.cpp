/*
 * Sorts update-list entries by comparing them with what is on disk, and turns an entry's name into
 * the path it is saved under. decide() and decideUserPicture() both go through refusal() first, so
 * a refused name never reaches the comparisons. refusal() and the picture check build their path
 * with targetPath(), so both look at the same place. The library's size is taken once, in the
 * constructor, so an instance goes stale when the library file changes, while the checks for
 * pictures and other files look at the disk on every call.
 */
#include "online/OfferedRule.h"

#include "store/EntryPath.h"
#include "store/FileDigest.h"
#include "store/ListReader.h"
#include "store/WorkingFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString Picture = QStringLiteral("pic");
const QString Program = QStringLiteral("app");
const QString Data = QStringLiteral("data");
const QString Other = QStringLiteral("other");

} // namespace

OfferedRule::OfferedRule(int appVersion, const QString &dbFileName, bool digestRequired)
    : appVersion(appVersion)
    , dbFileName(dbFileName)
    , dbSize(QFileInfo(dbFileName).size())
    , digestRequired(digestRequired)
{
}

bool OfferedRule::galleryShows(const QString &fileName)
{
    for (const char *ending : {".png", ".jpg", ".jpeg"}) {
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString OfferedRule::targetPath(const QString &kind, const QString &text)
{
    // A "pic" entry named a.png becomes images/a.png; every other kind keeps its name as it
    // stands.
    return kind == Picture ? QLatin1String("images/") + text : text;
}

QString OfferedRule::refusal(const QString &kind, const QString &text, const QString &dbFileName)
{
    const QString unsafe = EntryPath::refusal(text);
    if (!unsafe.isEmpty())
        return unsafe;
    // The library is replaced only by a received library, which is checked
    // before it may; its kept copy is the updater's alone.
    const QString path = QDir::cleanPath(targetPath(kind, text));
    if (path == QDir::cleanPath(WorkingFiles::previousLibrary(dbFileName)))
        return QStringLiteral("names the kept previous library");
    // SQLite's journals beside the library would be replayed into it, and
    // the updater's working copies, backups, log and locks are its own.
    const QString library = QDir::cleanPath(dbFileName);
    // The separator is part of the prefix: beside x.db this catches x.db-wal and x.db.bak but
    // leaves x.dbs alone.
    if (path.startsWith(library + QLatin1Char('.')) || path.startsWith(library + QLatin1Char('-')))
        return QStringLiteral("names a file that belongs to the library");
    if (!path.contains(QLatin1Char('/')) && (path == WorkingFiles::LogFile || path.endsWith(WorkingFiles::LockSuffix)))
        return QStringLiteral("names a file of the updater");
    // The reader's state, and the temporary name it is written through.
    if (!path.contains(QLatin1Char('/'))
        && (path == WorkingFiles::ReaderState || path.startsWith(WorkingFiles::ReaderState + QLatin1Char('.'))))
        return QStringLiteral("names the reader's state file");
    if (path == QDir::cleanPath(dbFileName) && kind != Data)
        return QStringLiteral("only a data entry may replace the library");
    // A planted link (images/evil -> elsewhere) would carry the file out.
    return EntryPath::placeRefusal(targetPath(kind, text));
}

OfferedRule::Decision OfferedRule::decide(const ListEntry &entry) const
{
    const QString reason = refusal(entry.kind, entry.text, dbFileName);
    if (!reason.isEmpty())
        return {Offer::Refused, reason};
    bool offered = false;
    if (entry.kind == Picture) {
        if (QFileInfo::exists(targetPath(entry.kind, entry.text)))
            return {Offer::Present, QString()};
        offered = true;
    } else if (entry.kind == Program) {
        // For a program entry the size field is compared as a version: with appVersion 20, "21" is
        // announced and "20" is not. Text that is no number reads as 0.
        return {entry.size.toInt() > appVersion ? Offer::Announced : Offer::NotOffered, QString()};
    } else if (entry.kind == Data) {
        if (digestRequired && !FileDigest::isDigest(entry.sha256))
            return {Offer::Undigested, QStringLiteral("the list gives the library no digest")};
        // Only a larger library is offered, not one of equal size. A missing library file has size
        // 0, so any positive size is then offered.
        offered = dbSize < entry.size.toLongLong();
    } else if (entry.kind == Other) {
        offered = !QFileInfo::exists(entry.text);
    }
    // A kind that matched no branch ends here as NotOffered.
    return {offered ? Offer::Offered : Offer::NotOffered, QString()};
}

OfferedRule::Decision OfferedRule::decideUserPicture(const QString &fileName) const
{
    const QString reason = refusal(Picture, fileName, dbFileName);
    if (!reason.isEmpty())
        return {Offer::Refused, reason};
    return {Offer::Offered, QString()};
}
