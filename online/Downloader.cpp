#include "online/Downloader.h"

#include "online/MessageText.h"
#include "store/EntryPath.h"
#include "store/FileReplace.h"
#include "store/FolderFile.h"
#include "store/WebAddress.h"

#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <limits>
#include <optional>

namespace {

using MessageText::isolated;
using Failure = Downloader::Failure;

QString megabytes(qint64 bytes)
{
    const double mb = double(std::max<qint64>(bytes, 0) / 1024) / 1024;
    // Whole megabytes from ten thousand on: five digits of a figure written
    // with an exponent would read as a small size.
    if (mb >= 10000)
        return QString::number(qint64(mb));
    return QString::number(mb, 'g', 6).left(5);
}

// `bytes` against `limit`, in megabytes unless both read the same there.
std::pair<QString, QString> sizesApart(qint64 bytes, qint64 limit)
{
    const QString size = megabytes(bytes);
    const QString bound = megabytes(limit);
    if (size != bound)
        return {size + QString::fromUtf8(" مگابایت"), bound + QString::fromUtf8(" مگابایت")};
    return {QString::number(bytes) + QString::fromUtf8(" بایت"), QString::number(limit) + QString::fromUtf8(" بایت")};
}

QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3);
}

const QString ReceivingText = QString::fromUtf8("در حال دریافت فایل");

QString diskFull(const QString &error)
{
    return QString::fromUtf8("نوشتن روی دیسک کامل نشد (%1)؛ شاید دیسک پر است").arg(isolated(error));
}

QString tooLarge(qint64 announced, qint64 limit)
{
    const auto [size, bound] = sizesApart(announced, limit);
    return QString::fromUtf8("فایل %1 است و بیش از %2 پذیرفته نمی‌شود")
        .arg(isolated(size), isolated(bound));
}

QString largerThan(qint64 limit)
{
    return QString::fromUtf8("فایل از %1 مگابایت بزرگ‌تر است و پذیرفته نمی‌شود")
        .arg(isolated(megabytes(limit)));
}

// "bytes 100-199/1000": where the part begins and the whole length (-1
// for "*"); nothing for a header that says anything else.
struct ContentRange
{
    qint64 first = -1;
    qint64 total = -1;
};

std::optional<ContentRange> parseContentRange(const QByteArray &header)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch())
        return std::nullopt;
    bool firstOk = false;
    bool lastOk = false;
    bool totalOk = true;
    const qint64 first = match.captured(1).toLongLong(&firstOk);
    const qint64 last = match.captured(2).toLongLong(&lastOk);
    const qint64 total = match.captured(3) == QLatin1String("*") ? -1 : match.captured(3).toLongLong(&totalOk);
    if (!firstOk || !lastOk || !totalOk || last < first || (total >= 0 && last >= total))
        return std::nullopt;
    return ContentRange{first, total};
}

// How a source is judged by a reply's error: a server that cannot be
// reached or lacks the file is left for the next source at once; a broken
// transfer or a server error may pass, and is tried again.
Failure kindOf(const QNetworkReply *finished)
{
    const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return status >= 500 || status == 408 || status == 429 ? Failure::Broken : Failure::NotThere;
    switch (finished->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::NetworkSessionFailedError: return Failure::Unreachable;
    default: return Failure::Broken;
    }
}

QString reasonOf(Failure kind, const QNetworkReply *finished, const Downloader::Waits &waits)
{
    const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QString::fromUtf8("سرور با کد HTTP %1 پاسخ داد").arg(status);
    if (kind == Failure::Unreachable)
        return QString::fromUtf8("اتصال به سرور برقرار نشد");
    if (finished->error() == QNetworkReply::OperationCanceledError || finished->error() == QNetworkReply::TimeoutError)
        return QString::fromUtf8("دریافت %1 ثانیه بی‌پاسخ ماند")
            .arg(isolated(seconds(waits.transferTimeoutMs)));
    return QString::fromUtf8("دریافت نیمه‌کاره قطع شد");
}

} // namespace

Downloader::Downloader(Questions *questions, QObject *parent)
    : QObject(parent)
    , questions(questions)
{
    connect(&rateTimer, &QTimer::timeout, this, &Downloader::checkRate);
    connectTimer.setSingleShot(true);
    connect(&connectTimer, &QTimer::timeout, this, [this] {
        endTransfer(Failure::Unreachable,
                    QString::fromUtf8("سرور در %1 ثانیه پاسخی نداد").arg(isolated(seconds(waits.connectTimeoutMs))));
    });
}

Downloader::~Downloader()
{
    abandonReply();
    discardFile();
}

Question Downloader::failureNotice() const
{
    return {Question::Kind::Warning, tr("HTTP"), failureText};
}

Downloader::Bar Downloader::barFor(qint64 bytesRead, qint64 totalBytes)
{
    int shift = 0;
    while ((totalBytes >> shift) > std::numeric_limits<int>::max()
           || (bytesRead >> shift) > std::numeric_limits<int>::max())
        shift += 10;
    return {int(bytesRead >> shift), int(totalBytes >> shift)};
}

QString Downloader::progressText(qint64 bytesRead, qint64 totalBytes)
{
    return tr("%1 MB of %2 MB").arg(megabytes(bytesRead), megabytes(totalBytes));
}

bool Downloader::ask(const QString &text, bool yesPreselected)
{
    // Only a plain Yes goes on: no one to ask answers nothing.
    return questions && questions->ask({Question::Kind::Question, tr("HTTP"), text, yesPreselected});
}

void Downloader::begin()
{
    ok = false;
    wasCancelled = false;
    failureKind = Failure::None;
    reasonText.clear();
    failureText.clear();
    retries = 0;
    receivedBytes = 0;
    resumeFrom = 0;
    validator.clear();
}

bool Downloader::openTarget(const QString &fileName)
{
    if (askOverwrite && QFileInfo::exists(fileName)) {
        if (!ask(tr("There already exists a file called %1 in the current directory. Overwrite?")
                     .arg(isolated(fileName)),
                 false)) {
            failureKind = Failure::Declined;
            return false;
        }
        // The existing file stays until the new one has arrived whole.
    }

    target = fileName;
    const QFileInfo info(fileName);
    file = new QTemporaryFile(info.absolutePath() + QLatin1String("/.") + info.fileName()
                              + QLatin1String(".XXXXXX.part"));
    if (!file->open()) {
        const QString error = file->errorString();
        discardFile();
        failed(Failure::Local, QString::fromUtf8("فایل %1 ذخیره نشد (%2)").arg(isolated(fileName), isolated(error)));
        failureText = tr("Unable to save the file %1: %2.").arg(isolated(fileName), isolated(error));
        return false;
    }
    // A temporary file is private to its owner; the received file is not.
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                         | QFileDevice::ReadOther);
    return true;
}

bool Downloader::fetchFile(const QString &addressText, QString fileName)
{
    begin();
    address = QUrl(addressText, QUrl::TolerantMode);
    if (fileName.isEmpty())
        fileName = QStringLiteral("index.html");

    // The network stack also reads file: and data: addresses; a list entry
    // must never copy a local file or reach anything but a web server.
    if (!WebAddress::isWeb(address)) {
        failed(
            Failure::Refused,
            QString::fromUtf8(
                "فقط نشانی‌های http و https دریافت می‌شوند و %1 چنین نشانی‌ای نیست")
                .arg(isolated(addressText)));
        return false;
    }
    if (!openTarget(fileName))
        return false;

    hops = 0;
    confirmedHosts.clear();
    HopEnd end = transfer(address);
    for (int attempt = 0; end == HopEnd::Failed && failureKind == Failure::Broken && !wasCancelled
         && attempt < waits.retryDelaysMs.size();
         ++attempt) {
        if (!pause(waits.retryDelaysMs.at(attempt)))
            break;
        ++retries;
        // The rest of the file, as long as it is the same file; the whole
        // of it when the server named no version to ask for.
        if (receivedBytes > 0 && !validator.isEmpty())
            resumeFrom = receivedBytes;
        else
            restartFile();
        // The last hop: a redirect the user followed is not asked again.
        end = transfer(address);
    }

    bool whole = end == HopEnd::Whole;
    if (whole)
        whole = commitFile();
    discardFile();
    ok = whole;
    if (ok) {
        failureKind = Failure::None;
        reasonText.clear();
        failureText.clear();
    }
    return ok;
}

Downloader::HopEnd Downloader::transfer(const QUrl &first)
{
    // One loop for the whole chain: a followed redirect only names the next
    // hop, so a long chain costs no stack.
    QEventLoop hopLoop;
    loop = &hopLoop;
    QUrl next = first;
    HopEnd end = HopEnd::Failed;
    for (;;) {
        nextHop.clear();
        end = HopEnd::Failed;
        startRequest(next);
        if (reply)
            hopLoop.exec();
        // The loop also ends early, when the application quits under it.
        if (reply) {
            abandonReply();
            emit progressEvent(false);
            failureKind = Failure::Cancelled;
            end = HopEnd::Failed;
            break;
        }
        if (nextHop.isEmpty()) {
            end = failureKind == Failure::None ? HopEnd::Whole : HopEnd::Failed;
            break;
        }
        next = nextHop;
    }
    loop = nullptr;
    return end;
}

bool Downloader::pause(int ms)
{
    // The panel and its cancel button stay while the next try waits.
    emit progressEvent(true);
    setStatus(QString::fromUtf8(
                  "دریافت قطع شد؛ %1 ثانیه‌ی دیگر دوباره آزموده می‌شود")
                  .arg(isolated(seconds(ms))));
    QEventLoop waitLoop;
    loop = &waitLoop;
    QTimer::singleShot(ms, &waitLoop, &QEventLoop::quit);
    waitLoop.exec();
    loop = nullptr;
    if (!wasCancelled)
        return true;
    emit progressEvent(false);
    setStatus(QString());
    failureKind = Failure::Cancelled;
    failureText.clear();
    return false;
}

bool Downloader::copyFile(const QString &folder, const QString &relative, QString fileName)
{
    begin();
    address = QUrl();
    if (fileName.isEmpty())
        fileName = QStringLiteral("index.html");
    const FolderFile::Opened source = FolderFile::open(folder, relative);
    if (!source.file) {
        failed(source.missing ? Failure::NotThere : Failure::Refused, source.refusal);
        return false;
    }
    if (source.size > sizeLimit) {
        failed(Failure::Refused, tooLarge(source.size, sizeLimit));
        return false;
    }
    if (!openTarget(fileName))
        return false;

    pendingKind = Failure::None;
    pending.clear();
    emit progressEvent(true);
    setStatus(ReceivingText);
    // In pieces, with the window's events between them: a large file from a
    // slow stick keeps the window alive and can be cancelled.
    QEventLoop copyLoop;
    loop = &copyLoop;
    QTimer pump;
    connect(&pump, &QTimer::timeout, this, [&] {
        const QByteArray piece = source.file->read(ReadBufferBytes);
        if (piece.isEmpty()) {
            if (source.file->error() != QFileDevice::NoError) {
                pendingKind = Failure::Refused;
                pending = QString::fromUtf8("فایل خوانده نشد (%1)").arg(isolated(source.file->errorString()));
            }
            copyLoop.quit();
            return;
        }
        // It may grow while it is read; no more than it was is taken.
        if (receivedBytes + piece.size() > source.size) {
            pendingKind = Failure::Refused;
            pending = QString::fromUtf8("فایل هنگام خواندن تغییر کرد");
            copyLoop.quit();
            return;
        }
        if (file->write(piece) != piece.size()) {
            pendingKind = Failure::Local;
            pending = diskFull(file->errorString());
            copyLoop.quit();
            return;
        }
        receivedBytes += piece.size();
        emit received(receivedBytes);
        updateDataReadProgress(receivedBytes, source.size);
    });
    pump.start(0);
    copyLoop.exec();
    pump.stop();
    loop = nullptr;
    emit progressEvent(false);
    setStatus(QString());

    bool whole = false;
    if (wasCancelled)
        failureKind = Failure::Cancelled;
    else if (!pending.isEmpty())
        failed(pendingKind, pending);
    else if (receivedBytes != source.size)
        failed(Failure::Refused, QString::fromUtf8("فایل هنگام خواندن تغییر کرد"));
    else if (exactLength && receivedBytes == 0)
        failed(Failure::Refused, QString::fromUtf8("فایل خالی است"));
    else
        whole = commitFile();
    discardFile();
    ok = whole;
    return ok;
}

void Downloader::startRequest(const QUrl &hop)
{
    address = hop;
    failureKind = Failure::None;
    pendingKind = Failure::None;
    pending.clear();
    receivedAtStretchStart = receivedBytes;
    headersTaken = false;
    bodyWanted = true;
    partOffset = 0;
    announcedTotal = -1;
    announcedLength.clear();
    emit progressEvent(true);
    setStatus(ReceivingText);

    QNetworkRequest request(hop);
    // Every hop of a redirect chain is the user's decision.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(waits.transferTimeoutMs);
    // The bytes as the server keeps them: a range continues them, and the
    // digest is of them.
    request.setRawHeader("Accept-Encoding", "identity");
    if (resumeFrom > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(resumeFrom) + '-');
        request.setRawHeader("If-Range", validator);
    }
    reply = manager.get(request);
    // Without a bound the network thread reads on while the window writes,
    // and a fast server fills memory with the whole file.
    reply->setReadBufferSize(ReadBufferBytes);

    connect(reply, &QNetworkReply::finished, this, &Downloader::httpFinished);
    connect(reply, &QNetworkReply::metaDataChanged, this, &Downloader::takeHeaders);
    connect(reply, &QIODevice::readyRead, this, &Downloader::httpReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 bytesRead, qint64 totalBytes) {
        updateDataReadProgress(partOffset + bytesRead, totalBytes < 0 ? totalBytes : partOffset + totalBytes);
    });
    connect(reply, &QNetworkReply::finished, this, [this] {
        if (loop)
            loop->quit();
    });
    rateTimer.start(waits.slowStretchMs);
    connectTimer.start(waits.connectTimeoutMs);
}

void Downloader::takeHeaders()
{
    if (!reply || headersTaken)
        return;
    headersTaken = true;
    connectTimer.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 asked = resumeFrom;
    resumeFrom = 0;
    // A redirect's body is the result only when the redirect is declined.
    if (status >= 300 && status < 400)
        return;
    if (asked > 0 && status == 416) {
        validator.clear();
        endTransfer(Failure::Broken, QString::fromUtf8("سرور بقیه‌ی فایل را نداشت"));
        return;
    }
    // An error page is not the file, and must not be continued as one.
    bodyWanted = status < 400;
    if (!bodyWanted)
        return;

    if (status == 206) {
        const std::optional<ContentRange> range = parseContentRange(reply->rawHeader("Content-Range"));
        if (asked == 0 || !range || range->first != asked) {
            // The next try asks for the whole file.
            validator.clear();
            endTransfer(Failure::Broken, QString::fromUtf8("سرور بخش دیگری از فایل را فرستاد"));
            return;
        }
        partOffset = asked;
        announcedTotal = range->total;
    } else {
        // The server sent the whole file, not the rest: what was kept goes.
        if (asked > 0)
            restartFile();
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        // A decoded body has another length than the one on the wire.
        if (encoding.isEmpty() || encoding == "identity") {
            announcedLength = reply->rawHeader("Content-Length").trimmed();
            bool number = false;
            const qint64 length = announcedLength.toLongLong(&number);
            announcedTotal = number ? length : -1;
        }
    }
    // What a range asks for later; a weak tag does not vouch for the bytes.
    const QByteArray tag = reply->rawHeader("ETag").trimmed();
    const QByteArray modified = reply->rawHeader("Last-Modified").trimmed();
    validator = !tag.isEmpty() && !tag.startsWith("W/") ? tag : modified;
    if (announcedTotal > sizeLimit)
        endTransfer(Failure::Refused, tooLarge(announcedTotal, sizeLimit));
}

void Downloader::httpReadyRead()
{
    if (!writeAvailable())
        endTransfer(pendingKind, pending);
}

bool Downloader::writeAvailable()
{
    if (!file || !reply || !pending.isEmpty())
        return pending.isEmpty();
    if (!headersTaken)
        takeHeaders();
    if (!pending.isEmpty())
        return false;
    if (!bodyWanted) {
        reply->readAll();
        return true;
    }
    const qint64 before = receivedBytes;
    while (reply->bytesAvailable() > 0) {
        const QByteArray piece = reply->read(ReadBufferBytes);
        if (receivedBytes + piece.size() > sizeLimit) {
            pendingKind = Failure::Refused;
            pending = largerThan(sizeLimit);
            return false;
        }
        // A full disk shows as a short write, not as an exception.
        if (file->write(piece) != piece.size()) {
            pendingKind = Failure::Local;
            pending = diskFull(file->errorString());
            return false;
        }
        receivedBytes += piece.size();
    }
    if (receivedBytes != before)
        emit received(receivedBytes);
    return true;
}

void Downloader::endTransfer(Failure kind, const QString &reason)
{
    if (!reply)
        return;
    pendingKind = kind;
    pending = reason;
    // Ends the reply at once: its finished() reports the reason.
    reply->abort();
}

void Downloader::cancel()
{
    if (reply) {
        wasCancelled = true;
        reply->abort();
    } else if (loop) {
        // A copy from a folder, or the wait before another try.
        wasCancelled = true;
        loop->quit();
    }
}

void Downloader::checkRate()
{
    if (!reply)
        return;
    const qint64 stretch = receivedBytes - receivedAtStretchStart;
    receivedAtStretchStart = receivedBytes;
    if (stretch * 1000 < waits.minimumBytesPerSecond * waits.slowStretchMs)
        endTransfer(
            Failure::Broken,
            QString::fromUtf8("دریافت %1 ثانیه کندتر از %2 بایت در ثانیه بود و پایان یافت")
                .arg(isolated(seconds(waits.slowStretchMs)), isolated(QString::number(waits.minimumBytesPerSecond))));
}

void Downloader::updateDataReadProgress(qint64 bytesRead, qint64 totalBytes)
{
    const Bar bar = barFor(bytesRead, totalBytes);
    emit progressChanged(bar.value, bar.maximum);
    // Progress arrives for every piece; only a changed text costs a relayout.
    setStatus(progressText(bytesRead, totalBytes));
}

void Downloader::setStatus(const QString &text)
{
    if (text == shownStatus)
        return;
    shownStatus = text;
    emit statusChanged(text);
}

void Downloader::httpFinished()
{
    QNetworkReply *finished = reply;
    if (!finished)
        return;
    rateTimer.stop();
    connectTimer.stop();
    emit progressEvent(false);
    setStatus(QString());
    const QVariant redirection = finished->attribute(QNetworkRequest::RedirectionTargetAttribute);

    bool whole = false;
    if (wasCancelled) {
        // The flow says so once; the target was never touched.
        failureKind = Failure::Cancelled;
    } else if (!pending.isEmpty()) {
        failed(pendingKind, pending);
    } else if (finished->error() != QNetworkReply::NoError) {
        const Failure kind = kindOf(finished);
        // What came before the break stays, for the rest to follow it.
        if (kind == Failure::Broken && headersTaken && !writeAvailable())
            failed(pendingKind, pending);
        else
            failed(kind, reasonOf(kind, finished, waits), finished->errorString());
    } else if (!redirection.isNull()) {
        const QUrl resolved = address.resolved(redirection.toUrl());
        if (!WebAddress::isWeb(resolved)) {
            failed(
                Failure::Refused,
                QString::fromUtf8(
                    "سرور به %1 فرستاد؛ فقط نشانی‌های http و https دنبال می‌شوند")
                    .arg(isolated(resolved.toString())));
        } else if (hops >= MaxRedirects) {
            failed(Failure::Refused,
                   QString::fromUtf8("سرور بیش از %1 بار به نشانی دیگری فرستاد؛ دریافت متوقف شد")
                       .arg(isolated(QString::number(MaxRedirects))));
        } else if (confirmedHosts.contains(resolved.host().toLower())
                   || ask(tr("Redirect to %1 ?").arg(isolated(resolved.toString())), true)) {
            // Asked once for each host a chain leads to: the answer holds for
            // its further hops there, which the bound above still ends.
            confirmedHosts.insert(resolved.host().toLower());
            // The fetch's loop sends the next hop into the same, emptied file.
            ++hops;
            nextHop = resolved;
            finished->deleteLater();
            reply = nullptr;
            restartFile();
            validator.clear();
            return;
        } else {
            // Declined: what the server sent with the redirect is the result.
            whole = true;
        }
    } else {
        whole = true;
    }

    if (whole) {
        if (!headersTaken)
            takeHeaders();
        if (!writeAvailable()) {
            failed(pendingKind, pending);
        } else {
            const QString refusal = lengthRefusal();
            if (!refusal.isEmpty())
                failed(Failure::Refused, refusal);
        }
    }
    finished->deleteLater();
    reply = nullptr;
}

QString Downloader::lengthRefusal() const
{
    if (!exactLength)
        return QString();
    if (receivedBytes == 0)
        return QString::fromUtf8("پاسخ سرور خالی بود");
    QString said;
    if (partOffset > 0) {
        if (announcedTotal < 0 || announcedTotal == receivedBytes)
            return QString();
        said = QString::number(announcedTotal);
    } else {
        if (announcedLength.isEmpty())
            return QString();
        bool number = false;
        if (announcedLength.toLongLong(&number) == receivedBytes && number)
            return QString();
        said = QString::fromLatin1(announcedLength);
    }
    return QString::fromUtf8("سرور %1 بایت فرستاد ولی اندازه را %2 گفته بود")
        .arg(isolated(QString::number(receivedBytes)), isolated(said));
}

void Downloader::restartFile()
{
    if (file) {
        file->resize(0);
        file->seek(0);
    }
    receivedBytes = 0;
    receivedAtStretchStart = 0;
}

bool Downloader::commitFile()
{
    // The last buffered piece reaches the disk here, or the file is not whole.
    if (!file->flush()) {
        failed(Failure::Local, diskFull(file->errorString()));
        return false;
    }
    file->close();
    if (acceptReceived) {
        const QString refusal = acceptReceived(file->fileName());
        if (!refusal.isEmpty()) {
            failed(Failure::Refused, refusal);
            return false;
        }
    }
    // A link planted in the working directory while the file arrived must
    // not carry it out: the target's folders are resolved once more here.
    if (QFileInfo(target).isRelative()) {
        const QString outside = EntryPath::placeRefusal(target);
        if (!outside.isEmpty()) {
            qDebug() << "not saved:" << target << outside;
            failed(
                Failure::Local,
                QString::fromUtf8(
                    "پوشه‌ی %1 با پیوندی به بیرون از پوشه‌ی کار برنامه می‌رود و فایل در آن ذخیره نمی‌شود")
                    .arg(isolated(QFileInfo(target).path())));
            return false;
        }
    }
    QString error;
    if (!FileReplace::replace(file->fileName(), target, &error)) {
        failed(Failure::Local, QString::fromUtf8("فایل %1 ذخیره نشد (%2)").arg(isolated(target), isolated(error)));
        failureText = tr("Unable to save the file %1: %2.").arg(isolated(target), isolated(error));
        return false;
    }
    // The temporary file now is the target; it must not be removed with it.
    file->setAutoRemove(false);
    return true;
}

void Downloader::discardFile()
{
    delete file;
    file = nullptr;
}

void Downloader::abandonReply()
{
    rateTimer.stop();
    connectTimer.stop();
    if (!reply)
        return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    reply = nullptr;
}

void Downloader::failed(Failure kind, const QString &reason, const QString &detail)
{
    ok = false;
    failureKind = kind;
    reasonText = reason;
    // The toolkit's own wording ("Error transferring ...") is for the log:
    // the user reads the reason.
    if (!detail.isEmpty())
        qDebug() << "download failed:" << reason << detail;
    failureText = tr("Download failed: %1.").arg(isolated(reason));
}
