#pragma once

class DBConnection;

// One write transaction on a connection. It begins IMMEDIATE, taking the
// write lock first so that a locked library fails before anything is
// chosen or written; it is rolled back on every way out but commit().
class Transaction
{
public:
    explicit Transaction(DBConnection *db);
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // False when the transaction could not begin (no connection, another
    // transaction still open, the library locked); the engine's message is
    // then the connection's last error, and nothing must be written.
    bool began() const;
    // Whether the work is now stored. A failed commit is rolled back all the
    // same when the transaction goes out of scope.
    bool commit();

    // Rolls back whatever transaction is open on `db`. Some failures (a full
    // disk, an I/O error) end the transaction already; a second ROLLBACK
    // would only add a needless error, so none is sent then.
    static void rollBackOpen(DBConnection *db);

private:
    DBConnection *db;
    bool open = false;
};
