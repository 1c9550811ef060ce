#include "tree/EditOrdering.h"

#include "store/LibraryAccess.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int IdColumn = 0;
constexpr int OrderingColumn = 2;
constexpr int ColumnCount = 3;

} // namespace

EditOrdering::EditOrdering(LibraryAccess *library, const QString &parentId)
    : QDialog(nullptr)
    , library(library)
    , tableWidget(new QTableWidget)
    , okButton(new QPushButton(QStringLiteral("OK")))
    , parentId(parentId)
{
    setWindowTitle(tr("Edit Sorting"));
    setAccessibleName(QStringLiteral(u"ویرایش ترتیب"));
    tableWidget->setAccessibleName(QStringLiteral(u"ترتیب موارد"));
    tableWidget->setAccessibleDescription(QStringLiteral(u"عدد ستون ترتیب هر مورد را ویرایش کنید"));
    okButton->setAccessibleName(QStringLiteral(u"تأیید"));

    // A failed read leaves the table without columns and rows.
    if (const std::optional<QList<LibraryAccess::Sibling>> rows = library->siblings(parentId)) {
        tableWidget->setColumnCount(ColumnCount);
        tableWidget->setRowCount(int(rows->size()));
        tableWidget->setColumnHidden(IdColumn, true);
        for (int row = 0; row < int(rows->size()); ++row) {
            const LibraryAccess::Sibling &sibling = rows->at(row);
            const QString cells[ColumnCount] = {sibling.id, sibling.name, sibling.ordering};
            for (int column = 0; column < ColumnCount; ++column) {
                auto *cell = new QTableWidgetItem(cells[column]);
                // Only orderings are ever stored; an editable title would
                // pretend to rename.
                if (column != OrderingColumn)
                    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
                tableWidget->setItem(row, column, cell);
            }
        }
    }

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(okButton);
    buttons->addItem(new QSpacerItem(61, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *main = new QVBoxLayout(this);
    main->addWidget(tableWidget);
    main->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(tableWidget, &QTableWidget::itemChanged, this, &EditOrdering::setsort);
}

void EditOrdering::setsort(QTableWidgetItem *item)
{
    if (!item || item->tableWidget() != tableWidget || item->column() != OrderingColumn)
        return;
    const QTableWidgetItem *idCell = tableWidget->item(item->row(), IdColumn);
    if (!idCell)
        return;
    library->setOrdering(idCell->text(), item->text());
}
