#pragma once

#include "online/ContentSource.h"
#include "online/SourceFetch.h"
#include "online/TransferFlow.h"
#include "online/UpdateEntry.h"

#include <QList>
#include <QString>

#include <functional>

// Downloads the ticked entries of the update list, one after another, in
// list order: pictures into images/, a library beside the user's own for
// the updater, other files where the list says. Only entries the offered
// rule offered are fetched; program files never are. An entry whose
// address lies below a known source is fetched from the sources in turn,
// the one the lists came from first, at the same path below each.
class ContentSources;
class FileLock;
class LibraryAccess;

class DownloadFlow : public TransferFlow
{
    Q_OBJECT

public:
    // `dbFileName` is the user's library, which a received one never
    // replaces: it is stored beside it.
    DownloadFlow(Questions &questions, const QString &dbFileName, QObject *parent);

    // The sources the entries' files may come from; without them (or for an
    // address below none of them) each file comes from its own address.
    void setSources(const ContentSources *sources) { this->sources = sources; }
    // The library the program has open. With it, a library entry that lists
    // a patch from this library's publisher rows gets the patch instead of
    // the whole file, installed at once; any mismatch fetches the whole one.
    // `programLock` is the lock the program holds while it runs.
    void setLibrary(LibraryAccess *library, FileLock *programLock = nullptr)
    {
        this->library = library;
        this->programLock = programLock;
    }

    struct Outcome
    {
        bool cancelled = false;
        // A library arrived: the updater is to merge it.
        bool libraryReceived = false;
        // A patch was installed: the library the program has open changed.
        bool libraryPatched = false;
        // The ticked entries received (a patch installed among them), and
        // those that could not be.
        int fetched = 0;
        int failed = 0;
    };

    // Walks `entries`; `ticked(i)` tells whether entry i is ticked, asked
    // once at the start to count them and again when the walk reaches it,
    // so that a box changed during an earlier transfer counts.
    Outcome run(const QList<UpdateEntry> &entries, const std::function<bool(int)> &ticked);

signals:
    // The number of entries ticked at the start.
    void totalPlanned(int count);
    // How many of them are done, fetched or not.
    void totalDone(int done);
    // A picture arrived in images/.
    void pictureArrived(const QString &path);
    // Every ticked entry is done; what the run still tells comes after.
    void walkDone();
    // `source` gave a file; it is tried first for the files that follow.
    void sourceAnswered(const ContentSource &source);

private:
    // Fetches `entry` (ticked and offered); false when the run is cancelled.
    bool fetch(const UpdateEntry &entry, Outcome &outcome);

    // How a file's places were tried, and why the ones that failed did.
    struct Attempt
    {
        enum class Result {
            Fetched,
            Cancelled,
            // A failure that the next place would meet too: the downloader's
            // reason stands.
            Stopped,
            // Every place failed.
            Exhausted,
        };
        Result result = Result::Exhausted;
        QList<SourceFetch::Tried> tried;
    };
    // Tries `places` in order for the file `target`.
    Attempt fetchAt(const QList<SourceFetch::Place> &places, const QString &target);

    enum class Patched {
        // Installed, or nothing to fetch, or a reason told the user why not.
        Done,
        Cancelled,
        // The whole library is to be fetched.
        WholeLibrary,
    };
    // Fetches and installs the patch `entry` lists from this library's
    // publisher rows, if it lists one.
    Patched patchFirst(const UpdateEntry &entry, Outcome &outcome);
    // Where the file of the address `address` may be fetched, in order.
    QList<SourceFetch::Place> placesOf(const QString &address) const;

    QString dbFileName;
    const ContentSources *sources = nullptr;
    LibraryAccess *library = nullptr;
    FileLock *programLock = nullptr;
    // The sources of the running walk, the one that gave a file last first.
    QList<ContentSource> order;
};
