#pragma once

#include <QString>

// Decides whether a file is a library this program can use: a readable
// SQLite file that passes the engine's integrity check and holds both tables
// with the columns the program reads.
class LibraryCheck
{
public:
    // Why `fileName` is not a usable library, or an empty string when it is.
    static QString problem(const QString &fileName);
};
