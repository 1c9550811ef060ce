#include "search/SearchHits.h"

SearchHits::SearchHits(QList<QStringList> columns, std::vector<int> rows)
    : columns(std::move(columns))
    , rows(std::make_shared<const std::vector<int>>(std::move(rows)))
{
}

const QString &SearchHits::cell(int hit, int column) const
{
    return columns.at(column).at((*rows)[size_t(hit)]);
}
