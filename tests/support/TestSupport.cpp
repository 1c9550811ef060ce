#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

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
