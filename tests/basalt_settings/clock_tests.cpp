// Timers, readings and the date text.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "basalt/clock.h"
#include "basalt/sm.h"
#include "basalt/testing.h"

namespace {

// Ids are never 0, and 65535 timers get 65535 distinct ids; the one after that reuses the first
// timer's id.
TEST(ClockTimers, IdsAreDistinctAndWrapAfterTheLastOne) {
    std::set<CLOCK_timer_t> ids;
    CLOCK_timer_t first = CLOCK_create_timer(true);
    EXPECT_NE(first, 0);
    ids.insert(first);
    // Starts at 1 because `first` already holds one id, making 65535 in all.
    for (int i = 1; i < 65535; ++i) {
        CLOCK_timer_t id = CLOCK_create_timer(true);
        ASSERT_NE(id, 0);
        ASSERT_TRUE(ids.insert(id).second) << "id " << id << " handed out twice";
    }
    // All 65535 ids are in use: the next timer takes the oldest one's id.
    EXPECT_EQ(CLOCK_create_timer(false), first);
}

// Under the fake clock, the first argument of AdvanceClock moves reading 0 and the second moves
// reading 2. Time advanced before a timer is created does not count toward it.
TEST(ClockTimers, FakeClockReadsCpuAndElapsedSinceStart) {
    basalt_test::UseFakeClock();
    basalt_test::AdvanceClock(1.0, 10.0);
    CLOCK_timer_t running = CLOCK_create_timer(true);
    CLOCK_timer_t stopped = CLOCK_create_timer(false);
    basalt_test::AdvanceClock(0.25, 2.5);

    // Filled with -1 so a reading that writes nothing would be noticed.
    double values[3] = {-1, -1, -1};
    ASSERT_EQ(CLOCK_read_timer(running, CLOCK_READ_SECONDS, values), 0);
    EXPECT_DOUBLE_EQ(values[0], 0.25);
    EXPECT_DOUBLE_EQ(values[2], 2.5);
    ASSERT_EQ(CLOCK_read_timer(stopped, CLOCK_READ_SECONDS, values), 0);
    // A timer created stopped reads zero however far the clock moves.
    EXPECT_DOUBLE_EQ(values[0], 0.0);
    EXPECT_DOUBLE_EQ(values[2], 0.0);

    // Reading does not stop the timer.
    basalt_test::AdvanceClock(0.5, 1.0);
    ASSERT_EQ(CLOCK_read_timer(running, CLOCK_READ_SECONDS, values), 0);
    // The readings add up across advances: 0.25 + 0.5 = 0.75 and 2.5 + 1.0 = 3.5.
    EXPECT_DOUBLE_EQ(values[0], 0.75);
    EXPECT_DOUBLE_EQ(values[2], 3.5);
}

// With the real clock, a 20 ms sleep must show at least 15 ms elapsed, which allows for a coarse
// clock; the 10 s ceiling only catches nonsense. The other two readings are only checked for being
// non-negative.
TEST(ClockTimers, RealClockElapsedGrows) {
    CLOCK_timer_t t = CLOCK_create_timer(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double values[3];
    ASSERT_EQ(CLOCK_read_timer(t, CLOCK_READ_SECONDS, values), 0);
    EXPECT_GE(values[2], 0.015);
    EXPECT_LT(values[2], 10.0);
    EXPECT_GE(values[0], 0.0);
    EXPECT_GE(values[1], 0.0);
}

TEST(ClockTimers, UnknownTimersAndKindsAreReported) {
    basalt_test::ClearReports();
    double values[3] = {5, 5, 5};
    // Id 0 is refused, and the failed read still sets values[0] to zero.
    EXPECT_NE(CLOCK_read_timer(0, CLOCK_READ_SECONDS, values), 0);
    EXPECT_EQ(values[0], 0.0);
    EXPECT_NE(CLOCK_read_timer(60000, CLOCK_READ_SECONDS, values), 0);
    CLOCK_timer_t t = CLOCK_create_timer(true);
    EXPECT_NE(CLOCK_read_timer(t, 1, values), 0);
    EXPECT_NE(CLOCK_read_timer(t, CLOCK_READ_SECONDS, nullptr), 0);
    // Each of the four failed reads (id 0, id 60000, kind 1, null values) adds exactly one report.
    EXPECT_EQ(basalt_test::Reports().size(), 4u);
}

TEST(ClockDate, TextOfADecodedTimeIsAStorageBlock) {
    struct Case {
        CLOCK_decoded_time_t time;
        bool date_only;
        const char *text;
    } cases[] = {
        {{2024, 3, 5, 14, 7, 9}, false, "05-Mar-2024 14:07:09"},
        {{1999, 12, 31, 23, 59, 60}, false, "31-Dec-1999 23:59:60"},
        {{2024, 1, 1, 0, 0, 0}, true, "01-Jan-2024"},
        {{2024, 13, 1, 0, 0, 0}, true, "01-\?\?\?-2024"},
    };
    for (const Case &c : cases) {
        char *text = CLOCK_get_date_string(&c.time, c.date_only);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(SM_validate(text), 0);
        SM_free(text);
    }
}

TEST(ClockDate, LocalTimeAndFixedText) {
    CLOCK_decoded_time_t now;
    ASSERT_EQ(CLOCK_local_decoded_time(&now), 0);
    EXPECT_GE(now.year, 2020);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);

    // A fixed date string replaces the formatted text whatever the time; passing null restores
    // formatting, and a current time then differs from the fixed year-2000 text.
    basalt_test::SetDateString("01-Jan-2000 00:00:00");
    char *text = CLOCK_get_date_string(&now, false);
    EXPECT_STREQ(text, "01-Jan-2000 00:00:00");
    SM_free(text);
    basalt_test::SetDateString(nullptr);
    text = CLOCK_get_date_string(&now, false);
    EXPECT_STRNE(text, "01-Jan-2000 00:00:00");
    SM_free(text);
    // A null time gives a null text.
    EXPECT_EQ(CLOCK_get_date_string(nullptr, false), nullptr);
}

} // namespace
