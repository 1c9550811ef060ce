#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The hits of one search as rows of the loaded texts (title, text, id),
// served from the shared strings by row number: nothing is built per hit,
// and copying the hits copies neither a text nor the list of rows.
class SearchHits
{
public:
    SearchHits() = default;
    // `rows` index the lists of `columns` (one per column), in the order shown.
    SearchHits(QList<QStringList> columns, std::vector<int> rows);

    int count() const { return rows ? int(rows->size()) : 0; }
    int columnCount() const { return int(columns.size()); }
    // The cell of hit `hit` (0 <= hit < count()) in `column`.
    const QString &cell(int hit, int column) const;

private:
    QList<QStringList> columns;
    std::shared_ptr<const std::vector<int>> rows;
};
