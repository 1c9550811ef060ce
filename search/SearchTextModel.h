#pragma once

#include "search/SearchTexts.h"

#include <QAbstractTableModel>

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

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // An edited cell is searched as it now reads.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    SearchTexts loaded;
};
