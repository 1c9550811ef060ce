#pragma once

#include <QStyledItemDelegate>

class DBConnection;
class DBSearch;

// Draws a search hit's title in the result list, cut to a line's worth, and
// gives its row a tool tip with the whole title, the folder it stands in
// and a snippet around the first match. The tool tip is made when asked
// for, so a search with thousands of hits costs nothing more.
class ResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ResultDelegate(DBConnection *db, const DBSearch *search, QObject *parent = nullptr);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The rich-text tool tip of the hit in `index`'s row.
    QString toolTip(const QModelIndex &index) const;
    // The name of the folder or book that holds text `id`, or empty.
    QString folderName(const QString &id) const;

private:
    DBConnection *db;
    const DBSearch *search;
};
