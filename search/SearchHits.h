#pragma once

#include "search/SearchTexts.h"

#include <QString>

#include <memory>
#include <vector>

// The hits of one search as rows of the loaded texts (title, text, id),
// served from the shared rows by row number: nothing is built per hit, and
// copying the hits copies neither a text nor the list of rows. They keep the
// texts as they were when found: a later change of the library changes only
// the copy the search goes on with.
class SearchHits
{
public:
    SearchHits() = default;
    // `order` index `rows`, in the order shown.
    SearchHits(SearchTexts::Rows rows, std::vector<int> order);

    int count() const { return order ? int(order->size()) : 0; }
    int columnCount() const { return order ? int(SearchTexts::ColumnCount) : 0; }
    // The cell of hit `hit` (0 <= hit < count()) in `column`.
    const QString &cell(int hit, int column) const;

private:
    SearchTexts::Rows rows;
    std::shared_ptr<const std::vector<int>> order;
};
