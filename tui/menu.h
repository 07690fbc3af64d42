// Menu bar and pull-down menus. One recursive function walks a tree of static Menu
// descriptors and writes the hot letters of the chosen path into a code buffer, which
// the caller dispatches on ("FE" for File Exit).
#ifndef VANTOREL_TUI_MENU_H
#define VANTOREL_TUI_MENU_H

#include <cstdint>

struct Window;
using KeyCode = std::int16_t;

struct Menu;
// Called for each key acted on: hot letter, leaf item?, 1-based item. 0 leaves the menu.
using MenuActionFn = int (*)(char hotLetter, bool isLeaf, int item);

struct Menu {
    std::uint8_t count = 0;
    char orientation = 'H';               // 'H'/'h' bar, 'V'/'v' pull-down; lower case: child menu
    char altMode = 'Y';                   // 'N' untranslated, 'P' Alt leaves to the parent, else hot letter
    char mouseMode = 'Y';                 // 'N' ignored, 'T' outside clicks ignored, else close and pass on
    const char* const* labels = nullptr;  // '~' before the hot letter; "" is a gap
    std::uint8_t* columns = nullptr;      // null: all 1; first byte 0: spread by menu
    std::uint8_t* rows = nullptr;         // null: all 1; first byte 0: 1, 2, 3, ...
    const KeyCode* excluded = nullptr;    // zero-terminated; left to the key hook
    std::uint8_t maskBits = 0;            // OR-ed into hotmask while waiting
    Menu* const* submenus = nullptr;      // pull-down of each item; null entry = leaf
    MenuActionFn action = nullptr;
    std::uint8_t x = 0, y = 0;           // 0 = the cursor's column / row
    std::uint8_t right = 0, bottom = 0;  // 0 = computed from the labels
    std::uint8_t frameType = 0;
    std::uint8_t windowMode = 0;  // 0/2 closed on return, 1/3 kept; 2/3 save-under
    std::uint8_t current = 0;     // highlighted item, kept between calls
    Window* window = nullptr;
};

// Runs the menu. codes[0] pre-loads lastkey (0 = wait for a key); on return codes[level]
// holds the chosen hot letter at each level (13 for an item without '~', 0 for none).
// Results: n > 0 item n, 0 Esc, -1 leaf chosen in a lower-case menu, -3 left sideways,
// -9 the window could not be opened.
int menu(Menu& desc, char* codes);

#endif
