#pragma once

#include "online/ContentSource.h"
#include "online/TransferFlow.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class FileLock;

// Refreshes the two list files from the first source that gives them
// whole and signed: both lists, then both signatures, from that one source
// alone; then the signatures are checked against the publisher's key and
// both lists replace the ones in use together, or neither does. A source
// that fails in any of that is left for the next. Tells the user how it
// went: with several sources, which were tried and why each failed.
class RefreshFlow : public TransferFlow
{
    Q_OBJECT

public:
    // Lists signed longer ago than this are noted as perhaps stale.
    static constexpr qint64 StaleDays = 30;

    RefreshFlow(Questions &questions, QObject *parent);

    // What the user is told about the accepted lists besides the success,
    // at `now` (seconds since 1970): that they were signed more than
    // StaleDays ago, or more than a day apart from each other. Empty when
    // neither holds, or when the lists carry no signing times.
    static QString notesOnAcceptedLists(qint64 now);

    // How long a refresh waits for another window's refresh of the same
    // folder to end: longer than a slow refresh takes.
    int lockWaitMs = 120000;

    // Refreshes from the sources of `order`, in turn; the source the lists
    // in use now came from (the success was told already), or nothing.
    std::optional<ContentSource> run(const QList<ContentSource> &order);

private:
    enum class Attempt { Verified, Failed, Told, Cancelled, Stopped };
    // Receives and checks both lists and their signatures from `source`;
    // `reason` says why not. With `tellEach` each failure is told as it
    // comes, as one server alone is told.
    Attempt receiveFrom(const ContentSource &source, bool tellEach, QString *reason);
    void removeReceived() const;
    // Takes the folder's refresh lock, waiting at most lockWaitMs.
    bool waitForLock(FileLock &lock) const;

    QStringList receivedFiles;
};
