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
    const SearchHits &hits() const { return shown; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The book or folder that holds a text, by id: a screen reader says it
    // with the hit's title. Asked only when a row is read.
    std::function<QString(const QString &id)> bookOf;

private:
    SearchHits shown;
};
