/*
 * Shows a query's result in a table dialog and writes each edited ordering to the tree table at
 * once, so the OK button merely closes the dialog. The constructor fills the cells first and
 * starts listening for edits last; setsort() then takes the row's id from the hidden first column.
 */
#include "tree/EditOrdering.h"

#include "store/DBConnection.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Positions in the query's select list: it must return the id first and the ordering third.
constexpr int IdColumn = 0;
constexpr int OrderingColumn = 2;

} // namespace

EditOrdering::EditOrdering(DBConnection *db, const QString &query, const QString &treeTable)
    : QDialog(nullptr)
    , db(db)
    , tableWidget(new QTableWidget)
    , okButton(new QPushButton(QStringLiteral("OK")))
    , query(query)
    , treeTable(treeTable)
{
    setWindowTitle(tr("Edit Sorting"));
    setAccessibleName(QStringLiteral(u"ویرایش ترتیب"));
    tableWidget->setAccessibleName(QStringLiteral(u"ترتیب موارد"));
    tableWidget->setAccessibleDescription(QStringLiteral(u"عدد ستون ترتیب هر مورد را ویرایش کنید"));
    okButton->setAccessibleName(QStringLiteral(u"تأیید"));

    const QList<QStringList> rows = db->select(query);
    if (!rows.isEmpty()) {
        // `rows` is column-major: 3 lists of 5 values give 3 table columns and 5 table rows.
        tableWidget->setColumnCount(rows.size());
        tableWidget->setRowCount(rows.first().size());
        tableWidget->setColumnHidden(IdColumn, true);
        for (int column = 0; column < rows.size(); ++column) {
            for (int row = 0; row < rows.at(column).size(); ++row) {
                auto *cell = new QTableWidgetItem(rows.at(column).at(row));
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
    // Installing the layout on the dialog also makes it the parent of the table and the button,
    // which were created without one.
    auto *main = new QVBoxLayout(this);
    main->addWidget(tableWidget);
    main->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    // Connected after the fill because itemChanged also fires for cells set by code, which would
    // write every loaded ordering back.
    connect(tableWidget, &QTableWidget::itemChanged, this, &EditOrdering::setsort);
}

void EditOrdering::setsort(QTableWidgetItem *item)
{
    if (!item || item->tableWidget() != tableWidget || item->column() != OrderingColumn)
        return;
    const QTableWidgetItem *idCell = tableWidget->item(item->row(), IdColumn);
    if (!idCell)
        return;
    db->run(QLatin1String("UPDATE ") + treeTable + QLatin1String(" SET ordering=") + DBConnection::quote(item->text())
            + QLatin1String(" WHERE id=") + DBConnection::quote(idCell->text()) + QLatin1Char(';'));
}
