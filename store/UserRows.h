#pragma once

#include <QString>
#include <QStringList>

// Which rows of a library are the user's own: the tree rows below the
// user-books node with all their descendants, the texts of those rows, and
// every picture and weblog record the user stored. Every other row is the
// publisher's. The updater's merge carries exactly the user's rows into a
// received library, a patch changes only the publisher's, and the digest of
// a library's publisher rows reads only those.
namespace UserRows {

// The columns of both tables, in the order the seed script creates them.
const QStringList &treeColumns();
const QStringList &textColumns();

// Makes the table `temp.<name>` (rid, id) of the user's tree rows in the
// schema `schema` ("main", or the name a library is attached under). Built
// from the columns themselves, so that `id` keeps its column's affinity in
// the comparisons that use it. Drop it with dropSql(name).
QString ownedTreeSql(const QString &schema, const QString &name);
QString dropSql(const QString &name);

// Whether the text row `row` (a table or its alias) is a text of one of the
// user's tree rows in `temp.<owned>`; NULL when its idText is NULL.
QString textOfOwned(const QString &row, const QString &owned);
// Whether the text row `row` (a table or its alias) is the user's, given
// the user's tree rows in `temp.<owned>`: a text of one of them, or a
// record. Never NULL, so that NOT ... reads the publisher's texts.
QString ownsText(const QString &row, const QString &owned);

// The record codes (`BookId` of the user's pictures and weblogs), as an SQL
// list; the NUMERIC column compares them as numbers.
QString recordCodes();
// Codes are never ids of user rows: a row "0" below the user books would
// otherwise pull the whole library in as its descendants.
QString nodeCodes();

} // namespace UserRows
