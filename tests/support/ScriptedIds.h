#pragma once

#include "store/IdSource.h"

#include <QDateTime>
#include <QList>

// New ids as a test fixes them: a clock that stands still until an id
// source waits for the next second, and the numbers drawn in the order
// given. Past the given numbers it counts on from the last one (99 wraps to
// 10), so a walk that keeps drawing ends instead of repeating for ever.
class ScriptedIds : public IdSource
{
public:
    ScriptedIds(const QDateTime &clock, const QList<int> &draws)
        : clock(clock)
        , draws(draws)
    {
    }

    QDateTime now() override { return clock; }
    int draw(const QDateTime &) override
    {
        const int drawn = next < draws.size() ? draws.at(next) : (last - 10 + 1) % 90 + 10;
        ++next;
        last = drawn;
        return drawn;
    }
    void waitForNextSecond() override { clock = clock.addSecs(1); }

    // How many numbers have been drawn.
    int drawn() const { return next; }

private:
    QDateTime clock;
    QList<int> draws;
    int next = 0;
    int last = 9;
};
