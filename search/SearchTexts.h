#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QSet>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

struct sqlite3;

// Every text of the library as the search reads it: title, text and node id
// per row, rows in the order the engine gave them, with what the matcher
// needs to know about each string. A row keeps its number while its item is
// edited; a text that goes leaves its row empty and dead, and a new one
// comes after the last row. So a change costs the rows it touches, and the
// word index and the hits shown name the same rows before and after it.
class SearchTexts
{
public:
    // The query's columns, the columns of every result list.
    enum Column { TitleColumn, TextColumn, IdColumn, ColumnCount };

    // One row: its three cells and what is known about each.
    struct Row
    {
        std::array<QString, ColumnCount> cells;
        // SearchExpression::lettersBeforeNonJoiners() of each cell; 0 unless
        // its marks are non-joiners only.
        std::array<quint64, ColumnCount> beforeNonJoiners{};
        // The stored row the text came from (its rowid), to tell it again
        // when its item changes.
        qint64 place = 0;
        // SearchExpression::TextMarks of each cell.
        std::array<char, ColumnCount> marks{};
        bool live = true;
    };

    // The rows themselves, in blocks shared between copies: a copy costs a
    // pointer per block, and changing a row afterwards copies its block only.
    // The hits of a search keep such a copy, so later changes leave them as
    // they were found, and the index thread reads one while the window edits.
    class Rows
    {
    public:
        int size() const { return count; }
        const Row &at(int row) const { return (*blocks[size_t(row) >> BlockShift])[size_t(row) & BlockMask]; }
        Row &edit(int row);
        void append(Row row);

    private:
        static constexpr int BlockShift = 10;
        static constexpr size_t BlockMask = (size_t(1) << BlockShift) - 1;
        std::vector<std::shared_ptr<std::vector<Row>>> blocks;
        int count = 0;
    };

    // Steps through the texts query on `handle`, row by row. Stops with an
    // empty copy when `cancel` turns true; on an engine error, returns what
    // is read so far emptied and the message in `error`.
    static SearchTexts read(sqlite3 *handle, const std::atomic_bool &cancel, QString *error);
    // The same on a connection of its own, opened read-only on `fileName`,
    // so that a worker thread never shares the window's connection.
    static SearchTexts readFile(const QString &fileName, int busyTimeoutMs, const std::atomic_bool &cancel,
                                QString *error);

    // Every row held, the dead ones too: row numbers run up to it.
    int rowCount() const { return rows.size(); }
    // The rows that hold a text.
    int liveCount() const { return live; }
    bool isLive(int row) const { return rows.at(row).live; }
    const Rows &allRows() const { return rows; }
    const QString &cell(int row, int column) const { return rows.at(row).cells[size_t(column)]; }
    char marks(int row, int column) const { return rows.at(row).marks[size_t(column)]; }
    quint64 beforeNonJoiners(int row, int column) const { return rows.at(row).beforeNonJoiners[size_t(column)]; }
    qint64 place(int row) const { return rows.at(row).place; }
    // The characters of `column` in every live row, for average lengths.
    qint64 totalLength(int column) const { return lengths[size_t(column)]; }
    // Every string is valid UTF-16: decoded from UTF-8, always true; kept
    // so that matching need not check every text again for every term.
    bool wellFormed() const { return allWellFormed; }

    // Adds a row after the last one.
    void appendRow(QString title, QString text, QString id, qint64 place);
    // Puts new cells in row `row`, a live one.
    void replaceRow(int row, QString title, QString text, QString id);
    // Empties row `row` and marks it dead; its number and place stay taken.
    void dropRow(int row);
    // The live rows whose node id is one of `ids`, ascending (a text without
    // a node has none).
    std::vector<int> rowsOf(const QSet<QString> &ids) const;
    // The live row that came from stored row `place`, or -1. Rows come in
    // the order of their places and are looked for by halves, until a place
    // comes again below one held (the engine gives a deleted last row's
    // number again): from then on a table of places answers.
    int rowAt(qint64 place) const;

    // The texts without their dead rows, the live ones in their order.
    SearchTexts compacted() const;

private:
    static Row made(QString title, QString text, QString id, qint64 place);
    void count(const Row &row, int sign);
    // The rows of each node id (a merged item holds several), by open
    // addressing on the id's hash: a row number plus one, or 0.
    void addId(int row);
    void removeId(int row);
    // Keeps rowAt() right for the row just appended.
    void notePlace(int row);
    size_t slotOf(const QString &id) const { return qHash(id) & (idSlots.size() - 1); }

    Rows rows;
    int live = 0;
    std::array<qint64, ColumnCount> lengths{};
    std::vector<int> idSlots;
    int idCount = 0;
    bool allWellFormed = true;
    // Filled only once the places are out of order: place -> live row.
    QHash<qint64, int> placeRows;
    bool placesInOrder = true;
};
