#include "online/Downloader.h"

#include "online/MessageText.h"
#include "store/EntryPath.h"
#include "store/FileReplace.h"
#include "store/WebAddress.h"

#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <limits>

namespace {

using MessageText::isolated;

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes / 1024) / 1024, 'g', 6).left(5);
}

} // namespace

Downloader::Downloader(Questions *questions, QObject *parent)
    : QObject(parent)
    , questions(questions)
{
    connect(&rateTimer, &QTimer::timeout, this, &Downloader::checkRate);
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
    return megabytes(bytesRead) + QLatin1String(" MB of ") + megabytes(totalBytes) + QLatin1String(" MB");
}

bool Downloader::ask(const QString &text, bool yesPreselected)
{
    // Only a plain Yes goes on: no one to ask answers nothing.
    return questions && questions->ask({Question::Kind::Question, tr("HTTP"), text, yesPreselected});
}

bool Downloader::fetchFile(const QString &addressText, QString fileName)
{
    ok = false;
    wasCancelled = false;
    failureText.clear();
    address = QUrl(addressText, QUrl::TolerantMode);
    if (fileName.isEmpty())
        fileName = QStringLiteral("index.html");

    // The network stack also reads file: and data: addresses; a list entry
    // must never copy a local file or reach anything but a web server.
    if (!WebAddress::isWeb(address)) {
        failed(
            QString::fromUtf8(
                "فقط نشانی‌های http و https دریافت می‌شوند و %1 چنین نشانی‌ای نیست")
                .arg(isolated(addressText)));
        return false;
    }

    if (askOverwrite && QFileInfo::exists(fileName)) {
        if (!ask(tr("There already exists a file called %1 in the current directory. Overwrite?")
                     .arg(isolated(fileName)),
                 false))
            return false;
        // The existing file stays until the new one has arrived whole.
    }

    target = fileName;
    const QFileInfo info(fileName);
    file = new QTemporaryFile(info.absolutePath() + QLatin1String("/.") + info.fileName()
                              + QLatin1String(".XXXXXX.part"));
    if (!file->open()) {
        failureText = tr("Unable to save the file %1: %2.").arg(isolated(fileName), isolated(file->errorString()));
        discardFile();
        return false;
    }
    // A temporary file is private to its owner; the received file is not.
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                         | QFileDevice::ReadOther);

    // One loop for the whole chain: a followed redirect only names the next
    // hop, so a long chain costs no stack.
    QEventLoop hopLoop;
    loop = &hopLoop;
    hops = 0;
    QUrl next = address;
    while (!next.isEmpty()) {
        nextHop.clear();
        startRequest(next);
        if (reply)
            hopLoop.exec();
        // The loop also ends early, when the application quits under it.
        if (reply)
            break;
        next = nextHop;
    }
    loop = nullptr;

    if (reply) {
        abandonReply();
        discardFile();
        emit progressEvent(false);
        ok = false;
    }
    return ok;
}

void Downloader::startRequest(const QUrl &hop)
{
    address = hop;
    failure.clear();
    receivedBytes = 0;
    receivedAtStretchStart = 0;
    emit progressEvent(true);
    setStatus(QString::fromUtf8("در حال دریافت فایل"));

    QNetworkRequest request(hop);
    // Every hop of a redirect chain is the user's decision.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(waits.transferTimeoutMs);
    reply = manager.get(request);
    // Without a bound the network thread reads on while the window writes,
    // and a fast server fills memory with the whole file.
    reply->setReadBufferSize(ReadBufferBytes);

    connect(reply, &QNetworkReply::finished, this, &Downloader::httpFinished);
    connect(reply, &QIODevice::readyRead, this, &Downloader::httpReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &Downloader::updateDataReadProgress);
    connect(reply, &QNetworkReply::finished, this, [this] {
        if (loop)
            loop->quit();
    });
    rateTimer.start(waits.slowStretchMs);
}

void Downloader::httpReadyRead()
{
    if (!writeAvailable())
        endTransfer(failure);
}

bool Downloader::writeAvailable()
{
    if (!file || !reply || !failure.isEmpty())
        return failure.isEmpty();
    if (receivedBytes == 0) {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > sizeLimit) {
            failure
                = QString::fromUtf8(
                      "فایل %1 مگابایت است و بیش از %2 مگابایت پذیرفته نمی‌شود")
                      .arg(isolated(megabytes(announced)), isolated(megabytes(sizeLimit)));
            return false;
        }
    }
    const qint64 before = receivedBytes;
    while (reply->bytesAvailable() > 0) {
        const QByteArray piece = reply->read(ReadBufferBytes);
        if (receivedBytes + piece.size() > sizeLimit) {
            failure = QString::fromUtf8(
                          "فایل از %1 مگابایت بزرگ‌تر است و پذیرفته نمی‌شود")
                          .arg(isolated(megabytes(sizeLimit)));
            return false;
        }
        // A full disk shows as a short write, not as an exception.
        if (file->write(piece) != piece.size()) {
            failure = QString::fromUtf8("نوشتن روی دیسک کامل نشد (%1)؛ شاید دیسک پر است")
                          .arg(isolated(file->errorString()));
            return false;
        }
        receivedBytes += piece.size();
    }
    if (receivedBytes != before)
        emit received(receivedBytes);
    return true;
}

void Downloader::endTransfer(const QString &reason)
{
    if (!reply)
        return;
    failure = reason;
    // Ends the reply at once: its finished() reports the reason.
    reply->abort();
}

void Downloader::cancel()
{
    if (!reply)
        return;
    wasCancelled = true;
    reply->abort();
}

void Downloader::checkRate()
{
    if (!reply)
        return;
    const qint64 stretch = receivedBytes - receivedAtStretchStart;
    receivedAtStretchStart = receivedBytes;
    if (stretch * 1000 < waits.minimumBytesPerSecond * waits.slowStretchMs)
        endTransfer(QString::fromUtf8("دریافت %1 ثانیه کندتر از %2 بایت در ثانیه بود و پایان یافت")
                        .arg(isolated(QString::number(waits.slowStretchMs / 1000.0, 'g', 3)),
                             isolated(QString::number(waits.minimumBytesPerSecond))));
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
    emit progressEvent(false);
    setStatus(QString());
    const QVariant redirection = finished->attribute(QNetworkRequest::RedirectionTargetAttribute);

    bool whole = false;
    if (wasCancelled) {
        // The flow says so once; the target was never touched.
        discardFile();
    } else if (!failure.isEmpty()) {
        discardFile();
        failed(failure);
    } else if (finished->error() != QNetworkReply::NoError) {
        discardFile();
        failureText = tr("Download failed: %1.").arg(isolated(finished->errorString()));
    } else if (!redirection.isNull()) {
        const QUrl resolved = address.resolved(redirection.toUrl());
        if (!WebAddress::isWeb(resolved)) {
            discardFile();
            failed(
                QString::fromUtf8(
                    "سرور به %1 فرستاد؛ فقط نشانی‌های http و https دنبال می‌شوند")
                    .arg(isolated(resolved.toString())));
        } else if (hops >= MaxRedirects) {
            discardFile();
            failed(QString::fromUtf8("سرور بیش از %1 بار به نشانی دیگری فرستاد؛ دریافت متوقف شد")
                       .arg(isolated(QString::number(MaxRedirects))));
        } else if (ask(tr("Redirect to %1 ?").arg(isolated(resolved.toString())), true)) {
            // The fetch's loop sends the next hop into the same, emptied file.
            ++hops;
            nextHop = resolved;
            finished->deleteLater();
            reply = nullptr;
            if (file) {
                file->resize(0);
                file->seek(0);
            }
            return;
        } else {
            // Declined: what the server sent with the redirect is the result.
            whole = true;
        }
    } else {
        whole = true;
    }

    if (whole) {
        whole = writeAvailable();
        const QString refusal = whole ? lengthRefusal(finished) : failure;
        if (!refusal.isEmpty()) {
            whole = false;
            discardFile();
            failed(refusal);
        }
    }
    finished->deleteLater();
    reply = nullptr;
    if (whole && file)
        whole = commitFile();
    discardFile();
    ok = whole;
}

QString Downloader::lengthRefusal(const QNetworkReply *finished) const
{
    if (!exactLength)
        return QString();
    if (receivedBytes == 0)
        return QString::fromUtf8("پاسخ سرور خالی بود");
    // A decoded body has another length than the one on the wire.
    const QByteArray encoding = finished->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return QString();
    const QByteArray header = finished->rawHeader("Content-Length").trimmed();
    if (header.isEmpty())
        return QString();
    bool number = false;
    const qint64 announced = header.toLongLong(&number);
    if (!number || announced != receivedBytes)
        return QString::fromUtf8("سرور %1 بایت فرستاد ولی اندازه را %2 گفته بود")
            .arg(isolated(QString::number(receivedBytes)), isolated(QString::fromLatin1(header)));
    return QString();
}

bool Downloader::commitFile()
{
    // The last buffered piece reaches the disk here, or the file is not whole.
    if (!file->flush()) {
        failed(QString::fromUtf8("نوشتن روی دیسک کامل نشد (%1)؛ شاید دیسک پر است").arg(isolated(file->errorString())));
        return false;
    }
    file->close();
    if (acceptReceived) {
        const QString refusal = acceptReceived(file->fileName());
        if (!refusal.isEmpty()) {
            failed(refusal);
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
                QString::fromUtf8(
                    "پوشه‌ی %1 با پیوندی به بیرون از پوشه‌ی کار برنامه می‌رود و فایل در آن ذخیره نمی‌شود")
                    .arg(isolated(QFileInfo(target).path())));
            return false;
        }
    }
    QString error;
    if (!FileReplace::replace(file->fileName(), target, &error)) {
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
    if (!reply)
        return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    reply = nullptr;
}

void Downloader::failed(const QString &reason)
{
    ok = false;
    failureText = tr("Download failed: %1.").arg(isolated(reason));
}
