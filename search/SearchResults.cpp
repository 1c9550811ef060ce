/*
 * Serves a search's hits as a read-only table without copying any string. Each view row is an
 * index into a list of source row numbers, and the number found there picks the string in every
 * shared column. Both are replaced together inside one model reset, so they must belong to the
 * same loaded texts.
 */
#include "search/SearchResults.h"

#include "search/SearchTexts.h"

void SearchResults::setHits(const QList<QStringList> &shown, std::vector<int> rows)
{
    beginResetModel();
    columns = shown;
    // The previous row numbers end up in the by-value parameter and are freed with it.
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
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int source = hits[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return columns.at(index.column()).at(source);
    // The row reads as its hit: the title, then the book it stands in.
    case Qt::AccessibleTextRole: return columns.at(SearchTexts::TitleColumn).at(source);
    case Qt::AccessibleDescriptionRole: {
        // An unset bookOf is checked first, since calling an empty std::function throws.
        const QString book = bookOf ? bookOf(columns.at(SearchTexts::IdColumn).at(source)) : QString();
        return book.isEmpty() ? QString() : QStringLiteral(u"در کتاب %1").arg(book);
    }
    default: return {};
    }
}

Qt::ItemFlags SearchResults::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
