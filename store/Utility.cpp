#include "store/Utility.h"

#include "store/DBConnection.h"

#include <QDateTime>
#include <QFile>
#include <QThread>

#include <cstdlib>

namespace {

QString stampOf(const QDateTime &now)
{
    return now.toString(QStringLiteral("Mddmmss"));
}

bool idTaken(DBConnection *db, const QString &treeTable, const QString &id)
{
    const QString count = db->selectValue(QLatin1String("SELECT count(*) FROM ") + treeTable
                                          + QLatin1String(" WHERE id =") + DBConnection::quote(id)
                                          + QLatin1Char(';'));
    return count.toInt() > 0;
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
