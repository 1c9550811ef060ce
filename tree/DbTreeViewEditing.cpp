// The editing operations of DbTreeView: adding, renaming, moving, merging,
// lifting, the trash and the ordering dialog. They act only in the editable
// tree and in the trash tree; the read-only browser ignores them.
#include "tree/DbTreeView.h"

#include "store/DBConnection.h"
#include "store/Ordering.h"
#include "store/TableCodes.h"
#include "tree/AddDirSubDialog.h"
#include "tree/DBModel.h"
#include "tree/DescendantIds.h"
#include "tree/EditOrdering.h"
#include "tree/ExecTransaction.h"
#include "tree/TreeRow.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStandardItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using Column = TreeRow::Column;
constexpr Column NameColumn = TreeRow::NameColumn;
constexpr Column IdColumn = TreeRow::IdColumn;
constexpr Column ParentColumn = TreeRow::ParentColumn;
constexpr Column TypeColumn = TreeRow::TypeColumn;
constexpr Column BookColumn = TreeRow::BookColumn;

const QString attention = QStringLiteral("توجه");
// Says that the target is one of the chosen items or lies inside one; moveDBItem shows it when
// isInsideChosen returns true.
const QString moveRefused = QStringLiteral(
    "انتقال انجام نشد: مقصد یکی از موارد انتخاب شده است یا درون یکی از آنها قرار دارد.");
// Says that the target is itself among the chosen items; mergeDBItem shows it before anything is
// written.
const QString mergeRefused = QStringLiteral("ادغام انجام نشد: مقصد خود یکی از موارد انتخاب شده است.");
// Says that the user's books can be moved within their own node only; moveDBItem shows it for a
// target elsewhere.
const QString leaveRefused = QStringLiteral(
    "انتقال انجام نشد: کتاب‌های شما فقط درون «کتابهای ساخته شده توسط کابر» جابه‌جا می‌شوند.");

// An IN list of this many ids keeps each statement small; one statement
// per id would scan the unindexed tables once per id.
constexpr int idsPerStatement = 500;

// Turns a value into an SQL literal. Statements here are joined from text, so values go through
// this, while table and column names are inserted as they stand.
QString q(const QString &value)
{
    return DBConnection::quote(value);
}

// Asks a yes or no question and blocks until it is answered; an answer other than Yes counts as a
// refusal. For deletions No becomes the default button, so that pressing Enter by habit deletes
// nothing.
bool confirmed(QMessageBox::Icon icon, const QString &text, bool deletes)
{
    QMessageBox box(icon, attention, text, QMessageBox::Yes | QMessageBox::No, nullptr);
    if (deletes)
        box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void refuse(const QString &text)
{
    QMessageBox::warning(nullptr, attention, text);
}

// The rows of `table` whose `column` equals one of `ids`: the same rows as
// one "WHERE column='id'" statement per id.
QStringList deleteWhereIn(const QString &table, const QString &column, const QStringList &ids)
{
    QStringList statements;
    // With 1200 ids this makes three statements, holding 500, 500 and 200 ids; qMin cuts the last
    // one short. An empty list makes no statement, so callers can join the result to a batch
    // without testing for it.
    for (qsizetype first = 0; first < ids.size(); first += idsPerStatement) {
        QStringList literals;
        const qsizetype last = qMin(ids.size(), first + idsPerStatement);
        for (qsizetype i = first; i < last; ++i)
            literals.append(q(ids.at(i)));
        statements.append(QLatin1String("DELETE FROM ") + table + QLatin1String("  WHERE ") + column
                          + QLatin1String(" IN (") + literals.join(QLatin1Char(',')) + QLatin1String(");"));
    }
    return statements;
}

} // namespace

QList<QPersistentModelIndex> DbTreeView::selectedItems() const
{
    // Persistent indexes, because the callers show message boxes and remove rows while they hold
    // this list, and plain indexes would then point at the wrong rows.
    QList<QPersistentModelIndex> items;
    const QModelIndexList rows = selectionModel()->selectedRows(NameColumn);
    for (const QModelIndex &row : rows) {
        if (cellText(TypeColumn, row) != TableCodes::UserBooksType)
            items.append(row);
    }
    return items;
}

QList<QPersistentModelIndex> DbTreeView::chosenItems() const
{
    QList<QPersistentModelIndex> items;
    for (qsizetype i = 0; i < chosenRows.size() && i < chosen.size(); ++i) {
        const QPersistentModelIndex &row = chosenRows.at(i);
        // A valid index alone is not enough: the cell must still hold the item that was chosen.
        // The stored pointer is compared and not followed, so it does no harm if that item has
        // been deleted since.
        if (row.isValid() && model->itemFromIndex(row) == chosen.at(i)
            && cellText(TypeColumn, row) != TableCodes::UserBooksType)
            items.append(row);
    }
    return items;
}

// Ends a move or merge. Both lists are cleared together to keep them parallel, and the actions
// stay disabled until the next choice.
void DbTreeView::forgetChosen()
{
    chosen.clear();
    chosenRows.clear();
    moveHereAct->setEnabled(false);
    mergeAct->setEnabled(false);
}

// Whether `target` is one of `items` or lies below one of them, in the view
// or in the store: either way a move there would make an item its own
// ancestor.
bool DbTreeView::isInsideChosen(const QModelIndex &target, const QList<QPersistentModelIndex> &items)
{
    QSet<QString> ids;
    for (const QPersistentModelIndex &item : items) {
        ids.insert(cellText(IdColumn, item));
        // The climb starts at the target itself, so choosing an item as its own target is caught
        // here as well.
        for (QModelIndex above = target; above.isValid(); above = above.parent()) {
            if (above == item)
                return true;
        }
    }
    QSet<QString> seen;
    // Repeats the climb along the stored parents, which may differ from what the view shows. With
    // folder 7 chosen and target 12 stored under 9, which is stored under 7, it visits 12, 9 and 7
    // and returns true. The set of seen ids ends the loop if the stored parents form a circle.
    for (QString id = cellText(IdColumn, target); !id.isEmpty() && !seen.contains(id);) {
        if (ids.contains(id))
            return true;
        seen.insert(id);
        const QList<QStringList> parent = db->select(QLatin1String("Select Parent_ID From ") + table
                                                     + QLatin1String(" Where id=") + q(id) + QLatin1Char(';'));
        // The result is a list of columns, so this is the first row of the first column. When no
        // row was found both lookups fall back to an empty string, which ends the loop.
        id = parent.value(0).value(0);
        if (id == TableCodes::TopLevel)
            break;
    }
    return false;
}

void DbTreeView::removeItemRows(const QList<QPersistentModelIndex> &items)
{
    // A row inside another removed row is gone with it; its index is invalid.
    for (const QPersistentModelIndex &item : items) {
        // The row number is read from the persistent index at the moment of removal, so earlier
        // removals that shifted the rows do no harm and the list may be in any order.
        if (item.isValid())
            model->removeRow(item.row(), item.parent());
    }
}

void DbTreeView::insertItemRow(const QString &id, const QString &parentId, const QString &bookId, const QString &type,
                               const QString &name, const QString &placement, bool makeCurrent)
{
    // The place is settled before the subtree is loaded, because loading handles events and the
    // current item may be another one afterwards.
    const QModelIndex current = currentIndex().isValid() ? currentIndex().siblingAtColumn(NameColumn) : QModelIndex();
    QPersistentModelIndex anchor;
    bool atRoot = false;
    if (placement == QLatin1String("parent")) {
        if (!current.isValid())
            return;
        anchor = current;
    } else if (placement == QLatin1String("title")) {
        if (!current.isValid())
            return;
        anchor = current.parent();
        // A top-level item has an invalid parent, which looks just like an anchor that was lost
        // during loading. This flag keeps the two apart: the first means the root, the second
        // means the row is dropped.
        atRoot = !anchor.isValid();
    } else if (placement == QLatin1String("top")) {
        atRoot = true;
    } else {
        return;
    }

    TreeRow node;
    node.name = name;
    node.id = id;
    node.parentId = parentId;
    node.type = type;
    node.bookId = bookId;
    // The new cells belong to nobody until appendRow hands them to the model, so a way out between
    // here and there has to delete them.
    const QList<QStandardItem *> row = node.build(type == TableCodes::FolderType ? folderIcon : fileIcon,
                                                  TreeRow::NameFlags::Node);
    QStandardItem *const nameItem = row.at(NameColumn);
    model->getChild(nameItem, row.at(IdColumn));

    // Loading processes events: the anchor may have left the model since.
    QStandardItem *parentItem = atRoot ? model->invisibleRootItem()
                                       : (anchor.isValid() ? model->itemFromIndex(anchor) : nullptr);
    if (!parentItem) {
        qDeleteAll(row);
        return;
    }
    parentItem->appendRow(row);
    // The index exists only once the row is in the model. A caller that inserts several rows with
    // the placement "parent" must pass false: otherwise the first new row would become current and
    // the second would land inside it.
    if (makeCurrent)
        setCurrentIndex(nameItem->index());
}

void DbTreeView::addDBItemF()
{
    addItem(true);
}

void DbTreeView::addDBItem()
{
    addItem(false);
}

// Asks for a title, works out parent, book and placement from the current item, stores the item
// and shows its row. A text item also gets an entry in the text table. Nothing is written if the
// dialog is cancelled or the title is empty.
void DbTreeView::addItem(bool asFolder)
{
    if (!editingTree())
        return;
    QModelIndex shown = currentIndex().isValid() ? currentIndex().siblingAtColumn(NameColumn) : QModelIndex();
    // The user's books gain nothing outside their node.
    if (userBooks && !shown.isValid() && !model->userBooksRow.isEmpty()) {
        // With nothing current, the user-books node stands in as the current item, so that the new
        // item is filed below it.
        shown = model->userBooksRow.first()->index();
        setCurrentIndex(shown);
    }
    // The dialog runs its own event loop, during which the current row may leave the model; the
    // validity is tested again once it closes.
    const QPersistentModelIndex current(shown);
    AddDirSubDialog dialog;
    dialog.setWindowTitle(QStringLiteral("افزودن"));
    dialog.nameLabel->setText(QStringLiteral("عنوان"));
    dialog.okButton->setText(QStringLiteral("تأیید"));
    dialog.cancelButton->setText(QStringLiteral("انصراف"));
    dialog.noParentBox->setText(QStringLiteral("بدون  والد"));
    dialog.asDirBox->setText(QStringLiteral("از نوع سرشاخه "));
    dialog.setLayoutDirection(Qt::RightToLeft);
    // The tree's font is the interface size in use; the dialog follows it.
    dialog.setFont(font());
    // With no current item the new one goes to the top level, where a folder is the suggested
    // kind. The user can still untick the box.
    dialog.asDirBox->setChecked(asFolder || !current.isValid());
    dialog.noParentBox->setChecked(false);
    dialog.noParentBox->setVisible(!userBooks);
    dialog.nameEdit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString title = dialog.nameEdit->text();
    if (title.isEmpty())
        return;

    const bool folder = dialog.asDirBox->isChecked();
    const QString id = utility.newId(db, table);
    const QString type = folder ? TableCodes::FolderType : TableCodes::TextType;
    // These defaults describe a top-level item without a book. They stay in force when nothing is
    // current or the user asked for no parent.
    QString parentId = TableCodes::TopLevel;
    QString bookId = TableCodes::TopLevel;
    QString placement = QStringLiteral("top");
    // A current folder takes the new item as a child, while a current text item gets it as a
    // sibling. With a current text whose parent is 40 and book is 7, the new item gets parent 40,
    // book 7 and the placement "title". If that text stands at the top level, the book is still 7
    // but parent and placement keep their defaults.
    if ((userBooks || !dialog.noParentBox->isChecked()) && current.isValid()) {
        const QString currentType = cellText(TypeColumn, current);
        const QString currentParent = cellText(ParentColumn, current);
        if (currentType == TableCodes::FolderType) {
            parentId = cellText(IdColumn, current);
            bookId = cellText(BookColumn, current);
            placement = QStringLiteral("parent");
        } else if (currentType == TableCodes::TextType) {
            bookId = cellText(BookColumn, current);
            if (currentParent != TableCodes::TopLevel) {
                parentId = currentParent;
                placement = QStringLiteral("title");
            }
        } else if (currentType == TableCodes::UserBooksType) {
            // A row with no parent would show in no view: file it where the
            // user's books are.
            parentId = TableCodes::UserBooks;
            bookId = cellText(BookColumn, current);
            placement = QStringLiteral("parent");
        }
    }

    // Last guard for the user's books: whatever led to a top-level parent, such as a current row
    // that vanished during the dialog, nothing is stored there.
    if (userBooks && parentId == TableCodes::TopLevel)
        return;
    // Read after the dialog has closed, so that the number fits the siblings as they are now. The
    // INSERT below names no columns, so its values must keep the column order of the table.
    const QString ordering = QString::number(Ordering::next(db, table, parentId));
    // Without its item a text row would belong to nothing.
    if (!db->run(QLatin1String("INSERT INTO ") + table + QLatin1String(" VALUES(") + q(id) + QLatin1Char(',') + q(title)
                 + QLatin1Char(',') + q(parentId) + QLatin1Char(',') + q(type) + QLatin1String(",'',") + q(ordering)
                 + QLatin1String(",DATETIME('NOW'),") + q(bookId) + QLatin1String(");")))
        return;
    // Making the new row current lets the next item be added relative to it.
    insertItemRow(id, parentId, bookId, type, title.trimmed(), placement, true);
    // Folders have no entry in the text table. A text item gets one, tied to it by idText, which
    // merging and deleting use to find it.
    if (!folder) {
        const QString textTable = table + TableCodes::TextTableSuffix;
        const QString textId = utility.newId(db, textTable);
        db->run(QLatin1String("INSERT INTO ") + textTable + QLatin1String("(id,idText,BookId) VALUES(") + q(textId)
                + QLatin1Char(',') + q(id) + QLatin1Char(',') + q(bookId) + QLatin1Char(')'));
    }
    emit itemsChanged({id});
}

// Runs on the model's dataChanged signal and stores the new name. The check on the column keeps
// changes to the hidden cells from being written as names.
void DbTreeView::editItem(QModelIndex index)
{
    // Only the name cell is ever renamed by the user; other cells changing
    // is the program's own doing.
    if (!editable || !index.isValid() || index.column() != NameColumn
        || cellText(TypeColumn, index) == TableCodes::UserBooksType)
        return;
    const QString id = cellText(IdColumn, index);
    // Rows with these ids keep their stored name; the method returns before the update and sends
    // no signal.
    for (const QLatin1String fixed : TableCodes::FixedNameIds) {
        if (id == fixed)
            return;
    }
    db->update(table, {QStringLiteral("Name")}, {cellText(NameColumn, index)}, QStringLiteral("id"), id,
               QStringLiteral("="), QString(), QString(), QString(), QString());
    emit edited();
    emit itemsChanged({id});
}

// Each name is preceded by a line break, so the result can follow a heading directly: two items A
// and B give a break, A, a break, B. An empty list gives an empty string.
QString DbTreeView::itemNames(const QList<QPersistentModelIndex> &items) const
{
    QString names;
    for (const QPersistentModelIndex &item : items)
        names += QLatin1Char('\n') + cellText(NameColumn, item);
    return names;
}

// Second half of a move: it takes the rows remembered by choiseToMoveDBItem and files them below
// the current item. The checks and the question come before the first write, so a refusal leaves
// store and view as they were.
void DbTreeView::moveDBItem()
{
    if (!editingTree())
        return;
    const QModelIndex target = currentIndex().siblingAtColumn(NameColumn);
    if (chosen.isEmpty() || !target.isValid())
        return;
    // In the user's books their node is a folder too: the top of the books.
    const QString targetType = cellText(TypeColumn, target);
    if (targetType != TableCodes::FolderType && !(userBooks && targetType == TableCodes::UserBooksType))
        return;
    if (userBooks && !inUserBooks(target)) {
        refuse(leaveRefused);
        return;
    }
    // Rows may have left the tree since they were chosen. If none remains the choice is dropped,
    // which also disables the two actions.
    const QList<QPersistentModelIndex> items = chosenItems();
    if (items.isEmpty()) {
        forgetChosen();
        return;
    }
    // Has to come before the update: a folder stored below itself would no longer be reachable
    // from the top level.
    if (isInsideChosen(target, items)) {
        refuse(moveRefused);
        return;
    }
    QString question = QStringLiteral("موارد زیر:") + itemNames(items);
    question += QLatin1Char('\n') + QStringLiteral("منتقل خواهند شد به :") + QLatin1Char('\n')
        + cellText(NameColumn, target);
    if (!confirmed(QMessageBox::Warning, question, false))
        return;

    const QPersistentModelIndex here(target);
    const QString parentId = cellText(IdColumn, target);
    // Captures parentId by reference, which is fine because reparent uses the function only while
    // this method is running.
    const auto statement = [this, &parentId](const QString &id, const QString &ordering) {
        return QLatin1String("UPDATE ") + table + QLatin1String(" SET Parent_ID=") + q(parentId)
            + QLatin1String(" ,ordering=") + q(ordering) + QLatin1String(" WHERE id=") + q(id) + QLatin1Char(';');
    };
    const QList<Reparented> moved = reparent(items, parentId, statement);
    // A target that left the view meanwhile gets no rows; the store is right.
    replaceRows(moved, parentId, here.isValid() ? QStringLiteral("parent") : QString(), false);
    forgetChosen();
    // Lists the items whose update succeeded, so listeners hear nothing about a row that stayed
    // where it was.
    QStringList ids;
    for (const Reparented &item : moved)
        ids.append(item.id);
    if (!ids.isEmpty())
        emit itemsChanged(ids);
}

// Hands the texts of the chosen text items over to the current text item and deletes the emptied
// items. Chosen folders are passed over. The choice itself is made earlier by choiseToMoveDBItem.
void DbTreeView::mergeDBItem()
{
    if (!editingTree())
        return;
    const QModelIndex target = currentIndex().siblingAtColumn(NameColumn);
    if (!target.isValid() || cellText(TypeColumn, target) != TableCodes::TextType || chosen.isEmpty())
        return;
    const QList<QPersistentModelIndex> items = chosenItems();
    if (items.isEmpty()) {
        forgetChosen();
        return;
    }
    const QString targetId = cellText(IdColumn, target);
    QList<QPersistentModelIndex> texts;
    for (const QPersistentModelIndex &item : items) {
        if (cellText(TypeColumn, item) != TableCodes::TextType)
            continue;
        // Merging an item into itself would delete it with all its texts.
        if (item == target || cellText(IdColumn, item) == targetId) {
            refuse(mergeRefused);
            return;
        }
        texts.append(item);
    }
    const QString targetName = db->selectValue(QLatin1String("Select Name From ") + table + QLatin1String(" Where Id =")
                                               + q(targetId) + QLatin1Char(';'));
    QString question = QStringLiteral("موارد زیر") + itemNames(texts);
    question += QLatin1Char('\n') + QStringLiteral("ادغام خواهند شد با:") + QLatin1Char('\n') + targetName;
    // Asked as a deletion, with No as the default, because the merged items disappear and their
    // texts can no longer be told apart by item.
    if (!confirmed(QMessageBox::Warning, question, true))
        return;

    QList<QPersistentModelIndex> merged;
    // The target comes first because its texts change too, although its row stays.
    QStringList changed{targetId};
    // Each item has a transaction of its own: if the second of three fails, the first and third
    // are still merged, and the second keeps its row and its texts.
    for (const QPersistentModelIndex &item : texts) {
        const QString id = cellText(IdColumn, item);
        // Together or not at all: a deleted item whose texts were not handed
        // over would leave them to no one.
        if (execTransaction(db,
                            {QLatin1String("UPDATE ") + table + TableCodes::TextTableSuffix
                                 + QLatin1String("  SET idText=") + q(targetId) + QLatin1String(" WHERE  idText=")
                                 + q(id) + QLatin1Char(';'),
                             QLatin1String("DELETE FROM ") + table + QLatin1String(" WHERE id=") + q(id)
                                 + QLatin1String(" AND Type ='1' ")})) {
            merged.append(item);
            changed.append(id);
        }
    }
    removeItemRows(merged);
    forgetChosen();
    if (!merged.isEmpty())
        emit itemsChanged(changed);
}

// Works on the current selection, not on the rows chosen for a move, and asks no question. The
// last lifted item ends up as the current one.
void DbTreeView::setToTopLevel()
{
    if (!leavesUserBooksAllowed())
        return;
    const QList<QPersistentModelIndex> items = selectedItems();
    const auto statement = [this](const QString &id, const QString &ordering) {
        return QLatin1String("UPDATE ") + table + QLatin1String(" SET Parent_ID= ") + q(TableCodes::TopLevel)
            + QLatin1String(" ,ordering=") + q(ordering) + QLatin1String(" WHERE ID=") + q(id) + QLatin1Char(';');
    };
    const QList<Reparented> lifted = reparent(items, TableCodes::TopLevel, statement);
    replaceRows(lifted, TableCodes::TopLevel, QStringLiteral("top"), true);
    QStringList ids;
    for (const Reparented &item : lifted)
        ids.append(item.id);
    if (!ids.isEmpty())
        emit itemsChanged(ids);
}

QList<DbTreeView::Reparented>
DbTreeView::reparent(const QList<QPersistentModelIndex> &items, const QString &parentId,
                     const std::function<QString(const QString &, const QString &)> &statement)
{
    QList<Reparented> stored;
    for (const QPersistentModelIndex &item : items) {
        const QString id = cellText(IdColumn, item);
        // The ordering is requested anew for each item, after the one before it has been stored,
        // so that number can take the rows just moved into account. An item whose statement fails
        // is left out and keeps its old row. The cell texts are copied now because the old row
        // will be removed.
        if (db->run(statement(id, QString::number(Ordering::next(db, table, parentId)))))
            stored.append(
                {item, id, cellText(BookColumn, item), cellText(TypeColumn, item), cellText(NameColumn, item)});
    }
    return stored;
}

// Say folder 5 and its child 8 move to folder 3. Both are already stored below 3, so the new row
// of 5 loads without 8, and 8 gets a row of its own. Removing the old row of 5 takes the old row
// of 8 with it, and removeItemRows then skips that invalid index.
void DbTreeView::replaceRows(const QList<Reparented> &items, const QString &parentId, const QString &placement,
                             bool makeCurrent)
{
    // An empty placement means there is no place to show the items: no rows are built, but the old
    // ones still go.
    if (!placement.isEmpty()) {
        for (const Reparented &item : items)
            insertItemRow(item.id, parentId, item.bookId, item.type, item.name, placement, makeCurrent);
    }
    QList<QPersistentModelIndex> oldRows;
    for (const Reparented &item : items)
        oldRows.append(item.old);
    removeItemRows(oldRows);
}

// Moves the selected items below the trash by changing their parent. Their descendants keep their
// own parents and so travel along. The former parent is overwritten, which is why restore puts
// items at the top level.
void DbTreeView::MoveToTrashDBItem()
{
    if (!leavesUserBooksAllowed())
        return;
    const QList<QPersistentModelIndex> items = selectedItems();
    if (items.isEmpty())
        return;
    const QString question = QStringLiteral("آیا از حذف موارد زیر مطمئن هستید:") + itemNames(items);
    if (!confirmed(QMessageBox::Critical, question, true))
        return;
    QList<QPersistentModelIndex> trashed;
    QStringList ids;
    for (const QPersistentModelIndex &item : items) {
        const QString id = cellText(IdColumn, item);
        if (db->run(QLatin1String("UPDATE ") + table + QLatin1String(" SET Parent_ID= ") + q(TableCodes::Trash)
                    + QLatin1String(" WHERE id=") + q(id) + QLatin1String(" ;"))) {
            // Only rows whose update succeeded are taken out of the view, so the tree keeps
            // showing an item that is still in its place.
            trashed.append(item);
            ids.append(id);
        }
    }
    removeItemRows(trashed);
    if (!ids.isEmpty())
        emit itemsChanged(ids);
}

// Opens a second DbTreeView, in its trash configuration, inside a modal window. That window is the
// parent of the model, the view and the view's actions, so they go when this method returns. The
// local trashTree hides the member function of the same name.
void DbTreeView::showTrash()
{
    if (!leavesUserBooksAllowed())
        return;
    QDialog window;
    window.setFont(font());
    window.setMinimumSize(250, 250);
    auto *trashModel = new DBModel(db, &window, table, TableCodes::OrderColumn, true);
    auto *trashTree = new DbTreeView(db, &window, table, trashModel, true, true);
    // What changes in the trash changes for everyone who listens here.
    connect(trashTree, &DbTreeView::itemsChanged, this, &DbTreeView::itemsChanged);
    auto *refresh = new QPushButton(QStringLiteral("به روز رسانی"));
    auto *close = new QPushButton(QStringLiteral("بستن"));
    connect(refresh, &QPushButton::clicked, &window, &QDialog::accept);
    connect(close, &QPushButton::clicked, &window, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addWidget(close);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(trashTree);
    layout->addLayout(buttons);
    // Restored items show up here after a reload, which needs both the refresh button and at least
    // one restore. The mark has to be read while the window still exists.
    if (window.exec() == QDialog::Accepted && trashTree->reloadMark)
        model->reload();
}

void DbTreeView::restore()
{
    if (!trashTree())
        return;
    const QModelIndexList rows = selectionModel()->selectedRows(NameColumn);
    if (rows.isEmpty())
        return;
    // Only a direct child of the trash moves; a row inside a trashed folder
    // or outside the trash keeps its place.
    QStringList ids;
    // The test on Parent_ID in the statement does the filtering, so a selected row that is no
    // direct child of the trash is left unchanged in the store. The ids are read from the cells
    // before the reload below discards the rows.
    for (const QModelIndex &row : rows) {
        ids.append(cellText(IdColumn, row));
        db->run(QLatin1String("UPDATE ") + table + QLatin1String(" SET Parent_ID= ") + q(TableCodes::TopLevel)
                + QLatin1String(" WHERE id=") + q(ids.last()) + QLatin1String(" And Parent_ID=") + q(TableCodes::Trash)
                + QLatin1String(" ;"));
    }
    model->reload();
    // Read by showTrash once the window closes, since this reload refreshes the trash model and
    // not the tree that opened it.
    reloadMark = true;
    emit itemsChanged(ids);
}

// Deletes the selected items, their stored descendants and the texts of both, with no way back. It
// serves the trash and the user's books; other configurations return at once.
void DbTreeView::deletePermantly()
{
    if (!trashTree() && !userBooks)
        return;
    // The trash deletes only what is in the trash, the user's books only
    // what lies below their node: nothing else goes in one step.
    QList<QPersistentModelIndex> items;
    for (const QPersistentModelIndex &item : selectedItems()) {
        // One comparison covers both cases: in the user's books an item has to lie below their
        // node, in the trash it must not.
        if (inUserBooks(item) == userBooks)
            items.append(item);
    }
    if (items.isEmpty())
        return;
    const QString question = QStringLiteral("آیا از حذف موارد زیر مطمئن هستید:") + itemNames(items);
    if (!confirmed(QMessageBox::Critical, question, true))
        return;

    QStringList ids;
    // Unknown descendants would be orphaned for ever: delete nothing then.
    if (!withDescendants(items, ids))
        return;
    // Items and texts go in one batch, so a failure leaves both in place. If a folder and its
    // child were both selected, the child's id occurs twice, which changes nothing in an IN list.
    const QStringList batch = deleteWhereIn(table, QStringLiteral("id"), ids)
        + deleteWhereIn(table + TableCodes::TextTableSuffix, QStringLiteral("idText"), ids);
    if (execTransaction(db, batch)) {
        // The view follows the store: rows are removed after the transaction has succeeded, and
        // the descendants' rows go with their parents.
        removeItemRows(items);
        emit itemsChanged(ids);
    }
}

bool DbTreeView::withDescendants(const QList<QPersistentModelIndex> &items, QStringList &ids) const
{
    // Built once and then asked for each item, so the number of selected items does not multiply
    // the reading. If it fails, ids is left as it was passed in.
    const DescendantIds tree(db, table, TableCodes::OrderColumn);
    if (!tree.ok())
        return false;
    for (const QPersistentModelIndex &item : items) {
        const QString id = cellText(IdColumn, item);
        ids.append(id);
        ids.append(tree.of(id));
    }
    return true;
}

// Deletes what lies in the trash according to the store, whatever is selected or loaded in the
// view. If the user declines, it returns without reloading.
void DbTreeView::emptyTrash()
{
    if (!trashTree())
        return;
    const QList<QStringList> trashed = db->select(QLatin1String("Select id From ") + table
                                                  + QLatin1String(" Where Parent_ID=") + q(TableCodes::Trash)
                                                  + QLatin1String(" ;"));
    const DescendantIds tree(db, table, TableCodes::OrderColumn);
    // Without the list of what is in the trash the texts and descendants
    // of the trashed rows could not be found again once those rows are gone.
    if (!trashed.isEmpty() && tree.ok()) {
        // The query result is a list of columns, so its first entry holds the ids of the direct
        // children of the trash.
        const QStringList &direct = trashed.first();
        QStringList below;
        for (const QString &id : direct)
            below.append(tree.of(id));
        // Counts the descendants too, so the question names the true extent: 3 trashed items with
        // 4 items below them are announced as 7.
        const qsizetype going = direct.size() + below.size();
        // One click must not lose a whole trash; an empty one has nothing to ask about.
        if (going > 0
            && !confirmed(QMessageBox::Critical,
                          QStringLiteral("آیا از حذف همیشگی همه %1 مورد سطل بازیافت مطمئن هستید؟")
                              .arg(QLocale(QLocale::Persian, QLocale::Iran).toString(going)),
                          true))
            return;
        const QString textTable = table + TableCodes::TextTableSuffix;
        // The direct children go by their parent, the items below them by id, since those still
        // name their own folder as parent. The texts of both are found through idText. With
        // nothing below, the last two parts add no statements.
        const QStringList batch = QStringList{QLatin1String("DELETE FROM ") + table
                                              + QLatin1String("  WHERE Parent_ID=") + q(TableCodes::Trash)
                                              + QLatin1String(" ;")}
            + deleteWhereIn(textTable, QStringLiteral("idText"), direct)
            + deleteWhereIn(table, QStringLiteral("id"), below)
            + deleteWhereIn(textTable, QStringLiteral("idText"), below);
        if (execTransaction(db, batch) && going > 0)
            emit itemsChanged(direct + below);
    }
    // Also reached when the trash could not be read or the transaction failed, so the view then
    // shows what is really stored.
    model->reload();
}

// Lets the user reorder the level on which the current item stands: the dialog lists the rows
// sharing its parent, not its children.
void DbTreeView::SetOrdering()
{
    if (!editingTree())
        return;
    // The user-books node stands among the library's own top level.
    if (userBooks && (!currentIndex().isValid() || cellText(TypeColumn, currentIndex()) == TableCodes::UserBooksType))
        return;
    const QString parentId = cellText(ParentColumn, currentIndex());
    // The order of the selected columns matters: the code below takes ids from column 0 and puts
    // its headings on columns 1 and 2.
    EditOrdering dialog(db,
                        QLatin1String("Select id,name,ordering From ") + table + QLatin1String(" Where Parent_ID=")
                            + q(parentId) + QLatin1String(" ORDER BY ordering ;"),
                        table);
    // A failed query leaves a table without columns; a header would add some.
    if (dialog.tableWidget->columnCount() > 2) {
        dialog.tableWidget->setHorizontalHeaderItem(1, new QTableWidgetItem(QStringLiteral("عنوان")));
        dialog.tableWidget->setHorizontalHeaderItem(2, new QTableWidgetItem(QStringLiteral("ردیف")));
    }
    dialog.setWindowTitle(QStringLiteral("ویرایش ردیف و چینش"));
    dialog.okButton->setText(QStringLiteral("تایید"));
    dialog.setLayoutDirection(Qt::RightToLeft);
    dialog.setFont(font());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Each typed value is stored at once, however the dialog closes.
    QStringList ids;
    // Collects the ids of the listed siblings from the first column, since renumbering one can
    // change where the others stand. A cell without an item is skipped.
    for (int row = 0; row < dialog.tableWidget->rowCount(); ++row) {
        if (const QTableWidgetItem *cell = dialog.tableWidget->item(row, 0))
            ids.append(cell->text());
    }
    // The reload depends on how the dialog was closed, the signal does not: listeners are told
    // about the listed rows in either case.
    if (accepted)
        model->reload();
    if (!ids.isEmpty())
        emit itemsChanged(ids);
}
