#include "search/ResultDelegate.h"

#include "search/HitSnippet.h"
#include "search/SearchTexts.h"
#include "store/DisplayText.h"
#include "store/LibraryAccess.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

ResultDelegate::ResultDelegate(const LibraryAccess *library, QObject *parent)
    : QStyledItemDelegate(parent)
    , library(library)
{
}

QString ResultDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    return QStyledItemDelegate::displayText(DisplayText::shortLabel(value.toString()), locale);
}

bool ResultDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), toolTip(index), view, option.rect);
    return true;
}

QString ResultDelegate::toolTip(const QModelIndex &index) const
{
    const QAbstractItemModel *model = index.model();
    const QString title = model->index(index.row(), SearchTexts::TitleColumn).data().toString();
    const QString text = model->index(index.row(), SearchTexts::TextColumn).data().toString();
    const QString id = model->index(index.row(), SearchTexts::IdColumn).data().toString();
    QString tip = QLatin1String("<p dir=\"rtl\">") + title.toHtmlEscaped();
    const QString folder = library ? library->folderName(id) : QString();
    if (!folder.isEmpty())
        tip += QLatin1String("<br/>") + DisplayText::shortLabel(folder).toHtmlEscaped();
    tip += QLatin1String("<br/>") + HitSnippet::html(text, terms) + QLatin1String("</p>");
    return tip;
}
