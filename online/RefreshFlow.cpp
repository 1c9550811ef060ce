#include "online/RefreshFlow.h"

#include "online/ContentServer.h"
#include "online/MessageText.h"
#include "store/ContentKey.h"
#include "store/ListReader.h"
#include "store/ListTrust.h"
#include "store/WorkingFiles.h"

#include <QDebug>
#include <QFile>

namespace {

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

} // namespace

RefreshFlow::RefreshFlow(Questions &questions, QObject *parent)
    : TransferFlow(questions, parent)
{
}

bool RefreshFlow::run(const QString &contentServer)
{
    Downloader *fetcher = beginRun();

    struct Fetch
    {
        QString address;
        QString received;
        bool isList;
    };
    const QStringList names{WorkingFiles::UpdateList, WorkingFiles::WeblogList};
    // The lists first, then their signatures; without a key built in no
    // signature is fetched, but a leftover one is removed all the same.
    QList<Fetch> fetches;
    QStringList receivedFiles;
    for (const QString &name : names)
        fetches.append(
            {ContentServer::listAddress(contentServer, name), name + WorkingFiles::ReceivedListSuffix, true});
    for (const QString &name : names) {
        const QString signature = WorkingFiles::signatureOf(name);
        if (ContentKey::isConfigured())
            fetches.append({ContentServer::listAddress(contentServer, signature),
                            signature + WorkingFiles::ReceivedListSuffix, false});
        receivedFiles.append(signature + WorkingFiles::ReceivedListSuffix);
    }
    for (const QString &name : names)
        receivedFiles.append(name + WorkingFiles::ReceivedListSuffix);
    const auto removeReceived = [&receivedFiles] {
        for (const QString &file : std::as_const(receivedFiles))
            QFile::remove(file);
    };
    removeReceived();

    // A list is taken only whole: no larger than the reader reads, as long
    // as its header said, and one well-formed document to its end.
    fetcher->exactLength = true;
    // The lists are replaced only together: once one failed, the refresh has.
    // A signature that did not arrive is found missing by the check below.
    bool received = true;
    for (const Fetch &fetch : std::as_const(fetches)) {
        fetcher->sizeLimit = fetch.isList ? ListReader::MaxFileBytes : ListTrust::MaxSignatureBytes;
        fetcher->acceptReceived = nullptr;
        if (fetch.isList)
            fetcher->acceptReceived = [](const QString &path) {
                const QString problem = ListReader::refusal(path);
                if (problem.isEmpty())
                    return problem;
                qDebug() << "received list refused:" << problem;
                return NotListText;
            };
        fetcher->fetchFile(fetch.address, fetch.received);
        tellFailure();
        if (fetcher->cancelled())
            break;
        if (fetch.isList && !fetcher->downloadOk()) {
            received = false;
            break;
        }
    }
    const bool cancelled = fetcher->cancelled();
    endRun();
    if (cancelled) {
        removeReceived();
        questions.tell({Question::Kind::Information, UpdateTitle, CancelledText});
        return false;
    }
    if (!received) {
        removeReceived();
        questions.tell({Question::Kind::Warning, UpdateTitle, FailedText});
        return false;
    }

    // Only content the publisher signed, and no older than the lists held.
    for (const QString &name : names) {
        const ListTrust::Verdict verdict = ListTrust::checkReceived(ContentKey::builtIn(), name);
        if (verdict.accepted())
            continue;
        qDebug() << "received list" << name << "not verified:" << verdict.reason;
        removeReceived();
        const QString text = verdict.status == ListTrust::Status::Older ? OlderListText : UnverifiedListText;
        questions.tell({Question::Kind::Warning, UpdateTitle, text.arg(MessageText::isolated(name))});
        return false;
    }

    // Both lists and their signatures, or none of them: a half refresh
    // would leave the lists out of step with each other.
    QString error;
    if (!ListTrust::accept(names, &error)) {
        qDebug() << "the received lists were not put in place:" << error;
        removeReceived();
        questions.tell({Question::Kind::Warning, UpdateTitle, FailedText});
        return false;
    }
    questions.tell({Question::Kind::Information, UpdateTitle, DoneText});
    return true;
}
