#pragma once

#include "store/EntryKind.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A "Patch" inside a library's "Item": the publisher's rows that turn an
// earlier library into the listed one, its attributes as written. `from` and
// `to` are the digests of the two libraries' publisher rows.
struct ListPatch
{
    QString url;
    QString size;
    QString sha256;
    QString from;
    QString to;
};

// One "Item" of a list file, its attributes as written.
struct ListEntry
{
    QString name;
    QString url;
    EntryKind kind = EntryKind::Unknown; // read from "typep"
    QString text;
    QString size;
    QString sha256 = {}; // the entry file's SHA-256 digest, where the list gives one
    QString typep = {}; // as written, for the log
    // A library's: the digest of its publisher rows, and its patches.
    QString rows = {};
    QList<ListPatch> patches = {};
};

// One "root" of a list file with the items that follow it.
struct ListGroup
{
    QString name;
    QString type;
    QList<ListEntry> entries;
};

// Reads the weblog and update list files. Only "root" and "Item" elements
// with a "Name" count, at any depth, and the "Patch" elements directly
// inside an "Item"; everything else is skipped. The files
// come from a server: a list carries no DTD, so reading stops at one (its
// entities could expand without end), at the first XML error, and at fixed
// bounds of size, characters, elements, depth and entries, keeping what was
// read before.
namespace ListReader {

inline constexpr qint64 MaxFileBytes = 32 * 1024 * 1024;
inline constexpr int MaxEntries = 50000;
// Text and attribute values together, after references are expanded.
inline constexpr qint64 MaxCharacters = MaxFileBytes;
inline constexpr int MaxElements = 4 * MaxEntries;
inline constexpr int MaxDepth = 64;
inline constexpr int MaxPatchesPerEntry = 64;

struct Reading
{
    QList<ListGroup> groups;
    // Why the document was not read to its end as one well-formed list
    // within every bound; empty when it was.
    QString problem;

    bool whole() const { return problem.isEmpty(); }
};

// Reads as far as the document and the bounds allow.
Reading examine(const QByteArray &xml);
// The groups read, with a debug note when the reading stopped early.
QList<ListGroup> parse(const QByteArray &xml);
// The same for a file. A missing or unreadable file gives no groups.
QList<ListGroup> read(const QString &fileName);
// Why a received list file may not replace the current one (unreadable,
// too large, empty, cut short, not a well-formed list up to its end, with
// a DTD or an entity reference, or beyond a bound), or an empty string
// when it may.
QString refusal(const QString &fileName);

} // namespace ListReader
