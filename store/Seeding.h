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
    static bool seedIfNeeded(DBConnection *db, const Utility &utility);
};
