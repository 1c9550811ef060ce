#include "online/DownloadFlow.h"

#include "online/ContentSources.h"
#include "online/MessageText.h"

#include "store/EntryPath.h"
#include "store/FileDigest.h"
#include "store/LibraryAccess.h"
#include "store/LibraryCheck.h"
#include "store/LibraryHandOver.h"
#include "store/LibraryPatch.h"
#include "store/PictureFiles.h"
#include "store/PublisherRows.h"
#include "store/WorkingFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

const QString UpdateTitle = QString::fromUtf8("به روز رسانی");
const QString AttentionTitle = QString::fromUtf8("توجه");
const QString CancelledText = QString::fromUtf8(
    "دریافت لغو شد. فایل نیمه‌تمام پاک شد و فایل‌های موجود همان‌طور که بودند ماندند.");
const QString NothingTickedText = QString::fromUtf8(
    "هیچ موردی انتخاب نشده است. کنار موردهایی که می‌خواهید دریافت شوند تیک بزنید و دوباره دکمه‌ی دانلود را بزنید.");
const QString ReplaceLibraryText = QString::fromUtf8(
    "کتابخانه‌ی دریافتی جای کتابخانه‌ی کنونی را می‌گیرد. کتاب‌ها، وبلاگ‌ها و عکس‌هایی که خودتان افزوده‌اید "
    "به کتابخانه‌ی تازه برده می‌شوند و کتابخانه‌ی کنونی نگه داشته می‌شود.\n\nکتابخانه جایگزین شود؟");
const QString NotLibraryText = QString::fromUtf8("فایل دریافتی کتابخانه‌ای خوانا نیست");
const QString DigestMismatchText = QString::fromUtf8(
    "فایل دریافتی همان فایلی نیست که فهرست امضاشده نشان می‌دهد (چکیده‌ی SHA-256 آن نمی‌خواند)");
const QString PictureCutText = QString::fromUtf8("عکس دریافتی ناقص است و پیش از پایانش بریده شده");
const QString DigestNotPassedText = QString::fromUtf8(
    "چکیده‌ی کتابخانه‌ی دریافتی برای برنامه‌ی به روز رسانی نوشته نشد");

const QString NotFetchedText = QString::fromUtf8(
    "فایل %1 از هیچ منبعی دریافت نشد. منبع‌هایی که آزموده شدند:");
const QString NotInFolderText = QString::fromUtf8(
    "فایل %1 دریافت نشد: فهرست‌ها از پوشه‌ی %2 آمده‌اند و نشانی آن در هیچ یک از منبع‌ها نیست. "
    "پوشه فایلی جز آن‌چه زیر منبع‌هاست ندارد و برای آن به شبکه رفته نمی‌شود.");

const QString PatchedText = QString::fromUtf8(
    "کتابخانه به روز شد. تنها آن‌چه تغییر کرده بود دریافت شد، و کتاب‌ها، وبلاگ‌ها و عکس‌هایی که خودتان "
    "افزوده‌اید در آن ماندند.");
const QString AlreadyHereText = QString::fromUtf8(
    "کتابخانه‌ی شما همین کتابخانه است و چیزی برای دریافت ندارد.");
const QString PatchNoRoomText = QString::fromUtf8(
    "کتابخانه به روز نشد: روی دیسک جای کافی نیست، یا نوشتن روی آن ممکن نشد. کتابخانه‌ی شما همان‌طور که "
    "بود ماند؛ پس از آزاد کردن جا دوباره دانلود کنید.");
const QString PatchBusyText = QString::fromUtf8(
    "کتابخانه به روز نشد: برنامه در پنجره‌ی دیگری از همین پوشه هم باز است. آن پنجره را ببندید و دوباره "
    "دانلود کنید؛ کتابخانه‌ی شما همان‌طور که بود ماند.");

// A received library may be its listed size and this much more.
constexpr qint64 LibraryMargin = 16 * 1024 * 1024;
// A patch may be its listed size and this much more.
constexpr qint64 PatchMargin = 1024 * 1024;

} // namespace

DownloadFlow::DownloadFlow(Questions &questions, const QString &dbFileName, QObject *parent)
    : TransferFlow(questions, parent)
    , dbFileName(dbFileName)
{
}

DownloadFlow::Outcome DownloadFlow::run(const QList<UpdateEntry> &entries, const std::function<bool(int)> &ticked)
{
    beginRun();
    order = sources ? sources->fileOrder() : QList<ContentSource>();
    int count = 0;
    for (int i = 0; i < entries.size(); ++i)
        count += ticked(i);
    emit totalPlanned(count);
    if (count == 0)
        questions.tell({Question::Kind::Information, UpdateTitle, NothingTickedText});

    Outcome outcome;
    int done = 0;
    for (int i = 0; i < entries.size(); ++i) {
        if (!ticked(i))
            continue;
        if (!fetch(entries.at(i), outcome))
            break;
        emit totalDone(++done);
    }
    endRun();

    emit walkDone();
    if (outcome.cancelled)
        questions.tell({Question::Kind::Information, UpdateTitle, CancelledText});
    return outcome;
}

bool DownloadFlow::fetch(const UpdateEntry &entry, Outcome &outcome)
{
    // Only what the rule offered when the list was read: a program, a
    // refused name or an entry already here is never fetched, ticked or not.
    if (!entry.offered()) {
        qDebug() << "not downloaded:" << entry.address << "file name" << entry.fileName << "kind"
                 << EntryKinds::text(entry.kind) << entry.decision.reason;
        return true;
    }
    const QString fileName = OfferedRule::targetPath(entry.kind, entry.fileName);
    // Only an entry that names the library is the library: another "data"
    // file is a file like any other, checked by its digest, and hands
    // nothing over to the updater.
    const bool isLibrary = entry.kind == EntryKind::Data && EntryPath::sameFile(fileName, dbFileName);
    downloader->askOverwrite = true;
    downloader->sizeLimit = Downloader::FileSizeLimit;
    if (isLibrary) {
        // The list's size comes from outside: never below nothing, never
        // past the largest size there is.
        const qint64 listed = std::clamp<qint64>(entry.size.toLongLong(), 0,
                                                 std::numeric_limits<qint64>::max() - LibraryMargin);
        downloader->sizeLimit = listed + LibraryMargin;
        // The library's own question: what happens to the user's books.
        if (QFileInfo::exists(fileName)) {
            if (!questions.ask({Question::Kind::Question, AttentionTitle, ReplaceLibraryText}))
                return true;
            downloader->askOverwrite = false;
        }
    }

    // The library stays the user's own: a received one waits beside it
    // until the updater has merged the user's books into it.
    const QString target = isLibrary ? WorkingFiles::receivedLibrary(dbFileName) : fileName;
    // A link planted since the list was read must not lead the folders out.
    const QString outside = EntryPath::placeRefusal(target);
    if (!outside.isEmpty()) {
        qDebug() << "not downloaded:" << entry.address << "into" << target << outside;
        return true;
    }
    QDir().mkpath(QFileInfo(target).path());
    // The file must be the one the signed list gives; a library must also
    // be usable, and its digest goes along to the updater.
    const QString digest = entry.digest;
    const bool isPicture = entry.kind == EntryKind::Picture;
    const std::function<QString(const QString &)> acceptFile = [isLibrary, isPicture, digest](const QString &path) {
        if (!digest.isEmpty() && !FileDigest::matches(path, digest)) {
            qDebug() << "received file refused: its digest is not" << digest;
            return DigestMismatchText;
        }
        // A server whose length is shorter than the picture it sends ends
        // the transfer cleanly at that length: only the picture tells.
        if (isPicture) {
            const QString cut = PictureFiles::cutShort(path);
            if (!cut.isEmpty())
                qDebug() << "received picture refused:" << cut;
            return cut.isEmpty() ? QString() : PictureCutText;
        }
        if (!isLibrary)
            return QString();
        const QString unusable = LibraryCheck::refusal(path);
        if (!unusable.isEmpty()) {
            qDebug() << "received library refused:" << unusable;
            return NotLibraryText;
        }
        const QString notPassed = LibraryHandOver::passDigest(path, digest);
        if (!notPassed.isEmpty()) {
            qDebug() << "received library refused:" << notPassed;
            return DigestNotPassedText;
        }
        return QString();
    };
    downloader->acceptReceived = acceptFile;
    const QList<SourceFetch::Place> places = placesOf(entry.address);
    if (places.isEmpty()) {
        qDebug() << "not downloaded:" << entry.address << "lies below no source of the folder the lists came from";
        questions.tell({Question::Kind::Warning, UpdateTitle,
                        NotInFolderText.arg(MessageText::isolated(entry.name),
                                            MessageText::isolated(sources->listsSource().location))});
        ++outcome.failed;
        return true;
    }
    if (isLibrary && library) {
        const bool askOverwrite = downloader->askOverwrite;
        const qint64 sizeLimit = downloader->sizeLimit;
        switch (patchFirst(entry, outcome)) {
        case Patched::Done: return true;
        case Patched::Cancelled: return false;
        case Patched::WholeLibrary: break;
        }
        downloader->acceptReceived = acceptFile;
        downloader->sizeLimit = sizeLimit;
        downloader->askOverwrite = askOverwrite;
    }
    qDebug() << "downloading" << entry.address << "into" << target;
    const Attempt attempt = fetchAt(places, target);
    switch (attempt.result) {
    case Attempt::Result::Fetched:
        ++outcome.fetched;
        if (entry.kind == EntryKind::Picture)
            emit pictureArrived(target);
        else if (isLibrary)
            outcome.libraryReceived = true;
        return true;
    case Attempt::Result::Cancelled: outcome.cancelled = true; return false;
    case Attempt::Result::Stopped:
        tellFailure();
        ++outcome.failed;
        return true;
    case Attempt::Result::Exhausted: ++outcome.failed; break;
    }
    questions.tell({Question::Kind::Warning, UpdateTitle,
                    NotFetchedText.arg(MessageText::isolated(entry.name)) + QLatin1Char('\n')
                        + SourceFetch::describe(attempt.tried)});
    return true;
}

DownloadFlow::Attempt DownloadFlow::fetchAt(const QList<SourceFetch::Place> &places, const QString &target)
{
    Attempt attempt;
    for (int i = 0; i < places.size(); ++i) {
        // The user agreed to replace the file once; the next place is no new question.
        if (i > 0)
            downloader->askOverwrite = false;
        const SourceFetch::Place &place = places.at(i);
        if (SourceFetch::fetch(*downloader, place, target)) {
            if (place.source.isValid()) {
                order.removeOne(place.source);
                order.prepend(place.source);
                emit sourceAnswered(place.source);
            }
            attempt.result = Attempt::Result::Fetched;
            return attempt;
        }
        if (downloader->cancelled()) {
            attempt.result = Attempt::Result::Cancelled;
            return attempt;
        }
        if (places.size() == 1 || !SourceFetch::tryNext(*downloader)) {
            attempt.result = Attempt::Result::Stopped;
            return attempt;
        }
        qDebug() << "not downloaded from" << place.label() << ":" << downloader->failureReason();
        attempt.tried.append({place.label(), downloader->failureReason()});
    }
    attempt.result = Attempt::Result::Exhausted;
    return attempt;
}

DownloadFlow::Patched DownloadFlow::patchFirst(const UpdateEntry &entry, Outcome &outcome)
{
    if (entry.patches.isEmpty() && !PublisherRows::isDigest(entry.rows))
        return Patched::WholeLibrary;
    // Read on the program's own connection, as the library stands now.
    const QString own = PublisherRows::digest(library->connection());
    if (own.isEmpty()) {
        qDebug() << "no patch: the library's rows cannot be read" << library->lastError();
        return Patched::WholeLibrary;
    }
    if (own.compare(entry.rows, Qt::CaseInsensitive) == 0) {
        questions.tell({Question::Kind::Information, UpdateTitle, AlreadyHereText});
        return Patched::Done;
    }
    const ListPatch *patch = nullptr;
    for (const ListPatch &listed : entry.patches) {
        // Only a patch the signed list vouches for, byte for byte.
        if (own.compare(listed.from, Qt::CaseInsensitive) == 0 && PublisherRows::isDigest(listed.to)
            && FileDigest::isDigest(listed.sha256)) {
            patch = &listed;
            break;
        }
    }
    if (!patch)
        return Patched::WholeLibrary;
    const QList<SourceFetch::Place> places = placesOf(patch->url);
    if (places.isEmpty())
        return Patched::WholeLibrary;
    const LibraryPatch::About about{patch->from, patch->to};
    const QString target = WorkingFiles::receivedPatch(dbFileName);
    QFile::remove(target);
    qDebug() << "downloading the patch" << patch->url << "into" << target;
    const qint64 size = patch->size.toLongLong();
    downloader->sizeLimit = size > 0 ? size + PatchMargin : Downloader::FileSizeLimit;
    downloader->askOverwrite = false;
    const QString digest = patch->sha256;
    downloader->acceptReceived = [digest, about](const QString &path) {
        if (!FileDigest::matches(path, digest)) {
            qDebug() << "received patch refused: its digest is not" << digest;
            return DigestMismatchText;
        }
        LibraryPatch::About stated;
        const QString notPatch = LibraryPatch::refusal(path, &stated);
        if (!notPatch.isEmpty() || stated.from.compare(about.from, Qt::CaseInsensitive) != 0
            || stated.to.compare(about.to, Qt::CaseInsensitive) != 0) {
            qDebug() << "received patch refused:" << (notPatch.isEmpty() ? QStringLiteral("another patch") : notPatch);
            return NotLibraryText;
        }
        return QString();
    };
    const Attempt attempt = fetchAt(places, target);
    if (attempt.result == Attempt::Result::Cancelled) {
        outcome.cancelled = true;
        return Patched::Cancelled;
    }
    if (attempt.result != Attempt::Result::Fetched) {
        qDebug() << "the patch did not arrive (" << downloader->failureReason() << "); the whole library is fetched";
        QFile::remove(target);
        return Patched::WholeLibrary;
    }
    const LibraryPatch::Result installed = library->installPatch(target, about, programLock);
    QFile::remove(target);
    switch (installed.outcome) {
    case LibraryPatch::Outcome::Applied:
        qDebug() << "the patch is installed;" << installed.changedIds.size() << "items changed";
        outcome.libraryPatched = true;
        ++outcome.fetched;
        questions.tell({Question::Kind::Information, UpdateTitle, PatchedText});
        return Patched::Done;
    case LibraryPatch::Outcome::NoRoom:
        qDebug() << "the patch is not installed:" << installed.problem;
        questions.tell({Question::Kind::Warning, UpdateTitle, PatchNoRoomText});
        ++outcome.failed;
        return Patched::Done;
    case LibraryPatch::Outcome::Busy:
        qDebug() << "the patch is not installed:" << installed.problem;
        questions.tell({Question::Kind::Warning, UpdateTitle, PatchBusyText});
        ++outcome.failed;
        return Patched::Done;
    case LibraryPatch::Outcome::NotForThisLibrary:
    case LibraryPatch::Outcome::ResultDiffers:
    case LibraryPatch::Outcome::Failed: break;
    }
    qDebug() << "the patch is not installed (" << installed.problem << "); the whole library is fetched";
    return Patched::WholeLibrary;
}

QList<SourceFetch::Place> DownloadFlow::placesOf(const QString &address) const
{
    const std::optional<QString> path = sources ? sources->pathOf(address) : std::nullopt;
    if (!path) {
        // A folder gives only what lies below a source; nothing else is
        // looked for on the network.
        if (sources && sources->listsSource().isFolder())
            return {};
        return {SourceFetch::addressPlace(address)};
    }
    QList<SourceFetch::Place> places;
    for (const ContentSource &source : order) {
        if (const std::optional<SourceFetch::Place> place = SourceFetch::placeOf(source, *path))
            places.append(*place);
    }
    if (places.isEmpty() && !(sources && sources->listsSource().isFolder()))
        places.append(SourceFetch::addressPlace(address));
    return places;
}
