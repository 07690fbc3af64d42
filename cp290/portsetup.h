// Setup Comm Port (SC): the serial port and interrupt line the CP290 is reached on,
// kept in the configuration and the link settings, then tried with the interface test.
#ifndef VANTOREL_CP290_PORTSETUP_H
#define VANTOREL_CP290_PORTSETUP_H

#include <cstdint>
#include <string_view>

// The usual interrupt line of a port digit: 4 for COM1 and COM3, 3 for COM2 and COM4.
constexpr std::int16_t standardirq(char port) { return (port == '2' || port == '4') ? 3 : 4; }

inline constexpr std::string_view TransferModeQuestion = "Transfer Mode, Change Port Anyway?";
inline constexpr std::string_view NonStandardIrqQuestion = "Non-Standard IRQ Selected, Change Port Anyway?";

void portsetup();

#endif
