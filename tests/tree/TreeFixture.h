#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DBConnection;
class QAbstractItemModel;
class QModelIndex;

// Small libraries written into a real database file, and readings of a
// tree model or the store to compare against.
namespace TreeFixture {

// Each row is "id|name|parent|type|ordering": parent "top", "trash" and
// "books" stand for the top level, the trash and the user-books node; type
// "F" is a folder and "T" a text item; ordering is SQL text (a number,
// NULL, a quoted text...). Text items get a text row "text of <id>".
void writeLibrary(DBConnection &db, const QStringList &rows);
void addRows(DBConnection &db, const QStringList &rows);

// The model's ids in depth-first order, indented by two blanks per level.
QStringList dump(const QAbstractItemModel &model);
// The same listing from one query per folder over the store: the rows and
// order the loader must reproduce, the user-books node last (the trash
// has none).
QStringList expectedByQueries(DBConnection &db, bool trashMode);
// The model index of the name cell of the row whose id is `id`.
QModelIndex indexOfId(const QAbstractItemModel &model, const QString &id);

} // namespace TreeFixture
