#pragma once

#include "app/ReaderState.h"
#include "store/TreeNode.h"

#include <QHash>
#include <QListWidget>

#include <optional>

class LibraryAccess;

// The bookmarks page of the dock: one row per bookmark with its title and
// its book. A click opens it; its context menu removes it. A bookmark whose
// text the library no longer holds (after an update) is shown as missing
// and opens nothing.
class BookmarkList : public QListWidget
{
    Q_OBJECT

public:
    BookmarkList(LibraryAccess *library, QWidget *parent = nullptr);

    const QList<Bookmark> &bookmarks() const { return marks; }
    void setBookmarks(const QList<Bookmark> &bookmarks);
    // Adds `mark`, or moves the bookmark of the same text to its place.
    void add(const Bookmark &mark);
    void removeAt(int row);
    // Adds those of `bookmarks` whose text has none yet, after the others;
    // how many were added.
    int merge(const QList<Bookmark> &bookmarks);
    // Whether the library still holds the text of row `row`.
    bool isMissing(int row) const;

    QAction *removeAct;

    static QString missingText();

signals:
    void openRequested(const Bookmark &mark);
    // The list changed and wants to be kept.
    void changed();

private:
    void refill();
    void openRow(QListWidgetItem *item);
    // The name of the top folder above text `id`, or an empty string.
    // Stored rows already read, by id.
    using Nodes = QHash<QString, std::optional<TreeNode>>;
    std::optional<TreeNode> nodeOf(const QString &id, Nodes &known) const;
    QString bookOf(const QString &id, Nodes &known) const;

    LibraryAccess *library;
    QList<Bookmark> marks;
};
