#include "updater/LibraryUpdate.h"

#include "store/DBConnection.h"
#include "updater/ContributionMerge.h"
#include "updater/LibraryCheck.h"
#include "updater/UpdateLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Unlike QFile::rename, replaces an existing target in one atomic step.
bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A second name for the same file; a copy where the file system has no
// hard links.
bool keepUnder(const QString &from, const QString &to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to);
}

// Makes the renames so far survive a power cut.
void syncFolder()
{
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void removeScratch()
{
    QFile::remove(LibraryUpdate::Merging);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(LibraryUpdate::Merging + QLatin1String(suffix));
}

} // namespace

LibraryUpdate::LibraryUpdate(UpdateLog &log, const Utility &utility)
    : log(log)
    , utility(utility)
{
}

QString LibraryUpdate::datedName(const QString &prefix)
{
    const QString base = prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

LibraryUpdate::Outcome LibraryUpdate::run()
{
    if (QFileInfo::exists(Merged))
        return finishInterrupted();
    if (!QFileInfo::exists(Previous)) {
        removeScratch();
        log.write(QStringLiteral("no library update received (no %1); the library is left as it is").arg(Previous));
        return Outcome::NothingReceived;
    }
    return merge();
}

LibraryUpdate::Outcome LibraryUpdate::finishInterrupted()
{
    log.write(QStringLiteral("found %1 from an interrupted update").arg(Merged));
    QString problem = LibraryCheck::problem(Merged);
    // Written after both of the files it came from; a library changed since
    // then has newer contents than this leftover.
    const QDateTime written = QFileInfo(Merged).lastModified();
    for (const QString &source : {Library, Previous}) {
        if (problem.isEmpty() && QFileInfo::exists(source) && QFileInfo(source).lastModified() > written)
            problem = QStringLiteral("%1 changed after it was written").arg(source);
    }
    if (!problem.isEmpty()) {
        const QString rejected = datedName(RejectedPrefix);
        replaceFile(Merged, rejected);
        log.write(QStringLiteral("%1 is not used (%2); kept as %3").arg(Merged, problem, rejected));
        return QFileInfo::exists(Previous) ? merge() : Outcome::Failed;
    }
    return install();
}

LibraryUpdate::Outcome LibraryUpdate::install()
{
    if (QFileInfo::exists(Previous)) {
        const QString backup = datedName(BackupPrefix);
        if (!replaceFile(Previous, backup)) {
            log.write(QStringLiteral("cannot keep %1 as %2: %3; the update stays unfinished")
                          .arg(Previous, backup, lastError()));
            return Outcome::Failed;
        }
        log.write(QStringLiteral("kept the previous library as %1").arg(backup));
    }
    if (!replaceFile(Merged, Library)) {
        log.write(QStringLiteral("cannot put %1 in place of %2: %3").arg(Merged, Library, lastError()));
        return Outcome::Failed;
    }
    syncFolder();
    log.write(QStringLiteral("the merged library is now %1").arg(Library));
    return Outcome::Installed;
}

LibraryUpdate::Outcome LibraryUpdate::merge()
{
    log.write(QStringLiteral("a library update was received; checking the new %1").arg(Library));
    removeScratch();
    if (!QFileInfo(Library).isFile())
        return restorePrevious(QStringLiteral("the received library is missing"));
    if (!QFile::copy(Library, Merging)) {
        removeScratch();
        return restorePrevious(QStringLiteral("the received library could not be copied"));
    }
    const QString problem = LibraryCheck::problem(Merging);
    if (!problem.isEmpty()) {
        removeScratch();
        return restorePrevious(QStringLiteral("the received library failed its check: ") + problem);
    }
    log.write(QStringLiteral("the received library passed its check"));

    const QString previousProblem = LibraryCheck::problem(Previous);
    if (!previousProblem.isEmpty()) {
        removeScratch();
        const QString backup = datedName(BackupPrefix);
        replaceFile(Previous, backup);
        log.write(QStringLiteral("the previous library cannot be read (%1); nothing carried over, it is kept as %2")
                      .arg(previousProblem, backup));
        return Outcome::Installed;
    }

    bool merged;
    QString mergeProblem;
    {
        DBConnection previous(Previous);
        DBConnection library(Merging);
        // A received file in WAL mode would keep the merge in a side file
        // that the renames below leave behind.
        library.exec(QStringLiteral("PRAGMA journal_mode = DELETE;"), QStringLiteral("ok"));
        ContributionMerge contributions(&previous, &library, utility);
        merged = contributions.run();
        mergeProblem = contributions.problem;
        if (merged)
            log.write(QStringLiteral("carried over %1 tree rows (%2 under a fresh id), %3 texts and %4 user records; "
                                     "%5 rows and %6 records were already in the new library")
                          .arg(contributions.carriedRows)
                          .arg(contributions.renumberedRows)
                          .arg(contributions.carriedTexts)
                          .arg(contributions.carriedRecords)
                          .arg(contributions.heldRows)
                          .arg(contributions.heldRecords));
    }
    if (!merged) {
        removeScratch();
        return restorePrevious(QStringLiteral("the contributions could not be carried over: ") + mergeProblem);
    }
    const QString mergedProblem = LibraryCheck::problem(Merging);
    if (!mergedProblem.isEmpty()) {
        removeScratch();
        return restorePrevious(QStringLiteral("the merged library failed its check: ") + mergedProblem);
    }
    if (!replaceFile(Merging, Merged)) {
        removeScratch();
        return restorePrevious(QStringLiteral("the merged library could not be renamed: ") + lastError());
    }
    syncFolder();
    return install();
}

LibraryUpdate::Outcome LibraryUpdate::restorePrevious(const QString &why)
{
    log.write(why);
    if (QFileInfo(Library).isFile()) {
        const QString rejected = datedName(RejectedPrefix);
        if (keepUnder(Library, rejected))
            log.write(QStringLiteral("kept the received file as %1").arg(rejected));
        else
            log.write(QStringLiteral("could not keep the received file as %1").arg(rejected));
    }
    if (!replaceFile(Previous, Library)) {
        log.write(QStringLiteral("cannot put %1 back as %2: %3").arg(Previous, Library, lastError()));
        return Outcome::Failed;
    }
    syncFolder();
    log.write(QStringLiteral("the previous library is back as %1").arg(Library));
    return Outcome::Restored;
}
