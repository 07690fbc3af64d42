// Windows: rectangles of the screen with an optional frame, title and shadow, whose
// interior is the drawing area while they are current, and which can keep the cells
// they cover so that closing them puts the screen back. Top-level windows form a stack.
#ifndef VANTOREL_TUI_WINDOW_H
#define VANTOREL_TUI_WINDOW_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/textscreen.h"

struct Window {
    std::uint8_t mode = 0;                        // 0 top-level, 1 relative to the parent's interior, 2 child
    std::uint8_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // outer rectangle with the frame
    std::uint8_t cursorX = 1, cursorY = 1;
    std::uint8_t cursorState = 1;
    std::uint16_t cursorShape = 0;
    std::uint8_t attr = 7;
    std::uint8_t frameType = 0;  // 0 none, 1 single, 2 double, else that character
    std::uint8_t awake = 1;
    std::uint8_t shadow = 0;
    std::uint8_t vScroll = 255, hScroll = 255;  // 255 = no such bar
    std::uint8_t vScrollShown = 255, hScrollShown = 255;
    Window* link = nullptr;  // mode 0: next window down the stack; else the parent
    // (x1, y1)-(x2 + shadow, y2 + shadow) row by row: the screen underneath while awake,
    // the window's own image while asleep. Empty = no save-under.
    std::vector<platform::Cell> saveBuffer;
};

extern Window* currentWindow;  // null = the whole screen
extern Window* topWindow;
extern std::uint8_t shadowSetting;

// How a window operation that cannot go on (memory ran out, a corrupt record) is
// reported. The program faces hand in windowfatal (dialogs/fatal.h), which shows the
// fatal screen and ends the program, or returns the code while fatal errors are
// switched off so that the caller copes. `always` asks for the end in any case: a
// corrupt record cannot be coped with. The default, for code that runs before a face
// installed one, ends the program with the text on standard error.
using WindowFatalHook = std::int16_t (*)(std::string_view text, std::int16_t code, bool always);
void setwindowfatalhook(WindowFatalHook hook);  // nullptr restores the default

// wnopen flags (the low byte is the frame type)
inline constexpr int wnSave = 0x100;
inline constexpr int wnRelative = 0x200;
inline constexpr int wnChild = 0x400;
inline constexpr int wnVScroll = 0x800;
inline constexpr int wnHScroll = 0x1000;

// Opens a window and makes it current; the interior is not cleared. Null only when
// memory ran out and the fatal hook returned (fatal errors switched off).
Window* wnopen(int x1, int y1, int x2, int y2, int flags, std::uint8_t frameAttr, std::uint8_t textAttr,
               std::string_view title);
// A dialog box with a width x height interior in the box colours, placed by placement
// (0-3 absolute, 4-7 relative: at the cursor, centred, centred vertically, centred
// horizontally), cleared.
Window* wnopen2(int width, int height, int frameFlags, int placement, int saveUnder, std::string_view title);
// Puts back the screen under the window, frees it; next becomes current (null or the
// window itself = the whole screen).
void wnclose(Window* window, Window* next);
int wnsleep(Window* window, Window* next);
int wnawake(Window* window, int x, int y);
void wnselect(Window* window);
void wnframe(Window* window, std::string_view title, std::uint8_t frameAttr, std::uint8_t titleAttr, int titleAtBottom);

// Interior of a window in absolute coordinates (as wnselect computes it).
struct WindowRect {
    int left, top, right, bottom;
};
WindowRect wninterior(const Window* window);

// Number of windows now allocated (tests check for leaks with it), and whether a
// handle still refers to an open window.
int wncount();
bool wnexists(const Window* window);
// Frees every window and makes the whole screen current with its initial state (tests,
// and the last-resort exit paths that must not touch window records any more).
void wnreset();
// Makes the next n window allocations fail as if memory ran out (tests of the
// out-of-memory paths).
void wnfailallocations(int n);
// Lets `skip` more window allocations (records, save and temporary buffers) succeed and
// makes the one after fail as if memory ran out; -1 disarms (tests of those paths).
void wnfailallocation(int skip);

#endif
