// The editing operations of DbTreeView: adding, renaming, moving, merging,
// lifting, the trash and the ordering dialog. They act only in the editable
// tree and in the trash tree; the read-only browser ignores them.
#include "tree/DbTreeView.h"

#include "resources/MessageBox.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"
#include "tree/AddDirSubDialog.h"
#include "tree/DBModel.h"
#include "tree/EditOrdering.h"
#include "tree/TreeRow.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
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

// The question before a move or a merge: a warning. A move preselects Yes,
// a merge, which deletes, No.
bool confirmedChange(const QString &text, bool deletes)
{
    return MessageBox::ask(nullptr, {Question::Kind::Warning, attention, text, !deletes});
}

// The question before taking items out of the tree or out of the library.
bool confirmedRemoval(const QString &text)
{
    return MessageBox::ask(nullptr, {Question::Kind::Critical, attention, text});
}

void refuse(const QString &text)
{
    MessageBox::warn(nullptr, attention, text);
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
    for (const QPersistentModelIndex &row : chosen) {
        if (row.isValid() && cellText(TypeColumn, row) != TableCodes::UserBooksType)
            items.append(row);
    }
    return items;
}

void DbTreeView::forgetChosen()
{
    chosen.clear();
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
        for (QModelIndex above = target; above.isValid(); above = above.parent()) {
            if (above == item)
                return true;
        }
    }
    return library->isAtOrBelow(cellText(IdColumn, target), ids);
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
        atRoot = !anchor.isValid();
    } else if (placement == QLatin1String("top")) {
        atRoot = true;
    } else {
        return;
    }

    TreeRow cells;
    cells.name = name;
    cells.id = id;
    cells.parentId = parentId;
    cells.type = type;
    cells.bookId = bookId;
    const QModelIndex row = model->appendRow(
        cells, type == TableCodes::FolderType ? DBModel::Icon::Folder : DBModel::Icon::File, anchor, atRoot);
    if (makeCurrent && row.isValid())
        setCurrentIndex(row);
}

void DbTreeView::addDBItemF()
{
    addItem(true);
}

void DbTreeView::addDBItem()
{
    addItem(false);
}

void DbTreeView::addItem(bool asFolder)
{
    if (!editingTree())
        return;
    QModelIndex shown = currentIndex().isValid() ? currentIndex().siblingAtColumn(NameColumn) : QModelIndex();
    // The user's books gain nothing outside their node.
    if (userBooks && !shown.isValid() && model->userBooksRow().isValid()) {
        shown = model->userBooksRow();
        setCurrentIndex(shown);
    }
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
    const QString type = folder ? TableCodes::FolderType : TableCodes::TextType;
    QString parentId = TableCodes::TopLevel;
    QString bookId = TableCodes::TopLevel;
    QString placement = QStringLiteral("top");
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

    if (userBooks && parentId == TableCodes::TopLevel)
        return;
    // The item and its text row are stored together or not at all.
    const QString id = library->addItem(title, parentId, bookId, folder);
    if (id.isEmpty())
        return;
    insertItemRow(id, parentId, bookId, type, title.trimmed(), placement, true);
}

void DbTreeView::editItem(QModelIndex index)
{
    // Only the name cell is ever renamed by the user; other cells changing
    // is the program's own doing.
    if (!editable || !index.isValid() || index.column() != NameColumn
        || cellText(TypeColumn, index) == TableCodes::UserBooksType)
        return;
    const QString id = cellText(IdColumn, index);
    if (LibraryAccess::nameIsFixed(id))
        return;
    // A failed write keeps the name shown; it is recorded like every failure.
    library->rename(id, cellText(NameColumn, index));
    emit edited();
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
    const QList<QPersistentModelIndex> items = chosenItems();
    if (items.isEmpty()) {
        forgetChosen();
        return;
    }
    if (isInsideChosen(target, items)) {
        refuse(moveRefused);
        return;
    }
    QString question = QStringLiteral("موارد زیر:") + itemNames(items);
    question += QLatin1Char('\n') + QStringLiteral("منتقل خواهند شد به :") + QLatin1Char('\n')
        + cellText(NameColumn, target);
    if (!confirmedChange(question, false))
        return;

    // A failed move leaves the choice for another try.
    if (reparent(items, cellText(IdColumn, target), QStringLiteral("parent"), false))
        forgetChosen();
}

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
    QString question = QStringLiteral("موارد زیر") + itemNames(texts);
    question += QLatin1Char('\n') + QStringLiteral("ادغام خواهند شد با:") + QLatin1Char('\n') + library->name(targetId);
    if (!confirmedChange(question, true))
        return;

    // All of them or none: the view shows what is stored.
    if (texts.isEmpty() || library->mergeTexts(idsOf(texts), targetId))
        removeItemRows(texts);
    forgetChosen();
}

void DbTreeView::setToTopLevel()
{
    if (!leavesUserBooksAllowed())
        return;
    reparent(selectedItems(), TableCodes::TopLevel, QStringLiteral("top"), true);
}

QStringList DbTreeView::idsOf(const QList<QPersistentModelIndex> &items) const
{
    QStringList ids;
    for (const QPersistentModelIndex &item : items)
        ids.append(cellText(IdColumn, item));
    return ids;
}

bool DbTreeView::reparent(const QList<QPersistentModelIndex> &items, const QString &parentId, const QString &placement,
                          bool makeCurrent)
{
    if (items.isEmpty())
        return true;
    // What the new rows show, read while the old rows are still there.
    struct Shown
    {
        QString id, bookId, type, name;
    };
    QList<Shown> shown;
    for (const QPersistentModelIndex &item : items)
        shown.append({cellText(IdColumn, item), cellText(BookColumn, item), cellText(TypeColumn, item),
                      cellText(NameColumn, item)});
    if (!library->moveItems(idsOf(items), parentId))
        return false;
    // A target that left the view meanwhile gets no rows; the store is right.
    if (placement != QLatin1String("parent") || currentIndex().isValid()) {
        for (const Shown &item : shown)
            insertItemRow(item.id, parentId, item.bookId, item.type, item.name, placement, makeCurrent);
    }
    removeItemRows(items);
    return true;
}

void DbTreeView::MoveToTrashDBItem()
{
    if (!leavesUserBooksAllowed())
        return;
    const QList<QPersistentModelIndex> items = selectedItems();
    if (items.isEmpty())
        return;
    const QString question = QStringLiteral("آیا از حذف موارد زیر مطمئن هستید:") + itemNames(items);
    if (!confirmedRemoval(question))
        return;
    if (library->moveToTrash(idsOf(items)))
        removeItemRows(items);
}

void DbTreeView::showTrash()
{
    if (!leavesUserBooksAllowed())
        return;
    QDialog window;
    window.setFont(font());
    window.setMinimumSize(250, 250);
    auto *trashModel = new DBModel(library, &window, DBModel::Root::Trash);
    auto *trashTree = new DbTreeView(library, &window, trashModel, Configuration::Trash);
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
    QStringList ids;
    for (const QModelIndex &row : rows)
        ids.append(cellText(IdColumn, row));
    library->restore(ids);
    model->reload();
    reloadMark = true;
}

void DbTreeView::deletePermantly()
{
    if (!trashTree() && !userBooks)
        return;
    // The trash deletes only what is in the trash, the user's books only
    // what lies below their node: nothing else goes in one step.
    QList<QPersistentModelIndex> items;
    for (const QPersistentModelIndex &item : selectedItems()) {
        if (inUserBooks(item) == userBooks)
            items.append(item);
    }
    if (items.isEmpty())
        return;
    QString question = QStringLiteral("آیا از حذف موارد زیر مطمئن هستید:") + itemNames(items);
    // This is for ever, and a folder takes all it holds along.
    const bool folders = std::any_of(items.cbegin(), items.cend(), [this](const QPersistentModelIndex &item) {
        return cellText(TypeColumn, item) == TableCodes::FolderType;
    });
    question += folders
        ? QStringLiteral(
            "\n\nهمهٔ کتاب‌ها، پوشه‌ها و مطالبی که در این پوشه‌ها هستند هم حذف می‌شوند. "
            "این کار برگشت‌پذیر نیست.")
        : QStringLiteral("\n\nاین کار برگشت‌پذیر نیست.");
    if (!confirmedRemoval(question))
        return;

    // Only what lies below the node by parent links goes, each row once.
    QList<TreeNode> nodes;
    for (const QPersistentModelIndex &item : std::as_const(items))
        nodes.append({QString(), cellText(IdColumn, item), cellText(ParentColumn, item), QString(), QString()});
    if (library->deleteForEver(userBooks ? TableCodes::UserBooks : TableCodes::TrashReadBack, nodes))
        removeItemRows(items);
}

void DbTreeView::emptyTrash()
{
    if (!trashTree())
        return;
    // Without the list of what is in the trash the texts and descendants
    // of the trashed rows could not be found again once those rows are gone.
    if (const std::optional<LibraryAccess::TrashContents> contents = library->trashContents()) {
        const qsizetype going = contents->direct.size() + contents->below.size();
        // One click must not lose a whole trash; an empty one has nothing to ask about.
        if (going > 0
            && !confirmedRemoval(QStringLiteral("آیا از حذف همیشگی همه %1 مورد سطل بازیافت مطمئن هستید؟")
                                     .arg(QLocale(QLocale::Persian, QLocale::Iran).toString(going))))
            return;
        library->emptyTrash(*contents);
    }
    model->reload();
}

void DbTreeView::SetOrdering()
{
    if (!editingTree())
        return;
    // The user-books node stands among the library's own top level.
    if (userBooks && (!currentIndex().isValid() || cellText(TypeColumn, currentIndex()) == TableCodes::UserBooksType))
        return;
    EditOrdering dialog(library, cellText(ParentColumn, currentIndex()));
    // A failed query leaves a table without columns; a header would add some.
    if (dialog.tableWidget->columnCount() > 2) {
        dialog.tableWidget->setHorizontalHeaderItem(1, new QTableWidgetItem(QStringLiteral("عنوان")));
        dialog.tableWidget->setHorizontalHeaderItem(2, new QTableWidgetItem(QStringLiteral("ردیف")));
    }
    dialog.setWindowTitle(QStringLiteral("ویرایش ردیف و چینش"));
    dialog.okButton->setText(QStringLiteral("تایید"));
    dialog.setLayoutDirection(Qt::RightToLeft);
    dialog.setFont(font());
    // Each typed value is stored at once, however the dialog closes.
    // The new order shows with the same rows open as before.
    if (dialog.exec() == QDialog::Accepted)
        reloadKeepingPlace();
}
