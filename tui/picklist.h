// Pick lists and scroll bars. picklist shows fixed-size records as a scrolling list and
// moves a highlight bar over it (or, without the bar, is a viewer); with its own line
// drawing and key reading it carries the two main panes. vscroll and hscroll draw and
// operate the scroll bars of the current window; getkey runs them on every key.
#ifndef VANTOREL_TUI_PICKLIST_H
#define VANTOREL_TUI_PICKLIST_H

#include <cstdint>

struct Window;
using KeyCode = std::int16_t;

struct PickList;
using PickDrawFn = void (*)(int index, int row, const char* lineText, PickList* list);
using PickReadFn = int (*)(int current, int highlightRow, const char* lineText, PickList* list);

struct PickList {
    char* items = nullptr;              // record i starts at items + i * itemSize
    std::int16_t count = 0;
    char mouseMode = 'Y';               // 'N' no clicks, 'Y' click outside = Esc, else ignored
    std::uint8_t itemSize = 0;
    std::uint8_t width = 0;             // interior width; a line shows min(width, itemSize) bytes
    std::uint8_t height = 0;            // visible lines
    std::int16_t top = 0;
    std::int16_t current = 0;
    std::uint16_t frameFlags = 0x802;   // for wnopen2: frame type | 0x800 vertical bar
    std::uint8_t placement = 1;
    std::uint8_t windowMode = 2;        // 0/2 closed on return, 1/3 kept; 2/3 save-under
    const char* title = "";
    const KeyCode* excluded = nullptr;  // zero-terminated; these keys become 801
    std::uint8_t maskBits = 255;        // OR-ed into hotmask while a key is awaited
    PickDrawFn drawLine = nullptr;      // draws one line instead of the default
    PickReadFn readKey = nullptr;       // new current, -1 to end, other negative: redraw all
    Window* window = nullptr;
};

// picklist flags
inline constexpr int pickSelect = 1;    // highlight bar; without it a viewer
inline constexpr int pickRedraw = 2;    // redraw every line
inline constexpr int pickNoEnd = 4;     // no "** END **" line after the last record
inline constexpr int pickDrawOnly = 8;  // draw and return at once

// Runs the list; the key that ended it is in lastkey (13 chosen, 27 cancelled, or a key
// the caller handles before calling again). Returns the current index, -1 when the
// window could not be opened.
int picklist(PickList& list, int flags);

// Lets the current window's vertical (horizontal) scroll bar act on a key: clicks on the
// bar become cursor keys, a dragged thumb 1000, 2000 redraws it. *position, when given,
// receives the mouse row (column) for keys made from clicks, else 0.
KeyCode vscroll(KeyCode key, int* position = nullptr);
KeyCode hscroll(KeyCode key, int* position = nullptr);

#endif
