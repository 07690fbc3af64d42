/*
 * Tests the platform clock with a fake clock that ScopedClock installs for as long as it lives.
 * now() reads whichever clock is installed, set_time_of_day adds an offset that keeps running,
 * ticks() counts about 18.2 per second while delay_ms advances the fake, and the real clock
 * returns when the scope ends.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

using platform::DateTime;

class ClockTest : public ::testing::Test {
  protected:
    platform::ManualClock fake{DateTime{2026, 12, 10, 4, 8, 30, 15, 0}};
    platform::ScopedClock scope{fake};
    // set_time_of_day leaves its offset in place, so each test clears it to keep later tests
    // unaffected.
    void TearDown() override { platform::set_time_offset_ms(0); }
};

TEST_F(ClockTest, NowReadsTheInstalledClock) {
    const DateTime t = platform::now();
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 10);
    EXPECT_EQ(t.weekday, 4);
    EXPECT_EQ(t.hour, 8);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 15);
    // 8:30:15.00 plus 1250 ms reads 8:30:16.25.
    fake.advance_ms(1250);
    EXPECT_EQ(platform::now().second, 16);
    EXPECT_EQ(platform::now().hundredths, 25);
}

TEST_F(ClockTest, SetTimeOfDayIsAnOffsetThatKeepsRunning) {
    struct Case {
        int h, m, s;
    };
    for (const Case c : {Case{23, 59, 50}, Case{0, 0, 0}, Case{8, 30, 15}, Case{6, 5, 4}}) {
        platform::set_time_of_day(c.h, c.m, c.s);
        DateTime t = platform::now();
        EXPECT_EQ(t.hour * 3600 + t.minute * 60 + t.second, c.h * 3600 + c.m * 60 + c.s);
        EXPECT_EQ(t.hundredths, 0);
    }
    // The offset stays: time runs on from the set time, across midnight into the next day.
    platform::set_time_of_day(23, 59, 50);
    // 23:59:50 plus 15 s becomes 00:00:05 on day 11.
    fake.advance_ms(15000);
    const DateTime t = platform::now();
    EXPECT_EQ(t.day, 11);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.second, 5);
    // The fake's own wall time still reads hour 8, since only the offset changed.
    EXPECT_EQ(fake.local_time(fake.wall_ms() / 1000).hour, 8) << "the system clock is not set";
}

TEST_F(ClockTest, TicksAndDelays) {
    const std::uint32_t t0 = platform::ticks();
    platform::delay_ms(1000);  // the fake clock advances instead of sleeping
    // 1 s gives 18.2 ticks, read as 18 whole ones.
    EXPECT_EQ(platform::ticks() - t0, 18u);
    platform::delay_ms(10000);
    EXPECT_EQ(platform::ticks() - t0, 200u);  // 11 s x 18.2
}

TEST(SystemClock, IsRestoredWhenTheScopeEnds) {
    {
        platform::ManualClock fake{DateTime{1999, 1, 2, 6, 0, 0, 0, 0}};
        platform::ScopedClock scope{fake};
        EXPECT_EQ(platform::now().year, 1999);
    }
    // With the scope gone, the system clock is back.
    EXPECT_GE(platform::now().year, 2024);
    const std::int64_t a = platform::monotonic_ms();
    EXPECT_GE(platform::monotonic_ms(), a);
}

}  // namespace
