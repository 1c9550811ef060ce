/*
 * Serves the result list from two sources: the model's row for the title, text and id, and the
 * database for the folder name. Painting only shortens the title; the query and the snippet
 * matching run when a tool tip is requested. The database and search pointers are borrowed, and
 * either may be null.
 */
#include "search/ResultDelegate.h"

#include "search/DBSearch.h"
#include "search/HitSnippet.h"
#include "store/DBConnection.h"
#include "store/DisplayText.h"
#include "store/TableCodes.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

ResultDelegate::ResultDelegate(DBConnection *db, const DBSearch *search, QObject *parent)
    : QStyledItemDelegate(parent)
    , db(db)
    , search(search)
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
    // The tip stays up only while the mouse is within this cell's rectangle.
    QToolTip::showText(event->globalPos(), toolTip(index), view, option.rect);
    return true;
}

QString ResultDelegate::folderName(const QString &id) const
{
    if (!db || id.isEmpty())
        return {};
    const QString tree = TableCodes::TreeTable;
    // The inner query finds the parent's id, the outer one its name. Both arguments go in at once,
    // so a "%1" inside the id is not replaced.
    return db->selectValue(QStringLiteral("SELECT Name FROM %1 WHERE id = (SELECT Parent_ID FROM %1 WHERE id =%2);")
                               .arg(tree, DBConnection::quote(id)));
}

QString ResultDelegate::toolTip(const QModelIndex &index) const
{
    const QAbstractItemModel *model = index.model();
    const QString title = model->index(index.row(), DBSearch::TitleColumn).data().toString();
    const QString text = model->index(index.row(), DBSearch::TextColumn).data().toString();
    const QString id = model->index(index.row(), DBSearch::IdColumn).data().toString();
    const QStringList terms = search ? search->terms : QStringList();
    QString tip = QLatin1String("<p dir=\"rtl\">") + title.toHtmlEscaped();
    const QString folder = folderName(id);
    if (!folder.isEmpty())
        tip += QLatin1String("<br/>") + DisplayText::shortLabel(folder).toHtmlEscaped();
    // The snippet is already escaped rich text; escaping it again would show its tags as text.
    tip += QLatin1String("<br/>") + HitSnippet::html(text, terms) + QLatin1String("</p>");
    return tip;
}
