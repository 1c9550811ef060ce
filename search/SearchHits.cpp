#include "search/SearchHits.h"

SearchHits::SearchHits(SearchTexts::Rows rows, std::vector<int> order)
    : rows(std::move(rows))
    , order(std::make_shared<const std::vector<int>>(std::move(order)))
{
}

SearchHits::SearchHits(SearchTexts::Rows rows, std::shared_ptr<const std::vector<int>> order)
    : rows(std::move(rows))
    , order(std::move(order))
{
}

const QString &SearchHits::cell(int hit, int column) const
{
    static const QString none;
    const int row = (*order)[size_t(hit)];
    return row < 0 ? none : rows.at(row).cells[size_t(column)];
}

const std::vector<int> &SearchHits::rowNumbers() const
{
    static const std::vector<int> none;
    return order ? *order : none;
}
