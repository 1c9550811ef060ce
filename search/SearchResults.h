#pragma once

#include "search/SearchHits.h"

#include <QAbstractTableModel>

#include <functional>

// The hits of one search as a table of three columns (title, text, id) in
// the order of the loaded texts: every cell is read from the hits when
// asked for, and replacing the hits frees only a list of row numbers.
class SearchResults : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `hits` in place of the hits shown so far.
    void setHits(SearchHits hits);
    // Shows `hits`, those of the hits shown after an edit, by `changes`:
    // rows taken out, moved, put in and updated, so that the selection and
    // the current row stay on their hits.
    void follow(SearchHits hits, const HitChanges &changes);
    const SearchHits &hits() const { return shown; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The place of a hit's row in the library ("book › folder"), as the
    // row shows it and a screen reader says it with the title.
    static constexpr int PlaceRole = Qt::UserRole + 1;

    // Where a text stands, by id ("book › folder", HitPlaces). Asked only
    // when a row is drawn or read.
    std::function<QString(const QString &id)> placeOf;

private:
    SearchHits shown;
};
