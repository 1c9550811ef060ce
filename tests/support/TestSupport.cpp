#include "TestSupport.h"

#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "store/Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <future>
#include <memory>

WorkingDir::WorkingDir()
    : previous(QDir::currentPath())
{
    QDir::setCurrent(dir.path());
}

WorkingDir::~WorkingDir()
{
    QDir::setCurrent(previous);
}

QString WorkingDir::path() const
{
    return dir.path();
}

QString WorkingDir::filePath(const QString &name) const
{
    return dir.filePath(name);
}

void WorkingDir::addSamplePictures() const
{
    const QDir source(qEnvironmentVariable("SORVAND_IMAGE_DIR"));
    // QFile::copy makes no folders, so images/ has to exist first.
    QDir(dir.path()).mkpath(QStringLiteral("images"));
    const QStringList files = source.entryList(QDir::Files);
    for (const QString &name : files)
        QFile::copy(source.filePath(name), dir.filePath(QStringLiteral("images/") + name));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // By default a failed check returns from this helper alone; the calling test runs on, already
    // marked as failed.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void seedLibrary(const QString &path)
{
    DBConnection db(path);
    QVERIFY2(Seeding::seedIfNeeded(&db, Utility()), qPrintable(path));
}

QStringList storeContents(DBConnection &db)
{
    QStringList rows;
    const QString tree = TableCodes::TreeTable;
    for (const QString &table : {tree, tree + TableCodes::TextTableSuffix}) {
        // select() answers column by column, and value(1) is the column of names; a table that
        // does not exist has none and is skipped.
        const QStringList names = db.select("PRAGMA table_info(" + table + ");").value(1);
        if (names.isEmpty())
            continue;
        QStringList quoted{"quote(rowid)"};
        for (const QString &name : names)
            quoted.append("quote(" + name + ")");
        const QList<QStringList> all = db.select("SELECT " + quoted.join(',') + " FROM " + table + " ORDER BY rowid;");
        for (int row = 0; row < all.value(0).size(); ++row) {
            QStringList values{table};
            for (const QStringList &column : all)
                values.append(column.value(row));
            rows.append(values.join(QLatin1Char('|')));
        }
    }
    return rows;
}

std::thread holdLock(const QString &path, int milliseconds)
{
    // Shared with the thread, which still runs after this function has returned.
    auto locked = std::make_shared<std::promise<void>>();
    std::future<void> holding = locked->get_future();
    std::thread holder([file = path.toUtf8(), milliseconds, locked] {
        sqlite3 *db = nullptr;
        sqlite3_open(file.constData(), &db);
        sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
        locked->set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    holding.wait();
    return holder;
}

QString startFailure(const QProcess &process)
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const qsizetype open = QDir(QStringLiteral("/proc/self/fd"))
                               .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                               .size();
    return QStringLiteral("%1 did not start: %2 (error %3, state %4; %5 descriptors open of %6)")
        .arg(process.program(), process.errorString())
        .arg(process.error())
        .arg(process.state())
        .arg(open)
        .arg(qulonglong(files.rlim_cur));
}
