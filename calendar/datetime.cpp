#include "calendar/datetime.h"

#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

char DateOrder = 'M';
char DateSeparator = '/';

namespace {

// Month numbers come from the configuration file too, so keep the table lookup
// inside the table whatever the byte holds.
int daysbefore(int month) {
    if (month < 0) month = 0;
    if (month > 13) month = 13;
    return DaysBeforeMonth[month];
}

// Two digits with a leading zero, or "**" for an unset field. Values outside 0..99
// (only a damaged record holds them) keep their last two digits so the text stays
// two characters wide.
void putfield(char* at, int value) {
    if (value == -1) {
        at[0] = '*';
        at[1] = '*';
        return;
    }
    int v = std::abs(value);
    at[0] = char('0' + (v / 10) % 10);
    at[1] = char('0' + v % 10);
}

void puttwo(char* at, int value) {
    at[0] = char('0' + (value / 10) % 10);
    at[1] = char('0' + value % 10);
}

}  // namespace

int isleapyear(int fullYear) { return ((fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0) ? 1 : 0; }

int fullyear(const CalendarDate& date) { return date.century * 100 + date.year; }

CalendarDate today() {
    platform::DateTime now = platform::now();
    CalendarDate d;
    d.century = std::int8_t(now.year / 100);
    d.year = std::int8_t(now.year % 100);
    d.month = std::int8_t(now.month);
    d.day = std::int8_t(now.day);
    return d;
}

ClockTime timenow() {
    platform::DateTime now = platform::now();
    return ClockTime{std::int8_t(now.hour), std::int8_t(now.minute), std::int8_t(now.second)};
}

int dayofweek(const CalendarDate& date) {
    int y = fullyear(date);
    int m = date.month;
    int d = date.day;
    if (m <= 2) {
        m += 12;
        y -= 1;
    }
    int h = d + 2 * m + (6 * (m + 1)) / 10 + y + y / 4 - y / 100 + y / 400 + 2;
    while (h < 0) h += 7;
    int r = h % 7 - 1;
    return r < 0 ? 6 : r;
}

int dayofyear(const CalendarDate& date) {
    int n = date.day + daysbefore(date.month);
    if (date.month > 2 && isleapyear(fullyear(date))) n += 1;
    return n;
}

CalendarDate yeardaydate(std::int16_t fullYear, std::int16_t n) {
    CalendarDate d;
    d.century = std::int8_t(fullYear / 100);
    d.year = std::int8_t(fullYear % 100);
    if (n == 0) return d;
    int leap = isleapyear(fullYear);
    int a = n;
    if (leap && n >= 60) a -= 1;
    int m = 1;
    while (m < 12 && a > DaysBeforeMonth[m + 1]) ++m;
    int day = a - DaysBeforeMonth[m];
    if (leap && n == 60) day += 1;
    d.month = std::int8_t(m);
    d.day = std::int8_t(day);
    return d;
}

void nextday(CalendarDate& date) {
    int y = fullyear(date);
    int n = dayofyear(date) + 1;
    if (n <= 366 && (isleapyear(y) || n - 1 != 365)) date = yeardaydate(std::int16_t(y), std::int16_t(n));
    else date = yeardaydate(std::int16_t(y + 1), 1);
}

void prevday(CalendarDate& date) {
    int y = fullyear(date);
    int n = dayofyear(date) - 1;
    if (n <= 0) {
        y -= 1;
        n = isleapyear(y) ? 366 : 365;
    }
    date = yeardaydate(std::int16_t(y), std::int16_t(n));
}

int isdst(const CalendarDate& date) {
    // The system's zone rules (TZ, /etc/localtime) know every change-over, past and
    // future, where a fixed April-to-October rule has been wrong in the US since 2007
    // and never held elsewhere. Noon of the day stands for the day: on the morning a
    // clock springs forward the day counts as summer time, on the morning it falls
    // back it no longer does.
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return 0;
    std::tm t{};
    t.tm_year = fullyear(date) - 1900;
    t.tm_mon = date.month - 1;
    t.tm_mday = date.day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    if (std::mktime(&t) == std::time_t(-1)) return 0;
    return t.tm_isdst > 0 ? 1 : 0;
}

ClockTime sectotime(std::int32_t seconds) {
    int sign = seconds < 0 ? -1 : 1;
    std::int64_t a = seconds < 0 ? -std::int64_t(seconds) : std::int64_t(seconds);
    std::int64_t hours = a / 3600;
    ClockTime t;
    t.minute = std::int8_t((a - hours * 3600) / 60);
    t.second = std::int8_t((a - hours * 3600) % 60);
    t.hour = std::int8_t(std::int8_t(hours) * sign);
    return t;
}

std::int32_t timetosec(std::int16_t hours, std::int16_t minutes, std::int16_t seconds) {
    std::int32_t sign = hours < 0 ? -1 : 1;
    std::int32_t t = std::abs(std::int32_t(hours)) * 60;
    t = (t + minutes) * 60 + seconds;
    return t * sign;
}

std::string_view datetext(const CalendarDate& date) {
    static std::array<char, 8> buf;
    buf.fill(DateSeparator);
    int first, second, third;
    switch (DateOrder) {
    case 'M':
        first = date.month;
        second = date.day;
        third = date.year;
        break;
    case 'D':
        first = date.day;
        second = date.month;
        third = date.year;
        break;
    default:
        first = date.year;
        second = date.month;
        third = date.day;
        break;
    }
    putfield(&buf[0], first);
    putfield(&buf[3], second);
    putfield(&buf[6], third);
    return {buf.data(), buf.size()};
}

std::string_view timetext(const ClockTime& time) {
    static std::array<char, 11> buf;
    // Only a damaged value gets here outside 0..23; show it on the 24-hour dial
    // rather than as a three-character hour.
    int h = ((time.hour % 24) + 24) % 24;
    bool pm = h >= 12;
    if (h > 12) h -= 12;
    if (h == 0) h = 12;
    puttwo(&buf[0], h);
    buf[2] = ':';
    puttwo(&buf[3], std::abs(int(time.minute)));
    buf[5] = ':';
    puttwo(&buf[6], std::abs(int(time.second)));
    buf[8] = ' ';
    buf[9] = pm ? 'P' : 'A';
    buf[10] = 'M';
    return {buf.data(), buf.size()};
}
