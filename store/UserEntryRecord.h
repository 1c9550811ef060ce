#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DBConnection;

// The text stored for a weblog or a picture the user adds: the three typed
// texts as they stand, then a ready-made "Item" element for a list file, all
// joined by the separator. The lists read the first three fields back.
namespace UserEntryRecord {

// Written with an escape so that "??>" is not read as a trigraph.
inline const QString separator = QStringLiteral("<?\?>");

QString weblog(const QString &name, const QString &description, const QString &address);
QString picture(const QString &title, const QString &fileName, const QString &address);

// The three typed texts of a stored record, named as in its "Item" element;
// empty where the record has fewer fields.
struct Entry
{
    // A weblog's name, a picture's title.
    QString name;
    // A weblog's description, a picture's file name.
    QString text;
    QString address;
    // The stored row's own key: records carry no id of their own.
    qint64 rowid = -1;
};

// The typed texts of `record`; a typed text holding the separator shifts the
// fields after it.
Entry entry(const QString &record);

// `value` written so that it stays one well-formed double-quoted XML
// attribute value; characters XML cannot carry at all are left out.
QString attributeValue(const QString &value);

// Adds `record` as a new text row under `entryCode` (the weblog or picture
// code); false when the engine refused it, the connection's lastError() then
// says why.
bool store(DBConnection *db, const QString &record, const QString &entryCode);

// The records stored under `entryCode`, in stored order; none when the
// library cannot be read.
QList<Entry> read(DBConnection *db, const QString &entryCode);
// The same for each of `entryCodes`, in their order, read in one pass over
// the text table.
QList<QList<Entry>> read(DBConnection *db, const QStringList &entryCodes);

// Deletes the one record with `rowid` if it is stored under `entryCode`;
// false when the engine refused, the connection's lastError() then says why.
bool remove(DBConnection *db, qint64 rowid, const QString &entryCode);

} // namespace UserEntryRecord
