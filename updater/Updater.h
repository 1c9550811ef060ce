#pragma once

#include <QString>
#include <QStringList>

class UpdateLog;

// The whole run of "Updator.exe", which the program starts from the working
// directory, without arguments, right before it ends:
// 1. take the updater's own lock; a second updater leaves at once;
// 2. wait, for a bounded time, until every program in the folder has ended
//    (the exclusive side of the program's lock, see FileLock);
// 3. finish a received library update (LibraryUpdate);
// 4. leave received program files alone: downloaded code is never run;
// 5. start the program again, detached, in the same folder.
// Every step is one line of "update.log".
class Updater
{
public:
    static constexpr int ProgramWaitMs = 30000;

    explicit Updater(int programWaitMs = ProgramWaitMs);

    // The exit status: 0 when the run finished, 1 when it gave up.
    int run();

    // The exit status when the updater refuses to run at all.
    static constexpr int UsageStatus = 2;
    // Why the updater must not run with `arguments` (its own name first) in
    // the current folder, in Persian with the usage line, or empty when it
    // may: it takes no arguments, and works only in a working folder that
    // holds a library. Started by hand elsewhere, it would write its locks,
    // its log and a library there.
    static QString refusal(const QStringList &arguments);

    // `sorvand` beside the updater's own file (symlinks resolved), else in
    // the build folder; empty when neither is there.
    static QString programPath();

private:
    void reportProgramFiles(UpdateLog &log);
    void restartProgram(UpdateLog &log);

    int programWaitMs;
};
