#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QEventLoop;
class QLabel;
class QNetworkReply;
class QProgressBar;
class QTemporaryFile;

// Fetches one address into one file. To the caller a fetch blocks; inside,
// one local event loop keeps the window alive while the data arrives, and
// every redirect hop runs in that same loop. The data is written as it
// arrives, through a bounded read buffer, to a hidden temporary file beside
// the target, which replaces the target only once the transfer ended whole:
// a failure, a cancel, a full disk, a crash or a kill never leaves a half
// file or empties an existing one.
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

    Downloader(QObject *parent, QProgressBar *progressBar, QLabel *label);
    ~Downloader() override;

    void fetchFile(const QString &address, QString fileName);

    QString urlText;
    QUrl url;
    QNetworkAccessManager manager;
    QNetworkReply *reply = nullptr;
    // The received data until it replaces `target`.
    QTemporaryFile *file = nullptr;
    QProgressBar *progressBar;
    QLabel *label;
    bool downloadOk = false;
    // Set when the user ended the last fetch; the caller ends its flow.
    bool cancelled = false;

    // Settings of the following fetches.
    // A transfer during which nothing arrives for this long ends as a
    // network error.
    int transferTimeoutMs = 30000;
    // A transfer that receives less than `minimumBytesPerSecond` on average
    // over each stretch of `slowStretchMs` is ended.
    int slowStretchMs = 60000;
    qint64 minimumBytesPerSecond = 1024;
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
    // followed, checked after this, right before the rename. A target
    // relative to the working directory must stay inside it once links are
    // followed, checked after this, right before the rename.
    std::function<QString(const QString &receivedPath)> acceptReceived;

signals:
    void progressEvent(bool running);

public slots:
    // Sends the request for one hop; the fetch's loop waits for it.
    void startRequest(const QUrl &address);
    void httpFinished();
    void httpReadyRead();
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);
    // Ends the running transfer; the target stays as it was.
    void cancel();

private:
    void failed(const QString &reason);
    // Writes what the reply holds; false with `failure` set if it may not.
    bool writeAvailable();
    // Ends the running transfer for `reason`, reported when it has finished.
    void endTransfer(const QString &reason);
    void checkRate();
    // Why a finished body is not whole, or empty.
    QString lengthRefusal(const QNetworkReply *finished) const;
    // Moves the received file onto the target; false (with a box) if it may not.
    bool commitFile();
    void discardFile();
    void abandonReply();

    QString target;
    QString shownProgress;
    QEventLoop *loop = nullptr;
    QUrl nextHop;
    int hops = 0;
    QString failure;
    qint64 received = 0;
    qint64 receivedAtStretchStart = 0;
    QTimer rateTimer;
};
