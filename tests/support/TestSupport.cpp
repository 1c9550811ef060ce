#include "TestSupport.h"

#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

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
    QDir(dir.path()).mkpath(QStringLiteral("images"));
    const QStringList files = source.entryList(QDir::Files);
    for (const QString &name : files)
        QFile::copy(source.filePath(name), dir.filePath(QStringLiteral("images/") + name));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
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

std::thread holdLock(const QString &path, int milliseconds)
{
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
