/*
 * Derives a row's spoken description from the state the row already has and stores it as
 * accessible data on the caption column. A row without a parent is a group and reports its child
 * count; other rows report their check state, icon or address. follow() ties one of the two
 * describing functions to a list and runs it over the rows already there.
 */
#include "online/RowDescription.h"

#include "online/ListColumns.h"

#include <QAbstractItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace RowDescription {

QString updateRow(const QTreeWidgetItem *row)
{
    if (!row->parent())
        return QStringLiteral(u"گروه، %1 مورد").arg(row->childCount());
    if (!(row->flags() & Qt::ItemIsUserCheckable)) {
        // A picture already here carries its icon.
        return row->icon(ListColumns::Caption).isNull() ? QStringLiteral(u"برای دانلود ارائه نشده")
                                                        : QStringLiteral(u"در این رایانه موجود است");
    }
    return row->checkState(ListColumns::Caption) == Qt::Checked ? QStringLiteral(u"ارائه شده، انتخاب شده برای دانلود")
                                                                : QStringLiteral(u"ارائه شده، انتخاب نشده");
}

QString weblogRow(const QTreeWidgetItem *row)
{
    if (!row->parent())
        return QStringLiteral(u"گروه، %1 وبلاگ").arg(row->childCount());
    return QStringLiteral(u"وبلاگ، نشانی %1").arg(row->text(ListColumns::Address));
}

void follow(QTreeWidget *list, QString (*describe)(const QTreeWidgetItem *row))
{
    const auto describeRow = [describe](QTreeWidgetItem *row) {
        const QString text = describe(row);
        // Setting the same text again would only report a change again.
        if (row->data(ListColumns::Caption, Qt::AccessibleDescriptionRole).toString() != text)
            row->setData(ListColumns::Caption, Qt::AccessibleDescriptionRole, text);
    };
    const auto describeAll = [list, describeRow] {
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            describeRow(*it);
    };
    // An insertion also changes the count its group reports, so the whole tree is described again,
    // not just the new rows.
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list, describeAll);
    // Storing a description itself raises itemChanged for the caption column, so describeRow is
    // entered a second time; it then finds equal text and stops, which keeps this from recursing
    // without end.
    QObject::connect(list, &QTreeWidget::itemChanged, list, [describeRow](QTreeWidgetItem *row, int column) {
        if (column == ListColumns::Caption)
            describeRow(row);
    });
    describeAll();
}

} // namespace RowDescription
