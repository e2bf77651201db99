/*
 * Supplies the real clock: the scheduler's time read as the system's local date and time.
 */
#include "core/schedule/Clock.h"

namespace core {
namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

std::unique_ptr<Clock> createSystemClock() {
    return std::make_unique<SystemClock>();
}

} // namespace core
