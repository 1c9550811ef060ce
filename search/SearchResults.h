#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

// The hits of one search as a table of three columns (title, text, id) in
// source order, served from the loaded strings by hit row: nothing is built
// per cell, and replacing the hits frees only a list of row numbers.
class SearchResults : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `rows` of `columns` (one string list per column), in that order.
    void setHits(const QList<QStringList> &columns, std::vector<int> rows);
    // The source row of a hit, or -1.
    int sourceRow(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The book or folder that holds a text, by id: a screen reader says it
    // with the hit's title. Asked only when a row is read.
    std::function<QString(const QString &id)> bookOf;

private:
    QList<QStringList> columns;
    std::vector<int> hits;
};
