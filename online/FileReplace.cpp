#include "online/FileReplace.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace FileReplace {

bool replace(const QString &from, const QString &to, QString *error)
{
    // QFile::rename refuses an existing target; the system call replaces it
    // atomically.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace FileReplace
