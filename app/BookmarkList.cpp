#include "app/BookmarkList.h"

#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"

#include <QAction>
#include <QSet>

namespace {

// Bounds the walk up a tree whose parent links come from outside.
constexpr int MaxDepth = 256;

} // namespace

BookmarkList::BookmarkList(LibraryAccess *library, QWidget *parent)
    : QListWidget(parent)
    , removeAct(new QAction(QStringLiteral(u"حذف نشانک"), this))
    , library(library)
{
    setObjectName(QStringLiteral("bookmarkList"));
    setAccessibleName(QStringLiteral(u"نشانک‌ها"));
    setAccessibleDescription(QStringLiteral(u"برای باز کردن نشانک آن را انتخاب کنید و Enter بزنید"));
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setTextElideMode(Qt::ElideMiddle);
    setWordWrap(true);
    addAction(removeAct);
    connect(removeAct, &QAction::triggered, this, [this] { removeAt(currentRow()); });
    connect(this, &QListWidget::itemClicked, this, &BookmarkList::openRow);
    connect(this, &QListWidget::itemActivated, this, &BookmarkList::openRow);
}

QString BookmarkList::missingText()
{
    return QStringLiteral(u"(این مطلب دیگر در کتابخانه نیست)");
}

void BookmarkList::setBookmarks(const QList<Bookmark> &bookmarks)
{
    // Leaves changed() unsent: the main window saves on that signal, and while restoring that
    // would write a half-restored state.
    marks = bookmarks.mid(0, ReaderState::MaxBookmarks);
    refill();
}

void BookmarkList::add(const Bookmark &mark)
{
    // The old entry goes first, so an id occurs once and moves to the front: adding B to A, B, C
    // gives B, A, C.
    marks.removeIf([&mark](const Bookmark &old) { return old.id == mark.id; });
    marks.prepend(mark);
    if (marks.size() > ReaderState::MaxBookmarks)
        marks.resize(ReaderState::MaxBookmarks);
    refill();
    // refill has dropped the current row with the old items.
    setCurrentRow(0);
    emit changed();
}

int BookmarkList::merge(const QList<Bookmark> &bookmarks)
{
    int added = 0;
    for (const Bookmark &mark : bookmarks) {
        const bool held = std::any_of(marks.cbegin(), marks.cend(),
                                      [&mark](const Bookmark &old) { return old.id == mark.id; });
        if (held || marks.size() >= ReaderState::MaxBookmarks || !ReaderState::plausibleId(mark.id))
            continue;
        marks.append(mark);
        ++added;
    }
    if (added) {
        refill();
        emit changed();
    }
    return added;
}

void BookmarkList::removeAt(int row)
{
    if (row < 0 || row >= marks.size())
        return;
    marks.removeAt(row);
    refill();
    emit changed();
}

// Answers from the flag refill stored, not from the database. A row outside the list gives false,
// so check the range separately.
bool BookmarkList::isMissing(int row) const
{
    const QListWidgetItem *shown = item(row);
    return shown && shown->data(Qt::UserRole).toBool();
}

void BookmarkList::refill()
{
    clear();
    // Each stored row read once: bookmarks deep in one long chain share the
    // rows above them.
    Nodes known;
    for (const Bookmark &mark : std::as_const(marks)) {
        // The title now stored, when the text is still there; the one
        // remembered otherwise.
        const std::optional<TreeNode> stored = nodeOf(mark.id, known);
        const bool missing = !stored || stored->type != TableCodes::TextType;
        QString title = missing ? mark.title : stored->name;
        QString line = DisplayText::shortLabel(title);
        const QString book = missing ? QString() : bookOf(mark.id, known);
        if (!book.isEmpty() && book != title)
            line += QLatin1String("\n") + DisplayText::shortLabel(book);
        if (missing)
            line += QLatin1String("\n") + missingText();
        auto *row = new QListWidgetItem(line, this);
        row->setToolTip(book.isEmpty() ? title : book + QLatin1String(" › ") + title);
        row->setData(Qt::UserRole, missing);
        if (missing)
            row->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    }
}

void BookmarkList::openRow(QListWidgetItem *item)
{
    const int at = row(item);
    if (at < 0 || at >= marks.size() || isMissing(at))
        return;
    // The slot receives a reference into marks and must not change the list while it still uses
    // the mark.
    emit openRequested(marks.at(at));
}

std::optional<TreeNode> BookmarkList::nodeOf(const QString &id, Nodes &known) const
{
    const auto found = known.constFind(id);
    if (found != known.constEnd())
        return *found;
    return *known.insert(id, library->node(id));
}

QString BookmarkList::bookOf(const QString &id, Nodes &known) const
{
    // The book is the topmost stored folder above the text.
    QString current = id;
    QSet<QString> seen;
    for (int depth = 0; depth < MaxDepth && !seen.contains(current); ++depth) {
        seen.insert(current);
        const std::optional<TreeNode> node = nodeOf(current, known);
        const QString parentId = node ? node->parentId : QString();
        const std::optional<TreeNode> parent = parentId.isEmpty() || parentId == TableCodes::TopLevel
            ? std::nullopt
            : nodeOf(parentId, known);
        if (!parent || parent->name.isEmpty())
            return current == id || !node ? QString() : node->name;
        current = parentId;
    }
    return QString();
}
