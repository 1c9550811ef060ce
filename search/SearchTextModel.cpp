/*
 * Wraps the loaded texts as an editable table model, passing each read and write straight to one
 * SearchTexts value. Changes are bracketed by the matching begin and end signals, so that attached
 * proxies and views stay in step with the row numbers.
 */
#include "search/SearchTextModel.h"

#include <iterator>

void SearchTextModel::setTexts(SearchTexts replacement)
{
    beginResetModel();
    loaded = std::move(replacement);
    endResetModel();
}

void SearchTextModel::dropRows(const std::vector<int> &rows)
{
    // From the end, so the rows before a run keep their numbers.
    for (auto last = rows.crbegin(); last != rows.crend();) {
        // Both iterators run backwards, so `last` holds the highest row of a run and `first` walks
        // down to the lowest. With rows 2, 3, 7 the first pass removes 7 and the second removes 2
        // to 3, a count of 3 - 2 + 1 = 2. A repeated number would start a run of its own and
        // remove another row.
        auto first = last;
        while (std::next(first) != rows.crend() && *std::next(first) == *first - 1)
            ++first;
        beginRemoveRows(QModelIndex(), *first, *last);
        loaded.removeRows(*first, *last - *first + 1);
        endRemoveRows();
        last = std::next(first);
    }
}

void SearchTextModel::appendRows(const QList<QStringList> &rows)
{
    // The first list sets the count, so the others must be at least as long. A wrong number of
    // columns adds nothing.
    const int added = rows.size() == SearchTexts::ColumnCount ? int(rows.first().size()) : 0;
    if (added == 0)
        return;
    const int first = loaded.rowCount();
    beginInsertRows(QModelIndex(), first, first + added - 1);
    for (int k = 0; k < added; ++k)
        loaded.appendRow(rows.at(SearchTexts::TitleColumn).at(k), rows.at(SearchTexts::TextColumn).at(k),
                         rows.at(SearchTexts::IdColumn).at(k));
    endInsertRows();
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
    // Goes through setCell() so that the marks and id hash kept beside the string follow the edit.
    loaded.setCell(index.row(), index.column(), value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags SearchTextModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}
