#pragma once

class DBConnection;
class Utility;

// Fills a new library from the compiled-in seed script.
class Seeding
{
public:
    static int tableCount(DBConnection *db);
    // Runs the seed script when the database holds fewer than two tables.
    // A script that fails part-way is rolled back, so a database is never
    // left half-filled or with a transaction open; the error stays recorded.
    // Returns false when the tables cannot even be counted (no database, or
    // one that another program keeps locked): such a file is not written.
    // Otherwise adds the lookup indexes the library lacks (addIndexes()).
    static bool seedIfNeeded(DBConnection *db, const Utility &utility);
    // Indexes the columns the program looks rows up by: the tree's id and
    // parent, the text table's item id. Without them every click on a text,
    // every folder opened and every item the search reads again scans a
    // whole table. Created once, on the first opening of a library that
    // lacks them; a file that cannot be written is read without them, and
    // no error is recorded, as nothing is lost but speed.
    static void addIndexes(DBConnection *db);
};
