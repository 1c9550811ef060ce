#include "store/Utility.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"

#include <QDateTime>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace {

QString stampOf(const QDateTime &now)
{
    return now.toString(QStringLiteral("Mddmmss"));
}

bool idTaken(DBConnection *db, const QString &treeTable, const QString &id)
{
    const QString count = db->selectValue(QLatin1String("SELECT count(*) FROM ") + treeTable
                                          + QLatin1String(" WHERE id =") + DBConnection::quote(id) + QLatin1Char(';'));
    return count.toInt() > 0;
}

// Every whole number the two tables hold as an id, a parent or a text id,
// ascending. One read, so a long search for a free run costs no queries.
QList<qint64> numbersInUse(DBConnection *db, const QString &treeTable)
{
    const QString textTable = treeTable + TableCodes::TextTableSuffix;
    const auto column = [](const QString &name, const QString &table) {
        return QLatin1String("SELECT CAST(") + name + QLatin1String(" AS INTEGER) FROM ") + table
            + QLatin1String(" WHERE typeof(") + name + QLatin1String(") IN ('integer','real')");
    };
    const QString sql = column(QStringLiteral("id"), treeTable) + QLatin1String(" UNION ")
        + column(QStringLiteral("Parent_ID"), treeTable) + QLatin1String(" UNION ")
        + column(QStringLiteral("id"), textTable) + QLatin1String(" UNION ")
        + column(QStringLiteral("idText"), textTable) + QLatin1Char(';');
    QList<qint64> numbers;
    const QList<QStringList> result = db->select(sql);
    if (result.isEmpty())
        return numbers;
    numbers.reserve(result.first().size());
    for (const QString &value : result.first())
        numbers.append(value.toLongLong());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

QString Utility::newId() const
{
    const QDateTime now = QDateTime::currentDateTime();
    std::srand(static_cast<unsigned>(now.time().msec()));
    return stampOf(now) + QString::number(std::rand() % 90 + 10);
}

QString Utility::newId(DBConnection *db, const QString &treeTable) const
{
    for (;;) {
        const QString first = newId();
        const QString stamp = first.left(first.size() - 2);
        const int start = first.right(2).toInt() - 10;
        // Walk the 90 numbers of this second from the random one on.
        for (int step = 0; step < 90; ++step) {
            const QString candidate = stamp + QString::number((start + step) % 90 + 10);
            if (!idTaken(db, treeTable, candidate))
                return candidate;
        }
        // Every number of this second is taken: the next second has fresh ones.
        QThread::msleep(1000 - QTime::currentTime().msec());
    }
}

QString Utility::newIdRun(DBConnection *db, const QString &treeTable, int count) const
{
    const QList<qint64> inUse = numbersInUse(db, treeTable);
    const qint64 length = std::max(count, 1);
    const auto runIsFree = [&inUse, length](qint64 first) {
        const auto next = std::lower_bound(inUse.cbegin(), inUse.cend(), first);
        return next == inUse.cend() || *next >= first + length;
    };
    const QString drawn = newId();
    const QDateTime now = QDateTime::currentDateTime();
    const int start = drawn.right(2).toInt() - 10;
    // Without the hour in it, the stamps of the coming hour are all there are
    // for today; later seconds give fresh ones without waiting for them.
    for (int second = 0; second < 3600; ++second) {
        const QString stamp = second == 0 ? drawn.left(drawn.size() - 2) : stampOf(now.addSecs(second));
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
