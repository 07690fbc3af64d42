// Sunrise, sunset and the three twilights of a day, for the location kept in the
// configuration. The CP290 knows only clock times, so sun-relative events are
// resolved against these results at download time.
#ifndef VANTOREL_CALENDAR_SUN_H
#define VANTOREL_CALENDAR_SUN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calendar/datetime.h"

// The location settings. In the configuration record they are 13 packed
// little-endian bytes (getlocation / putlocation convert).
struct LocationData {
    std::int16_t latitude = 2100;   // minutes of arc, North positive
    std::int16_t longitude = 5100;  // minutes of arc, West positive
    std::int16_t gmtOffset = -360;  // minutes, local standard time = UTC + offset
    std::int16_t riseAdjust = 0;    // minutes added to the four rising events
    std::int16_t setAdjust = 0;     // minutes added to the four setting events
    std::int16_t advanceDays = 0;   // SunDate = today + this
    char dstFlag = 'N';             // Time Set's answer, kept; the sun times go by the zone
    friend bool operator==(const LocationData&, const LocationData&) = default;
};

inline constexpr std::size_t LocationDataSize = 13;
LocationData getlocation(const std::uint8_t* bytes);                  // reads 13 bytes
void putlocation(const LocationData& location, std::uint8_t* bytes);  // writes 13 bytes

// The eight events in the order used everywhere:
// 0 SR sunrise, 1 CD civil dawn, 2 ND nautical dawn, 3 AD astronomical dawn,
// 4 SS sunset, 5 CK civil dusk, 6 NK nautical dusk, 7 AK astronomical dusk.
inline constexpr int SunEventCount = 8;
// Codes three characters apart: an event's index is its code's position / 3.
inline constexpr std::string_view SunCodes = "SR CD ND AD SS CK NK AK";
inline constexpr std::array<std::string_view, SunEventCount> SunEventNames = {
    "sunrise", "civil dawn", "nautical dawn", "astronomical dawn",
    "sunset",  "civil dusk", "nautical dusk", "astronomical dusk"};
// Cosine of each event's zenith angle (90°50', 96°, 102°, 108°).
inline constexpr std::array<float, SunEventCount> SunZenithCos = {-0.0145439f, -0.104528f, -0.207912f, -0.309017f,
                                                                  -0.0145439f, -0.104528f, -0.207912f, -0.309017f};

// Index 0..7 of a two-letter sun code ("SR" .. "AK"), or -1 when it is not one.
int suncodeindex(std::string_view code);

// Local clock times of the eight events on the date, in seconds after midnight
// (0..86399), or -1 where the sun never reaches the event's angle that day.
// offset is the full offset of the wanted clock from UTC in minutes (DST included).
std::array<std::int32_t, SunEventCount> sunevents(const CalendarDate& date, std::int16_t latitude,
                                                  std::int16_t longitude, std::int16_t offset);

// Results of the last suntimes run, valid until the next.
extern CalendarDate SunDate;                                         // today + advance days
extern std::array<ClockTime, SunEventCount> SunTimes;                // hour -1: does not occur
extern std::array<char, 8> SunDateText;                              // datetext(SunDate)
extern std::array<std::array<char, 8>, SunEventCount> SunEventText;  // "07:37 AM", or 8 blanks
extern bool SunDaylight;                                             // SunTimes are daylight time
extern std::array<char, 13> SunTimeKind;                             // "Standard Time" / "Daylight Time"

inline std::string_view sundatetext() { return {SunDateText.data(), SunDateText.size()}; }
inline std::string_view suneventtext(int i) { return {SunEventText[i].data(), SunEventText[i].size()}; }
inline std::string_view suntimekind() { return {SunTimeKind.data(), SunTimeKind.size()}; }

// The day the sun times are for: the day moved by the advance days.
CalendarDate sundate(const CalendarDate& day, std::int16_t advanceDays);
// "Daylight Time" when the system's zone keeps daylight saving time on the date, else
// "Standard Time": the time kind the sun times of that date are given in.
std::string_view timekindof(const CalendarDate& date);

// Reads today's date from the system clock, moves it by the advance days into
// SunDate, and computes SunTimes and the texts for the location (an hour later when
// the system's zone keeps daylight saving time on SunDate; the location's flag plays
// no part). Returns the date it read as today, for the core's today_date.
CalendarDate suntimes(const LocationData& location);

#endif
