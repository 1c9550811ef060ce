#pragma once

#include "store/Questions.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QEventLoop;
class QFile;
class QNetworkReply;
class QTemporaryFile;

// Fetches one address, or copies one file of a folder, into one file. To
// the caller a fetch blocks; inside, one local event loop keeps the window
// alive while the data arrives, and every redirect hop runs in that same
// loop. The data is written as it arrives, through a bounded read buffer,
// to a hidden temporary file beside the target, which replaces the target
// only once the transfer ended whole: a failure, a cancel, a full disk, a
// crash or a kill never leaves a half file or empties an existing one.
//
// A transfer that breaks is tried again after the waits' retry delays; one
// that had received part of the file asks for the rest only (a range, on
// the condition that the file is still the one the server named by its
// ETag or Last-Modified), and takes the whole file again when the server
// sends it whole. A server that cannot be reached, or answers that the
// file is not there, is not tried again: the caller goes to another source.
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

    // How long a transfer may wait for data, and for another try.
    struct Waits
    {
        // A server whose answer has not begun after this long counts as
        // unreachable.
        int connectTimeoutMs = 10000;
        // A transfer during which nothing arrives for this long ends as a
        // network error.
        int transferTimeoutMs = 30000;
        // A transfer that receives less than `minimumBytesPerSecond` on
        // average over each stretch of `slowStretchMs` is ended.
        int slowStretchMs = 60000;
        qint64 minimumBytesPerSecond = 1024;
        // A broken transfer is tried again after each of these in turn.
        QList<int> retryDelaysMs{2000, 5000, 15000};
    };

    // How the last fetch ended.
    enum class Failure {
        None,
        // The user said No to overwriting the file.
        Declined,
        Cancelled,
        // No connection, or no answer within the connect timeout.
        Unreachable,
        // The server or the folder does not have the file (an HTTP error).
        NotThere,
        // The transfer broke, stalled or was refused by a server error, on
        // every try.
        Broken,
        // What arrived is not taken: too large, not whole, not the file the
        // list names, or from an address that may not be fetched.
        Refused,
        // It could not be written here: no other source would help.
        Local,
    };
    Q_ENUM(Failure)

    // Without `questions` every question is answered No.
    explicit Downloader(Questions *questions, QObject *parent = nullptr);
    ~Downloader() override;

    // Fetches `address` into `fileName` (relative to the working directory,
    // or absolute; empty means "index.html"). True when the file arrived.
    bool fetchFile(const QString &address, QString fileName);
    // Copies the file `relative` ('/'-separated, decoded) of the folder
    // `folder` into `fileName`, with every check of a fetch; the folder's
    // names are outside input (see FolderFile).
    bool copyFile(const QString &folder, const QString &relative, QString fileName);

    // The outcome of the last fetch.
    bool downloadOk() const { return ok; }
    // Whether the user ended the last fetch; the caller ends its flow.
    bool cancelled() const { return wasCancelled; }
    Failure failure() const { return failureKind; }
    // Why the last fetch failed, shortly, in Persian: what a list of the
    // sources tried says of this one.
    QString failureReason() const { return reasonText; }
    // Why the last fetch failed, as the notice to tell; its text is empty
    // when it did not fail, was cancelled, or an overwrite was declined.
    Question failureNotice() const;
    // The address fetched last: the last hop of a followed redirect.
    QUrl url() const { return address; }
    // How often the last fetch was tried again.
    int retriesMade() const { return retries; }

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
    // True when a transfer starts (or waits to be tried again), false when
    // it ends.
    void progressEvent(bool running);
    // The bar of the running transfer (see barFor).
    void progressChanged(int value, int maximum);
    // What the transfer is doing: "در حال دریافت فایل", the figures, the
    // wait before another try, or nothing once it ended.
    void statusChanged(const QString &text);
    // After each piece is written: the bytes of the file so far.
    void received(qint64 bytes);

public slots:
    // Ends the running transfer, or the wait for another try; the target
    // stays as it was.
    void cancel();
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);

private slots:
    // Sends the request for one hop; the fetch's loop waits for it.
    void startRequest(const QUrl &hop);
    void httpFinished();
    void httpReadyRead();

private:
    enum class HopEnd { Whole, Redirected, Failed };

    void begin();
    bool ask(const QString &text, bool yesPreselected);
    // The failure of the last fetch; the notice names `detail` when given
    // (the network stack's own text), `reason` otherwise.
    void failed(Failure kind, const QString &reason, const QString &detail = QString());
    void setStatus(const QString &text);
    // Asks about an existing target and opens the temporary file beside it.
    bool openTarget(const QString &fileName);
    // One try of the whole redirect chain from `first`.
    HopEnd transfer(const QUrl &first);
    // Waits `ms` before another try; false when the user cancelled meanwhile.
    bool pause(int ms);
    // What the answer's headers say: a range that continues the file, a
    // whole file instead, its validator, its length.
    void takeHeaders();
    // Writes what the reply holds; false with `failure` set if it may not.
    bool writeAvailable();
    // Ends the running transfer for `reason`, reported when it has finished.
    void endTransfer(Failure kind, const QString &reason);
    void checkRate();
    // Why a finished body is not whole, or empty.
    QString lengthRefusal() const;
    // Empties the temporary file: the next try starts from the beginning.
    void restartFile();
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
    Failure failureKind = Failure::None;
    QString reasonText;
    // The notice of the last failure, told by the caller.
    QString failureText;
    QString shownStatus;
    QEventLoop *loop = nullptr;
    QUrl nextHop;
    int hops = 0;
    // The hosts the user let this fetch's redirects lead to.
    QSet<QString> confirmedHosts;
    int retries = 0;
    // Why the running transfer is being ended.
    Failure pendingKind = Failure::None;
    QString pending;
    // Bytes in the temporary file.
    qint64 receivedBytes = 0;
    qint64 receivedAtStretchStart = 0;
    // The running answer: whether its headers were read, whether its body
    // is the file's (not an error page), where in the file it starts, and
    // the file's whole length when the headers give it.
    bool headersTaken = false;
    bool bodyWanted = true;
    qint64 partOffset = 0;
    qint64 announcedTotal = -1;
    QByteArray announcedLength;
    // The offset a range request asks from, and the version it asks of.
    qint64 resumeFrom = 0;
    QByteArray validator;
    QTimer rateTimer;
    QTimer connectTimer;
};
