/*
 * Checks the sun calculations: `sunevents` turns a date, a latitude and longitude in minutes of
 * arc, and a GMT offset in minutes into eight seconds-of-day values, with -1 for an event that
 * does not happen. `suncodeindex` finds a two-letter code, and `putlocation`/`getlocation` convert
 * a location to bytes and back. `suntimes` reads the manual clock and the scoped time zone, then
 * fills the globals `SunDate`, `SunTimes` and `SunDaylight`. `sundatetext` and `suntimekind` read
 * those globals, so each test calls `suntimes` before asking for them.
 */
#include "calendar/sun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "support/timezone.h"

namespace {

// The year is split into century and two-digit year, so 2026 becomes {20, 26, m, d}, which is how
// `CalendarDate` holds it.
CalendarDate ymd(int y, int m, int d) {
    return CalendarDate{std::int8_t(y / 100), std::int8_t(y % 100), std::int8_t(m), std::int8_t(d)};
}

using Results = std::array<std::int32_t, SunEventCount>;

TEST(SunEvents, ReferenceValues) {
    struct Case {
        const char* what;
        CalendarDate date;
        int latitude, longitude, offset;
        Results want;  // SR CD ND AD SS CK NK AK
    };
    // Angles are in minutes of arc, so 2100 is 35 degrees and 4200 is 70 degrees, matching the
    // case names. A positive longitude is west (5100 is 85W), and -300 is five hours behind GMT.
    const Case cases[] = {
        {"35N 85W winter",
         ymd(2026, 12, 10),
         2100,
         5100,
         -300,
         {27416, 25734, 23841, 21995, 62912, 64594, 66488, 68334}},
        {"40N45 73W58 midsummer",
         ymd(2026, 6, 21),
         40 * 60 + 45,
         73 * 60 + 58,
         -300,
         {15875, 13867, 11304, 8274, 70235, 72242, 74805, 77836}},
        {"70N polar night", ymd(2026, 12, 21), 4200, 0, 0, {-1, 35655, 29130, 24330, -1, 50500, 57026, 61826}},
        {"70N midnight sun", ymd(2026, 6, 21), 4200, 0, 0, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"north pole", ymd(2026, 3, 25), 90 * 60, 0, 0, {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    // The whole array is compared at once, so an event out of place fails the case as well as a
    // wrong time.
    for (const auto& c : cases)
        EXPECT_EQ(sunevents(c.date, std::int16_t(c.latitude), std::int16_t(c.longitude), std::int16_t(c.offset)),
                  c.want)
            << c.what;
}

TEST(SunEvents, ResultsStayWithinTheDay) {
    // East of Greenwich, south of the equator and with large offsets every time must
    // still be brought onto the local clock.
    const int latitudes[] = {-3000, -600, 0, 1800, 3300};
    // Negative longitudes lie east of Greenwich, and the range runs past 180 degrees (10800) both
    // ways.
    const int longitudes[] = {-10800, -1800, 0, 4500, 10700};
    // 780 minutes is 13 hours and -720 is -12 hours, the widest offsets tried.
    const int offsets[] = {-720, -330, 0, 345, 780};
    for (int lat : latitudes)
        for (int lon : longitudes)
            for (int off : offsets)
                for (int v : sunevents(ymd(2027, 3, 20), std::int16_t(lat), std::int16_t(lon), std::int16_t(off))) {
                    // Every event is checked, including any -1 for a missing event, so in these
                    // cases every event must occur and fall on the local clock.
                    EXPECT_GE(v, 0) << lat << " " << lon << " " << off;
                    EXPECT_LT(v, 86400) << lat << " " << lon << " " << off;
                }
}

TEST(SunEvents, OffsetShiftsEveryEvent) {
    // Half-hour offsets count: -330 minutes is 30 minutes earlier than -300.
    Results a = sunevents(ymd(2026, 12, 10), 2100, 5100, -300);
    Results b = sunevents(ymd(2026, 12, 10), 2100, 5100, -330);
    // 30 minutes is 1800 seconds; the tolerance of 2 seconds allows for small differences in the
    // calculation between the two offsets.
    for (int i = 0; i < SunEventCount; ++i) EXPECT_NEAR(a[i] - b[i], 1800, 2) << i;
}

TEST(SunCodes, IndexOfEachCode) {
    // Code i starts at character 3*i of `SunCodes`, because each code is followed by one
    // separator. That is why "R " and " C", which straddle a separator, must not match.
    for (int i = 0; i < SunEventCount; ++i) EXPECT_EQ(suncodeindex(SunCodes.substr(std::size_t(i) * 3, 2)), i);
    EXPECT_EQ(suncodeindex("SS"), 4);
    EXPECT_EQ(suncodeindex("AK"), 7);
    // Fragments across the blanks of the code list are not codes.
    EXPECT_EQ(suncodeindex("R "), -1);
    EXPECT_EQ(suncodeindex(" C"), -1);
    EXPECT_EQ(suncodeindex("sr"), -1);
    EXPECT_EQ(suncodeindex("S"), -1);
}

TEST(Location, BytesAreLittleEndianInConfigurationOrder) {
    LocationData l;
    l.latitude = -2100;
    l.longitude = 5100;
    l.gmtOffset = -360;
    l.riseAdjust = 15;
    l.setAdjust = -15;
    l.advanceDays = 300;
    l.dstFlag = 'Y';
    std::array<std::uint8_t, LocationDataSize> bytes{};
    // Each numeric field is written as two bytes, low byte first, in the order the fields are set
    // above, with the flag as the last byte. The round trip below must give back an equal
    // `LocationData`.
    putlocation(l, bytes.data());
    const std::array<std::uint8_t, LocationDataSize> want = {0xCC, 0xF7, 0xEC, 0x13, 0x98, 0xFE, 0x0F,
                                                             0x00, 0xF1, 0xFF, 0x2C, 0x01, 'Y'};
    EXPECT_EQ(bytes, want);
    EXPECT_EQ(getlocation(bytes.data()), l);
}

class SunTimesTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so `zone_` and `clock_` exist before `use_` points
    // the program's clock at `clock_`; `use_` undoes this when it is destroyed.
    SunTimesTest() : use_(clock_) {}
    void SetUp() override {
        // `DateOrder` and `DateSeparator` are globals that `sundatetext` reads, giving 12/10/26.
        // `TearDown` puts them back because other tests share them.
        DateOrder = 'M';
        DateSeparator = '/';
        at(2026, 12, 10);
        loc_.latitude = 2100;
        loc_.longitude = 5100;
        loc_.gmtOffset = -300;
        loc_.dstFlag = 'N';
    }
    void TearDown() override {
        DateOrder = 'M';
        DateSeparator = '/';
    }
    void at(int y, int m, int d) { clock_.set({y, m, d, 0, 9, 30, 0, 0}); }
    static std::string text(int i) { return std::string(suneventtext(i)); }

    // Daylight saving comes from the zone: each test names its own.
    ScopedTimeZone zone_{"UTC"};
    platform::ManualClock clock_;
    platform::ScopedClock use_;
    LocationData loc_;
};

TEST_F(SunTimesTest, TextsAndTimesForTheAcceptanceLocation) {
    // `suntimes` returns the clock's date itself; `SunDate` is that date moved by `advanceDays`,
    // here zero.
    EXPECT_EQ(suntimes(loc_), ymd(2026, 12, 10));
    EXPECT_EQ(SunDate, ymd(2026, 12, 10));
    EXPECT_EQ(sundatetext(), "12/10/26");
    EXPECT_EQ(suntimekind(), "Standard Time");
    EXPECT_EQ(SunTimes[0], (ClockTime{7, 37, 26}));  // 27416 s + 30 s
    const char* want[] = {"07:37 AM", "07:09 AM", "06:37 AM", "06:07 AM",
                          "05:29 PM", "05:57 PM", "06:28 PM", "06:59 PM"};
    for (int i = 0; i < SunEventCount; ++i) EXPECT_EQ(text(i), want[i]) << i;
}

// The answer Time Set stored plays no part: the system's zone decides, for the day the
// sun times are for (the advance days included), and then every event is an hour later.
TEST_F(SunTimesTest, DaylightSavingComesFromTheZoneForTheSunDate) {
    struct Case {
        const char* zone;
        int y, m, d, advance;
        char stored;
        bool daylight;
    };
    const Case cases[] = {
        {"America/Chicago", 2026, 12, 10, 0, 'Y', false}, {"America/Chicago", 2026, 7, 15, 0, 'N', true},
        {"America/Chicago", 2026, 3, 7, 0, 'N', false},   {"America/Chicago", 2026, 3, 7, 1, 'N', true},
        {"America/Chicago", 2026, 11, 1, -1, 'N', true},  {"UTC", 2026, 7, 15, 0, 'Y', false},
        {"Australia/Sydney", 2026, 12, 10, 0, 'N', true},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.zone) + " " + std::to_string(c.m) + "/" + std::to_string(c.d) + " +" +
                                 std::to_string(c.advance);
        // Standard times are first taken under UTC. The same date is then recomputed under the
        // case's zone and stored flag, and the hours are compared one event at a time.
        at(c.y, c.m, c.d);
        loc_.advanceDays = std::int16_t(c.advance);
        ScopedTimeZone::set("UTC");
        suntimes(loc_);
        const auto standard = SunTimes;
        ScopedTimeZone::set(c.zone);
        loc_.dstFlag = c.stored;
        suntimes(loc_);
        EXPECT_EQ(suntimekind(), c.daylight ? "Daylight Time" : "Standard Time") << name;
        EXPECT_EQ(SunDaylight, c.daylight) << name;
        for (int i = 0; i < SunEventCount; ++i) {
            EXPECT_EQ(SunTimes[i].hour, standard[i].hour + (c.daylight ? 1 : 0)) << name << " " << i;
            EXPECT_EQ(SunTimes[i].minute, standard[i].minute) << name << " " << i;
        }
    }
    ScopedTimeZone::set("UTC");
    at(2026, 7, 15);
    loc_.advanceDays = 0;
    // Under UTC, `timekindof` gives standard time even for a July date.
    EXPECT_EQ(timekindof(SunDate), "Standard Time");
    // Adding one day to the last day of 2026 carries into both the month and the year.
    EXPECT_EQ(sundate(ymd(2026, 12, 31), 1), ymd(2027, 1, 1));
}

TEST_F(SunTimesTest, AdjustmentsApplyToTheirHalfOnly) {
    suntimes(loc_);
    const auto plain = SunTimes;
    loc_.riseAdjust = -15;
    suntimes(loc_);
    for (int i = 0; i < SunEventCount; ++i) {
        const int moved = (SunTimes[i].hour * 60 + SunTimes[i].minute) - (plain[i].hour * 60 + plain[i].minute);
        // Events 0 to 3 (the rise and dawn half) follow `riseAdjust`; events 4 to 7 stay where
        // they were.
        EXPECT_EQ(moved, i <= 3 ? -15 : 0) << i;
    }
    EXPECT_EQ(text(0), "07:22 AM");
    loc_.riseAdjust = 0;
    loc_.setAdjust = 61;
    suntimes(loc_);
    EXPECT_EQ(text(0), "07:37 AM");
    // Sunset at 05:29 PM plus 61 minutes carries into the next hour, giving 06:30 PM, while
    // sunrise is back at 07:37 AM.
    EXPECT_EQ(text(4), "06:30 PM");
}

TEST_F(SunTimesTest, AdjustedTimesPastEitherEndOfTheDayStayOnTheClock) {
    loc_.setAdjust = 420;    // sunset 17:29 + 7 h = 00:29
    loc_.riseAdjust = -480;  // sunrise 07:37 - 8 h = 23:37
    suntimes(loc_);
    // Times wrap around the 24-hour clock instead of going past it, so 17:29 plus seven hours
    // shows as 00:29.
    EXPECT_EQ(SunTimes[4].hour, 0);
    EXPECT_EQ(SunTimes[4].minute, 29);
    EXPECT_EQ(text(4), "12:29 AM");
    EXPECT_EQ(SunTimes[0].hour, 23);
    EXPECT_EQ(SunTimes[0].minute, 37);
    EXPECT_EQ(text(0), "11:37 PM");
}

TEST_F(SunTimesTest, EventsThatDoNotOccurAreMarkedAndBlank) {
    at(2026, 12, 21);
    loc_.latitude = 4200;
    loc_.longitude = 0;
    loc_.gmtOffset = 0;
    suntimes(loc_);
    // A missing event is marked by an hour of -1, and its text is eight blanks, as wide as "07:37
    // AM".
    EXPECT_EQ(SunTimes[0].hour, -1);
    EXPECT_EQ(SunTimes[4].hour, -1);
    EXPECT_EQ(text(0), "        ");
    EXPECT_EQ(text(4), "        ");
    EXPECT_EQ(SunTimes[1], sectotime(35655 + 30));
    EXPECT_EQ(SunTimes[5], sectotime(50500 + 30));
    // 35655 plus 30 seconds is 35685 s, which is 9 h 54 min 45 s, so the text shows 09:54 AM.
    EXPECT_EQ(text(1), "09:54 AM");
}

TEST_F(SunTimesTest, AdvanceDaysMoveTheSunDate) {
    struct Case {
        int y, m, d, advance;
        CalendarDate want;
        const char* text;
    };
    const Case cases[] = {
        {2026, 12, 31, 1, ymd(2027, 1, 1), "01/01/27"},    {2028, 3, 1, -1, ymd(2028, 2, 29), "02/29/28"},
        {2026, 12, 10, 0, ymd(2026, 12, 10), "12/10/26"},  {2026, 12, 10, 30, ymd(2027, 1, 9), "01/09/27"},
        {2027, 1, 1, -366, ymd(2025, 12, 31), "12/31/25"},
    };
    for (const auto& c : cases) {
        at(c.y, c.m, c.d);
        loc_.advanceDays = std::int16_t(c.advance);
        EXPECT_EQ(suntimes(loc_), ymd(c.y, c.m, c.d)) << c.text;
        EXPECT_EQ(SunDate, c.want) << c.text;
        EXPECT_EQ(sundatetext(), c.text);
    }
    // The sun times follow the moved date, not today.
    at(2026, 12, 9);
    loc_.advanceDays = 1;
    suntimes(loc_);
    // December 9 plus one day is December 10, so the sunrise equals the first test's value at
    // 07:37:26.
    EXPECT_EQ(SunTimes[0], (ClockTime{7, 37, 26}));
}

}  // namespace
