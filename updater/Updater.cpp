#include "updater/Updater.h"

#include "store/EntryPath.h"
#include "store/FileLock.h"
#include "store/ListReader.h"
#include "store/Utility.h"
#include "store/WorkingFiles.h"
#include "updater/LibraryUpdate.h"
#include "updater/UpdateLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

bool isProgram(const QString &path)
{
    // A directory can count as executable too, so both tests are needed.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

Updater::Updater(int programWaitMs)
    : programWaitMs(programWaitMs)
{
}

QString Updater::programPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + WorkingFiles::Program;
    if (isProgram(beside))
        return beside;
    const QString built = QStringLiteral(SORVAND_BUILD_DIR "/") + WorkingFiles::Program;
    if (isProgram(built))
        return built;
    return QString();
}

QString Updater::refusal(const QStringList &arguments)
{
    const QString usage = QString::fromUtf8(
        "کاربرد: Updator.exe، بدون هیچ آرگومانی، در پوشه‌ی کاری Sorvand که کتابخانه‌ی «db» در آن است؛ "
        "برنامه خودش آن را پس از دریافت کتابخانه در همان پوشه اجرا می‌کند.");
    if (arguments.size() > 1)
        return usage + QLatin1Char('\n')
            + QString::fromUtf8("آرگومان پذیرفته نمی‌شود؛ چیزی تغییر نکرد.");
    // In the earlier layout the received library is "db" and the user's "db.previous".
    const auto there = [](const QString &name) { return QFileInfo::exists(name) || QFileInfo(name).isSymLink(); };
    if (!there(WorkingFiles::Library) && !there(WorkingFiles::Previous))
        return usage + QLatin1Char('\n')
            + QString::fromUtf8(
                  "در این پوشه («%1») کتابخانه‌ای نیست؛ چیزی تغییر نکرد.")
                  .arg(QDir::currentPath());
    return QString();
}

int Updater::run()
{
    UpdateLog log;
    log.write(QStringLiteral("updater started in %1").arg(QDir::currentPath()));
    FileLock own(WorkingFiles::UpdaterLock);
    if (!own.lockExclusive(0)) {
        if (!own.lastError().isEmpty()) {
            log.write(QStringLiteral("cannot open %1: %2; nothing was changed")
                          .arg(WorkingFiles::UpdaterLock, own.lastError()));
            return 1;
        }
        log.write(QStringLiteral("another updater is already at work in this folder; this one ends"));
        return 0;
    }
    FileLock program(WorkingFiles::ProgramLock);
    if (!program.lockExclusive(programWaitMs)) {
        if (!program.lastError().isEmpty()) {
            log.write(QStringLiteral("cannot open %1: %2; nothing was changed")
                          .arg(WorkingFiles::ProgramLock, program.lastError()));
            return 1;
        }
        log.write(QStringLiteral("the program still runs in this folder after %1 s; nothing was changed, "
                                 "close it and start the updater again")
                      .arg(programWaitMs / 1000));
        return 1;
    }
    log.write(QStringLiteral("no program runs in this folder any more"));

    Utility utility;
    LibraryUpdate(log, utility).run();
    reportProgramFiles(log);

    // The restarted program takes this lock itself.
    program.unlock();
    restartProgram(log);
    return 0;
}

void Updater::reportProgramFiles(UpdateLog &log)
{
    // The list is the program's, read with its bounds; the log names a
    // handful of files at most.
    int reported = 0;
    for (const ListGroup &group : ListReader::read(WorkingFiles::UpdateList)) {
        for (const ListEntry &entry : group.entries) {
            if (reported == 100)
                return;
            if (entry.kind != EntryKind::Program || !EntryPath::isSafe(entry.text) || !QFileInfo(entry.text).isFile())
                continue;
            log.write(QStringLiteral("received program file \"%1\" is left where the download put it; "
                                     "the updater does not run or install downloaded programs")
                          .arg(entry.text));
            ++reported;
        }
    }
}

void Updater::restartProgram(UpdateLog &log)
{
    const QString path = programPath();
    if (path.isEmpty()) {
        log.write(
            QStringLiteral("the program \"%1\" was found neither beside the updater (%2) nor in the build "
                           "folder (%3); start it by hand")
                .arg(WorkingFiles::Program, QCoreApplication::applicationDirPath(), QStringLiteral(SORVAND_BUILD_DIR)));
        return;
    }
    // The updater's own output may be a pipe that closes when it ends; the
    // program would die on its first warning written there.
    QProcess program;
    program.setProgram(path);
    program.setWorkingDirectory(QDir::currentPath());
    program.setStandardInputFile(QProcess::nullDevice());
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    // A detached process outlives the updater; success here says only that it was started.
    if (program.startDetached(&pid))
        log.write(QStringLiteral("started the program %1 again (process %2)").arg(path).arg(pid));
    else
        log.write(QStringLiteral("could not start the program %1").arg(path));
}
