#include "store/FileReplace.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

namespace FileReplace {

bool replace(const QString &from, const QString &to, QString *error)
{
    // QFile::rename refuses an existing target; the system call replaces it
    // atomically.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = lastError();
    return false;
}

bool replaceTogether(const QList<std::pair<QString, QString>> &moves, QString *error)
{
    struct Done
    {
        QString target;
        // Where the replaced file is kept; empty when there was none.
        QString kept;
    };
    QList<Done> done;
    QString problem;
    for (const auto &[from, to] : moves) {
        Done step{to, QString()};
        // Only a plain file is kept: a folder in the target's place makes
        // the move fail below, and nothing of it needs putting back.
        if (QFileInfo(to).isFile() && !QFileInfo(to).isSymLink()) {
            step.kept = unusedDatedName(to + QLatin1String("-kept-"));
            if (!keepUnder(to, step.kept, &problem)) {
                problem = to + QLatin1String(": ") + problem;
                break;
            }
        }
        if (!replace(from, to, &problem)) {
            problem = to + QLatin1String(": ") + problem;
            if (!step.kept.isEmpty())
                QFile::remove(step.kept);
            break;
        }
        done.append(step);
    }
    if (problem.isEmpty()) {
        for (const Done &step : std::as_const(done)) {
            if (!step.kept.isEmpty())
                QFile::remove(step.kept);
        }
        syncFolder();
        return true;
    }
    // Undone in reverse, so a target named twice ends as it began.
    for (auto step = done.crbegin(); step != done.crend(); ++step) {
        QString undoProblem;
        const bool undone = step->kept.isEmpty() ? QFile::remove(step->target)
                                                 : replace(step->kept, step->target, &undoProblem);
        if (!undone)
            problem += QLatin1String("; ") + step->target + QLatin1String(" not put back")
                + (step->kept.isEmpty() ? QString() : QLatin1String(", the old file is ") + step->kept);
    }
    syncFolder();
    if (error)
        *error = problem;
    return false;
}

bool keepUnder(const QString &from, const QString &to, QString *error)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (QFile::copy(from, to))
        return true;
    if (error)
        *error = lastError();
    return false;
}

void syncFolder()
{
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString unusedDatedName(const QString &prefix)
{
    const QString base = prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace FileReplace
