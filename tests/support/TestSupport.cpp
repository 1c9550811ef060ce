#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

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

void answerNextModal(const std::function<void(QWidget *)> &answer)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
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
