#include "core/schedule/MinuteTicker.h"

#include "core/support/Clock.h"

#include <QTimer>

namespace core {
namespace {

QDateTime startOfMinute(const QDateTime& time) {
    QDateTime minute = time;
    minute.setTime(QTime(time.time().hour(), time.time().minute()));
    return minute;
}

// A little after the minute starts, so that a timer firing a few
// milliseconds early still finds the new minute.
constexpr qint64 kMarginMs = 200;

} // namespace

MinuteTicker::MinuteTicker(const Clock& clock, const QString& timerName, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_timer(new QTimer(this)) {
    m_timer->setObjectName(timerName);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    // Re-armed before the minute is handled: a check started by a tick lets
    // the event loop run, and the ticks during it must still come.
    connect(m_timer, &QTimer::timeout, this, [this] {
        arm();
        checkClock();
    });
}

void MinuteTicker::start() {
    m_lastMinute = startOfMinute(m_clock.now());
    arm();
}

void MinuteTicker::stop() {
    m_timer->stop();
}

bool MinuteTicker::isActive() const {
    return m_timer->isActive();
}

void MinuteTicker::arm() {
    const QDateTime now = m_clock.now();
    const qint64 untilNext = now.msecsTo(startOfMinute(now).addSecs(60)) + kMarginMs;
    m_timer->start(int(qBound<qint64>(kMarginMs, untilNext, 60000 + kMarginMs)));
}

void MinuteTicker::checkClock() {
    const QDateTime minute = startOfMinute(m_clock.now());
    if (minute == m_lastMinute)
        return;
    const qint64 passed = m_lastMinute.isValid() ? m_lastMinute.secsTo(minute) / 60 : 1;
    const QDateTime previous = m_lastMinute;
    m_lastMinute = minute;
    if (passed > 1 && passed <= kMinutesMadeUp) {
        for (qint64 i = 1; i < passed; ++i)
            Q_EMIT minuteReached(previous.addSecs(60 * i));
    }
    Q_EMIT minuteReached(minute);
}

} // namespace core
