// Setup Location Set (SL): the screen that edits the location settings of the
// configuration and shows the eight sun events they give for the sun-calculation date.
#ifndef VANTOREL_CALENDAR_LOCATION_H
#define VANTOREL_CALENDAR_LOCATION_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/sun.h"

inline constexpr int LocationFieldCount = 11;

// The fields in screen order: latitude degrees, minutes, hemisphere; longitude degrees,
// minutes, side; GMT offset hours (signed), minutes; sunrise/dawn adjustment,
// sunset/dusk adjustment, advance days.
struct LocationFieldSpec {
    std::uint8_t column;
    std::uint16_t row;
    std::uint8_t width;
    std::uint16_t word;  // low byte: editor flags; high byte: which validation applies
};
extern const std::array<LocationFieldSpec, LocationFieldCount> LocationFields;

using LocationTexts = std::array<std::string, LocationFieldCount>;

// The field texts of the settings, each as wide as its field (numbers right-aligned,
// leading zeros blank). Show Setup shows the same texts.
LocationTexts location_texts(const LocationData& location);
// Whether a field's text is acceptable.
bool location_text_valid(int field, std::string_view text);
// The settings the texts stand for; the daylight-saving flag is taken from base.
LocationData location_from_texts(const LocationTexts& texts, const LocationData& base);

// The screen. It changes the configuration in memory at every F2 and ends on Esc;
// lastkey is 0 afterwards.
void locationsetup();

#endif
