#include "search/SearchResults.h"

void SearchResults::setHits(const QList<QStringList> &shown, std::vector<int> rows)
{
    beginResetModel();
    columns = shown;
    hits.swap(rows);
    endResetModel();
}

int SearchResults::sourceRow(int row) const
{
    return row >= 0 && row < int(hits.size()) ? hits[size_t(row)] : -1;
}

int SearchResults::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(hits.size());
}

int SearchResults::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns.size());
}

QVariant SearchResults::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return columns.at(index.column()).at(hits[size_t(index.row())]);
}

Qt::ItemFlags SearchResults::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
