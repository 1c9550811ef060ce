#include "search/SearchResults.h"

#include "search/SearchTexts.h"

void SearchResults::setHits(SearchHits hits)
{
    beginResetModel();
    shown = std::move(hits);
    endResetModel();
}

int SearchResults::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown.count();
}

int SearchResults::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown.columnCount();
}

QVariant SearchResults::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return shown.cell(index.row(), index.column());
    // The row reads as its hit: the title, then the book it stands in.
    case Qt::AccessibleTextRole: return shown.cell(index.row(), SearchTexts::TitleColumn);
    case PlaceRole: return placeOf ? placeOf(shown.cell(index.row(), SearchTexts::IdColumn)) : QString();
    case Qt::AccessibleDescriptionRole: {
        const QString place = data(index, PlaceRole).toString();
        return place.isEmpty() ? QString() : QStringLiteral(u"در کتاب %1").arg(place);
    }
    default: return {};
    }
}

Qt::ItemFlags SearchResults::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
