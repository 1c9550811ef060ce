#include "store/Ordering.h"

#include "store/Statement.h"

#include <cmath>
#include <limits>

qint64 Ordering::next(DBConnection *db, const QString &treeTable, const QString &parentId)
{
    // SQLite ranks any text above every number, so a plain max() would let a
    // typed word hide the numbers.
    Statement largest(db,
                      QLatin1String("SELECT max(ordering) FROM ") + treeTable
                          + QLatin1String(" WHERE Parent_ID = ?1 AND typeof(ordering) IN ('integer', 'real');"));
    largest.bind(1, parentId);
    return after(largest.next() ? largest.text(0) : QString());
}

qint64 Ordering::after(const QString &largest)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    bool whole = false;
    qint64 value = largest.toLongLong(&whole);
    if (!whole) {
        bool number = false;
        const double real = std::floor(largest.toDouble(&number));
        if (!number || std::isnan(real))
            return 1;
        // 2^63 is the first double above every qint64: converting from it or
        // beyond would be undefined.
        if (real >= 9223372036854775808.0)
            value = most;
        else if (real < -9223372036854775808.0)
            value = least;
        else
            value = qint64(real);
    }
    return value == most ? value : value + 1;
}
