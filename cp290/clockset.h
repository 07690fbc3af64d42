// The CP290's own settings kept in step with the computer: its clock (Setup Time Set),
// its base house code (Setup Base Set), and the interface test that shows its clock
// and base beside the computer's (at start-up and after a port change).
//
// It also keeps the main screen's title-line clock: the time shown there is the time
// the clock set sends and the interface test compares, so both read it from here.
#ifndef VANTOREL_CP290_CLOCKSET_H
#define VANTOREL_CP290_CLOCKSET_H

#include <array>
#include <cstdint>
#include <string_view>

#include "calendar/datetime.h"

// Weekday names as the main screen shows them (9 characters), and "EVERY Day" for a
// CP290 day byte that is not exactly one day (index 7).
inline constexpr std::array<std::string_view, 8> WeekdayNames = {
    "Sunday   ", "Monday   ", "Tuesday  ", "Wednesday", "Thursday ", "Friday   ", "Saturday ",
    "EVERY Day"};

// The title-line clock: the time last read and its "hh:mm AM" text.
extern ClockTime mainclock;
extern std::array<char, 8> mainclocktext;
inline std::string_view mainclockview() { return {mainclocktext.data(), mainclocktext.size()}; }
// Reads the time of day into mainclock and mainclocktext and draws the text at
// (70, 2) of the main screen in the Fields colour, whichever window is current.
void refreshclock();

// A typed "HH:MM AM" text: hour 1..12, ':', minute 0..59, blank, A or P, M (either
// case). On success the 24-hour time; false leaves hour and minute alone.
bool parseclocktext(std::string_view text, int& hour, int& minute);

// The 12-hour form the interface test shows: "07:45 PM" (hour 0 shows as 12).
std::array<char, 8> clock12(int hour, int minute);

inline constexpr std::string_view TimePrompt = "Enter New Time (HH:MM AM): ";
inline constexpr std::string_view DstQuestion = "Is Daylight Savings Time in Effect?";
inline constexpr std::string_view SettingTime = "Setting Time...";
inline constexpr std::string_view SettingBase = "Setting Base...";

void setclock();
void setbase();
void testinterface();

#endif
