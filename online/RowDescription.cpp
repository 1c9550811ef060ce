#include "online/RowDescription.h"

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
        return row->icon(0).isNull() ? QStringLiteral(u"برای دانلود ارائه نشده")
                                     : QStringLiteral(u"در این رایانه موجود است");
    }
    return row->checkState(0) == Qt::Checked ? QStringLiteral(u"ارائه شده، انتخاب شده برای دانلود")
                                             : QStringLiteral(u"ارائه شده، انتخاب نشده");
}

QString weblogGroup(int weblogs)
{
    return QStringLiteral(u"گروه، %1 وبلاگ").arg(weblogs);
}

QString weblog(const QString &address)
{
    return QStringLiteral(u"وبلاگ، نشانی %1").arg(address);
}

void follow(QTreeWidget *list, QString (*describe)(const QTreeWidgetItem *row))
{
    const auto describeRow = [describe](QTreeWidgetItem *row) {
        const QString text = describe(row);
        // Setting the same text again would only report a change again.
        if (row->data(0, Qt::AccessibleDescriptionRole).toString() != text)
            row->setData(0, Qt::AccessibleDescriptionRole, text);
    };
    const auto describeAll = [list, describeRow] {
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            describeRow(*it);
    };
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list, describeAll);
    QObject::connect(list, &QTreeWidget::itemChanged, list, [describeRow](QTreeWidgetItem *row, int column) {
        if (column == 0)
            describeRow(row);
    });
    describeAll();
}

} // namespace RowDescription
