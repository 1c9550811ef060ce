#pragma once

#include <QString>

namespace FileReplace {

// Moves `from` onto `to` in one rename, replacing an existing `to`, so that
// a reader sees either the old or the new file, never a missing or half one.
// Both must lie on one file system. On failure `error` (if given) says why.
bool replace(const QString &from, const QString &to, QString *error = nullptr);

// Gives the file `from` the second name `to` (a hard link), or copies it
// where the file system has no hard links. On failure `error` says why.
bool keepUnder(const QString &from, const QString &to, QString *error = nullptr);

// Makes the renames so far in the working directory survive a power cut.
void syncFolder();

// `prefix` followed by the current date and time, with a counter added when
// a file of that name exists already: a name for keeping a file aside.
QString unusedDatedName(const QString &prefix);

} // namespace FileReplace
