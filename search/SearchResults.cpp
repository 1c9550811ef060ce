#include "search/SearchResults.h"

#include "search/SearchTexts.h"

#include <algorithm>

void SearchResults::setHits(SearchHits hits)
{
    beginResetModel();
    shown = std::move(hits);
    endResetModel();
}

void SearchResults::follow(SearchHits hits, const HitChanges &changes)
{
    if (changes.reset) {
        setHits(std::move(hits));
        return;
    }
    const bool reordered = std::any_of(changes.steps.cbegin(), changes.steps.cend(),
                                       [](const HitStep &step) { return step.kind != HitStep::Kind::Update; });
    if (!reordered) {
        // The same rows in the same places: nothing is copied.
        shown = std::move(hits);
        for (const HitStep &step : changes.steps)
            emit dataChanged(index(step.first, 0), index(step.last, SearchTexts::ColumnCount - 1));
        return;
    }
    // Every step leaves the list as it stands between two steps.
    std::vector<int> rows = changes.start ? *changes.start : std::vector<int>();
    const SearchTexts::Rows texts = hits.texts();
    shown = SearchHits(texts, rows);
    const int lastColumn = SearchTexts::ColumnCount - 1;
    for (const HitStep &step : changes.steps) {
        switch (step.kind) {
        case HitStep::Kind::Remove:
            beginRemoveRows({}, step.first, step.last);
            rows.erase(rows.begin() + step.first, rows.begin() + step.last + 1);
            shown = SearchHits(texts, rows);
            endRemoveRows();
            break;
        case HitStep::Kind::Move: {
            beginMoveRows({}, step.first, step.first, {}, step.to > step.first ? step.to + 1 : step.to);
            const int row = rows[size_t(step.first)];
            rows.erase(rows.begin() + step.first);
            rows.insert(rows.begin() + step.to, row);
            shown = SearchHits(texts, rows);
            endMoveRows();
            break;
        }
        case HitStep::Kind::Insert:
            beginInsertRows({}, step.first, step.last);
            rows.insert(rows.begin() + step.first, step.rows.cbegin(), step.rows.cend());
            shown = SearchHits(texts, rows);
            endInsertRows();
            break;
        case HitStep::Kind::Update: emit dataChanged(index(step.first, 0), index(step.last, lastColumn)); break;
        }
    }
    shown = std::move(hits);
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
