#include "app/NavigationLine.h"

#include "store/DisplayText.h"
#include "store/TableCodes.h"
#include "tree/TreeRow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace {

QString cell(const QModelIndex &name, int column)
{
    return name.siblingAtColumn(column).data().toString();
}

bool isText(const QModelIndex &name)
{
    return cell(name, TreeRow::TypeColumn) == TableCodes::TextType;
}

// The name cell after `index` in depth-first order: its first child, else
// the next sibling of it or of its nearest ancestor that has one. Without
// recursion, since trees from outside may be deep.
QModelIndex following(const QAbstractItemModel *model, const QModelIndex &index)
{
    if (model->rowCount(index) > 0)
        return model->index(0, 0, index);
    for (QModelIndex at = index; at.isValid(); at = at.parent()) {
        const QModelIndex parent = at.parent();
        if (at.row() + 1 < model->rowCount(parent))
            return model->index(at.row() + 1, 0, parent);
    }
    return {};
}

// The name cell before `index` in depth-first order.
QModelIndex preceding(const QAbstractItemModel *model, const QModelIndex &index)
{
    if (!index.isValid())
        return {};
    if (index.row() == 0)
        return index.parent();
    QModelIndex at = model->index(index.row() - 1, 0, index.parent());
    while (model->rowCount(at) > 0)
        at = model->index(model->rowCount(at) - 1, 0, at);
    return at;
}

} // namespace

NavigationLine::NavigationLine(QAbstractItemModel *tree, QWidget *parent)
    : QWidget(parent)
    , nextAct(new QAction(QStringLiteral(u"مطلب بعدی"), this))
    , previousAct(new QAction(QStringLiteral(u"مطلب قبلی"), this))
    , tree(tree)
    , crumbRow(new QHBoxLayout)
{
    setObjectName(QStringLiteral("navigationLine"));
    setAccessibleName(QStringLiteral(u"جای مطلب در کتابخانه"));
    nextAct->setObjectName(QStringLiteral("nextTextAct"));
    previousAct->setObjectName(QStringLiteral("previousTextAct"));
    nextAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    previousAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    // Reached from anywhere in the window, not only from the line.
    nextAct->setShortcutContext(Qt::WindowShortcut);
    previousAct->setShortcutContext(Qt::WindowShortcut);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    crumbRow->setSpacing(2);
    crumbRow->addStretch(1);
    auto *previous = new QToolButton(this);
    previous->setDefaultAction(previousAct);
    auto *next = new QToolButton(this);
    next->setDefaultAction(nextAct);
    layout->addWidget(previous);
    layout->addLayout(crumbRow, 1);
    layout->addWidget(next);
    connect(nextAct, &QAction::triggered, this, [this] { step(1); });
    connect(previousAct, &QAction::triggered, this, [this] { step(-1); });
    // A reload inserts row by row: look again once it is done.
    refreshLater = new QTimer(this);
    refreshLater->setSingleShot(true);
    refreshLater->setInterval(0);
    connect(refreshLater, &QTimer::timeout, this, &NavigationLine::refresh);
    const auto later = [this] { refreshLater->start(); };
    connect(tree, &QAbstractItemModel::modelReset, this, later);
    connect(tree, &QAbstractItemModel::layoutChanged, this, later);
    connect(tree, &QAbstractItemModel::rowsInserted, this, later);
    connect(tree, &QAbstractItemModel::rowsRemoved, this, later);
    connect(tree, &QAbstractItemModel::rowsMoved, this, later);
    refresh();
}

void NavigationLine::setText(const QString &textId)
{
    id = textId;
    refresh();
}

QModelIndex NavigationLine::currentItem() const
{
    if (id.isEmpty())
        return {};
    for (QModelIndex at = tree->index(0, 0); at.isValid(); at = following(tree, at)) {
        if (cell(at, TreeRow::IdColumn) == id && isText(at))
            return at;
    }
    return {};
}

QModelIndex NavigationLine::neighbour(int by) const
{
    QModelIndex at = currentItem();
    if (!at.isValid())
        return {};
    do
        at = by > 0 ? following(tree, at) : preceding(tree, at);
    while (at.isValid() && !isText(at));
    return at;
}

QStringList NavigationLine::crumbs() const
{
    QStringList parts;
    for (const QWidget *part : crumbWidgets) {
        if (const auto *button = qobject_cast<const QToolButton *>(part))
            parts.append(button->text());
    }
    return parts;
}

void NavigationLine::refresh()
{
    qDeleteAll(crumbWidgets);
    crumbWidgets.clear();
    const QModelIndex current = currentItem();
    QList<QPersistentModelIndex> path;
    for (QModelIndex at = current; at.isValid(); at = at.parent())
        path.prepend(at);
    for (const QPersistentModelIndex &part : std::as_const(path)) {
        if (!crumbWidgets.isEmpty()) {
            // Mirrored in the right-to-left line, so it points the way one reads.
            auto *sign = new QLabel(QStringLiteral("›"), this);
            crumbRow->insertWidget(crumbRow->count() - 1, sign);
            crumbWidgets.append(sign);
        }
        const QString name = part.data().toString();
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setText(DisplayText::shortLabel(name));
        button->setToolTip(name);
        button->setFont(font());
        connect(button, &QToolButton::clicked, this, [this, part] {
            if (part.isValid())
                emit showInTree(part);
        });
        crumbRow->insertWidget(crumbRow->count() - 1, button);
        crumbWidgets.append(button);
    }
    nextAct->setEnabled(neighbour(1).isValid());
    previousAct->setEnabled(neighbour(-1).isValid());
}

void NavigationLine::step(int by)
{
    const QModelIndex to = neighbour(by);
    if (to.isValid())
        emit openRequested(to);
}
