// The Setup menu's CP290 commands and the interface test: Time Set (ST), Base Set (SB),
// Comm Port (SC), and the "Testing Interface" window shown at start-up and after a port
// change. Each wraps the steps of cp290/clockset.h with its pick lists, prompts and
// messages.
//
// It also keeps the main screen's title-line clock: the time shown there is the time
// Time Set offers and the interface test compares, so both read it from here.
#ifndef VANTOREL_CORE_CP290SETUP_H
#define VANTOREL_CORE_CP290SETUP_H

#include <array>
#include <cstdint>
#include <string_view>

#include "calendar/datetime.h"
#include "cp290/clockset.h"

// The title-line clock: the time last read and its "hh:mm AM" text.
extern ClockTime mainclock;
extern std::array<char, 8> mainclocktext;
inline std::string_view mainclockview() { return {mainclocktext.data(), mainclocktext.size()}; }
// Reads the time of day into mainclock and mainclocktext and draws the text at
// (70, 2) of the main screen in the Fields colour, whichever window is current.
void refreshclock();

// The usual interrupt line of a port digit: 4 for COM1 and COM3, 3 for COM2 and COM4.
constexpr std::int16_t standardirq(char port) { return (port == '2' || port == '4') ? 3 : 4; }

inline constexpr std::string_view TransferModeQuestion = "Transfer Mode, Change Port Anyway?";
inline constexpr std::string_view NonStandardIrqQuestion = "Non-Standard IRQ Selected, Change Port Anyway?";

// Shown under the interface's row of the test window when it reports lost power.
inline constexpr std::string_view InterfaceLostPower = " Interface Lost Power: Use Time Set, then Download ";

void setclock();
void setbase();
void portsetup();
void testinterface();

#endif
