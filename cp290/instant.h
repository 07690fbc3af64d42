// Instant commands: ON, OFF or DIM sent at once to every marked unit, one direct
// command per house that has marked units, in house order A..P.
#ifndef VANTOREL_CP290_INSTANT_H
#define VANTOREL_CP290_INSTANT_H

#include <array>
#include <cstdint>
#include <string_view>

// The main screen's idle flag (its key hook stays out of the prompts while it is 0).
// The main screen points this at its flag; null while there is no main screen.
extern std::int16_t* instantidleflag;

// Units bytes of the marked unit rows of one house.
struct HouseUnits {
    std::uint8_t units9to16 = 0;
    std::uint8_t units1to8 = 0;
};
HouseUnits markedunits(char house);

// Level text as typed (0..100 per cent) to a CP290 level code; false when out of range.
bool dimlevel(std::string_view text, std::uint8_t& levelCode);

inline constexpr std::string_view LevelPrompt = "Enter Level (0 thru 100%): ";
inline constexpr std::string_view SendingFor = "Sending Commands for House: A";
// The F4 choices of the level prompt: every one reads as a level of 0..100.
inline constexpr std::array<std::string_view, 17> LevelChoices = {
    "100", "99%", "93%", "86%", "80%", "73%", "67%", "60%", "53%",
    "46%", "40%", "33%", "27%", "20%", "13%", " 7%", " 0%"};

// Instant On ('O'), Dim ('D'), anything else Off (the menu passes 'F').
void instant(char command);

#endif
