// The descriptor of a pick list: data only, no behaviour. The two tables' cursors have
// its layout (they are the lists their panes run), so the model keeps its bookkeeping in
// it without knowing the control that draws it.
#ifndef VANTOREL_TUI_LISTDESC_H
#define VANTOREL_TUI_LISTDESC_H

#include <cstdint>

struct Window;
using KeyCode = std::int16_t;

struct PickList;
using PickDrawFn = void (*)(int index, int row, const char* lineText, PickList* list);
using PickReadFn = int (*)(int current, int highlightRow, const char* lineText, PickList* list);

struct PickList {
    char* items = nullptr;  // record i starts at items + i * itemSize
    std::int16_t count = 0;
    char mouseMode = 'Y';  // 'N' no clicks, 'Y' click outside = Esc, else ignored
    std::uint8_t itemSize = 0;
    std::uint8_t width = 0;   // interior width; a line shows min(width, itemSize) bytes
    std::uint8_t height = 0;  // visible lines
    std::int16_t top = 0;
    std::int16_t current = 0;
    std::uint16_t frameFlags = 0x802;  // for wnopen2: frame type | 0x800 vertical bar
    std::uint8_t placement = 1;
    std::uint8_t windowMode = 2;  // 0/2 closed on return, 1/3 kept; 2/3 save-under
    const char* title = "";
    const KeyCode* excluded = nullptr;  // zero-terminated; these keys become 801
    std::uint8_t maskBits = 255;        // OR-ed into hotmask while a key is awaited
    PickDrawFn drawLine = nullptr;      // draws one line instead of the default
    PickReadFn readKey = nullptr;       // new current, -1 to end, other negative: redraw all
    Window* window = nullptr;
};

#endif
