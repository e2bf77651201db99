#pragma once

#include <QDateTime>
#include <memory>

namespace core {

// Where the scheduler reads the time, so tests can set the day and the minute.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The system's local time.
std::unique_ptr<Clock> createSystemClock();

} // namespace core
