#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QNetworkReply;
class QProgressBar;
class QTemporaryFile;

// Fetches one address into one file. To the caller a fetch blocks; inside,
// a local event loop keeps the window alive while the data arrives. The data
// goes to a hidden temporary file beside the target, which replaces the
// target only once the transfer ended without error: a failure, a crash or a
// kill never leaves a half file or empties an existing one.
class Downloader : public QObject
{
    Q_OBJECT

public:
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

    // A transfer during which nothing arrives for this long ends as a
    // network error; one that keeps sending may take as long as it needs.
    int transferTimeoutMs = 30000;
    // Asked about the complete received file just before it replaces the
    // target; a non-empty answer is why the fetch fails instead.
    std::function<QString(const QString &receivedPath)> acceptReceived;

signals:
    void progressEvent(bool running);

public slots:
    void startRequest(const QUrl &address);
    void httpFinished();
    void httpReadyRead();
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);

private:
    void failed(const QString &reason);
    // Moves the received file onto the target; false (with a box) if it may not.
    bool commitFile();
    void discardFile();
    void abandonReply();

    QString target;
    QString shownProgress;
};
