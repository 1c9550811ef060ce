#include "store/Utility.h"

#include "store/DBConnection.h"
#include "store/IdSource.h"
#include "store/Statement.h"
#include "store/TableCodes.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <optional>

namespace {

QString stampOf(const QDateTime &now)
{
    return now.toString(QStringLiteral("Mddmmss"));
}

// A failed read counts as taken: an id that might clash is never given.
bool idTaken(Statement &taken, const QString &id)
{
    taken.reset();
    taken.bind(1, id);
    return !taken.next() || taken.integer(0) > 0;
}

// The whole numbers that the two tables hold as an id, a parent or a text
// id, from `from` up to below `to`, ascending; each column is read through
// its index, so a large library costs no more than a small one.
class NumbersInUse
{
public:
    NumbersInUse(DBConnection *db, const QString &treeTable)
        : read(db, query(treeTable))
    {
    }

    // Empty when the tables cannot be read.
    std::optional<QList<qint64>> between(qint64 from, qint64 to)
    {
        read.reset();
        read.bind(1, from);
        read.bind(2, to);
        QList<qint64> numbers;
        while (read.next())
            numbers.append(read.integer(0));
        if (!read.prepared() || read.failed())
            return std::nullopt;
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

private:
    static QString query(const QString &treeTable)
    {
        const QString textTable = treeTable + TableCodes::TextTableSuffix;
        const auto column = [](const QString &name, const QString &table) {
            return QLatin1String("SELECT CAST(") + name + QLatin1String(" AS INTEGER) FROM ") + table
                + QLatin1String(" WHERE ") + name + QLatin1String(" >= ?1 AND ") + name
                + QLatin1String(" < ?2 AND typeof(") + name + QLatin1String(") IN ('integer','real')");
        };
        return column(QStringLiteral("id"), treeTable) + QLatin1String(" UNION ")
            + column(QStringLiteral("Parent_ID"), treeTable) + QLatin1String(" UNION ")
            + column(QStringLiteral("id"), textTable) + QLatin1String(" UNION ")
            + column(QStringLiteral("idText"), textTable) + QLatin1Char(';');
    }

    Statement read;
};

} // namespace

Utility::Utility()
    : ids(&IdSource::system())
{
}

Utility::Utility(IdSource &ids)
    : ids(&ids)
{
}

QString Utility::newId() const
{
    const QDateTime now = ids->now();
    return stampOf(now) + QString::number(ids->draw(now));
}

QString Utility::newId(DBConnection *db, const QString &treeTable) const
{
    Statement taken(db, QLatin1String("SELECT count(*) FROM ") + treeTable + QLatin1String(" WHERE id = ?1;"));
    for (;;) {
        const QString first = newId();
        const QString stamp = first.left(first.size() - 2);
        const int start = first.right(2).toInt() - 10;
        // Walk the 90 numbers of this second from the random one on.
        for (int step = 0; step < 90; ++step) {
            const QString candidate = stamp + QString::number((start + step) % 90 + 10);
            if (!idTaken(taken, candidate))
                return candidate;
        }
        // A library that cannot be read gives no id at all.
        if (taken.failed())
            return QString();
        // Every number of this second is taken: the next second has fresh ones.
        ids->waitForNextSecond();
    }
}

QString Utility::newIdRun(DBConnection *db, const QString &treeTable, int count) const
{
    NumbersInUse numbers(db, treeTable);
    const qint64 length = std::max(count, 1);
    const QDateTime now = ids->now();
    const QString drawn = stampOf(now) + QString::number(ids->draw(now));
    const int start = drawn.right(2).toInt() - 10;
    // Without the hour in it, the stamps of the coming hour are all there are
    // for today; later seconds give fresh ones without waiting for them.
    for (int second = 0; second < 3600; ++second) {
        const QString stamp = second == 0 ? drawn.left(drawn.size() - 2) : stampOf(now.addSecs(second));
        // Every run this second can start holds numbers from here to below `to`.
        const qint64 from = stamp.toLongLong() * 100 + 10;
        const std::optional<QList<qint64>> inUse = numbers.between(from, from + 89 + length);
        // A library that cannot be read gives no id at all.
        if (!inUse)
            return QString();
        const auto runIsFree = [&inUse, length](qint64 first) {
            const auto next = std::lower_bound(inUse->cbegin(), inUse->cend(), first);
            return next == inUse->cend() || *next >= first + length;
        };
        for (int step = 0; step < 90; ++step) {
            const QString candidate = stamp + QString::number((start + step) % 90 + 10);
            if (runIsFree(candidate.toLongLong()))
                return candidate;
        }
    }
    return QString();
}

QStringList Utility::readLines(const QString &path) const
{
    QStringList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    while (!file.atEnd())
        lines.append(QString::fromUtf8(file.readLine()).trimmed());
    return lines;
}
