#include "store/PublisherRows.h"

#include "store/DBConnection.h"
#include "store/LibraryCheck.h"
#include "store/TableCodes.h"
#include "store/UserRows.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using Digest = std::array<unsigned char, PublisherRows::DigestBytes>;

// The user's tree rows of the schema being read.
const QString Owned = QStringLiteral("publisher_owned");

// Names the form of the digest, so that another form never meets this one.
const QByteArray DigestForm = QByteArrayLiteral("sorvand publisher rows 1\n");

void addNumber(crypto_generichash_state &state, quint64 value)
{
    unsigned char bytes[8];
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
    }
    crypto_generichash_update(&state, bytes, sizeof bytes);
}

void addBytes(crypto_generichash_state &state, const void *data, int size)
{
    addNumber(state, quint64(size));
    if (size > 0)
        crypto_generichash_update(&state, static_cast<const unsigned char *>(data), quint64(size));
}

// A value is told by its type as well: the text "12" is not the number 12,
// and an empty text is not NULL.
Digest rowDigest(sqlite3_stmt *statement, int table, int firstColumn, int columns)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, PublisherRows::DigestBytes);
    const unsigned char tableTag = static_cast<unsigned char>('0' + table);
    crypto_generichash_update(&state, &tableTag, 1);
    for (int c = firstColumn; c < firstColumn + columns; ++c) {
        const int type = sqlite3_column_type(statement, c);
        const unsigned char tag = static_cast<unsigned char>(type);
        crypto_generichash_update(&state, &tag, 1);
        switch (type) {
        case SQLITE_INTEGER: addNumber(state, quint64(sqlite3_column_int64(statement, c))); break;
        case SQLITE_FLOAT: {
            const double value = sqlite3_column_double(statement, c);
            quint64 bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            addNumber(state, bits);
            break;
        }
        case SQLITE_TEXT: {
            const unsigned char *text = sqlite3_column_text(statement, c);
            addBytes(state, text, sqlite3_column_bytes(statement, c));
            break;
        }
        case SQLITE_BLOB: {
            const void *blob = sqlite3_column_blob(statement, c);
            addBytes(state, blob, sqlite3_column_bytes(statement, c));
            break;
        }
        default: break;
        }
    }
    Digest digest;
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

bool runSql(sqlite3 *handle, const QString &sql, QString *problem)
{
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    *problem = QString::fromUtf8(sqlite3_errmsg(handle));
    return false;
}

QString readDigest(sqlite3 *handle, const QString &schema, const PublisherRows::EachRow &each, QString *problem)
{
    if (!handle) {
        *problem = QStringLiteral("no database connection");
        return QString();
    }
    if (sodium_init() < 0) {
        *problem = QStringLiteral("the digest library cannot start");
        return QString();
    }
    if (!runSql(handle, UserRows::dropSql(Owned) + UserRows::ownedTreeSql(schema, Owned), problem))
        return QString();
    crypto_generichash_state library;
    crypto_generichash_init(&library, nullptr, 0, PublisherRows::DigestBytes);
    crypto_generichash_update(&library, reinterpret_cast<const unsigned char *>(DigestForm.constData()),
                              quint64(DigestForm.size()));
    bool read = true;
    const QList<PublisherRows::Table> &tables = PublisherRows::tables();
    for (int t = 0; t < tables.size() && read; ++t) {
        const PublisherRows::Table &table = tables.at(t);
        const QString sql = QLatin1String("SELECT r.rowid, r.") + table.columns.join(QLatin1String(", r."))
            + QLatin1String(" FROM ") + schema + QLatin1Char('.') + table.name + QLatin1String(" r WHERE ")
            + PublisherRows::isPublisherRow(t, QStringLiteral("r"), Owned) + QLatin1String(" ORDER BY r.rowid;");
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            *problem = QString::fromUtf8(sqlite3_errmsg(handle));
            read = false;
            break;
        }
        std::vector<Digest> rows;
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            rows.push_back(rowDigest(statement, t, 1, int(table.columns.size())));
            if (each)
                each(t, sqlite3_column_int64(statement, 0),
                     QByteArray(reinterpret_cast<const char *>(rows.back().data()), int(rows.back().size())));
        }
        if (step != SQLITE_DONE) {
            *problem = QString::fromUtf8(sqlite3_errmsg(handle));
            read = false;
        }
        sqlite3_finalize(statement);
        std::sort(rows.begin(), rows.end());
        addBytes(library, table.name.toUtf8().constData(), int(table.name.toUtf8().size()));
        addNumber(library, rows.size());
        for (const Digest &row : rows)
            crypto_generichash_update(&library, row.data(), row.size());
    }
    QString ignored;
    runSql(handle, UserRows::dropSql(Owned), &ignored);
    if (!read)
        return QString();
    Digest digest;
    crypto_generichash_final(&library, digest.data(), digest.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex());
}

} // namespace

namespace PublisherRows {

const QList<Table> &tables()
{
    static const QList<Table> both{
        {TableCodes::TreeTable, UserRows::treeColumns()},
        {QString(TableCodes::TreeTable) + TableCodes::TextTableSuffix, UserRows::textColumns()}};
    return both;
}

bool isDigest(const QString &text)
{
    if (text.size() != 2 * DigestBytes)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

QString isPublisherRow(int table, const QString &row, const QString &owned)
{
    if (table == TreeRows)
        return row + QLatin1String(".rowid NOT IN (SELECT rid FROM temp.") + owned + QLatin1Char(')');
    return QLatin1String("NOT ") + UserRows::ownsText(row, owned);
}

QString digest(DBConnection *db, const QString &schema, const EachRow &each)
{
    QString problem;
    const QString digest = readDigest(db->handle, schema, each, &problem);
    if (digest.isEmpty())
        db->errors.append(problem);
    return digest;
}

QString digestOfFile(const QString &path, QString *problem)
{
    QString why;
    QString digest;
    sqlite3 *handle = nullptr;
    // A FIFO or a device is no library, and would never end.
    if (!QFileInfo(path).isFile()) {
        why = QStringLiteral("not a file");
    } else if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr)
               != SQLITE_OK) {
        why = QString::fromUtf8(sqlite3_errmsg(handle));
    } else {
        LibraryCheck::defend(handle);
        digest = readDigest(handle, QStringLiteral("main"), {}, &why);
    }
    sqlite3_close(handle);
    if (problem)
        *problem = why;
    return digest;
}

} // namespace PublisherRows
