#pragma once

#include <QString>
#include <QStringList>

class DBConnection;
class Utility;
struct BookText;

// Writes a pasted book below the user-books node: the book folder, then per
// section a text item and its text, in one transaction, so that a failure
// leaves the library exactly as it was.
class BookStore
{
public:
    struct Result
    {
        // False when nothing was stored; the connection's lastError() says why.
        bool stored = false;
        QString bookId;
        // The book and its sections, the items search must read.
        QStringList itemIds;
    };

    static Result store(DBConnection *db, const Utility &utility, const BookText &book);
};
