#pragma once

#include <QStringList>

class DBConnection;

// Runs the statements of `batch` in order inside one transaction. The
// first failure rolls the whole batch back, so a purge never stops half
// done. Returns whether the batch was committed.
bool execTransaction(DBConnection *db, const QStringList &batch);
