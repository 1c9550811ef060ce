#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DBConnection;

// The digest of a library's publisher rows: every row of both tables that
// is not the user's (UserRows), each row digested from its values and their
// types, the row digests of each table sorted. Neither the user's own books
// and records nor the order or the rowids the rows are stored under change
// it, so every reader who holds a published library has its digest, and a
// patch knows by it the library it applies to and the one it produces.
namespace PublisherRows {

// The tables in the digest's order, each with its columns.
struct Table
{
    QString name;
    QStringList columns;
};
const QList<Table> &tables();
enum TableIndex { TreeRows = 0, TextRows = 1 };

// The digest of one row and of a library, BLAKE2b with this many bytes; a
// library's is written in lower-case hex.
inline constexpr int DigestBytes = 32;

// Whether `text` is a library digest in hex (either case).
bool isDigest(const QString &text);

// Called for every publisher row, in stored order per table: the table's
// index, the row's rowid and its digest.
using EachRow = std::function<void(int table, qint64 rowId, const QByteArray &digest)>;

// Reads the publisher rows of the schema `schema` on `db` ("main", or the
// name a library is attached under), inside the connection's transaction
// when one is open. The library digest in hex; empty when the rows cannot
// be read, the engine's message then the connection's last error.
QString digest(DBConnection *db, const QString &schema = QStringLiteral("main"), const EachRow &each = {});

// The digest of the library file `path`, read as a file from outside;
// empty when it cannot be read, `problem` then says why.
QString digestOfFile(const QString &path, QString *problem = nullptr);

// An SQL condition on the row `row` (an alias) of table `table` of the
// schema read by digest(): true for a publisher row, given the user's tree
// rows in `temp.<owned>` (UserRows::ownedTreeSql).
QString isPublisherRow(int table, const QString &row, const QString &owned);

} // namespace PublisherRows
