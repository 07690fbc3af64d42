// Keyboard and mouse input: one 16-bit KeyCode from getkey for keys and mouse actions,
// after the hot-spot slots, the scroll bars and the application key hook have seen it.
// getkey never spins: while nothing happens it blocks until input arrives or the key
// hook's idle routine is due again (one clock tick unless the hook says otherwise), and
// the hook gets its idle call (code 0) once per wait.
#ifndef VANTOREL_TUI_INPUT_H
#define VANTOREL_TUI_INPUT_H

#include <array>
#include <cstdint>

#include "platform/keycodes.h"
#include "tui/mouse.h"

struct Window;
struct ButtonBar;
using KeyHook = KeyCode (*)(KeyCode code);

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
    KeyCode (*scrollbars)(KeyCode code) = nullptr;                              // the current window's bars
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
