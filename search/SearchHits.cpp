#include "search/SearchHits.h"

SearchHits::SearchHits(SearchTexts::Rows rows, std::vector<int> order)
    : rows(std::move(rows))
    , order(std::make_shared<const std::vector<int>>(std::move(order)))
{
}

const QString &SearchHits::cell(int hit, int column) const
{
    return rows.at((*order)[size_t(hit)]).cells[size_t(column)];
}
