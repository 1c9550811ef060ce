#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One "Item" of a list file, its attributes as written.
struct ListEntry
{
    QString name;
    QString url;
    QString kind; // "typep"
    QString text;
    QString size;
    QString sha256 = {}; // the entry file's SHA-256 digest, where the list gives one
};

// One "root" of a list file with the items that follow it.
struct ListGroup
{
    QString name;
    QString type;
    QList<ListEntry> entries;
};

// Reads the weblog and update list files. Only "root" and "Item" elements
// with a "Name" count, at any depth; everything else is skipped. The files
// come from a server, so reading stops at the first XML error (keeping what
// was read) and at fixed bounds of size and count, with a debug message.
namespace ListReader {

inline constexpr qint64 MaxFileBytes = 32 * 1024 * 1024;
inline constexpr int MaxEntries = 50000;

QList<ListGroup> parse(const QByteArray &xml);
// A missing or unreadable file gives no groups.
QList<ListGroup> read(const QString &fileName);

} // namespace ListReader
