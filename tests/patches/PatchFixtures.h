#pragma once

#include "store/LibraryPatch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class DBConnection;

// Libraries as a publisher publishes them and as a reader holds them: the
// seed library, the same with a change of the publisher's, and a reader's
// copy with the user's own book, weblog and picture.
namespace PatchFixtures {

// A change the publisher makes between two libraries: SQL run on a copy of
// the earlier one.
struct Change
{
    const char *name;
    QString sql;
};
// The changes the tests publish, each a kind of row the patch carries.
QList<Change> publisherChanges();
// The change that adds one book of a few sections, of which `word` is in
// every text.
QString addedBookSql(const QString &word);
inline const QString AddedBookId = QStringLiteral("600000001");

// The user's book, its sections and texts, a weblog and a picture, stored
// as the program stores them.
inline const QString UserBookId = QStringLiteral("1299999910");
inline const QString UserBookName = QStringLiteral("کتاب من's");
void addUserContributions(DBConnection &db);
// What of the user's is in `db`: each row of the book, its texts and the
// records, as "name|type|text" without ids, sorted, so that a book moved to
// fresh ids still reads the same.
QStringList userRowsOf(DBConnection &db);

// The seed library at `path` with `sql` run on it.
void writeLibrary(const QString &path, const QString &sql = QString());
// `library` with the user's contributions, at `path`.
void writeReaderLibrary(const QString &path, const QString &sql = QString());

// The digest of the publisher rows of the library at `path`; fails the
// running test when there is none.
QString rowsDigest(const QString &path);

// Makes the patch from `older` to `newer` at `patchFile`; fails the test
// when none was made.
LibraryPatch::About makePatch(const QString &older, const QString &newer, const QString &patchFile);

// Every row of both tables as storeContents() gives it, without the rowid,
// sorted: the libraries hold the same rows, stored in any order.
QStringList rowsOf(DBConnection &db);

// The files whose names start with `prefix` in `folder`.
QStringList filesLike(const QString &folder, const QString &pattern);

} // namespace PatchFixtures
