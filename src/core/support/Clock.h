#pragma once

#include <QDateTime>
#include <memory>

namespace core {

// Where the scheduler and the update read the time, so tests can set the day
// and the minute.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The environment variable that moves the system clock to start at an ISO
// date and time ("2026-12-14T07:59:58"), for tests of whole programs.
inline constexpr const char* kClockStartVariable = "VELT_RELOGIO";

// The system's local time (moved as VELT_RELOGIO asks).
std::unique_ptr<Clock> createSystemClock();

} // namespace core
