#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

struct sqlite3;

// Every text of the library as the search reads it: title, text and node id
// per row (one string list per column, rows in the order the engine gave
// them), with what the matcher needs to know about each string. The strings
// are implicitly shared, so the source model, the word index and every
// result list hold one copy of each text between them.
class SearchTexts
{
public:
    // The query's columns, the columns of every result list.
    enum Column { TitleColumn, TextColumn, IdColumn, ColumnCount };

    // Steps through the texts query on `handle`, row by row. Stops with an
    // empty copy when `cancel` turns true; on an engine error, returns what
    // is read so far emptied and the message in `error`.
    static SearchTexts read(sqlite3 *handle, const std::atomic_bool &cancel, QString *error);
    // The same on a connection of its own, opened read-only on `fileName`,
    // so that a worker thread never shares the window's connection.
    static SearchTexts readFile(const QString &fileName, int busyTimeoutMs, const std::atomic_bool &cancel,
                                QString *error);

    int rowCount() const { return int(cells.at(TitleColumn).size()); }
    const QStringList &column(int column) const { return cells.at(column); }
    // Every column, shared: a copy costs nothing until one side writes.
    const QList<QStringList> &columns() const { return cells; }
    const QString &cell(int row, int column) const { return cells.at(column).at(row); }
    // Replaces one cell and what is known about it; one text can change
    // without touching the others.
    void setCell(int row, int column, const QString &value);
    // Drops `count` rows from `row` on; the rows after them move up.
    void removeRows(int row, int count);
    // Adds a row after the last one.
    void appendRow(QString title, QString text, QString id);
    // The rows whose node id is one of `ids`, ascending (a text without a
    // node has none).
    std::vector<int> rowsOf(const QSet<QString> &ids) const;

    // SearchExpression::TextMarks of a cell.
    char marks(int row, int column) const { return cellMarks.at(column).at(row); }
    // SearchExpression::lettersBeforeNonJoiners() of a cell; 0 unless its
    // marks are non-joiners only.
    quint64 beforeNonJoiners(int row, int column) const { return cellBeforeNonJoiners.at(column).at(row); }
    // Every string is valid UTF-16: decoded from UTF-8, always true; kept
    // so that matching need not check every text again for every term.
    bool wellFormed() const { return allWellFormed; }

private:
    void append(int column, QString value);

    QList<QStringList> cells = QList<QStringList>(ColumnCount);
    QList<QByteArray> cellMarks = QList<QByteArray>(ColumnCount);
    QList<QList<quint64>> cellBeforeNonJoiners = QList<QList<quint64>>(ColumnCount);
    // qHash() of each row's id, side by side: rowsOf() reads these and
    // compares only the ids whose hash is wanted, not every string.
    std::vector<size_t> idHashes;
    bool allWellFormed = true;
};
