#include "online/Downloader.h"

#include "online/MessageText.h"
#include "online/WebAddress.h"
#include "store/EntryPath.h"
#include "store/FileReplace.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QTemporaryFile>

#include <limits>

namespace {

using MessageText::isolated;

// Megabytes as the label shows them: whole kilobytes, then at most five
// characters of the figure, cut rather than rounded.
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes / 1024) / 1024, 'g', 6).left(5);
}

} // namespace

Downloader::Downloader(QObject *parent, QProgressBar *progressBar, QLabel *label)
    : QObject(parent)
    , progressBar(progressBar)
    , label(label)
{
    connect(&rateTimer, &QTimer::timeout, this, &Downloader::checkRate);
}

Downloader::~Downloader()
{
    abandonReply();
    discardFile();
}

void Downloader::fetchFile(const QString &address, QString fileName)
{
    downloadOk = false;
    cancelled = false;
    urlText = address;
    url = QUrl(address, QUrl::TolerantMode);
    if (fileName.isEmpty())
        fileName = QStringLiteral("index.html");

    // The network stack also reads file: and data: addresses; a list entry
    // must never copy a local file or reach anything but a web server.
    if (!WebAddress::isWeb(url)) {
        failed(
            QString::fromUtf8(
                "فقط نشانی‌های http و https دریافت می‌شوند و %1 چنین نشانی‌ای نیست")
                .arg(isolated(address)));
        return;
    }

    if (askOverwrite && QFileInfo::exists(fileName)) {
        const auto answer = QMessageBox::question(
            nullptr, tr("HTTP"),
            tr("There already exists a file called %1 in the current directory. Overwrite?").arg(isolated(fileName)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Only a plain Yes overwrites: a box closed under a quitting
        // application answers nothing.
        if (answer != QMessageBox::Yes)
            return;
        // The existing file stays until the new one has arrived whole.
    }

    target = fileName;
    const QFileInfo info(fileName);
    file = new QTemporaryFile(info.absolutePath() + QLatin1String("/.") + info.fileName()
                              + QLatin1String(".XXXXXX.part"));
    if (!file->open()) {
        QMessageBox::warning(
            nullptr, tr("HTTP"),
            tr("Unable to save the file %1: %2.").arg(isolated(fileName), isolated(file->errorString())));
        discardFile();
        return;
    }
    // A temporary file is private to its owner; the received file is not.
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                         | QFileDevice::ReadOther);

    // One loop for the whole chain: a followed redirect only names the next
    // hop, so a long chain costs no stack.
    QEventLoop hopLoop;
    loop = &hopLoop;
    hops = 0;
    QUrl next = url;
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
        downloadOk = false;
    }
}

void Downloader::startRequest(const QUrl &address)
{
    url = address;
    failure.clear();
    received = 0;
    receivedAtStretchStart = 0;
    emit progressEvent(true);
    label->setText(QString::fromUtf8("در حال دریافت فایل"));
    shownProgress.clear();

    QNetworkRequest request(address);
    // Every hop of a redirect chain is the user's decision.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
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
    rateTimer.start(slowStretchMs);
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
    if (received == 0) {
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
    while (reply->bytesAvailable() > 0) {
        const QByteArray piece = reply->read(ReadBufferBytes);
        if (received + piece.size() > sizeLimit) {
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
        received += piece.size();
    }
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
    cancelled = true;
    reply->abort();
}

void Downloader::checkRate()
{
    if (!reply)
        return;
    const qint64 stretch = received - receivedAtStretchStart;
    receivedAtStretchStart = received;
    if (stretch * 1000 < minimumBytesPerSecond * slowStretchMs)
        endTransfer(QString::fromUtf8("دریافت %1 ثانیه کندتر از %2 بایت در ثانیه بود و پایان یافت")
                        .arg(isolated(QString::number(slowStretchMs / 1000.0, 'g', 3)),
                             isolated(QString::number(minimumBytesPerSecond))));
}

void Downloader::updateDataReadProgress(qint64 bytesRead, qint64 totalBytes)
{
    // The bar counts in 32 bits; very large files are shown in kilobytes.
    int shift = 0;
    while ((totalBytes >> shift) > std::numeric_limits<int>::max()
           || (bytesRead >> shift) > std::numeric_limits<int>::max())
        shift += 10;
    progressBar->setMaximum(int(totalBytes >> shift));
    progressBar->setValue(int(bytesRead >> shift));

    // Progress arrives for every piece; only a changed text costs a relayout.
    const QString text = megabytes(bytesRead) + QLatin1String(" MB of ") + megabytes(totalBytes) + QLatin1String(" MB");
    if (text != shownProgress) {
        shownProgress = text;
        label->setText(text);
    }
}

void Downloader::httpFinished()
{
    QNetworkReply *finished = reply;
    if (!finished)
        return;
    rateTimer.stop();
    emit progressEvent(false);
    label->setText(QString());
    const QVariant redirection = finished->attribute(QNetworkRequest::RedirectionTargetAttribute);

    bool ok = false;
    if (cancelled) {
        // The flow says so once; the target was never touched.
        discardFile();
    } else if (!failure.isEmpty()) {
        discardFile();
        failed(failure);
    } else if (finished->error() != QNetworkReply::NoError) {
        discardFile();
        QMessageBox::warning(nullptr, tr("HTTP"), tr("Download failed: %1.").arg(isolated(finished->errorString())));
    } else if (!redirection.isNull()) {
        const QUrl resolved = url.resolved(redirection.toUrl());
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
        } else if (QMessageBox::question(nullptr, tr("HTTP"), tr("Redirect to %1 ?").arg(isolated(resolved.toString())),
                                         QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes) {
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
            ok = true;
        }
    } else {
        ok = true;
    }

    if (ok) {
        ok = writeAvailable();
        QString refusal = ok ? lengthRefusal(finished) : failure;
        if (!refusal.isEmpty()) {
            ok = false;
            discardFile();
            failed(refusal);
        }
    }
    finished->deleteLater();
    reply = nullptr;
    if (ok && file)
        ok = commitFile();
    discardFile();
    downloadOk = ok;
}

QString Downloader::lengthRefusal(const QNetworkReply *finished) const
{
    if (!exactLength)
        return QString();
    if (received == 0)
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
    if (!number || announced != received)
        return QString::fromUtf8("سرور %1 بایت فرستاد ولی اندازه را %2 گفته بود")
            .arg(isolated(QString::number(received)), isolated(QString::fromLatin1(header)));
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
        QMessageBox::warning(nullptr, tr("HTTP"),
                             tr("Unable to save the file %1: %2.").arg(isolated(target), isolated(error)));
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
    downloadOk = false;
    QMessageBox::warning(nullptr, tr("HTTP"), tr("Download failed: %1.").arg(isolated(reason)));
}
