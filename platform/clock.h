// Time services: the local date and time the program shows and sends, clock ticks,
// and delays. Everything goes through one Clock so tests can set the time.
#ifndef VANTOREL_PLATFORM_CLOCK_H
#define VANTOREL_PLATFORM_CLOCK_H

#include <cstdint>

namespace platform {

struct DateTime {
    int year = 0;     // four digits
    int month = 0;    // 1..12
    int day = 0;      // 1..31
    int weekday = 0;  // 0 = Sunday
    int hour = 0;     // 0..23
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

// The source of time. The real one reads the system clock; tests install a fake.
class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since the epoch as a local broken-down time (before the program's offset).
    virtual DateTime local_time(std::int64_t epoch_seconds) const = 0;
    virtual std::int64_t wall_ms() const = 0;       // milliseconds since the epoch
    virtual std::int64_t monotonic_ms() const = 0;  // never goes back
    virtual void sleep_ms(int ms) = 0;
};

// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void use_clock(Clock* clock);
Clock& clock();

// Local date and time as the program sees it: the system clock plus the offset that
// "set time of day" leaves (the system clock itself belongs to NTP and root).
DateTime now();
// Makes now() read h:m:s from this moment on, for the rest of the run.
void set_time_of_day(int hour, int minute, int second);
void set_time_offset_ms(std::int64_t offset);  // tests put the offset back with it

// About 18.2 ticks a second, from the monotonic clock.
std::uint32_t ticks();
std::int64_t monotonic_ms();
void delay_ms(int ms);

// A clock the tests drive by hand: sleeping advances it instead of waiting.
class ManualClock : public Clock {
  public:
    explicit ManualClock(DateTime start = {2026, 12, 10, 4, 12, 0, 0, 0});
    DateTime local_time(std::int64_t epoch_seconds) const override;
    std::int64_t wall_ms() const override { return wall_; }
    std::int64_t monotonic_ms() const override { return mono_; }
    void sleep_ms(int ms) override { advance_ms(ms); }
    void advance_ms(std::int64_t ms) {
        wall_ += ms;
        mono_ += ms;
    }
    void set(const DateTime& t);

  private:
    std::int64_t wall_ = 0;  // treated as UTC: local_time() of the fake has no zone
    std::int64_t mono_ = 1000000;
};

// Installs a clock for the life of a scope (tests).
class ScopedClock {
  public:
    explicit ScopedClock(Clock& c) { use_clock(&c); }
    ~ScopedClock() { use_clock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform

#endif
