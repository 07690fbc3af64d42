// The CP290's own settings kept in step with the computer: its clock (Setup Time Set),
// its base house code (Setup Base Set), and the interface test that reads its clock
// and base back (at start-up and after a port change).
//
// These are the steps alone; the Setup commands and the interface test window wrap
// them with their pick lists, prompts and messages (core/cp290setup.h).
#ifndef VANTOREL_CP290_CLOCKSET_H
#define VANTOREL_CP290_CLOCKSET_H

#include <array>
#include <cstdint>
#include <string_view>

#include "calendar/datetime.h"

// Weekday names as the main screen shows them (9 characters), and "EVERY Day" for a
// CP290 day byte that is not exactly one day (index 7).
inline constexpr std::array<std::string_view, 8> WeekdayNames = {"Sunday   ", "Monday   ", "Tuesday  ", "Wednesday",
                                                                 "Thursday ", "Friday   ", "Saturday ", "EVERY Day"};

// A typed "HH:MM AM" text: hour 1..12, ':', minute 0..59, blank, A or P, M (either
// case). On success the 24-hour time; false leaves hour and minute alone.
bool parseclocktext(std::string_view text, int& hour, int& minute);

// The 12-hour form the interface test shows: "07:45 PM" (hour 0 shows as 12).
std::array<char, 8> clock12(int hour, int minute);

inline constexpr std::string_view TimePrompt = "Enter New Time (HH:MM AM): ";
inline constexpr std::string_view DstQuestion = "Is Daylight Savings Time in Effect?";
inline constexpr std::string_view SettingTime = "Setting Time...";
inline constexpr std::string_view SettingBase = "Setting Base...";

// Time Set once its questions are answered: the daylight-saving flag ('Y' or 'N'), the
// program's clock set to hour:minute:00 (the date stays), and the sun times afresh.
void applyclock(char daylightSaving, int hour, int minute);
// The interface's clock set to the day (0 = Sunday), hour and minute; in test transfer
// mode the one-second pause. linkstatus tells the outcome.
void sendclock(int day, int hour, int minute);
// The base house code sent (or the pause), and when that worked the record that the
// interface now holds no events. The letter itself is the caller's to store. True
// when linkstatus is not negative.
bool sendbase(char letter);

// What the interface test compares with the computer: the interface's day (7: not a
// single day), hour, minute and base house letter.
struct InterfaceClock {
    std::int16_t day = 0;
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    char base = 'A';
};
// Reads the interface's clock and base into c (test transfer: c stays as given, after
// the pause). The port is closed again on every path. True when it answered and the
// answer checked.
bool readinterface(InterfaceClock& c);

#endif
