#pragma once

#include <QDateTime>

// Where new row ids come from: the local time they are stamped with and a
// number from 10 to 99 drawn for each. The process's clock and generator
// serve the program; a test puts in a source whose clock and numbers it fixes.
class IdSource
{
public:
    virtual ~IdSource() = default;

    virtual QDateTime now() = 0;
    // A number from 10 to 99 for an id stamped at `stamped`.
    virtual int draw(const QDateTime &stamped) = 0;
    // Returns once now() has reached the next second.
    virtual void waitForNextSecond() = 0;

    // The local clock, and the process's generator seeded with the current
    // millisecond for every draw.
    static IdSource &system();
};
