/*
 * Gives the program its time through one replaceable Clock pointer: the system clock by default,
 * or a clock a test installs. now() adds a millisecond offset for the whole process to the clock's
 * wall time before breaking it down. set_time_of_day is the only caller here that changes that
 * offset. Ticks, monotonic time and delays go straight to the installed clock and ignore the
 * offset.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {
namespace {

// Undoes tm's bases (years counted from 1900, months from 0); hundredths stays 0 for the caller to
// fill in.
DateTime from_tm(const std::tm& t) {
    DateTime d;
    d.year = t.tm_year + 1900;
    d.month = t.tm_mon + 1;
    d.day = t.tm_mday;
    d.weekday = t.tm_wday;
    d.hour = t.tm_hour;
    d.minute = t.tm_min;
    d.second = t.tm_sec;
    return d;
}

class SystemClock : public Clock {
  public:
    DateTime local_time(std::int64_t epoch_seconds) const override {
        std::time_t t = static_cast<std::time_t>(epoch_seconds);
        std::tm tm{};
        localtime_r(&t, &tm);
        return from_tm(tm);
    }
    std::int64_t wall_ms() const override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    std::int64_t monotonic_ms() const override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    void sleep_ms(int ms) override {
        if (ms <= 0) return;
        timespec req{ms / 1000, long(ms % 1000) * 1000000L};
        // nanosleep writes the time still left back into req, so a sleep cut short by a signal
        // resumes for the remainder only.
        while (nanosleep(&req, &req) != 0 && errno == EINTR) {
        }
    }
};

SystemClock the_system_clock;
Clock* current = &the_system_clock;
std::int64_t offset_ms = 0;

// Division rounded toward negative infinity: floor_div(-1500, 1000) has q = -1 and remainder -500
// with differing signs, so it gives -2.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

void use_clock(Clock* c) { current = c ? c : &the_system_clock; }
Clock& clock() { return *current; }

DateTime now() {
    std::int64_t ms = current->wall_ms() + offset_ms;
    DateTime d = current->local_time(floor_div(ms, 1000));
    // Flooring keeps hundredths in 0..99 before the epoch: ms = -1500 gives second -2 and
    // hundredths (-1500 + 2000) / 10 = 50.
    d.hundredths = int((ms - floor_div(ms, 1000) * 1000) / 10);
    return d;
}

void set_time_of_day(int hour, int minute, int second) {
    DateTime shown = now();
    std::int64_t want = (std::int64_t(hour) * 3600 + minute * 60 + second) * 1000;
    std::int64_t have =
        (std::int64_t(shown.hour) * 3600 + shown.minute * 60 + shown.second) * 1000 + shown.hundredths * 10;
    // shown already includes the current offset, so the difference is added to it. Example: shown
    // 10:00:00.50 and asked 09:00:00 give want 32400000 and have 36000500, so the offset drops by
    // 3600500 ms.
    offset_ms += want - have;
}

void set_time_offset_ms(std::int64_t offset) { offset_ms = offset; }

// 182 / 10000 per millisecond is 18.2 per second; the cast to 32 bits lets the count wrap.
std::uint32_t ticks() { return std::uint32_t(current->monotonic_ms() * 182 / 10000); }
std::int64_t monotonic_ms() { return current->monotonic_ms(); }
void delay_ms(int ms) { current->sleep_ms(ms); }

// The fake clock keeps its wall time as if local time were UTC.
ManualClock::ManualClock(DateTime start) { set(start); }

DateTime ManualClock::local_time(std::int64_t epoch_seconds) const {
    std::time_t t = static_cast<std::time_t>(epoch_seconds);
    std::tm tm{};
    // gmtime_r pairs with the timegm in set(), so a fake clock reads back the fields it was set to
    // whatever the host's zone is.
    gmtime_r(&t, &tm);
    return from_tm(tm);
}

void ManualClock::set(const DateTime& d) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    wall_ = std::int64_t(timegm(&tm)) * 1000 + d.hundredths * 10;
}

}  // namespace platform
