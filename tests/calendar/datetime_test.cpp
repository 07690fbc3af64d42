/*
 * Tests the calendar helpers: the byte layout of CalendarDate, reading the platform clock, weekday
 * and leap-year arithmetic, conversions between dates and day numbers, day stepping, daylight
 * saving per time zone, conversions between seconds and clock times, and the date and time text.
 * The fixture puts the global date-text settings back to month-first with '/' around every test.
 */
#include "calendar/datetime.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "support/timezone.h"

namespace {

CalendarDate ymd(int y, int m, int d) {
    // Splits the year into century and two-digit year, so 2026 becomes {20, 26, month, day}.
    return CalendarDate{std::int8_t(y / 100), std::int8_t(y % 100), std::int8_t(m), std::int8_t(d)};
}

std::string show(const CalendarDate& d) {
    return std::to_string(fullyear(d)) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

// The date text settings are globals; every test starts from the initial ones.
class DateTime : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Running on both sides keeps settings changed by a failed test from leaking into the next
    // one.
    static void reset() {
        DateOrder = 'M';
        DateSeparator = '/';
    }
};

TEST_F(DateTime, RecordLayoutMatchesTheConfigurationBytes) {
    CalendarDate d = ymd(2026, 12, 10);
    // Reading the raw bytes checks the field order (century, year, month, day) and that there is
    // no padding between fields.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&d);
    EXPECT_EQ(bytes[0], 20);
    EXPECT_EQ(bytes[1], 26);
    EXPECT_EQ(bytes[2], 12);
    EXPECT_EQ(bytes[3], 10);
}

TEST_F(DateTime, TodayAndTimeNowComeFromThePlatformClock) {
    platform::ManualClock clock({1999, 12, 31, 5, 23, 59, 58, 99});
    platform::ScopedClock use(clock);
    EXPECT_EQ(today(), ymd(1999, 12, 31));
    EXPECT_EQ(timenow(), (ClockTime{23, 59, 58}));
    // Two seconds past 23:59:58 rolls over the day, month, year and century at once.
    clock.advance_ms(2000);
    EXPECT_EQ(today(), ymd(2000, 1, 1));
    EXPECT_EQ(timenow(), (ClockTime{0, 0, 0}));
}

TEST_F(DateTime, DayOfWeek) {
    struct Case {
        int y, m, d, want;
    };
    // Weekdays count from 0 for Sunday: 1993-04-04 was a Sunday, and 2000-01-01, a Saturday, gives
    // 6.
    const Case cases[] = {
        {2026, 12, 10, 4}, {2000, 1, 1, 6}, {1993, 4, 4, 0},   {2000, 2, 29, 2},
        {1900, 3, 1, 4},   {2100, 1, 1, 5}, {1996, 12, 31, 2}, {2027, 1, 1, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(dayofweek(ymd(c.y, c.m, c.d)), c.want) << c.y << "-" << c.m << "-" << c.d;
}

TEST_F(DateTime, LeapYearsFollowTheCenturyRule) {
    // isleapyear answers 1 or 0, not a bool.
    EXPECT_EQ(isleapyear(1996), 1);
    EXPECT_EQ(isleapyear(1997), 0);
    EXPECT_EQ(isleapyear(1900), 0);
    EXPECT_EQ(isleapyear(2000), 1);
    EXPECT_EQ(isleapyear(2100), 0);
    EXPECT_EQ(dayofyear(ymd(2000, 12, 31)), 366);
    EXPECT_EQ(dayofyear(ymd(1900, 12, 31)), 365);
    // 31 days of January plus 29 of February put the first of March at day 61 in a leap year and
    // 60 otherwise.
    EXPECT_EQ(dayofyear(ymd(2000, 3, 1)), 61);
    EXPECT_EQ(dayofyear(ymd(1999, 3, 1)), 60);
}

TEST_F(DateTime, YearDayDate) {
    struct Case {
        int y, n;
        CalendarDate want;
    };
    const Case cases[] = {
        {2000, 60, ymd(2000, 2, 29)}, {1999, 60, ymd(1999, 3, 1)},           {2000, 61, ymd(2000, 3, 1)},
        {2000, 59, ymd(2000, 2, 28)}, {2000, 366, ymd(2000, 12, 31)},        {1999, 365, ymd(1999, 12, 31)},
        {1999, 1, ymd(1999, 1, 1)},   {1999, 0, CalendarDate{19, 99, 0, 0}},
    };
    // Day 0 yields month and day 0 with the year kept.
    for (const auto& c : cases)
        EXPECT_EQ(yeardaydate(std::int16_t(c.y), std::int16_t(c.n)), c.want) << c.y << " day " << c.n;
}

TEST_F(DateTime, NextAndPrevDay) {
    struct Case {
        CalendarDate from, next;
    };
    const Case cases[] = {
        {ymd(1996, 12, 31), ymd(1997, 1, 1)}, {ymd(1996, 2, 28), ymd(1996, 2, 29)}, {ymd(1997, 2, 28), ymd(1997, 3, 1)},
        {ymd(2000, 2, 29), ymd(2000, 3, 1)},  {ymd(1999, 12, 31), ymd(2000, 1, 1)}, {ymd(2026, 4, 30), ymd(2026, 5, 1)},
    };
    for (const auto& c : cases) {
        CalendarDate d = c.from;
        nextday(d);
        // Each case steps forward and then back, so both directions are checked across month,
        // leap-day and year ends.
        EXPECT_EQ(d, c.next) << show(c.from);
        prevday(d);
        EXPECT_EQ(d, c.from) << show(c.next);
    }
}

// Walks every day of a span that crosses a century, a 400-year leap day and
// common years: the steps must be inverse, the weekday must advance by one and the
// day number must agree with yeardaydate.
TEST_F(DateTime, DayStepsAreConsistentAcrossYears) {
    CalendarDate d = ymd(1899, 12, 25);
    int weekday = dayofweek(d);
    int steps = 0;
    while (!(d == ymd(2001, 1, 5))) {
        CalendarDate next = d;
        nextday(next);
        // ASSERT stops at the first broken day, so one fault does not report every later day.
        ASSERT_EQ(dayofweek(next), (weekday + 1) % 7) << show(next);
        ASSERT_EQ(yeardaydate(std::int16_t(fullyear(next)), std::int16_t(dayofyear(next))), next) << show(next);
        CalendarDate back = next;
        prevday(back);
        ASSERT_EQ(back, d) << show(next);
        d = next;
        weekday = dayofweek(d);
        ++steps;
    }
    // Seven steps reach 1900-01-01. The 101 years 1900 to 2000 add 365 days each plus 25 leap days
    // (1904 through 2000), and four more steps reach 2001-01-05.
    EXPECT_EQ(steps, 7 + 365 * 101 + 25 + 4);  // 1900 is common, 2000 leap
}

// Daylight saving follows the zone's own rules, so each case names its zone. The 1993
// US rule (first Sunday of April to last Sunday of October) comes back from the tz
// database for the years it held.
TEST_F(DateTime, DaylightSavingFollowsTheTimeZone) {
    struct Case {
        const char* tz;
        int y, m, d, want;
    };
    // Each pair is the day before a change and the day of it, and the day of a change already has
    // the new state. In Sydney summer spans the year's end, so its April pair goes from 1 to 0.
    const Case cases[] = {
        {"America/New_York", 1993, 4, 3, 0},
        {"America/New_York", 1993, 4, 4, 1},
        {"America/New_York", 1993, 10, 30, 1},
        {"America/New_York", 1993, 10, 31, 0},
        {"America/New_York", 1993, 7, 4, 1},
        {"America/New_York", 1993, 12, 10, 0},
        {"America/New_York", 2026, 3, 7, 0},
        {"America/New_York", 2026, 3, 8, 1},
        {"America/New_York", 2026, 10, 31, 1},
        {"America/New_York", 2026, 11, 1, 0},
        {"Europe/Berlin", 2026, 3, 28, 0},
        {"Europe/Berlin", 2026, 3, 29, 1},
        {"Europe/Berlin", 2026, 10, 24, 1},
        {"Europe/Berlin", 2026, 10, 25, 0},
        {"Australia/Sydney", 2026, 4, 4, 1},
        {"Australia/Sydney", 2026, 4, 5, 0},
        {"Australia/Sydney", 2026, 10, 3, 0},
        {"Australia/Sydney", 2026, 10, 4, 1},
        {"UTC", 2026, 7, 1, 0},
        {"UTC", 1993, 7, 1, 0},
    };
    ScopedTimeZone zone("UTC");
    // The zone is set before each isdst call because the answer depends on the zone in force.
    for (const auto& c : cases) {
        ScopedTimeZone::set(c.tz);
        EXPECT_EQ(isdst(ymd(c.y, c.m, c.d)), c.want) << c.tz << " " << c.y << "-" << c.m << "-" << c.d;
    }
    ScopedTimeZone::set("America/New_York");
    EXPECT_EQ(isdst(CalendarDate{20, 26, 13, 1}), 0);  // a damaged month is not summer
}

TEST_F(DateTime, SecondsAndClockTimes) {
    // The hour carries the sign of the whole value: -3661 seconds is {-1, 1, 1}, and timetosec(-5,
    // 30, 0) is -(5*3600 + 30*60). Hours do not wrap at a day: 90000 seconds is 25:00:00.
    EXPECT_EQ(sectotime(-3661), (ClockTime{-1, 1, 1}));
    EXPECT_EQ(sectotime(86399), (ClockTime{23, 59, 59}));
    EXPECT_EQ(sectotime(0), (ClockTime{0, 0, 0}));
    EXPECT_EQ(sectotime(27446), (ClockTime{7, 37, 26}));
    EXPECT_EQ(sectotime(90000), (ClockTime{25, 0, 0}));
    EXPECT_EQ(timetosec(-5, 30, 0), -19800);
    EXPECT_EQ(timetosec(0, -30, 0), -1800);
    EXPECT_EQ(timetosec(0, 30, 0), 1800);
    EXPECT_EQ(timetosec(35, 0, 0) / 60, 2100);
    // 180*3600 + 3599 = 651599, which is more than 16 bits hold.
    EXPECT_EQ(timetosec(180, 59, 59), 651599);
    EXPECT_EQ(timetosec(-1, 1, 1), -3661);
}

TEST_F(DateTime, DateTextOrdersAndSeparators) {
    struct Case {
        char order, sep;
        CalendarDate date;
        const char* want;
    };
    // 'M', 'D' and 'Y' put month, day or year first. The unknown 'X' gives year-month-day. A
    // negative field prints as "**".
    const Case cases[] = {
        {'M', '/', ymd(2026, 12, 10), "12/10/26"},
        {'D', '.', ymd(2026, 12, 10), "10.12.26"},
        {'Y', '/', ymd(2026, 12, 10), "26/12/10"},
        {'X', '-', ymd(2001, 2, 3), "01-02-03"},
        {'M', '/', CalendarDate{}, "00/00/00"},
        {'M', '/', CalendarDate{20, -1, 5, -1}, "05/**/**"},
        {'D', '/', CalendarDate{20, 7, -1, 9}, "09/**/07"},
    };
    for (const auto& c : cases) {
        DateOrder = c.order;
        DateSeparator = c.sep;
        EXPECT_EQ(datetext(c.date), c.want) << c.order << c.sep;
    }
}

TEST_F(DateTime, DateTextOfADamagedRecordStaysEightCharacters) {
    // An out-of-range field still takes two characters: day 100 shows as 00 and year 127 as 27.
    EXPECT_EQ(datetext(CalendarDate{20, 127, -128, 100}), "28/00/27");
}

TEST_F(DateTime, TimeTextTwelveHourClock) {
    struct Case {
        ClockTime t;
        const char* want;
    };
    const Case cases[] = {
        {{0, 5, 9}, "12:05:09 AM"},    {{12, 0, 0}, "12:00:00 PM"}, {{23, 59, 59}, "11:59:59 PM"},
        {{11, 59, 59}, "11:59:59 AM"}, {{13, 1, 2}, "01:01:02 PM"}, {{7, 37, 26}, "07:37:26 AM"},
    };
    for (const auto& c : cases) EXPECT_EQ(timetext(c.t), c.want) << c.want;
}

TEST_F(DateTime, TextBuffersAreReusedByTheNextCall) {
    // datetext returns a view of a buffer that the next call overwrites, so the copy must be made
    // before that call; the old view then shows the new text.
    std::string_view first = datetext(ymd(2026, 1, 2));
    std::string kept(first);
    datetext(ymd(2027, 3, 4));
    EXPECT_EQ(kept, "01/02/26");
    EXPECT_EQ(first, "03/04/27");
}

}  // namespace
