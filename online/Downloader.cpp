#include "online/Downloader.h"

#include "online/WebAddress.h"
#include "store/FileReplace.h"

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
}

Downloader::~Downloader()
{
    abandonReply();
    discardFile();
}

void Downloader::fetchFile(const QString &address, QString fileName)
{
    downloadOk = false;
    urlText = address;
    url = QUrl(address, QUrl::TolerantMode);
    if (fileName.isEmpty())
        fileName = QStringLiteral("index.html");

    // The network stack also reads file: and data: addresses; a list entry
    // must never copy a local file or reach anything but a web server.
    if (!WebAddress::isWeb(url)) {
        failed(tr("Only http and https addresses are fetched: %1").arg(address));
        return;
    }

    if (QFileInfo::exists(fileName)) {
        const auto answer = QMessageBox::question(
            nullptr, tr("HTTP"),
            tr("There already exists a file called %1 in the current directory. Overwrite?").arg(fileName),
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
        QMessageBox::information(nullptr, tr("HTTP"),
                                 tr("Unable to save the file %1: %2.").arg(fileName, file->errorString()));
        discardFile();
        return;
    }
    // A temporary file is private to its owner; the received file is not.
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                         | QFileDevice::ReadOther);

    startRequest(url);

    // The loop can also end early, when the application quits under it.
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
    emit progressEvent(true);
    label->setText(QString::fromUtf8("در حال دریافت فایل"));
    shownProgress.clear();

    QNetworkRequest request(address);
    // Every hop of a redirect chain is the user's decision.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    reply = manager.get(request);

    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, this, &Downloader::httpFinished);
    connect(reply, &QIODevice::readyRead, this, &Downloader::httpReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &Downloader::updateDataReadProgress);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void Downloader::httpReadyRead()
{
    if (file && reply)
        file->write(reply->readAll());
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
    emit progressEvent(false);
    label->setText(QString());
    if (file)
        file->flush();
    const QVariant redirection = finished->attribute(QNetworkRequest::RedirectionTargetAttribute);

    bool ok = false;
    if (finished->error() != QNetworkReply::NoError) {
        discardFile();
        QMessageBox::information(nullptr, tr("HTTP"), tr("Download failed: %1.").arg(finished->errorString()));
    } else if (!redirection.isNull()) {
        const QUrl resolved = url.resolved(redirection.toUrl());
        if (!WebAddress::isWeb(resolved)) {
            discardFile();
            QMessageBox::information(
                nullptr, tr("HTTP"),
                tr("Download failed: %1.")
                    .arg(tr("redirect to %1 refused, only http and https are followed").arg(resolved.toString())));
        } else if (QMessageBox::question(nullptr, tr("HTTP"), tr("Redirect to %1 ?").arg(resolved.toString()),
                                         QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes) {
            downloadOk = false;
            url = resolved;
            finished->deleteLater();
            reply = nullptr;
            if (file) {
                file->resize(0);
                file->seek(0);
            }
            startRequest(resolved);
            return;
        } else {
            // Declined: what the server sent with the redirect is the result.
            ok = true;
        }
    } else {
        ok = true;
    }

    finished->deleteLater();
    reply = nullptr;
    if (ok && file)
        ok = commitFile();
    discardFile();
    downloadOk = ok;
}

bool Downloader::commitFile()
{
    file->close();
    if (acceptReceived) {
        const QString refusal = acceptReceived(file->fileName());
        if (!refusal.isEmpty()) {
            failed(refusal);
            return false;
        }
    }
    QString error;
    if (!FileReplace::replace(file->fileName(), target, &error)) {
        QMessageBox::information(nullptr, tr("HTTP"), tr("Unable to save the file %1: %2.").arg(target, error));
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
    QMessageBox::information(nullptr, tr("HTTP"), tr("Download failed: %1.").arg(reason));
}
