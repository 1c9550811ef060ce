#include "store/TextReference.h"

#include "store/LibraryAccess.h"
#include "store/TableCodes.h"

#include <QSet>
#include <QStringList>

namespace {

// Bounds the walk up a tree whose parent links come from outside.
constexpr int MaxDepth = 256;

} // namespace

namespace TextReference {

QString of(const LibraryAccess *library, const QString &id)
{
    if (!library)
        return QString();
    const std::optional<TreeNode> text = library->node(id);
    if (!text)
        return QString();
    // The names above the text, nearest first.
    QStringList above;
    QSet<QString> seen{id};
    QString parentId = text->parentId;
    for (int depth = 0; depth < MaxDepth; ++depth) {
        if (parentId.isEmpty() || parentId == TableCodes::TopLevel || seen.contains(parentId))
            break;
        seen.insert(parentId);
        const std::optional<TreeNode> parent = library->node(parentId);
        if (!parent)
            break;
        above.append(parent->name);
        parentId = parent->parentId;
    }
    QStringList parts;
    if (!above.isEmpty())
        parts.append(above.last());
    if (above.size() > 1)
        parts.append(above.first());
    parts.append(text->name);
    parts.removeAll(QString());
    return parts.join(Separator);
}

} // namespace TextReference
