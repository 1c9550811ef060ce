#include "search/SearchTextModel.h"

void SearchTextModel::setTexts(SearchTexts replacement)
{
    beginResetModel();
    loaded = std::move(replacement);
    endResetModel();
}

int SearchTextModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : loaded.rowCount();
}

int SearchTextModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SearchTexts::ColumnCount;
}

QVariant SearchTextModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return loaded.cell(index.row(), index.column());
}

bool SearchTextModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != Qt::EditRole)
        return false;
    loaded.setCell(index.row(), index.column(), value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags SearchTextModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}
