#include "updater/Updater.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString refused = Updater::refusal(QCoreApplication::arguments());
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "%s\n", refused.toUtf8().constData());
        return Updater::UsageStatus;
    }
    return Updater().run();
}
