#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace FileReplace {

// Moves `from` onto `to` in one rename, replacing an existing `to`, so that
// a reader sees either the old or the new file, never a missing or half one.
// Both must lie on one file system. On failure `error` (if given) says why.
bool replace(const QString &from, const QString &to, QString *error = nullptr);

// Moves each `first` onto its `second` like replace(), all or none: the
// files being replaced are kept aside under a second name until every move
// is done, and when one move fails those already made are undone, the old
// files back in place. On failure `error` says why; a file that could not
// be put back stays under its kept name, which `error` then gives.
bool replaceTogether(const QList<std::pair<QString, QString>> &moves, QString *error = nullptr);

// Gives the file `from` the second name `to` (a hard link), or copies it
// where the file system has no hard links. On failure `error` says why.
bool keepUnder(const QString &from, const QString &to, QString *error = nullptr);

// Makes the renames so far in the working directory survive a power cut.
void syncFolder();

// `prefix` followed by the current date and time, with a counter added when
// a file of that name exists already: a name for keeping a file aside.
QString unusedDatedName(const QString &prefix);

} // namespace FileReplace
