// Terminal input bytes to key codes and mouse events. A pure function of the bytes
// received so far and the time since the last one arrived, so the lone-Esc versus
// Alt-key question (and every escape sequence) is decided the same way in tests as at
// the keyboard.
#ifndef VANTOREL_PLATFORM_KEYDECODE_H
#define VANTOREL_PLATFORM_KEYDECODE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/keycodes.h"

namespace platform {

// After an Esc this long with nothing behind it, the Esc is a key of its own.
inline constexpr int escDelayMs = 25;

struct KeySequence {
    std::string bytes;
    KeyCode code = 0;
};

// Escape sequences the decoder knows: the common xterm, VT220, rxvt and Linux console
// forms. A terminal backend adds what terminfo says on top (later entries win).
std::vector<KeySequence> defaultKeySequences();

struct DecodedInput {
    enum Kind : std::uint8_t {
        incomplete,  // the bytes may be the start of a longer sequence: wait for more
        event,       // an event was decoded from the first `consumed` bytes
        ignored,     // the first `consumed` bytes mean nothing to the program (drop them)
    };
    Kind kind = incomplete;
    int consumed = 0;
    InputEvent value{};
};

// Decodes the event at the front of bytes. idleMs is the time since the last byte came:
// an unfinished sequence waits for more until escDelayMs have passed, after which its
// Esc counts as a key on its own. Alt-letters and Alt-digits arrive as an Esc prefix,
// SGR mouse reports as ESC [ < b ; x ; y (M|m), UTF-8 text as its code page 437 byte.
DecodedInput decodeinput(std::string_view bytes, int idleMs, std::span<const KeySequence> table);

}  // namespace platform

#endif
