#pragma once

#include "search/SearchTexts.h"

#include <QAbstractTableModel>

#include <vector>

// The search's source model: the loaded texts served as a table of three
// columns (title, text, id) straight from their strings, without an item
// per cell.
class SearchTextModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces every row at once.
    void setTexts(SearchTexts replacement);
    const SearchTexts &texts() const { return loaded; }
    // Drops `rows` (ascending), each run of adjacent rows with its own row
    // signals, so that a proxy maps again only what went.
    void dropRows(const std::vector<int> &rows);
    // Adds rows after the last one: `rows` holds one list per column
    // (title, text, id), of equal length.
    void appendRows(const QList<QStringList> &rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // An edited cell is searched as it now reads.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    SearchTexts loaded;
};
