#pragma once

#include "store/BookStore.h"
#include "store/UserEntryRecord.h"

#include <QObject>
#include <QString>
#include <QStringList>

class DBConnection;
class Utility;
struct BookText;

// The one place where the window's pages and the tree reach the library
// file: named operations over bound statements, one transaction around
// every write of more than one statement, and one notice after every
// committed change, which search and the tree follow.
class LibraryAccess : public QObject
{
    Q_OBJECT

public:
    explicit LibraryAccess(DBConnection *db, QObject *parent = nullptr);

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

    // The user's weblog and picture records stored under each of
    // `entryCodes`, in their order, read in one pass over the text table.
    QList<QList<UserEntryRecord::Entry>> userEntries(const QStringList &entryCodes) const;
    QList<UserEntryRecord::Entry> userEntries(const QString &entryCode) const;
    // Adds `record` under `entryCode`; false when the engine refused it.
    bool storeUserEntry(const QString &record, const QString &entryCode);
    // Deletes the one record with `rowid` if it is stored under `entryCode`.
    bool removeUserEntry(qint64 rowid, const QString &entryCode);

    // Stores a pasted book below the user-books node in one transaction and
    // tells itemsChanged() about the book and its sections.
    BookStore::Result storeBook(const Utility &utility, const BookText &book);

    // The engine's message of the last operation that failed.
    QString lastError() const;

signals:
    // After a change to the library has been committed: the items whose
    // row, name or texts changed, deleted descendants included.
    void itemsChanged(const QStringList &ids);
    // After a user record under `entryCode` was added or deleted.
    void userEntriesChanged(const QString &entryCode);

private:
    DBConnection *db;
};
