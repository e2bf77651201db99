#include "core/schedule/MinuteTicker.h"

#include "core/support/Clock.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

class FixedClock : public core::Clock {
public:
    QDateTime now() const override { return time; }
    QDateTime time{QDate(2026, 12, 14), QTime(7, 58, 30)};
};

class MinuteTickerTest : public ::testing::Test {
protected:
    MinuteTickerTest() {
        QObject::connect(&ticker, &core::MinuteTicker::minuteReached,
                         [this](const QDateTime& minute) { ticks.append(minute.time()); });
        ticker.checkClock();
        ticks.clear();
    }

    void at(const QTime& time) {
        clock.time.setTime(time);
        ticker.checkClock();
    }

    FixedClock clock;
    core::MinuteTicker ticker{clock, QStringLiteral("TimerAg")};
    QList<QTime> ticks;
};

TEST_F(MinuteTickerTest, EveryMinuteTicksOnceWhenTheTimerIsLateOrEarly) {
    at(QTime(7, 58, 59));   // still the same minute
    at(QTime(7, 59, 0, 5)); // on time
    at(QTime(8, 0, 58));    // late within the minute
    at(QTime(8, 0, 59));    // a second tick in the same minute
    EXPECT_EQ(ticks, (QList<QTime>{QTime(7, 59), QTime(8, 0)}));
}

TEST_F(MinuteTickerTest, AMinutePassedOverStillGetsItsTick) {
    at(QTime(7, 59, 1));
    at(QTime(8, 1, 2)); // the loop was held up across 08:00
    EXPECT_EQ(ticks, (QList<QTime>{QTime(7, 59), QTime(8, 0), QTime(8, 1)}));
}

TEST_F(MinuteTickerTest, ALongGapIsNotMadeUp) {
    at(QTime(9, 0, 1)); // the machine slept for an hour
    EXPECT_EQ(ticks, QList<QTime>{QTime(9, 0)});
}

} // namespace
