#pragma once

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
// The fields of a stored record, empty ones kept; a typed text holding the
// separator shifts the fields after it.
inline QStringList fields(const QString &record)
{
    return record.split(separator);
}
QString picture(const QString &title, const QString &fileName, const QString &address);

// `value` written so that it stays one well-formed double-quoted XML
// attribute value; characters XML cannot carry at all are left out.
QString attributeValue(const QString &value);

// Adds `record` as a new text row under `entryCode` (the weblog or picture
// code); false when the engine refused it, its message then in db->errors.
bool store(DBConnection *db, const QString &record, const QString &entryCode);

} // namespace UserEntryRecord
