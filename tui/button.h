// Buttons: labelled spots in a window, each standing for one key code. btndraw lays a
// bar out and draws it; btnkey lets a key or a click act on it. A bar can also hang on
// a hot-spot slot, so that getkey offers it every key while the slot is active.
#ifndef VANTOREL_TUI_BUTTON_H
#define VANTOREL_TUI_BUTTON_H

#include <cstdint>

struct Window;
using KeyCode = std::int16_t;

struct ButtonBar {
    std::uint8_t count = 0;
    std::uint8_t current = 0;             // 1-based highlight; 0 = none (Tab, arrows, Enter ignored)
    std::uint8_t matchMode = 0;           // 0 codes only, 1 letters, 2 Alt-letters, 3 both
    const KeyCode* codes = nullptr;       // count codes
    std::uint8_t* columns = nullptr;      // first byte 0: btndraw spreads the buttons evenly
    std::uint8_t* rows = nullptr;         // first byte 0: btndraw sets 1, 2, 3, ...
    const char* const* labels = nullptr;  // '~' marks the hot letter; null = no button
    const KeyCode* excluded = nullptr;    // zero-terminated; keys btnkey leaves alone
};

// Bits 0-1: frame around each button (0 none, 1 single, 2 double); bit 2: shadow.
extern std::uint8_t buttonStyle;

// Cells a label takes: its length less the '~', plus 1 for the shadow. 0 for no label.
int btnwidth(const char* label, int withShadow);

// Lays the bar out (when its first column is 0) and draws every button in the window
// (null = the whole screen; a sleeping window is woken for it and put back to sleep).
void btndraw(ButtonBar& bar, Window* window);

// Applies one key to the bar: may move the highlight and replace *key by a button's
// code. Returns the code of the button the key now denotes, or 0.
KeyCode btnkey(KeyCode* key, ButtonBar& bar, Window* window);

#endif
