#pragma once

#include "store/Questions.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QEventLoop;
class QNetworkReply;
class QTemporaryFile;

// Fetches one address into one file. To the caller a fetch blocks; inside,
// one local event loop keeps the window alive while the data arrives, and
// every redirect hop runs in that same loop. The data is written as it
// arrives, through a bounded read buffer, to a hidden temporary file beside
// the target, which replaces the target only once the transfer ended whole:
// a failure, a cancel, a full disk, a crash or a kill never leaves a half
// file or empties an existing one.
//
// It shows nothing: it reports its progress by signals, asks whether to
// overwrite a file or follow a redirect through `questions`, and leaves a
// failure as a notice for its caller to tell.
class Downloader : public QObject
{
    Q_OBJECT

public:
    // What the network thread may hold ahead of the writes to disk.
    static constexpr qint64 ReadBufferBytes = 1024 * 1024;
    // The largest picture or other file taken unless the caller says less.
    static constexpr qint64 FileSizeLimit = qint64(512) * 1024 * 1024;
    // Redirects followed in one fetch before it is given up.
    static constexpr int MaxRedirects = 20;

    // How long a transfer may wait for data.
    struct Waits
    {
        // A transfer during which nothing arrives for this long ends as a
        // network error.
        int transferTimeoutMs = 30000;
        // A transfer that receives less than `minimumBytesPerSecond` on
        // average over each stretch of `slowStretchMs` is ended.
        int slowStretchMs = 60000;
        qint64 minimumBytesPerSecond = 1024;
    };

    // Without `questions` every question is answered No.
    explicit Downloader(Questions *questions, QObject *parent = nullptr);
    ~Downloader() override;

    // Fetches `address` into `fileName` (relative to the working directory,
    // or absolute; empty means "index.html"). True when the file arrived.
    bool fetchFile(const QString &address, QString fileName);

    // The outcome of the last fetch.
    bool downloadOk() const { return ok; }
    // Whether the user ended the last fetch; the caller ends its flow.
    bool cancelled() const { return wasCancelled; }
    // Why the last fetch failed, as the notice to tell; its text is empty
    // when it did not fail, was cancelled, or an overwrite was declined.
    Question failureNotice() const;
    // The address fetched last: the last hop of a followed redirect.
    QUrl url() const { return address; }

    // The bar's range and value for `bytesRead` of `totalBytes`, which it
    // counts in 32 bits: very large files are counted in kilobytes.
    struct Bar
    {
        int value;
        int maximum;
    };
    static Bar barFor(qint64 bytesRead, qint64 totalBytes);
    // "1.5 MB of 117.7 MB": whole kilobytes, then at most five characters
    // of each figure, cut rather than rounded.
    static QString progressText(qint64 bytesRead, qint64 totalBytes);

    // Settings of the following fetches.
    Waits waits;
    // A body larger than this is refused.
    qint64 sizeLimit = FileSizeLimit;
    // An empty body, or one whose length is not what its header said, is
    // refused (for the lists, which are replaced whole).
    bool exactLength = false;
    // Whether an existing target is asked about before the fetch.
    bool askOverwrite = true;
    // Asked about the complete received file just before it replaces the
    // target; a non-empty answer is why the fetch fails instead. A target
    // relative to the working directory must stay inside it once links are
    // followed, checked after this, right before the rename.
    std::function<QString(const QString &receivedPath)> acceptReceived;

signals:
    // True when a transfer starts, false when it ends.
    void progressEvent(bool running);
    // The bar of the running transfer (see barFor).
    void progressChanged(int value, int maximum);
    // What the transfer is doing: "در حال دریافت فایل", the figures, or
    // nothing once it ended.
    void statusChanged(const QString &text);
    // After each piece is written: the bytes of the body so far.
    void received(qint64 bytes);

public slots:
    // Ends the running transfer; the target stays as it was.
    void cancel();
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);

private slots:
    // Sends the request for one hop; the fetch's loop waits for it.
    void startRequest(const QUrl &hop);
    void httpFinished();
    void httpReadyRead();

private:
    bool ask(const QString &text, bool yesPreselected);
    void failed(const QString &reason);
    void setStatus(const QString &text);
    // Writes what the reply holds; false with `failure` set if it may not.
    bool writeAvailable();
    // Ends the running transfer for `reason`, reported when it has finished.
    void endTransfer(const QString &reason);
    void checkRate();
    // Why a finished body is not whole, or empty.
    QString lengthRefusal(const QNetworkReply *finished) const;
    // Moves the received file onto the target; false (with a notice) if it may not.
    bool commitFile();
    void discardFile();
    void abandonReply();

    Questions *questions;
    QNetworkAccessManager manager;
    QUrl address;
    QNetworkReply *reply = nullptr;
    // The received data until it replaces `target`.
    QTemporaryFile *file = nullptr;
    QString target;
    bool ok = false;
    bool wasCancelled = false;
    // The notice of the last failure, told by the caller.
    QString failureText;
    QString shownStatus;
    QEventLoop *loop = nullptr;
    QUrl nextHop;
    int hops = 0;
    // Why the running transfer is being ended.
    QString failure;
    qint64 receivedBytes = 0;
    qint64 receivedAtStretchStart = 0;
    QTimer rateTimer;
};
