#include "search/SearchTexts.h"

#include "search/SearchExpression.h"
#include "store/TableCodes.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

QByteArray textsQuery()
{
    const QString tree = TableCodes::TreeTable;
    const QString texts = tree + TableCodes::TextTableSuffix;
    return QStringLiteral("SELECT %1.Name,text,%1.ID,%2.rowid FROM %2 LEFT JOIN %1 ON ( %1.id = %2.idText ) ;")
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
        if ((row & 255) == 0 && cancel.load(std::memory_order_relaxed)) {
            sqlite3_finalize(statement);
            return {};
        }
        texts.appendRow(columnText(statement, TitleColumn), columnText(statement, TextColumn),
                        columnText(statement, IdColumn), sqlite3_column_int64(statement, ColumnCount));
    }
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

SearchTexts::Row &SearchTexts::Rows::edit(int row)
{
    std::shared_ptr<std::vector<Row>> &block = blocks[size_t(row) >> BlockShift];
    // Another copy still reads this block (the hits of a search, the index
    // thread): it keeps the old one.
    if (block.use_count() > 1)
        block = std::make_shared<std::vector<Row>>(*block);
    return (*block)[size_t(row) & BlockMask];
}

void SearchTexts::Rows::append(Row row)
{
    if ((size_t(count) & BlockMask) == 0) {
        blocks.push_back(std::make_shared<std::vector<Row>>());
        blocks.back()->reserve(BlockMask + 1);
    } else if (blocks.back().use_count() > 1) {
        auto copy = std::make_shared<std::vector<Row>>();
        copy->reserve(BlockMask + 1);
        copy->assign(blocks.back()->cbegin(), blocks.back()->cend());
        blocks.back() = std::move(copy);
    }
    blocks.back()->push_back(std::move(row));
    ++count;
}

SearchTexts::Row SearchTexts::made(QString title, QString text, QString id, qint64 place)
{
    Row row;
    row.cells = {std::move(title), std::move(text), std::move(id)};
    row.place = place;
    for (size_t column = 0; column < ColumnCount; ++column) {
        const auto marks = SearchExpression::marksIn(row.cells[column]);
        row.marks[column] = char(marks);
        row.beforeNonJoiners[column] = marks == SearchExpression::TextMarks::NonJoinersOnly
            ? SearchExpression::lettersBeforeNonJoiners(row.cells[column])
            : 0;
    }
    return row;
}

void SearchTexts::count(const Row &row, int sign)
{
    live += sign;
    for (size_t column = 0; column < ColumnCount; ++column)
        lengths[column] += sign * row.cells[column].size();
    if (sign > 0) {
        for (const QString &cell : row.cells)
            allWellFormed = allWellFormed && cell.isValidUtf16();
    }
}

void SearchTexts::appendRow(QString title, QString text, QString id, qint64 place)
{
    Row row = made(std::move(title), std::move(text), std::move(id), place);
    count(row, +1);
    rows.append(std::move(row));
    addId(rows.size() - 1);
    notePlace(rows.size() - 1);
}

void SearchTexts::notePlace(int row)
{
    const qint64 place = rows.at(row).place;
    if (placesInOrder) {
        if (row == 0 || rows.at(row - 1).place < place)
            return;
        placesInOrder = false;
        for (int earlier = 0; earlier < row; ++earlier) {
            if (rows.at(earlier).live)
                placeRows.insert(rows.at(earlier).place, earlier);
        }
    }
    placeRows.insert(place, row);
}

void SearchTexts::replaceRow(int row, QString title, QString text, QString id)
{
    removeId(row);
    Row &old = rows.edit(row);
    count(old, -1);
    old = made(std::move(title), std::move(text), std::move(id), old.place);
    count(old, +1);
    addId(row);
}

void SearchTexts::dropRow(int row)
{
    if (!rows.at(row).live)
        return;
    removeId(row);
    Row &old = rows.edit(row);
    count(old, -1);
    const qint64 place = old.place;
    old = Row();
    old.place = place;
    old.live = false;
    if (!placesInOrder && placeRows.value(place, -1) == row)
        placeRows.remove(place);
}

void SearchTexts::addId(int row)
{
    if (cell(row, IdColumn).isEmpty())
        return;
    if (size_t(idCount + 1) * 2 > idSlots.size()) {
        std::vector<int> old(std::max<size_t>(64, idSlots.size() * 2), 0);
        old.swap(idSlots);
        idCount = 0;
        for (const int entry : old) {
            if (entry != 0)
                addId(entry - 1);
        }
    }
    const size_t mask = idSlots.size() - 1;
    size_t s = slotOf(cell(row, IdColumn));
    while (idSlots[s] != 0)
        s = (s + 1) & mask;
    idSlots[s] = row + 1;
    ++idCount;
}

void SearchTexts::removeId(int row)
{
    const QString &id = cell(row, IdColumn);
    if (id.isEmpty() || idSlots.empty())
        return;
    const size_t mask = idSlots.size() - 1;
    size_t at = slotOf(id);
    while (idSlots[at] != 0 && idSlots[at] != row + 1)
        at = (at + 1) & mask;
    if (idSlots[at] == 0)
        return;
    --idCount;
    // Linear probing: the entries after the hole that could stand in it move
    // back, so every lookup still reaches its rows without markers.
    for (size_t next = (at + 1) & mask;; next = (next + 1) & mask) {
        if (idSlots[next] == 0)
            break;
        const size_t home = slotOf(cell(idSlots[next] - 1, IdColumn));
        const bool between = at <= next ? (at < home && home <= next) : (at < home || home <= next);
        if (between)
            continue;
        idSlots[at] = idSlots[next];
        at = next;
    }
    idSlots[at] = 0;
}

std::vector<int> SearchTexts::rowsOf(const QSet<QString> &ids) const
{
    std::vector<int> found;
    if (idSlots.empty())
        return found;
    const size_t mask = idSlots.size() - 1;
    for (const QString &id : ids) {
        if (id.isEmpty())
            continue;
        for (size_t s = slotOf(id); idSlots[s] != 0; s = (s + 1) & mask) {
            if (cell(idSlots[s] - 1, IdColumn) == id)
                found.push_back(idSlots[s] - 1);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

int SearchTexts::rowAt(qint64 place) const
{
    if (!placesInOrder)
        return placeRows.value(place, -1);
    int low = 0;
    int high = rows.size();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (rows.at(middle).place < place)
            low = middle + 1;
        else
            high = middle;
    }
    // A stored row deleted and its place given again: the dead one first.
    for (; low < rows.size() && rows.at(low).place == place; ++low) {
        if (rows.at(low).live)
            return low;
    }
    return -1;
}

SearchTexts SearchTexts::compacted() const
{
    SearchTexts kept;
    for (int row = 0; row < rows.size(); ++row) {
        const Row &at = rows.at(row);
        if (!at.live)
            continue;
        kept.count(at, +1);
        kept.rows.append(at);
        kept.addId(kept.rows.size() - 1);
        kept.notePlace(kept.rows.size() - 1);
    }
    return kept;
}
