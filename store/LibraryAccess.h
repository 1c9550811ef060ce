#pragma once

#include "store/BookStore.h"
#include "store/DescendantIds.h"
#include "store/LibraryPatch.h"
#include "store/SubtreeRows.h"
#include "store/TreeNode.h"
#include "store/UserEntryRecord.h"
#include "store/Utility.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DBConnection;
class FileLock;
class IdSource;
struct BookText;

// The one place where the window's pages and the tree reach the library
// file: named operations over bound statements, one transaction around
// every write of more than one statement, and one notice after every
// committed change, which search and the tree follow.
//
// Every operation tells by its value whether it worked: false, an empty
// optional, an empty id or an unset `stored`. Why it failed is lastError().
// A read that fails looks like one that found nothing where the two need
// not be told apart.
class LibraryAccess : public QObject
{
    Q_OBJECT

public:
    // Rows read between two calls of a long read's pause, which lets the
    // caller keep its window painting through a table of any size.
    static constexpr int RowsPerPause = 1000;

    explicit LibraryAccess(DBConnection *db, QObject *parent = nullptr);
    // New ids are stamped from `ids` instead of the process's clock.
    LibraryAccess(DBConnection *db, IdSource &ids, QObject *parent = nullptr);

    DBConnection *connection() const { return db; }

    // The stored name of node `id`; empty when there is none.
    QString name(const QString &id) const;
    // The Type of node `id` ("0" folder, "1" text); empty when there is none.
    QString type(const QString &id) const;
    bool isText(const QString &id) const;
    // Every text row of item `id`, in the order of their Page, then of
    // storing: an item that received merged texts owns several.
    QStringList itemTexts(const QString &id) const;
    // The name of the folder or book that holds node `id`, or empty.
    QString folderName(const QString &id) const;

    // The tree. Siblings always come in their ordering, equal orderings in
    // stored order.
    //
    // The stored row of node `id`, if there is one.
    std::optional<TreeNode> node(const QString &id) const;
    // The stored rows of those of `ids` that have one.
    QList<TreeNode> nodes(const QStringList &ids) const;
    // The children of `parentId` (a code or an id).
    std::optional<QList<TreeNode>> children(const QString &parentId) const;
    // Hands every row of the tree table that has a parent to `take`, in the
    // order siblings come in, with `pause` called after every RowsPerPause
    // rows; false when the table cannot be read, and then the rows taken so
    // far are to be dropped.
    bool tree(const std::function<void(TreeNode &&)> &take, const std::function<void()> &pause) const;
    // The tree's links as they are now, for collecting descendants.
    std::optional<DescendantIds> descendants() const;
    // `ids`, each followed by all its stored descendants.
    std::optional<QStringList> withDescendants(const QStringList &ids) const;
    // Whether `id` is one of `ids` or lies below one of them in the store.
    bool isAtOrBelow(const QString &id, const QSet<QString> &ids) const;
    // The stored names of every text item, trashed ones too, read in steps
    // with `pause` between them; empty when they cannot be read.
    QStringList textNames(const std::function<void()> &pause) const;

    // A row of the ordering dialog: a node and its ordering as stored.
    struct Sibling
    {
        QString id;
        QString name;
        QString ordering;
    };
    // Every child of `parentId`, for setting their order.
    std::optional<QList<Sibling>> siblings(const QString &parentId) const;

    // What is in the trash: the rows whose parent is the trash, then every
    // descendant of them, as SubtreeRows reaches them; `rows` are all of
    // them by rowid.
    struct TrashContents
    {
        QStringList direct;
        QStringList below;
        QList<qint64> rows;
    };
    std::optional<TrashContents> trashContents() const;

    // Whether the stored name of `id` may change at all.
    static bool nameIsFixed(const QString &id);

    // Writes. Each one is one transaction and, once committed, one
    // itemsChanged() with the items it touched.
    //
    // Adds a folder or a text item (with its empty text row) as the last
    // child of `parentId`; its id, or empty when nothing was stored.
    QString addItem(const QString &title, const QString &parentId, const QString &bookId, bool folder);
    // Stores `name` for `id` exactly as given; false for a fixed name.
    bool rename(const QString &id, const QString &name);
    // Gives each of `ids`, in order, the parent `parentId` and the next
    // ordering there: the end of its new siblings.
    bool moveItems(const QStringList &ids, const QString &parentId);
    // Hands every text of each of `ids` to `targetId` and deletes their tree
    // rows; only text items are merged.
    bool mergeTexts(const QStringList &ids, const QString &targetId);
    bool moveToTrash(const QStringList &ids);
    // Puts those of `ids` that stand directly in the trash back at the top
    // level; anything else is left where it is.
    bool restore(const QStringList &ids);
    // Deletes for ever the rows of the ids and parents of `nodes` that lie
    // below the node `root` (a code or an id), each with every row below it,
    // and their texts, as SubtreeRows reaches them: only rows reached from
    // `root` by parent links, by rowid, and a text only once no tree row
    // holds its id any more. A row elsewhere that shares an id, a code, and
    // the rows below them stay.
    bool deleteForEver(const QString &root, const QList<TreeNode> &nodes);
    // Deletes what trashContents() gave: the trash's own rows and the rows
    // below them, with all their texts.
    bool emptyTrash(const TrashContents &contents);
    // Stores `ordering` for `id` as typed.
    bool setOrdering(const QString &id, const QString &ordering);

    // Stores a pasted book below the user-books node in one transaction and
    // tells itemsChanged() about the book and its sections.
    BookStore::Result storeBook(const BookText &book);

    // The user's weblog and picture records stored under each of
    // `entryCodes`, in their order, read in one pass over the text table.
    QList<QList<UserEntryRecord::Entry>> userEntries(const QStringList &entryCodes) const;
    QList<UserEntryRecord::Entry> userEntries(const QString &entryCode) const;
    // Adds `record` under `entryCode`; false when the engine refused it.
    bool storeUserEntry(const QString &record, const QString &entryCode);
    // Deletes the one record with `rowid` if it is stored under `entryCode`.
    bool removeUserEntry(qint64 rowid, const QString &entryCode);

    // Installs the received patch `patchFile`, which the list gives the
    // digests `listed` for (PatchInstall): a checked, patched copy of the
    // library takes the file's place and the connection opens it. Once it
    // did, one itemsChanged() with the items the patch changed and those of
    // the user's whose place or id it had to change. `programLock` is the
    // lock the program holds while it runs.
    LibraryPatch::Result installPatch(const QString &patchFile, const LibraryPatch::About &listed,
                                      FileLock *programLock);

    // The engine's message of the last operation that failed.
    QString lastError() const;

signals:
    // After a change to the library has been committed: the items whose
    // row, name, place or texts changed, deleted descendants included.
    void itemsChanged(const QStringList &ids);
    // After a user record under `entryCode` was added or deleted.
    void userEntriesChanged(const QString &entryCode);

private:
    // Runs `write` in one transaction; on commit tells itemsChanged(ids).
    bool inTransaction(const std::function<bool()> &write, const QStringList &ids);
    // The whole tree table's links, as SubtreeRows takes them.
    std::optional<QList<SubtreeRows::Row>> links() const;
    // The rows below `root` as the store holds them now.
    std::optional<SubtreeRows> subtree(const QString &root) const;
    // Deletes the tree rows `rowIds` and the texts of `textOwners`, inside
    // a running transaction.
    bool deleteRows(const QList<qint64> &rowIds, const QStringList &textOwners);

    DBConnection *db;
    Utility ids;
};
