/*
 * Loads title, text and id of every text from SQLite and keeps, beside each string, facts computed
 * once so that matching and id lookup need not rescan it. readFile() opens a connection and hands
 * it to read(), which steps through the query and passes each cell to append(). The per-column
 * lists and the id hashes run parallel by row, so every change has to touch all of them alike.
 */
#include "search/SearchTexts.h"

#include "search/SearchExpression.h"
#include "store/TableCodes.h"

#include <QHashFunctions>

#include <sqlite3.h>

namespace {

// The selected columns must keep the order of the Column enum, because read() uses one number for
// both. The left join keeps texts that have no node; their title and id come back as NULL.
QByteArray textsQuery()
{
    const QString tree = TableCodes::TreeTable;
    const QString texts = tree + TableCodes::TextTableSuffix;
    return QStringLiteral("SELECT %1.Name,text,%1.ID FROM %2 LEFT JOIN %1 ON ( %1.id = %2.idText ) ;")
        .arg(tree, texts)
        .toUtf8();
}

QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    if (!bytes)
        return QString();
    // The byte count is asked for after the text call, so it measures the UTF-8 form just fetched.
    QString value = QString::fromUtf8(bytes, sqlite3_column_bytes(statement, column));
    // Decoding reserves one unit per byte: twice what a Persian text needs.
    if (value.capacity() > value.size() + value.size() / 8 + 16)
        value.squeeze();
    return value;
}

} // namespace

SearchTexts SearchTexts::read(sqlite3 *handle, const std::atomic_bool &cancel, QString *error)
{
    SearchTexts texts;
    if (!handle) {
        *error = QStringLiteral("no database connection");
        return texts;
    }
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = textsQuery();
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        return texts;
    }
    int rc = SQLITE_ROW;
    for (int row = 0; (rc = sqlite3_step(statement)) == SQLITE_ROW; ++row) {
        // Looks at the flag on rows 0, 256, 512 and so on, which keeps the check cheap.
        if ((row & 255) == 0 && cancel.load(std::memory_order_relaxed)) {
            sqlite3_finalize(statement);
            return {};
        }
        for (int column = 0; column < ColumnCount; ++column)
            texts.append(column, columnText(statement, column));
    }
    // Any end other than SQLITE_DONE discards the rows read, as a partial list would pass for the
    // whole library. An interrupt from the progress handler set in readFile() lands here too, so a
    // cancelled read can also carry a message.
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        texts = {};
    }
    sqlite3_finalize(statement);
    return texts;
}

SearchTexts SearchTexts::readFile(const QString &fileName, int busyTimeoutMs, const std::atomic_bool &cancel,
                                  QString *error)
{
    sqlite3 *handle = nullptr;
    const QByteArray name = fileName.toUtf8();
    if (sqlite3_open_v2(name.constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        // SQLite usually hands out a handle even when opening fails, and it must still be closed;
        // closing a null one does nothing.
        sqlite3_close(handle);
        return {};
    }
    // Waits for another program's lock as the window's connection does, but
    // gives up at once when the search goes away.
    struct Waiting
    {
        const std::atomic_bool &cancel;
        int timeoutMs;
    } waiting{cancel, busyTimeoutMs};
    constexpr int PauseMs = 10;
    sqlite3_busy_handler(
        handle,
        [](void *context, int attempts) {
            const auto *w = static_cast<const Waiting *>(context);
            // Returning 0 makes SQLite give up with a busy error. With a timeout of 100 ms,
            // attempts 0 to 9 each sleep 10 ms and attempt 10 stops.
            if (w->cancel.load() || attempts * PauseMs >= w->timeoutMs)
                return 0;
            sqlite3_sleep(PauseMs);
            return 1;
        },
        &waiting);
    // A nonzero return interrupts the running statement, so a cancel is noticed even within one
    // long step. Both handlers point at `waiting`, which therefore has to outlive the connection's
    // use.
    sqlite3_progress_handler(
        handle, 10000, [](void *context) { return int(static_cast<const Waiting *>(context)->cancel.load()); },
        &waiting);
    SearchTexts texts = read(handle, cancel, error);
    sqlite3_close(handle);
    return texts;
}

void SearchTexts::append(int column, QString value)
{
    const auto marks = SearchExpression::marksIn(value);
    cellMarks[column].append(char(marks));
    cellBeforeNonJoiners[column].append(
        marks == SearchExpression::TextMarks::NonJoinersOnly ? SearchExpression::lettersBeforeNonJoiners(value) : 0);
    allWellFormed = allWellFormed && value.isValidUtf16();
    if (column == IdColumn)
        idHashes.push_back(qHash(value));
    // Moved last, because the marks, the UTF-16 check and the hash all read the string first.
    cells[column].append(std::move(value));
}

void SearchTexts::setCell(int row, int column, const QString &value)
{
    const auto marks = SearchExpression::marksIn(value);
    cellMarks[column][row] = char(marks);
    cellBeforeNonJoiners[column][row] = marks == SearchExpression::TextMarks::NonJoinersOnly
        ? SearchExpression::lettersBeforeNonJoiners(value)
        : 0;
    // One malformed string clears the flag for good: overwriting or removing it does not set it
    // again, which costs later checks but no wrong answer.
    allWellFormed = allWellFormed && value.isValidUtf16();
    if (column == IdColumn)
        idHashes[size_t(row)] = qHash(value);
    cells[column][row] = value;
}

void SearchTexts::removeRows(int row, int count)
{
    for (int column = 0; column < ColumnCount; ++column) {
        cells[column].remove(row, count);
        cellMarks[column].remove(row, count);
        cellBeforeNonJoiners[column].remove(row, count);
    }
    idHashes.erase(idHashes.begin() + row, idHashes.begin() + row + count);
}

void SearchTexts::appendRow(QString title, QString text, QString id)
{
    append(TitleColumn, std::move(title));
    append(TextColumn, std::move(text));
    append(IdColumn, std::move(id));
}

std::vector<int> SearchTexts::rowsOf(const QSet<QString> &ids) const
{
    // A bit per hash value of the wanted ids, a few times more bits than
    // ids: almost every other row is passed over on one bit.
    size_t bits = 64;
    // The size stays a power of two so that `mask` can select a bit: 100 ids need 1600 bits,
    // giving 2048 and a mask of 2047.
    while (bits < size_t(ids.size()) * 16)
        bits *= 2;
    const size_t mask = bits - 1;
    std::vector<bool> wanted(bits);
    for (const QString &id : ids)
        wanted[qHash(id) & mask] = true;
    std::vector<int> rows;
    const QStringList &cellIds = cells.at(IdColumn);
    for (size_t row = 0; row < idHashes.size(); ++row) {
        // Ids can share a bit, so a set bit only nominates the row and the set lookup decides.
        // Both sides must hash with the same qHash() seed, or wanted rows would be missed.
        if (wanted[idHashes[row] & mask]) {
            const QString &id = cellIds.at(qsizetype(row));
            if (!id.isEmpty() && ids.contains(id))
                rows.push_back(int(row));
        }
    }
    return rows;
}
