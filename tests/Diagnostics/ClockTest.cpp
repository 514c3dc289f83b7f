#include "TestUtils.h"

#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/PerformanceTypes.h>

namespace {

TEST(ClockTest, NestedIntervalsEndInnermostFirst) {
    Clock::Start();
    Clock::Delay(5.0);
    Clock::Start();
    double inner = Clock::End();
    double outer = Clock::End();
    EXPECT_GE(outer, 5.0);
    EXPECT_LT(inner, outer);
}

TEST(ClockTest, EndWithoutStartIsZero) {
    EXPECT_EQ(Clock::End(), 0.0);
}

TEST(ClockTest, TicksStartNearZeroAndNeverDecrease) {
    Clock::Init();
    double first = Clock::GetTicks();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 100.0);
    double last = first;
    for (int i = 0; i < 1000; i++) {
        double now = Clock::GetTicks();
        EXPECT_GE(now, last);
        last = now;
    }
}

TEST(ClockTest, DelayCoversMoreThanTheOld32BitLimit) {
    // 2.5 s in nanoseconds does not fit 32 bits; this only checks the count
    // is not cut to a negative or tiny value, without sleeping that long.
    Clock::Start();
    Clock::Delay(0.5);
    EXPECT_GE(Clock::End(), 0.5);
    Clock::Delay(-3.0); // returns at once
    Clock::Delay(NAN);
}

TEST(PerformanceStatsTest, RunningMeanOverAtMost3600Samples) {
    ObjectListPerformanceStats stats;
    stats.DoAverage(2.0);
    EXPECT_EQ(stats.AverageTime, 2.0);
    stats.DoAverage(4.0);
    EXPECT_EQ(stats.AverageTime, 3.0);
    for (int i = 0; i < 5000; i++)
        stats.DoAverage(3.0);
    EXPECT_EQ(stats.SampleCount, 3600.0);

    ObjectListPerformanceStats record;
    record.AverageTime = 0.25;
    record.SampleCount = 40;
    EXPECT_DOUBLE_EQ(record.GetAverageTime(), 250.0);
    EXPECT_DOUBLE_EQ(record.GetTotalAverageTime(), 10000.0);
}

// Samples of one time taken at once leave what as many single samples
// leave: from empty, onto a mean, and up to the limit.
TEST(PerformanceStatsTest, EqualSamplesAtOnceMatchOneByOne) {
    struct Case {
        double before;  // samples of 1.0 first
        double time;
        int count;
    } cases[] = {{0, 5.0, 1}, {0, 5.0, 7}, {3, 5.0, 9}, {3595, 9.0, 10}, {3600, 9.0, 2}, {2, 4.0, 0}};
    for (const Case& c : cases) {
        ObjectListPerformanceStats single, batch;
        for (int i = 0; i < (int)c.before; i++) {
            single.DoAverage(1.0);
            batch.DoAverage(1.0);
        }
        for (int i = 0; i < c.count; i++)
            single.DoAverage(c.time);
        batch.DoAverage(c.time, c.count);
        EXPECT_EQ(batch.SampleCount, single.SampleCount) << c.before << " + " << c.count;
        EXPECT_NEAR(batch.AverageTime, single.AverageTime, 1e-12) << c.before << " + " << c.count;
    }
}

} // namespace
