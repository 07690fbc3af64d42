// Instant commands: ON, OFF or DIM sent at once to units of a house through the
// interface's direct command, one command per house.
//
// These are the steps alone; the Instant menu wraps them with its level prompt and one
// wait window per house (core/instantcmds.h).
#ifndef VANTOREL_CP290_INSTANT_H
#define VANTOREL_CP290_INSTANT_H

#include <array>
#include <cstdint>
#include <string_view>

// Units bytes of the marked unit rows of one house.
struct HouseUnits {
    std::uint8_t units9to16 = 0;
    std::uint8_t units1to8 = 0;
    bool empty() const { return units9to16 == 0 && units1to8 == 0; }
};
HouseUnits markedunits(char house);

// Level text as typed: a number 0..100 (blanks around it, '%' after it allowed) to its
// level code; false for anything else, which the prompt asks for again.
bool dimlevel(std::string_view text, std::uint8_t& levelCode);

inline constexpr std::string_view LevelPrompt = "Enter Level (0 thru 100%): ";
inline constexpr std::string_view SendingFor = "Sending Commands for House: A";

// One direct command (function 2 ON, 3 OFF, 5 DIM with its level code) to the units of
// one house, and its report read back; in test transfer mode the one-second pause. A
// report that does not come is no failure; one that names another command is the
// report of a timer event that fired meanwhile, and the next one is read instead.
// True when linkstatus is not negative; *reported, when given, tells whether the
// command's own report came.
bool sendinstant(std::uint8_t function, std::uint8_t level, char house, const HouseUnits& units,
                 bool* reported = nullptr);

#endif
