#include "app/NavigationLine.h"

#include "store/DisplayText.h"
#include "store/TableCodes.h"
#include "tree/TreeRow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// The name a part stands for, before it is cut to fit.
constexpr char FullNameProperty[] = "sorvandFullName";

// `text` cut at its end to `width` pixels with «…» (a face without the sign
// would give three dots), a cut letter kept in its joined form.
QString elided(const QFontMetrics &metrics, const QString &text, int width)
{
    const QString sign = QStringLiteral(u"…");
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    qsizetype low = 0;
    qsizetype high = text.size();
    const auto cut = [&](qsizetype length) {
        QString start = text.left(length).trimmed();
        if (!start.isEmpty() && start.back().script() == QChar::Script_Arabic)
            start += QChar(0x200D);
        return start + sign;
    };
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(cut(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return cut(low);
}

// An invalid index has no sibling and gives an empty string.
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
    // Climbs until a level has a next row. From the second of two children of row 0, 1 + 1 < 2
    // fails, so the parent is tried and its sibling, row 1, is returned. Above the top level the
    // parent is invalid, which makes rowCount() count the top rows.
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
    // Without this check an invalid index, whose row is -1, would fall through to the loop below
    // and come out at the last row of the tree.
    if (!index.isValid())
        return {};
    if (index.row() == 0)
        return index.parent();
    // All descendants of the previous sibling lie between it and `index`, so the row just before
    // is the last child of the last child, down to a leaf.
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
    previousButton = new QToolButton(this);
    previousButton->setDefaultAction(previousAct);
    nextButton = new QToolButton(this);
    nextButton->setDefaultAction(nextAct);
    layout->addWidget(previousButton);
    layout->addLayout(crumbRow, 1);
    layout->addWidget(nextButton);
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
    // Kept even when the tree has no such row: the refresh after a later insertion can then find
    // it.
    id = textId;
    refresh();
}

QModelIndex NavigationLine::currentItem() const
{
    if (id.isEmpty())
        return {};
    // A walk over the tree from its first row. A row of another type with the same id is passed
    // over, and the first match wins.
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
    // Steps before it tests, so the current text is never its own neighbour, then passes over rows
    // that are not texts. Just the sign of `by` counts.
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
            parts.append(button->property(FullNameProperty).toString());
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
        button->setProperty(FullNameProperty, DisplayText::shortLabel(name));
        button->setAccessibleName(DisplayText::shortLabel(name));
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
    fitCrumbs();
}

void NavigationLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCrumbs();
}

void NavigationLine::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new interface size gives the parts another width.
    if (event->type() == QEvent::FontChange)
        QTimer::singleShot(0, this, &NavigationLine::fitCrumbs);
}

void NavigationLine::fitCrumbs()
{
    QList<QToolButton *> buttons;
    int fixed = 0;
    for (QWidget *part : std::as_const(crumbWidgets)) {
        if (auto *button = qobject_cast<QToolButton *>(part))
            buttons.append(button);
        else
            fixed += part->sizeHint().width();
    }
    if (buttons.isEmpty())
        return;
    const int spacing = std::max(0, crumbRow->spacing());
    const int outer = std::max(0, layout()->spacing());
    const int room = width() - previousButton->sizeHint().width() - nextButton->sizeHint().width() - 2 * outer - fixed
        - spacing * int(crumbWidgets.size());
    const int share = std::max(0, room / int(buttons.size()));
    for (QToolButton *button : std::as_const(buttons)) {
        const QString whole = button->property(FullNameProperty).toString();
        const QFontMetrics metrics(button->font());
        // What the button draws around its text.
        button->setText(whole);
        const int frame = button->sizeHint().width() - metrics.horizontalAdvance(whole);
        if (button->sizeHint().width() > share)
            button->setText(elided(metrics, whole, std::max(0, share - frame)));
    }
}

void NavigationLine::step(int by)
{
    // Looked up again, since the tree may have changed while a refresh is still waiting.
    const QModelIndex to = neighbour(by);
    if (to.isValid())
        emit openRequested(to);
}
