#pragma once

#include <QString>

class LibraryAccess;

// Where a stored text stands, as a reader cites it: «کتاب › بخش › عنوان»,
// the book (the topmost folder above it), the folder that holds it and its
// own name; a text directly in its book gives «کتاب › عنوان».
namespace TextReference {

inline const QString Separator = QStringLiteral(" › ");

// Empty when the library holds no node `id`.
QString of(const LibraryAccess *library, const QString &id);

} // namespace TextReference
