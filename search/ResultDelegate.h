#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

class LibraryAccess;

// Draws a search hit's title in the result list, cut to a line's worth, and
// gives its row a tool tip with the whole title, the folder it stands in
// and a snippet around the first match. The tool tip is made when asked
// for, so a search with thousands of hits costs nothing more.
class ResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // `library` names the folder that holds a hit; none, no folder is named.
    explicit ResultDelegate(const LibraryAccess *library, QObject *parent = nullptr);

    // The folded terms of the search whose hits the list shows.
    void setTerms(const QStringList &searched) { terms = searched; }

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The rich-text tool tip of the hit in `index`'s row.
    QString toolTip(const QModelIndex &index) const;

private:
    const LibraryAccess *library;
    QStringList terms;
};
