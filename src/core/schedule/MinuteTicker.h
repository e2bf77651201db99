#pragma once

#include <QDateTime>
#include <QObject>

class QTimer;

namespace core {

class Clock;

// A tick for every minute of the clock. The timer is re-armed for the start
// of each next minute, so it never drifts across a minute; a minute passed
// over while the program was held up (a busy event loop) still gets its tick,
// late. A longer gap (the machine asleep, the clock set forward) is not made
// up: its minutes are gone.
class MinuteTicker : public QObject {
    Q_OBJECT
public:
    // The timer is named timerName, so it can be found among the window's
    // children.
    MinuteTicker(const Clock& clock, const QString& timerName, QObject* parent = nullptr);

    void start();
    void stop();
    bool isActive() const;

    // Looks at the clock and ticks the minutes reached since the last tick;
    // the timer calls it, tests may too.
    void checkClock();

    static constexpr int kMinutesMadeUp = 5;

Q_SIGNALS:
    void minuteReached(const QDateTime& minute);

private:
    void arm();

    const Clock& m_clock;
    QTimer* m_timer;
    QDateTime m_lastMinute;
};

} // namespace core
