#include "tree/DbTreeView.h"

#include "resources/MessageBox.h"
#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"
#include "tree/DBModel.h"
#include "tree/TreeRow.h"

#include <QAction>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QStringListModel>
#include <QToolBar>

#include <algorithm>

#include <functional>
#include <utility>

namespace {

// Runs `then` once, when `watched` first takes the focus.
class FirstFocus : public QObject
{
public:
    FirstFocus(QWidget *watched, std::function<void()> then)
        : QObject(watched)
        , then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && then) {
            watched->removeEventFilter(this);
            std::exchange(then, {})();
        }
        return false;
    }

private:
    std::function<void()> then;
};

// The trash flag wins over the editable one: (false, true) gives Trash, which the main constructor
// then treats as editable. UserBooks cannot be reached from these two flags and has to be passed
// as a configuration.
DbTreeView::Configuration configurationOf(bool editable, bool trashView)
{
    using Configuration = DbTreeView::Configuration;
    if (trashView)
        return Configuration::Trash;
    return editable ? Configuration::Editable : Configuration::ReadOnly;
}

} // namespace

DbTreeView::DbTreeView(LibraryAccess *library, QWidget *parent, DBModel *model, bool editable, bool trashView)
    : DbTreeView(library, parent, model, configurationOf(editable, trashView))
{
}

DbTreeView::DbTreeView(LibraryAccess *library, QWidget *parent, DBModel *model, Configuration configuration)
    : QTreeView(parent)
    , library(library)
    , model(model)
    , editable(configuration != Configuration::ReadOnly)
    , trashView(configuration == Configuration::Trash)
    , userBooks(configuration == Configuration::UserBooks)
{
    setContextMenuPolicy(editable ? Qt::ActionsContextMenu : Qt::CustomContextMenu);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAutoExpandDelay(1000);
    setAlternatingRowColors(true);
    setHeaderHidden(true);
    // F2 renames as a double click does.
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             : QAbstractItemView::NoEditTriggers);

    // Without a parent window the view itself keeps the actions alive.
    buildActions(parent ? static_cast<QObject *>(parent) : this);
    folderIcon = model->folderIcon;
    fileIcon = model->fileIcon;
    moveHereAct->setEnabled(false);
    mergeAct->setEnabled(false);

    if (trashView)
        addActions({restoreAct, deleteAct, emptyTrashAct});
    else if (userBooks)
        addActions({addAct, addFolderAct, chooseAct, moveHereAct, mergeAct, orderAct, deleteAct});
    else if (editable)
        addActions(
            {addAct, addFolderAct, toTopAct, chooseAct, moveHereAct, mergeAct, orderAct, toTrashAct, showTrashAct});

    setModel(model);
    buildCompleter();
    hiddenColumn();
    buildFindBar();

    connect(model, &QAbstractItemModel::dataChanged, this, &DbTreeView::editItem);
    connect(addAct, &QAction::triggered, this, &DbTreeView::addDBItem);
    connect(addFolderAct, &QAction::triggered, this, &DbTreeView::addDBItemF);
    connect(toTopAct, &QAction::triggered, this, &DbTreeView::setToTopLevel);
    connect(toTrashAct, &QAction::triggered, this, &DbTreeView::MoveToTrashDBItem);
    connect(mergeAct, &QAction::triggered, this, &DbTreeView::mergeDBItem);
    connect(chooseAct, &QAction::triggered, this, &DbTreeView::choiseToMoveDBItem);
    connect(moveHereAct, &QAction::triggered, this, &DbTreeView::moveDBItem);
    connect(orderAct, &QAction::triggered, this, &DbTreeView::SetOrdering);
    connect(model, &DBModel::updated, this, &DbTreeView::hiddenColumn);
    connect(findEdit, &QLineEdit::textEdited, this, &DbTreeView::findTree);
    connect(nextAct, &QAction::triggered, this, &DbTreeView::findTreeNext);
    connect(previousAct, &QAction::triggered, this, &DbTreeView::findTreePrevious);
    connect(deleteAct, &QAction::triggered, this, &DbTreeView::deletePermantly);
    connect(restoreAct, &QAction::triggered, this, &DbTreeView::restore);
    connect(emptyTrashAct, &QAction::triggered, this, &DbTreeView::emptyTrash);
    connect(showTrashAct, &QAction::triggered, this, &DbTreeView::showTrash);
    connect(this, &QTreeView::expanded, this, &DbTreeView::addChildOnExpanded);
    connect(this, &QWidget::customContextMenuRequested, this, &DbTreeView::showBrowserMenu);
    connect(searchHereAct, &QAction::triggered, this, &DbTreeView::searchWithinMenuRow);
    // A tree that edits updates its rows in place; the browser shows what
    // the others store.
    if (!editable)
        connect(library, &LibraryAccess::itemsChanged, model, &DBModel::showStored);
}

// Climbs to the top-level ancestor and tests the type of that row, so a book inside a folder
// inside the user-books node counts, and so does the node itself. An invalid index gives false.
bool DbTreeView::inUserBooks(const QModelIndex &index) const
{
    QModelIndex top = index;
    while (top.parent().isValid())
        top = top.parent();
    return top.isValid() && cellText(TreeRow::TypeColumn, top) == TableCodes::UserBooksType;
}

// The view repaints a row's cells when its selection or current state
// changes, but the style marks the row's indentation as well, and a
// right-to-left view left that strip until the next full repaint.
void DbTreeView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    for (const QItemSelection &part : {selected, deselected}) {
        const QModelIndexList indexes = part.indexes();
        for (const QModelIndex &index : indexes)
            updateWholeRow(index);
    }
}

void DbTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    updateWholeRow(current);
    updateWholeRow(previous);
}

void DbTreeView::updateWholeRow(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QRect row = visualRect(index.siblingAtColumn(0));
    if (row.isValid())
        viewport()->update(QRect(0, row.top(), viewport()->width(), row.height()));
}

void DbTreeView::showBrowserMenu(const QPoint &position)
{
    if (editable)
        return;
    // The library itself stays read-only: a folder can be searched, and
    // only the user's own books can be managed, in their own window.
    const QModelIndex under = indexAt(position);
    const QString type = under.isValid() ? cellText(TreeRow::TypeColumn, under) : QString();
    QMenu menu(this);
    if (type == TableCodes::FolderType || type == TableCodes::UserBooksType)
        menu.addAction(searchHereAct);
    if (inUserBooks(under))
        menu.addAction(myBooksAct);
    if (menu.actions().isEmpty())
        return;
    menuRow = under;
    menu.exec(viewport()->mapToGlobal(position));
}

void DbTreeView::searchWithinMenuRow()
{
    if (!menuRow.isValid())
        return;
    const QString id = cellText(TreeRow::IdColumn, menuRow);
    // The stored name, not the cleaned one the tree shows; the fixed
    // user-books node has none.
    const QString stored = library->name(id);
    emit searchWithinRequested(id, stored.isEmpty() ? cellText(TreeRow::NameColumn, menuRow) : stored);
}

DbTreeView::~DbTreeView()
{
    // The find bar goes to whichever window shows it; the parts that no
    // window took are still ours.
    if (!findBar->parent())
        delete findBar;
    // Deleting a layout does not delete the widgets in it, so the label and the field are checked
    // one by one. The tool bar needs no check, being a child of this view from the start.
    if (!findLabel->parent())
        delete findLabel;
    if (!findEdit->parent())
        delete findEdit;
}

void DbTreeView::buildActions(QObject *owner)
{
    const auto make = [](const QString &text, const QString &icon, QObject *parent) {
        return icon.isEmpty() ? new QAction(text, parent) : new QAction(QIcon(icon), text, parent);
    };
    addAct = make(QStringLiteral("افزودن "), QStringLiteral(":/images/addones.png"), owner);
    addFolderAct = make(QStringLiteral("افزودن سرشاخه"), QString(), owner);
    toTopAct = make(QStringLiteral("بدون والد شود"), QStringLiteral(":/images/toTop.png"), owner);
    chooseAct = make(QStringLiteral("انتخاب جهت انتقال"), QStringLiteral(":/images/ok.png"), owner);
    moveHereAct = make(QStringLiteral("انتقال انتخاب شده به اینجا"), QStringLiteral(":/images/move.png"), owner);
    mergeAct = make(QStringLiteral("ادغام"), QString(), owner);
    orderAct = make(QStringLiteral("ویرایش ترتیب و چینش"), QStringLiteral(":/images/order.png"), owner);
    toTrashAct = make(QStringLiteral("انتقال به سطل بازیافت"), QStringLiteral(":/images/toTrash.png"), owner);
    showTrashAct = make(QStringLiteral("نمایش سطل بازیافت"), QString(), owner);
    restoreAct = make(QStringLiteral("بازگردانی انتخاب شده ها"), QString(), owner);
    deleteAct = make(QStringLiteral("حذف همیشگی انتخاب شده ها"), QStringLiteral(":/images/delete.png"), owner);
    emptyTrashAct = make(QStringLiteral("خالی کردن تراش"), QString(), owner);
    nextAct = make(QStringLiteral("بعدی"), QStringLiteral(":/images/next-icon.png"), this);
    previousAct = make(QStringLiteral("قبلی"), QStringLiteral(":/images/previous-icon.png"), this);
    myBooksAct = make(QStringLiteral("مدیریت کتاب‌های من"), QString(), this);
    searchHereAct = make(QStringLiteral("جستجو در این کتاب"), QString(), this);
}

void DbTreeView::buildCompleter()
{
    completer = new QCompleter(new QStringListModel(this), this);
}

void DbTreeView::buildFindBar()
{
    findLabel = new QLabel(QStringLiteral("یافتن"));
    findEdit = new QLineEdit;
    findEdit->setCompleter(completer);
    findToolBar = new QToolBar(this);
    findToolBar->hide();
    findToolBar->addAction(nextAct);
    findToolBar->addAction(previousAct);
    findBar = new QHBoxLayout;
    findBar->addWidget(findLabel);
    findBar->addWidget(findEdit);
    findBar->addWidget(findToolBar);
    // The names are read when the find box is first used, not with the
    // tree: most windows never show the box, and a large library's names
    // cost as much memory as a third of its tree. One list rather than an
    // item each, read with the window's events between batches.
    new FirstFocus(findEdit, [this] {
        QStringList names = library->textNames([] { QCoreApplication::processEvents(); });
        // As the rows show them.
        for (QString &name : names)
            name = DisplayText::rowLabel(name);
        static_cast<QStringListModel *>(completer->model())->setStringList(names);
    });
}

// Callers may pass any cell of the row. An invalid index yields an empty string, since its row of
// -1 matches nothing in the model.
QString DbTreeView::cellText(int column, const QModelIndex &index) const
{
    return model->index(index.row(), column, index.parent()).data().toString();
}

void DbTreeView::addChildOnExpanded(QModelIndex index)
{
    // Loading a child processes events, which may change the model; the
    // persistent index notices when the expanded item goes away.
    const QPersistentModelIndex expanded(index.siblingAtColumn(TreeRow::NameColumn));
    for (int row = 0; expanded.isValid() && row < model->rowCount(expanded); ++row) {
        const QModelIndex child = model->index(row, TreeRow::NameColumn, expanded);
        if (!model->hasChildren(child))
            model->getChild(child);
    }
}

void DbTreeView::hiddenColumn()
{
    // Only the name shows; the other cells are for reading.
    for (int column = TreeRow::IdColumn; column < TreeRow::ColumnCount; ++column)
        setColumnHidden(column, true);
}

void DbTreeView::choiseToMoveDBItem()
{
    chosen.clear();
    const QModelIndexList rows = selectionModel()->selectedRows(TreeRow::NameColumn);
    for (const QModelIndex &row : rows)
        chosen.append(row);
    if (!chosen.isEmpty()) {
        moveHereAct->setEnabled(true);
        mergeAct->setEnabled(true);
    }
    // The mark on the rows chosen before goes, the new one shows.
    viewport()->update();
}

bool DbTreeView::isChosen(const QModelIndex &index) const
{
    const QModelIndex name = index.siblingAtColumn(TreeRow::NameColumn);
    return std::any_of(chosen.cbegin(), chosen.cend(),
                       [&name](const QPersistentModelIndex &row) { return row.isValid() && row == name; });
}

void DbTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (chosen.isEmpty() || !isChosen(index)) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    QStyleOptionViewItem marked = option;
    marked.font.setItalic(true);
    marked.font.setUnderline(true);
    QTreeView::drawRow(painter, marked, index);
}

void DbTreeView::reloadKeepingPlace()
{
    // Rows are known by their id across the reload.
    const auto idOf = [this](const QModelIndex &index) { return cellText(TreeRow::IdColumn, index); };
    QSet<QString> open;
    QList<QModelIndex> todo{QModelIndex()};
    while (!todo.isEmpty()) {
        const QModelIndex parent = todo.takeLast();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex child = model->index(row, TreeRow::NameColumn, parent);
            if (isExpanded(child)) {
                open.insert(idOf(child));
                todo.append(child);
            }
        }
    }
    const QString current = currentIndex().isValid() ? idOf(currentIndex()) : QString();
    forgetChosen();
    model->reload();
    todo = {QModelIndex()};
    while (!todo.isEmpty()) {
        const QModelIndex parent = todo.takeLast();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex child = model->index(row, TreeRow::NameColumn, parent);
            const QString id = idOf(child);
            if (id == current)
                setCurrentIndex(child);
            if (open.contains(id)) {
                expand(child);
                todo.append(child);
            }
        }
    }
}

void DbTreeView::getChildsId()
{
    model->childsId.clear();
    model->getChildsId(cellText(TreeRow::IdColumn, currentIndex()));
    // The answer changes nothing.
    MessageBox::ask(nullptr,
                    {Question::Kind::Warning, QStringLiteral("توجه"), model->childsId.join(QLatin1Char('\n')), true});
}

void DbTreeView::findTree()
{
    const QString text = findEdit->text();
    if (text.isEmpty())
        return;
    // Depth first, each item before its children; contains, ignoring case.
    const QModelIndexList hits = model->namesContaining(text);
    findHits = QList<QPersistentModelIndex>(hits.cbegin(), hits.cend());
    findPos = 0;
    if (!findHits.isEmpty() && findHits.first().isValid())
        setCurrentIndex(findHits.first());
}

// With three hits and findPos 2 the first loop has nothing to do and the second starts again at 0.
// It runs up to findPos itself, so a single hit is selected again if the user has moved away from
// it.
void DbTreeView::findTreeNext()
{
    if (findEdit->text().isEmpty())
        return;
    for (int position = findPos + 1; position < findHits.size(); ++position) {
        if (findHits.at(position).isValid())
            return showHit(position);
    }
    // Past the last hit: wrap to the first one still in the model.
    for (int position = 0; position <= findPos && position < findHits.size(); ++position) {
        if (findHits.at(position).isValid())
            return showHit(position);
    }
}

void DbTreeView::findTreePrevious()
{
    if (findEdit->text().isEmpty())
        return;
    for (int position = findPos - 1; position >= 0; --position) {
        if (findHits.at(position).isValid())
            return showHit(position);
    }
    // At the first hit previous stays there: it does not wrap.
    if (findPos < findHits.size() && findHits.at(findPos).isValid())
        showHit(findPos);
}

// Callers check that the hit is still valid first. Storing the position here makes the next step
// count from the row now shown.
void DbTreeView::showHit(int position)
{
    findPos = position;
    setCurrentIndex(findHits.at(position));
}
