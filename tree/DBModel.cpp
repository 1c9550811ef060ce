#include "tree/DBModel.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"
#include "tree/TreeSnapshot.h"

#include <QApplication>
#include <QScopeGuard>
#include <QStandardItem>
#include <QStyle>
#include <QWidget>

#include <memory>
#include <numeric>
#include <utility>

namespace {

constexpr int NameColumn = 0;
constexpr int IdColumn = 1;
constexpr int TypeColumn = 4;

constexpr Qt::ItemFlags nameFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
    | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

QList<int> allRows(const QList<QStringList> &columns)
{
    QList<int> rows(columns.isEmpty() ? 0 : columns.first().size());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

} // namespace

// One outermost load. Every node is descended into at most once, so stored
// data that is not a forest (a row that is its own ancestor) still ends.
struct DBModel::Load
{
    quint64 generation = 0;
    QSet<QString> descended;
    // Read on the first descent below the first level and kept for the rest
    // of the load: one table scan instead of one per folder.
    std::unique_ptr<TreeSnapshot> snapshot;
};

DBModel::DBModel(DBConnection *db, QWidget *parent, const QString &treeTable, const QString &orderColumn, bool trashMode)
    : QStandardItemModel(parent)
    , db(db)
    , treeTable(treeTable)
    , orderClause(orderColumn + QLatin1String(" ASC"))
    , itemIcon(QStringLiteral(":sorvand.png"))
    , trashMode(trashMode)
{
    folderIcon = folderIconOf(parent ? parent->style() : QApplication::style());

    connect(this, &DBModel::itemadded, this, &DBModel::getChild, Qt::DirectConnection);
    connect(this, &DBModel::childFinded, this, &DBModel::getChildsId, Qt::DirectConnection);
    reload();
}

DBModel::~DBModel() = default;

QIcon DBModel::folderIconOf(const QStyle *style)
{
    QIcon icon;
    icon.addPixmap(style->standardPixmap(QStyle::SP_DirClosedIcon), QIcon::Normal, QIcon::Off);
    icon.addPixmap(style->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Normal, QIcon::On);
    return icon;
}

QString DBModel::childQuery(const QString &columns, const QString &parentColumn, const QString &parentId) const
{
    return QLatin1String("Select ") + columns + QLatin1String(" From ") + treeTable + QLatin1String(" Where ")
        + parentColumn + QLatin1String(" =") + DBConnection::quote(parentId) + QLatin1String(" ORDER BY ")
        + orderClause + QLatin1Char(';');
}

QString DBModel::displayName(const QString &name) const
{
    QString shown = name;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const QChar markup : {u'{', u'}', u'+', u'/'})
        shown.remove(markup);
    return shown;
}

QList<QStandardItem *> DBModel::buildRow(const QList<QStringList> &columns, int row) const
{
    const QString &type = columns.at(3).at(row);
    auto *name = new QStandardItem(type == TableCodes::FolderType ? folderIcon : itemIcon,
                                   displayName(columns.at(0).at(row)));
    name->setFlags(nameFlags);
    return {name,
            new QStandardItem(columns.at(1).at(row)),
            new QStandardItem(columns.at(2).at(row)),
            new QStandardItem(QStringLiteral("1")),
            new QStandardItem(type),
            new QStandardItem(columns.at(4).at(row))};
}

QList<QStandardItem *> DBModel::buildUserBooksRow() const
{
    const QString zero = QStringLiteral("0");
    return {new QStandardItem(QIcon(QStringLiteral(":add.png")), QStringLiteral("کتابهای ساخته شده توسط کابر")),
            new QStandardItem(TableCodes::UserBooks),
            new QStandardItem(TableCodes::TopLevel),
            new QStandardItem(zero),
            new QStandardItem(TableCodes::UserBooksType),
            new QStandardItem(zero)};
}

void DBModel::appendLevel(QStandardItem *parent, const QList<QStringList> &columns, const QList<int> &rows)
{
    if (columns.size() < 5)
        return; // a failed query: this level is empty
    const quint64 started = generation;
    for (const int row : rows) {
        const QList<QStandardItem *> items = buildRow(columns, row);
        if (parent)
            parent->appendRow(items);
        else
            appendRow(items);
        QCoreApplication::processEvents();
        if (generation != started)
            return;
        if (items.at(TypeColumn)->text() == TableCodes::FolderType)
            emit itemadded(items.at(NameColumn), items.at(IdColumn));
        if (generation != started)
            return;
    }
}

void DBModel::reload()
{
    Load own;
    own.generation = ++generation;
    Load *const outer = std::exchange(load, &own);
    const auto restore = qScopeGuard([this, outer] { load = outer; });

    removeRows(0, rowCount());
    own.descended.insert(trashMode ? TableCodes::TrashReadBack : TableCodes::TopLevel);
    const QList<QStringList> roots = db->select(
        childQuery(QStringLiteral("Name,id,Parent_ID,Type,BookID"), QStringLiteral("Parent_ID"),
                   trashMode ? TableCodes::Trash : TableCodes::TopLevel));
    appendLevel(nullptr, roots, allRows(roots));
    if (generation != own.generation)
        return;

    const QList<QStandardItem *> books = buildUserBooksRow();
    userBooksRow = books;
    getChild(books.at(NameColumn), books.at(IdColumn));
    if (generation != own.generation) {
        qDeleteAll(books); // never reached the model; a newer load replaced it
        return;
    }
    appendRow(books);
}

void DBModel::getChild(QStandardItem *iname, QStandardItem *id)
{
    if (!iname || !id)
        return;
    Load own;
    own.generation = generation;
    const bool outermost = !load;
    Load *const outer = load;
    if (outermost)
        load = &own;
    const auto restore = qScopeGuard([this, outer] { load = outer; });

    const QString parentId = id->text();
    if (load->descended.contains(parentId))
        return;
    load->descended.insert(parentId);

    if (outermost) {
        // A single level (a view expanding an item) costs one query of its own.
        const QList<QStringList> children = db->select(
            childQuery(QStringLiteral("Name,id,Parent_ID,Type,BookID"), QStringLiteral("Parent_ID"), parentId));
        appendLevel(iname, children, allRows(children));
        return;
    }
    if (!load->snapshot)
        load->snapshot = std::make_unique<TreeSnapshot>(db, treeTable, orderClause);
    const TreeSnapshot &snapshot = *load->snapshot;
    appendLevel(iname, snapshot.columns(), snapshot.children(parentId));
}

void DBModel::getChildsId(const QString &id)
{
    QSet<QString> own;
    QSet<QString> *const outer = collecting;
    if (!collecting)
        collecting = &own;
    const auto restore = qScopeGuard([this, outer] { collecting = outer; });
    if (collecting->contains(id))
        return;
    collecting->insert(id);

    const QList<QStringList> children =
        db->select(childQuery(QStringLiteral("Name,id,Type"), QStringLiteral("Parent_Id"), id));
    if (children.size() < 3)
        return;
    for (int row = 0; row < children.at(1).size(); ++row) {
        const QString &child = children.at(1).at(row);
        childsId.append(child);
        if (children.at(2).at(row) == TableCodes::FolderType)
            emit childFinded(child);
    }
}
