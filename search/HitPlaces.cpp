#include "search/HitPlaces.h"

#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"

#include <QSet>

HitPlaces::HitPlaces(const LibraryAccess *library)
    : library(library)
{
}

QString HitPlaces::joined(const QString &book, const QString &folder)
{
    if (book.isEmpty())
        return folder;
    return book + QStringLiteral(u" › ") + folder;
}

QString HitPlaces::of(const QString &id) const
{
    if (!library || id.isEmpty())
        return {};
    const auto cached = known.constFind(id);
    if (cached != known.cend())
        return *cached;
    const std::optional<TreeNode> item = library->node(id);
    QString folder;
    QString book;
    QSet<QString> visited{id};
    QString parent = item ? item->parentId : QString();
    int depth = 0;
    for (; depth < MaxDepth; ++depth) {
        // The tree's own codes are no folders of a book.
        if (parent.isEmpty() || parent == TableCodes::TopLevel || parent == TableCodes::TrashReadBack
            || parent == TableCodes::UserBooks || visited.contains(parent))
            break;
        visited.insert(parent);
        const std::optional<TreeNode> above = library->node(parent);
        if (!above)
            break;
        if (folder.isEmpty())
            folder = DisplayText::shortLabel(above->name);
        book = DisplayText::shortLabel(above->name);
        parent = above->parentId;
    }
    // A text right in its book shows the book alone.
    const QString place = depth > 1 ? joined(book, folder) : folder;
    known.insert(id, place);
    return place;
}
