#include "search/ResultDelegate.h"

#include "search/HitSnippet.h"
#include "search/SearchResults.h"
#include "search/SearchTexts.h"
#include "store/DisplayText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int Margin = 3;

} // namespace

QString ResultDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    return QStyledItemDelegate::displayText(DisplayText::shortLabel(value.toString()), locale);
}

QFont ResultDelegate::placeFont(const QFont &font)
{
    QFont smaller = font;
    if (font.pixelSize() > 0)
        smaller.setPixelSize(std::max(8, font.pixelSize() * 4 / 5));
    else
        smaller.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.8));
    return smaller;
}

int ResultDelegate::rowHeight(const QFont &font)
{
    return QFontMetrics(font).height() + QFontMetrics(placeFont(font)).height() + 3 * Margin;
}

QSize ResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight(option.font));
    return size;
}

void ResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString title = item.text;
    const QString place = index.data(SearchResults::PlaceRole).toString();
    // The style draws the row's background, selection and focus; the two
    // lines are ours.
    item.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const QRect area
        = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(Margin, Margin, -Margin, -Margin);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const Qt::Alignment leading = QStyle::visualAlignment(option.direction, Qt::AlignLeading) | Qt::AlignVCenter;
    const QFontMetrics titleMetrics(option.font);
    const QFont smaller = placeFont(option.font);
    const QFontMetrics placeMetrics(smaller);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect titleLine(area.left(), area.top(), area.width(), titleMetrics.height());
    painter->drawText(titleLine, int(leading), titleMetrics.elidedText(title, Qt::ElideRight, area.width()));
    if (!place.isEmpty()) {
        painter->setFont(smaller);
        QColor dim = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
        painter->setPen(dim);
        const QRect placeLine(area.left(), titleLine.bottom() + Margin, area.width(), placeMetrics.height());
        painter->drawText(placeLine, int(leading), placeMetrics.elidedText(place, Qt::ElideRight, area.width()));
    }
    painter->restore();
}

bool ResultDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The tip stays up only while the mouse is within this cell's rectangle.
    QToolTip::showText(event->globalPos(), toolTip(index), view, option.rect);
    return true;
}

QString ResultDelegate::toolTip(const QModelIndex &index) const
{
    const QAbstractItemModel *model = index.model();
    const QString title = model->index(index.row(), SearchTexts::TitleColumn).data().toString();
    const QString text = model->index(index.row(), SearchTexts::TextColumn).data().toString();
    const QString place = model->index(index.row(), SearchTexts::TitleColumn).data(SearchResults::PlaceRole).toString();
    QString tip = QLatin1String("<p dir=\"rtl\">") + title.toHtmlEscaped();
    if (!place.isEmpty())
        tip += QLatin1String("<br/>") + place.toHtmlEscaped();
    tip += QLatin1String("<br/>") + HitSnippet::html(text, terms) + QLatin1String("</p>");
    return tip;
}
