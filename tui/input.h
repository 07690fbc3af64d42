// Keyboard and mouse input: one 16-bit KeyCode from getkey for keys and mouse actions,
// after the hot-spot slots, the scroll bars and the application key hook have seen it.
// getkey never spins: while nothing happens it blocks until input arrives or the key
// hook's idle routine is due again (one clock tick unless the hook says otherwise), and
// the hook gets its idle call (code 0) once per wait.
#ifndef VANTOREL_TUI_INPUT_H
#define VANTOREL_TUI_INPUT_H

#include <array>
#include <cstdint>

#include "tui/mouse.h"

struct Window;
struct ButtonBar;
using KeyCode = std::int16_t;
using KeyHook = KeyCode (*)(KeyCode code);

// Characters and control keys
inline constexpr KeyCode keyCtrlA = 1;
inline constexpr KeyCode keyBackspace = 8;
inline constexpr KeyCode keyTab = 9;
inline constexpr KeyCode keyEnter = 13;
inline constexpr KeyCode keyCtrlY = 25;
inline constexpr KeyCode keyEsc = 27;
// Extended keys: 256 + scan code
inline constexpr KeyCode keyShiftTab = 271;
inline constexpr KeyCode keyF1 = 315, keyF2 = 316, keyF3 = 317, keyF4 = 318, keyF5 = 319,
                         keyF6 = 320, keyF7 = 321, keyF8 = 322, keyF9 = 323, keyF10 = 324;
inline constexpr KeyCode keyHome = 327, keyUp = 328, keyPgUp = 329, keyLeft = 331,
                         keyRight = 333, keyEnd = 335, keyDown = 336, keyPgDn = 337,
                         keyIns = 338, keyDel = 339;
inline constexpr KeyCode keyAltF2 = 361;
inline constexpr KeyCode keyCtrlLeft = 371, keyCtrlRight = 372, keyCtrlEnd = 373,
                         keyCtrlPgDn = 374, keyCtrlHome = 375, keyCtrlPgUp = 388;
inline constexpr KeyCode keyAlt0 = 385;  // Alt-1..Alt-9 are 376..384
// Mouse and control codes
inline constexpr KeyCode mouseRightHeld = 994, mouseMiddleHeld = 995, mouseLeftHeld = 996;
inline constexpr KeyCode mouseRightClick = 997, mouseMiddleClick = 998, mouseLeftClick = 999;
inline constexpr KeyCode keyThumbDragged = 1000;
inline constexpr KeyCode keyScrollRedraw = 2000;
inline constexpr KeyCode keyLeaveMenu = 800;
inline constexpr KeyCode keyExcluded = 801;

// Alt-letter table: one character per scan code 16..50, blank where no letter.
inline constexpr char altLetters[] = "QWERTYUIOP    ASDFGHJKL     ZXCVBNM";
// The code of Alt with a letter or digit, 0 for other characters.
constexpr KeyCode altkey(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c >= '1' && c <= '9') return KeyCode(376 + (c - '1'));
    if (c == '0') return keyAlt0;
    for (int i = 0; i < 35; ++i)
        if (c >= 'A' && c <= 'Z' && altLetters[i] == c) return KeyCode(256 + 16 + i);
    return 0;
}
// F1..F10
constexpr KeyCode fkey(int n) { return KeyCode(keyF1 + n - 1); }

extern KeyCode lastkey;
extern KeyHook keyhook;
// Layers getkey skips: 1 the slots' hooks, 2 their hot-spot groups, 4 scroll bars of
// other windows; 255 the whole slot dispatch.
extern std::uint16_t hotmask;

struct HotSlot {
    std::int8_t state = 0;  // 0 free, > 0 active, < 0 suspended
    Window* window = nullptr;
    ButtonBar* group = nullptr;
    KeyHook hook = nullptr;
};
extern std::array<HotSlot, 8> hotslots;

// The controls getkey lets act on every code: the scroll bars of a window (the current
// one and the slots' own) and a slot's button group. They read their keys through
// getkey, so they sit above it and are handed in rather than called by name; the
// program faces install the toolkit's own with usetoolkitcontrols (tui/controls.h).
// Until then getkey passes codes by them unchanged.
struct KeyControls {
    KeyCode (*scrollbars)(KeyCode code) = nullptr;  // the current window's bars
    KeyCode (*group)(KeyCode* code, ButtonBar& bar, Window* window) = nullptr;  // btnkey
};
void setkeycontrols(KeyControls controls);

KeyCode getkey();
KeyCode kbread();
KeyCode msread();
int hotreg(Window* window, ButtonBar* group, KeyHook hook);  // slot 0..7, -1 when full
void hotsuspend(int v);
char altletter(KeyCode code);
// The first element equal to code in a zero-terminated list, or null.
const KeyCode* inkeys(const KeyCode* list, KeyCode code);

// One clock tick (about 55 ms): how long getkey blocks between the key hook's idle
// calls unless the hook asks for more, and between polls of a held mouse button.
inline constexpr int tickMs = 55;
// How long getkey may block before the key hook's next idle call, in ms. getkey sets
// it to one tick before every call of the hook; a hook that has nothing to do for
// longer (the main screen's clock until its minute ends) raises it on its idle call.
// Input, a resize or a signal end the wait early. Without a hook getkey waits for
// input alone, idleSleepMax at a time.
extern std::int32_t idlesleep;
inline constexpr std::int32_t idleSleepMax = 60000;
// Shows the screen and blocks until input arrives or ms pass, for loops that poll the
// mouse themselves (a held button, a dragged thumb) so that they never spin.
void inputwait(int ms);

#endif
