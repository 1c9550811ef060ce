#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The small files the program and the updater keep in the working folder
// (the reader's state, the updater's log, the received library's digest).
// The folder is the user's, but a name in it may have been made a link to a
// file elsewhere, a FIFO or a folder: such a file is never read or written
// through, and nothing here waits on one.
namespace OwnFile {

// Why `path` is not one of our files to read or write: a link (even one to
// nowhere), or anything but a plain file. Empty when it is a plain file or
// there is nothing of that name.
QString refusal(const QString &path);

// The whole of the plain file `path` when it holds at most `limit` bytes;
// nothing when it is missing, refused, larger or unreadable.
std::optional<QByteArray> read(const QString &path, qint64 limit);

// Replaces `path` with `bytes`, whole: written to a new file beside it and
// renamed onto it, so that a reader sees the old or the new file. Nothing is
// written when refusal(path) says why; `error` (if given) says why it failed.
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Adds `bytes` to the end of `path`, which is made when missing; nothing when
// refusal(path) says why or the write fails.
bool append(const QString &path, const QByteArray &bytes);

} // namespace OwnFile
