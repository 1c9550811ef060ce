#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// Draws a search hit in the result list: its title, cut to a line's worth,
// and below it where it stands in the library ("book › folder",
// SearchResults::PlaceRole), so that equal titles in different books can
// be told apart. Its row gets a tool tip with the whole title, the place
// and a snippet around the first match, made when asked for, so a search
// with thousands of hits costs nothing more.
class ResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The folded terms of the search whose hits the list shows.
    void setTerms(const QStringList &searched) { terms = searched; }

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The rich-text tool tip of the hit in `index`'s row.
    QString toolTip(const QModelIndex &index) const;
    // The height of a row, title and place, in a list drawn with `font`.
    static int rowHeight(const QFont &font);
    // The smaller face the place is drawn in.
    static QFont placeFont(const QFont &font);

private:
    QStringList terms;
};
