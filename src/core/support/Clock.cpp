#include "core/support/Clock.h"

namespace core {
namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// The system's time moved to start at a given moment, for tests of whole
// programs (the schedule's service) that must reach a slot soon.
class ShiftedClock : public Clock {
public:
    explicit ShiftedClock(const QDateTime& start)
        : m_shift(QDateTime::currentDateTime().msecsTo(start)) {}
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(m_shift); }

private:
    qint64 m_shift;
};

} // namespace

std::unique_ptr<Clock> createSystemClock() {
    const QDateTime start =
        QDateTime::fromString(qEnvironmentVariable(kClockStartVariable), Qt::ISODate);
    if (start.isValid())
        return std::make_unique<ShiftedClock>(start);
    return std::make_unique<SystemClock>();
}

} // namespace core
