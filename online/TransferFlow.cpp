#include "online/TransferFlow.h"

TransferFlow::TransferFlow(Questions &questions, QObject *parent)
    : QObject(parent)
    , questions(questions)
{
}

void TransferFlow::cancel()
{
    if (downloader)
        downloader->cancel();
}

Downloader *TransferFlow::beginRun()
{
    downloader = new Downloader(&questions, this);
    downloader->waits = transferWaits;
    connect(downloader, &Downloader::progressEvent, this, &TransferFlow::transferRunning);
    connect(downloader, &Downloader::progressChanged, this, &TransferFlow::transferProgress);
    connect(downloader, &Downloader::statusChanged, this, &TransferFlow::transferStatus);
    return downloader;
}

void TransferFlow::endRun()
{
    if (downloader)
        downloader->deleteLater();
    downloader = nullptr;
}

void TransferFlow::tellFailure()
{
    const Question notice = downloader->failureNotice();
    if (!notice.text.isEmpty())
        questions.tell(notice);
}
