#include "online/UserEntryMenu.h"

#include "resources/MessageBox.h"

#include <QMenu>
#include <QTreeWidget>

namespace UserEntryMenu {

void install(QTreeWidget *list, std::function<qint64(const QTreeWidgetItem *)> recordOf,
             std::function<bool()> mayDelete, std::function<void(qint64)> remove)
{
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, list, [=](const QPoint &at) {
        const QTreeWidgetItem *row = list->itemAt(at);
        const qint64 rowid = row ? recordOf(row) : -1;
        const bool deletable = rowid >= 0 && mayDelete();
        const bool entry = row && row->parent();
        if (!deletable && (!entry || list->actions().isEmpty()))
            return;
        // The menu waits in a loop of its own; the row may be rebuilt meanwhile.
        const QString caption = row->text(0);
        QMenu menu(list);
        const QAction *removeAction = deletable ? menu.addAction(QStringLiteral("حذف")) : nullptr;
        if (entry) {
            if (deletable && !list->actions().isEmpty())
                menu.addSeparator();
            menu.addActions(list->actions());
        }
        const QAction *chosen = menu.exec(list->viewport()->mapToGlobal(at));
        if (!removeAction || chosen != removeAction)
            return;
        if (MessageBox::askWarning(list->window(), QStringLiteral("توجه"),
                                   QStringLiteral("آیا از حذف «%1» مطمئن هستید؟").arg(caption)))
            remove(rowid);
    });
}

} // namespace UserEntryMenu
