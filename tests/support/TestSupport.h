#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <thread>

class QWidget;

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

// Runs `answer` on the next modal widget once it is showing; used to answer
// the toolkit's modal boxes from a test.
void answerNextModal(const std::function<void(QWidget *)> &answer);

// Another connection holds an exclusive lock on the library at `path` for
// the given time, as a second program writing it would; returns once it
// holds it. Join the thread to wait for the release.
std::thread holdLock(const QString &path, int milliseconds);
