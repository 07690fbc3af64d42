// Calendar dates, clock times and their fixed-width texts. The two records are the
// compact forms kept in the configuration record and used by the sun calculation.
#ifndef VANTOREL_CALENDAR_DATETIME_H
#define VANTOREL_CALENDAR_DATETIME_H

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

// Stored byte for byte in the configuration record (last-download dates), so the
// layout is fixed: four signed bytes. All zeros means "not set yet"; -1 in a field
// means that field is unset and shows as "**".
struct CalendarDate {
    std::int8_t century = 0;  // full year / 100
    std::int8_t year = 0;     // full year % 100
    std::int8_t month = 0;    // 1..12
    std::int8_t day = 0;      // 1..31
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};
static_assert(sizeof(CalendarDate) == 4);
static_assert(std::is_standard_layout_v<CalendarDate> && std::is_trivially_copyable_v<CalendarDate>);

// A time of day (hour 0..23) or, from sectotime, a signed duration whose sign lives
// in the hour alone. The sun table uses hour -1 for "does not occur".
struct ClockTime {
    std::int8_t hour = 0;
    std::int8_t minute = 0;
    std::int8_t second = 0;
    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};
static_assert(sizeof(ClockTime) == 3);
static_assert(std::is_standard_layout_v<ClockTime> && std::is_trivially_copyable_v<ClockTime>);

// Days of a common year before the first of each month; indexed by month number,
// entry 0 is a filler and entry 13 the whole year.
inline constexpr std::array<std::int16_t, 14> DaysBeforeMonth = {0,   0,   31,  59,  90,  120, 151,
                                                                 181, 212, 243, 273, 304, 334, 365};

// Date text settings, loaded from the configuration at start-up.
// DateOrder: 'M' mm/dd/yy, 'D' dd/mm/yy, anything else yy/mm/dd.
extern char DateOrder;      // initially 'M'
extern char DateSeparator;  // initially '/'

int isleapyear(int fullYear);            // 1 for a leap year, else 0
int fullyear(const CalendarDate& date);  // century * 100 + year

CalendarDate today();  // the system date
ClockTime timenow();   // the system time, hundredths dropped

int dayofweek(const CalendarDate& date);                          // 0 = Sunday .. 6 = Saturday
int dayofyear(const CalendarDate& date);                          // 1..366
CalendarDate yeardaydate(std::int16_t fullYear, std::int16_t n);  // n = 0 gives month and day 0
void nextday(CalendarDate& date);
void prevday(CalendarDate& date);

// 1 when daylight-saving time is in effect at noon of that date under the system's
// time zone (TZ, else /etc/localtime), else 0; a zone without it always gives 0.
int isdst(const CalendarDate& date);

ClockTime sectotime(std::int32_t seconds);
std::int32_t timetosec(std::int16_t hours, std::int16_t minutes, std::int16_t seconds);

// Both return a view of a static buffer that the next call of the same function
// overwrites; copy what you keep.
std::string_view datetext(const CalendarDate& date);  // 8 characters, e.g. "12/10/26"
std::string_view timetext(const ClockTime& time);     // 11 characters, e.g. "07:37:26 AM"

#endif
