#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <thread>

class DBConnection;
class QProcess;

// A fresh temporary working directory for one test: the process changes
// into it on construction and back on destruction.
class WorkingDir
{
public:
    WorkingDir();
    ~WorkingDir();

    WorkingDir(const WorkingDir &) = delete;
    WorkingDir &operator=(const WorkingDir &) = delete;

    QString path() const;
    QString filePath(const QString &name) const;
    // Copies the sample pictures drawn by the build into images/.
    void addSamplePictures() const;

private:
    QTemporaryDir dir;
    QString previous;
};

// Writes `bytes` to `path`, making the folders above it; a file that cannot
// be written fails the running test.
void writeFile(const QString &path, const QByteArray &bytes);
// The whole content of `path`, or nothing when it cannot be read.
QByteArray readFile(const QString &path);
// Creates and seeds the library at `path` as the program does on its first
// start; a failed seeding fails the running test.
void seedLibrary(const QString &path);

// Every row of the library's two tables as "table|rowid|value|...", each
// value as SQLite quotes it (so a changed type shows too): to show that
// nothing was written.
QStringList storeContents(DBConnection &db);

// Another connection holds an exclusive lock on the library at `path` for
// the given time, as a second program writing it would; returns once it
// holds it. Join the thread to wait for the release.
std::thread holdLock(const QString &path, int milliseconds);

// Why `process` did not start, for a failing test's message: Qt's account of
// the error and how many descriptors this process held at that moment.
QString startFailure(const QProcess &process);
