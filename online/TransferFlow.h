#pragma once

#include "online/Downloader.h"

#include <QObject>
#include <QPointer>

class Questions;

// What the refresh and the download flows share: the user they ask and
// tell, one downloader for each run whose progress a page shows, and a
// cancel that ends the run.
class TransferFlow : public QObject
{
    Q_OBJECT

public:
    TransferFlow(Questions &questions, QObject *parent);

    bool isRunning() const { return downloader != nullptr; }
    // The waits of the following runs' transfers.
    void setWaits(const Downloader::Waits &waits) { transferWaits = waits; }

signals:
    // A file is on its way (true) or has ended (false).
    void transferRunning(bool running);
    // The bar and the state text of the file on its way.
    void transferProgress(int value, int maximum);
    void transferStatus(const QString &text);

public slots:
    // Ends the running transfer and the run; nothing when none runs.
    void cancel();

protected:
    // The run's downloader, until endRun().
    Downloader *beginRun();
    // Each manager keeps a network thread; one per run would pile up.
    void endRun();
    // Tells the user why the last fetch failed, if it did.
    void tellFailure();

    Questions &questions;
    QPointer<Downloader> downloader;

private:
    Downloader::Waits transferWaits;
};
