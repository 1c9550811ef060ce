#include "online/RefreshFlow.h"

#include "online/MessageText.h"
#include "online/SourceFetch.h"
#include "store/ContentKey.h"
#include "store/FileLock.h"
#include "store/ListReader.h"
#include "store/ListTrust.h"
#include "store/OwnFile.h"
#include "store/WorkingFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QTimer>

#include <algorithm>

namespace {

using MessageText::isolated;

const QString UpdateTitle = QString::fromUtf8("به روز رسانی");
const QString DoneText = QString::fromUtf8("به روز رسانی موفقیت آمیز بود");
const QString FailedText = QString::fromUtf8("به روز رسانی موفق نبود");
const QString CancelledText = QString::fromUtf8(
    "دریافت لغو شد. فایل نیمه‌تمام پاک شد و فایل‌های موجود همان‌طور که بودند ماندند.");
const QString NotListText = QString::fromUtf8("فهرست دریافتی یک سند XML درست و کامل نیست");
const QString UnverifiedListText = QString::fromUtf8(
    "درستی محتوای دریافتی تأیید نشد: امضای فهرست %1 با کلید ناشر برنامه نمی‌خواند. "
    "فهرست‌های پیشین همان‌طور که بودند ماندند.");
const QString OlderListText = QString::fromUtf8(
    "درستی محتوای دریافتی تأیید نشد: فهرست %1 پیش از فهرستی که اکنون دارید امضا شده است. "
    "فهرست‌های پیشین همان‌طور که بودند ماندند.");
const QString FutureListText = QString::fromUtf8(
    "درستی محتوای دریافتی تأیید نشد: فهرست %1 با زمانی بیش از یک روز پس از ساعت این رایانه امضا شده است. "
    "اگر ساعت رایانه درست است، فهرست پذیرفتنی نیست. فهرست‌های پیشین همان‌طور که بودند ماندند.");
const QString UnverifiedText = QString::fromUtf8(
    "درستی محتوای دریافتی تأیید نشد: %1. فهرست‌های پیشین همان‌طور که بودند ماندند.");
const QString NotPlainFileText = QString::fromUtf8(
    "به روز رسانی موفق نبود: %1 در پوشه‌ی کاری فایل ساده نیست (پوشه، پیوند یا فایل ویژه است)، پس فهرست‌ها "
    "جایگزین نشدند و فهرست‌های پیشین همان‌طور که بودند ماندند. آن را بردارید یا نامش را تغییر دهید و دوباره "
    "به روز رسانی کنید.");
const QString OtherRefreshText = QString::fromUtf8(
    "پنجره‌ی دیگری از برنامه همین پوشه را به روز می‌کند و کارش تمام نشد؛ فهرست‌ها همان‌طور که بودند ماندند. "
    "کمی بعد دوباره به روز رسانی کنید.");
const QString StaleListsText = QString::fromUtf8(
    "اما فهرست‌های دریافتی %1 روز پیش امضا شده‌اند؛ شاید سرور فهرست‌های کهنه‌ای را دوباره می‌دهد و "
    "محتوای تازه‌تری هست.");
const QString ApartListsText = QString::fromUtf8(
    "اما دو فهرست به فاصله‌ی %1 روز از هم امضا شده‌اند؛ شاید از دو انتشار جدا آمده‌اند.");
const QString SourcesTriedText = QString::fromUtf8(
    "هیچ منبعی فهرست‌های کامل و امضاشده نداد و فهرست‌های پیشین همان‌طور که بودند ماندند. "
    "منبع‌هایی که آزموده شدند:");
const QString NoSourceText = QString::fromUtf8("هیچ منبعی برای به روز رسانی تعیین نشده است.");
const QString UnverifiedReason = QString::fromUtf8(
    "امضای فهرست %1 با کلید ناشر برنامه نمی‌خواند");
const QString UnsignedReason = QString::fromUtf8("امضای فهرست %1 نرسید (%2)");
const QString OlderReason = QString::fromUtf8("فهرست %1 پیش از فهرستی که اکنون دارید امضا شده است");
const QString FutureReason = QString::fromUtf8("فهرست %1 با زمانی بیش از یک روز پس از ساعت این رایانه امضا شده است");
const QString ListFailedReason = QString::fromUtf8("فهرست %1 نرسید: %2");

const QStringList ListNames{WorkingFiles::UpdateList, WorkingFiles::WeblogList};

} // namespace

RefreshFlow::RefreshFlow(Questions &questions, QObject *parent)
    : TransferFlow(questions, parent)
{
    for (const QString &name : ListNames)
        receivedFiles.append(WorkingFiles::signatureOf(name) + WorkingFiles::ReceivedListSuffix);
    for (const QString &name : ListNames)
        receivedFiles.append(name + WorkingFiles::ReceivedListSuffix);
}

bool RefreshFlow::waitForLock(FileLock &lock) const
{
    QElapsedTimer waited;
    waited.start();
    while (!lock.lockExclusive(0)) {
        if (!lock.lastError().isEmpty()) {
            qDebug() << "the refresh lock cannot be opened:" << lock.lastError();
            return false;
        }
        if (waited.elapsed() >= lockWaitMs)
            return false;
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

QString RefreshFlow::notesOnAcceptedLists(qint64 now)
{
    constexpr qint64 day = 24 * 60 * 60;
    QList<qint64> times;
    for (const QString &name : ListNames) {
        if (const std::optional<qint64> signedAt = ListTrust::keptSigningTime(WorkingFiles::signatureOf(name)))
            times.append(*signedAt);
    }
    if (times.size() != ListNames.size())
        return QString();
    QStringList notes;
    const qint64 oldest = *std::min_element(times.cbegin(), times.cend());
    const qint64 newest = *std::max_element(times.cbegin(), times.cend());
    if (now - oldest > StaleDays * day)
        notes << StaleListsText.arg((now - oldest) / day);
    if (newest - oldest > day)
        notes << ApartListsText.arg((newest - oldest) / day);
    return notes.join(QLatin1Char('\n'));
}

void RefreshFlow::removeReceived() const
{
    for (const QString &file : receivedFiles)
        QFile::remove(file);
}

std::optional<ContentSource> RefreshFlow::run(const QList<ContentSource> &order)
{
    beginRun();
    // The received lists have fixed names: a second window refreshing the
    // same folder waits for the first, with its events running.
    FileLock lock(FileLock::FolderLock);
    if (!waitForLock(lock)) {
        endRun();
        questions.tell({Question::Kind::Warning, UpdateTitle, OtherRefreshText});
        return std::nullopt;
    }
    // One server alone is told as it always was, each failure as it comes;
    // with several, or a folder, one message at the end says it all.
    const bool tellEach = order.size() == 1 && !order.first().isFolder();
    QList<SourceFetch::Tried> tried;
    std::optional<ContentSource> verified;
    Attempt last = Attempt::Failed;
    QString stopReason;
    for (const ContentSource &source : order) {
        QString reason;
        last = receiveFrom(source, tellEach, &reason);
        if (last == Attempt::Verified) {
            verified = source;
            break;
        }
        if (last == Attempt::Cancelled || last == Attempt::Stopped) {
            stopReason = reason;
            break;
        }
        qDebug() << "the lists of" << source.toText() << "were not taken:" << reason;
        tried.append({source.location, reason});
    }
    endRun();

    if (last == Attempt::Cancelled) {
        removeReceived();
        questions.tell({Question::Kind::Information, UpdateTitle, CancelledText});
        return std::nullopt;
    }
    if (!verified) {
        removeReceived();
        if (last == Attempt::Told)
            return std::nullopt;
        QString text = FailedText;
        if (order.isEmpty())
            text += QStringLiteral("\n\n") + NoSourceText;
        else if (!tellEach && last == Attempt::Stopped)
            text += QStringLiteral("\n\n") + stopReason;
        else if (!tellEach)
            text += QStringLiteral("\n\n") + SourcesTriedText + QLatin1Char('\n') + SourceFetch::describe(tried);
        questions.tell({Question::Kind::Warning, UpdateTitle, text});
        return std::nullopt;
    }

    // Both lists and their signatures, or none of them: a half refresh
    // would leave the lists out of step with each other.
    QString error;
    if (!ListTrust::accept(ListNames, &error)) {
        qDebug() << "the received lists were not put in place:" << error;
        removeReceived();
        // A list or a kept signature that is no plain file stops every
        // refresh until it is gone: the user is told which one.
        QString blocking;
        for (const QString &name : ListNames) {
            for (const QString &kept : {name, WorkingFiles::signatureOf(name)}) {
                if (blocking.isEmpty() && !OwnFile::refusal(kept).isEmpty())
                    blocking = kept;
            }
        }
        questions.tell({Question::Kind::Warning, UpdateTitle,
                        blocking.isEmpty() ? FailedText : NotPlainFileText.arg(isolated(blocking))});
        return std::nullopt;
    }
    // Genuine lists can still be stale (served again long after) or of two
    // publications (one list from each): the user is told, not refused.
    const QString notes = notesOnAcceptedLists(QDateTime::currentSecsSinceEpoch());
    if (notes.isEmpty())
        questions.tell({Question::Kind::Information, UpdateTitle, DoneText});
    else
        questions.tell({Question::Kind::Warning, UpdateTitle, DoneText + QLatin1String("\n\n") + notes});
    return verified;
}

RefreshFlow::Attempt RefreshFlow::receiveFrom(const ContentSource &source, bool tellEach, QString *reason)
{
    struct Fetch
    {
        QString name;
        QString received;
        bool isList;
    };
    // The lists first, then their signatures; without a key built in no
    // signature is fetched, but a leftover one is removed all the same.
    QList<Fetch> fetches;
    for (const QString &name : ListNames)
        fetches.append({name, name + WorkingFiles::ReceivedListSuffix, true});
    if (ContentKey::isConfigured()) {
        for (const QString &name : ListNames) {
            const QString signature = WorkingFiles::signatureOf(name);
            fetches.append({signature, signature + WorkingFiles::ReceivedListSuffix, false});
        }
    }
    removeReceived();

    // A list is taken only whole: no larger than the reader reads, as long
    // as its header said, and one well-formed document to its end.
    downloader->exactLength = true;
    downloader->askOverwrite = true;
    // Why a signature did not arrive, for the message that it is missing.
    QMap<QString, QString> missingSignatures;
    for (const Fetch &fetch : std::as_const(fetches)) {
        downloader->sizeLimit = fetch.isList ? ListReader::MaxFileBytes : ListTrust::MaxSignatureBytes;
        downloader->acceptReceived = nullptr;
        if (fetch.isList)
            downloader->acceptReceived = [](const QString &path) {
                const QString problem = ListReader::refusal(path);
                if (problem.isEmpty())
                    return problem;
                qDebug() << "received list refused:" << problem;
                return NotListText;
            };
        const std::optional<SourceFetch::Place> place = SourceFetch::placeOf(source,
                                                                             ContentSource::listPath(fetch.name));
        bool arrived = false;
        if (place) {
            arrived = SourceFetch::fetch(*downloader, *place, fetch.received);
            if (tellEach)
                tellFailure();
        }
        if (downloader->cancelled())
            return Attempt::Cancelled;
        if (arrived)
            continue;
        const QString why = place ? downloader->failureReason() : QString::fromUtf8("فایل در پوشه نیست");
        if (place && downloader->failure() == Downloader::Failure::Local) {
            *reason = why;
            return Attempt::Stopped;
        }
        // The lists are replaced only together: once one failed, this source has.
        if (fetch.isList) {
            *reason = ListFailedReason.arg(isolated(fetch.name), why);
            return Attempt::Failed;
        }
        // A signature that did not arrive is found missing by the check below.
        missingSignatures.insert(fetch.name, why);
    }

    // Only content the publisher signed, and no older than the lists held.
    for (const QString &name : ListNames) {
        const ListTrust::Verdict verdict = ListTrust::checkReceived(ContentKey::builtIn(), name);
        if (verdict.accepted())
            continue;
        qDebug() << "received list" << name << "not verified:" << verdict.reason;
        removeReceived();
        const bool older = verdict.status == ListTrust::Status::Older;
        const bool future = verdict.status == ListTrust::Status::Future;
        const QString signature = WorkingFiles::signatureOf(name);
        if (older)
            *reason = OlderReason.arg(isolated(name));
        else if (future)
            *reason = FutureReason.arg(isolated(name));
        else if (missingSignatures.contains(signature))
            *reason = UnsignedReason.arg(isolated(name), missingSignatures.value(signature));
        else
            *reason = UnverifiedReason.arg(isolated(name));
        if (tellEach) {
            // The reason as one sentence: a missing signature is no key
            // that does not match.
            questions.tell({Question::Kind::Warning, UpdateTitle,
                            older        ? OlderListText.arg(isolated(name))
                                : future ? FutureListText.arg(isolated(name))
                                         : UnverifiedText.arg(*reason)});
            return Attempt::Told;
        }
        return Attempt::Failed;
    }
    return Attempt::Verified;
}
