#include "store/IdSource.h"

#include <QThread>
#include <QTime>

#include <cstdlib>

namespace {

class SystemIds : public IdSource
{
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }

    int draw(const QDateTime &stamped) override
    {
        std::srand(static_cast<unsigned>(stamped.time().msec()));
        return std::rand() % 90 + 10;
    }

    void waitForNextSecond() override { QThread::msleep(1000 - QTime::currentTime().msec()); }
};

} // namespace

IdSource &IdSource::system()
{
    static SystemIds ids;
    return ids;
}
