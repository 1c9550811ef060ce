#include "online/DownloadFlow.h"

#include "store/EntryPath.h"
#include "store/FileDigest.h"
#include "store/LibraryCheck.h"
#include "store/LibraryHandOver.h"
#include "store/WorkingFiles.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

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
const QString DigestNotPassedText = QString::fromUtf8(
    "چکیده‌ی کتابخانه‌ی دریافتی برای برنامه‌ی به روز رسانی نوشته نشد");

// A received library may be its listed size and this much more.
constexpr qint64 LibraryMargin = 16 * 1024 * 1024;

} // namespace

DownloadFlow::DownloadFlow(Questions &questions, const QString &dbFileName, QObject *parent)
    : TransferFlow(questions, parent)
    , dbFileName(dbFileName)
{
}

DownloadFlow::Outcome DownloadFlow::run(const QList<UpdateEntry> &entries, const std::function<bool(int)> &ticked)
{
    beginRun();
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
    const bool isData = entry.kind == EntryKind::Data;
    const QString fileName = OfferedRule::targetPath(entry.kind, entry.fileName);
    downloader->askOverwrite = true;
    downloader->sizeLimit = Downloader::FileSizeLimit;
    if (isData) {
        downloader->sizeLimit = entry.size.toLongLong() + LibraryMargin;
        // The library's own question: what happens to the user's books.
        if (QFileInfo::exists(fileName)) {
            if (!questions.ask({Question::Kind::Question, AttentionTitle, ReplaceLibraryText}))
                return true;
            downloader->askOverwrite = false;
        }
    }

    // The library stays the user's own: a received one waits beside it
    // until the updater has merged the user's books into it.
    const bool replacesLibrary = isData && EntryPath::sameFile(fileName, dbFileName);
    const QString target = replacesLibrary ? WorkingFiles::receivedLibrary(dbFileName) : fileName;
    // A link planted since the list was read must not lead the folders out.
    const QString outside = EntryPath::placeRefusal(target);
    if (!outside.isEmpty()) {
        qDebug() << "not downloaded:" << entry.address << "into" << target << outside;
        return true;
    }
    qDebug() << "downloading" << entry.address << "into" << target;
    QDir().mkpath(QFileInfo(target).path());
    // The file must be the one the signed list gives; a library must also
    // be usable, and its digest goes along to the updater.
    const QString digest = entry.digest;
    downloader->acceptReceived = [isData, digest](const QString &path) {
        if (!digest.isEmpty() && !FileDigest::matches(path, digest)) {
            qDebug() << "received file refused: its digest is not" << digest;
            return DigestMismatchText;
        }
        if (!isData)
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
    if (downloader->fetchFile(entry.address, target)) {
        if (entry.kind == EntryKind::Picture)
            emit pictureArrived(target);
        else if (isData)
            outcome.libraryReceived = true;
    }
    tellFailure();
    if (downloader->cancelled()) {
        outcome.cancelled = true;
        return false;
    }
    return true;
}
