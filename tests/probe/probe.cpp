// A probe of the real terminal: opens a window, and on request a menu and a dialog, and
// shows (and optionally logs) every key code getkey delivers, with the cell of mouse
// clicks. Used by hand to check a terminal, and by tests/e2e/probe_test.sh in tmux.
//
//   vantorel_probe [--log=FILE]     F9 menu, F8 dialog, Ctrl-Q quits
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/message.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "tui/input.h"
#include "tui/menu.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "video/roles.h"

namespace {

// Main's loop compares getkey's result with this value to end the probe.
constexpr KeyCode keyCtrlQ = 17;

// Looks a code up in the fixed table first, then as an Alt letter, then as a printable ASCII
// character shown in quotes, and gives anything else an empty name. The Alt and character names
// are kept in static buffers, so each call overwrites the previous name of its kind and the caller
// must use the text before calling again.
const char* keyname(KeyCode k) {
    struct Name {
        KeyCode code;
        const char* name;
    };
    static constexpr Name names[] = {
        {keyF1, "F1"},
        {keyF2, "F2"},
        {keyF3, "F3"},
        {keyF4, "F4"},
        {keyF5, "F5"},
        {keyF6, "F6"},
        {keyF7, "F7"},
        {keyF8, "F8"},
        {keyF9, "F9"},
        {keyF10, "F10"},
        {keyAltF2, "Alt-F2"},
        {keyShiftTab, "Shift-Tab"},
        {keyHome, "Home"},
        {keyEnd, "End"},
        {keyUp, "Up"},
        {keyDown, "Down"},
        {keyLeft, "Left"},
        {keyRight, "Right"},
        {keyPgUp, "PgUp"},
        {keyPgDn, "PgDn"},
        {keyIns, "Ins"},
        {keyDel, "Del"},
        {keyCtrlHome, "Ctrl-Home"},
        {keyCtrlEnd, "Ctrl-End"},
        {keyCtrlPgUp, "Ctrl-PgUp"},
        {keyCtrlPgDn, "Ctrl-PgDn"},
        {keyCtrlLeft, "Ctrl-Left"},
        {keyCtrlRight, "Ctrl-Right"},
        {keyEnter, "Enter"},
        {keyEsc, "Esc"},
        {keyTab, "Tab"},
        {keyBackspace, "Backspace"},
        {keyCtrlY, "Ctrl-Y"},
        {keyCtrlA, "Ctrl-A"},
        {mouseLeftClick, "left click"},
        {mouseMiddleClick, "middle click"},
        {mouseRightClick, "right click"},
    };
    for (const Name& n : names)
        if (n.code == k) return n.name;
    // A result at or below the space character counts as no Alt letter. The 8-byte buffer holds
    // "Alt-", the letter and the NUL with room to spare.
    if (altletter(k) > ' ') {
        static char alt[8];
        std::snprintf(alt, sizeof alt, "Alt-%c", altletter(k));
        return alt;
    }
    // This covers codes 33 to 126, and "'a'" plus its NUL fills the 4-byte buffer exactly.
    if (k > ' ' && k < 127) {
        static char ch[4];
        std::snprintf(ch, sizeof ch, "'%c'", char(k));
        return ch;
    }
    return "";
}

const char* const barLabels[] = {" ~File ", " ~Edit "};
const char* const fileLabels[] = {"~Open", "E~xit"};
const char* const editLabels[] = {"~Copy", "~Paste"};
std::uint8_t barColumns[] = {0, 0};
std::uint8_t pullRows[] = {0, 0};
// Both pull-downs share the same pullRows array, and the bar lists them in pulls in the same order
// as barLabels.
Menu fileMenu{2,       'v', 'P', 'Y', fileLabels, nullptr, pullRows, nullptr, 4,      nullptr,
              nullptr, 0,   0,   0,   0,          2,       2,        0,       nullptr};
Menu editMenu{2,       'v', 'P', 'Y', editLabels, nullptr, pullRows, nullptr, 4,      nullptr,
              nullptr, 0,   0,   0,   0,          2,       2,        0,       nullptr};
Menu* const pulls[] = {&fileMenu, &editMenu};
Menu bar{2, 'H', 'Y', 'Y', barLabels, barColumns, nullptr, nullptr, 0, pulls, nullptr, 3, 3, 40, 3, 0, 2, 0, nullptr};

// Writes the latest code on one line of the window and appends it to a running history further
// down. It also copies the line to the log when one is open.
void show(KeyCode k, std::string& history, std::FILE* log) {
    char line[64];
    // Codes from mouseRightClick to mouseLeftClick are treated as clicks, and for them the line
    // also shows mouseColumn and mouseRow.
    if (k >= mouseRightClick && k <= mouseLeftClick)
        std::snprintf(line, sizeof line, "Last key: %d %s at %d,%d", k, keyname(k), mouseColumn, mouseRow);
    else std::snprintf(line, sizeof line, "Last key: %d %s", k, keyname(k));
    wfield(line, 2, 2, 56, 0, Palette[roleBoxLabel]);
    history += std::to_string(k) + " ";
    // Keeps only the newest 56 characters, the width of the field; at 60 characters the first 4
    // are dropped, which can cut a code in half.
    if (history.size() > 56) history.erase(0, history.size() - 56);
    wfield(history, 2, 4, 56, 0, Palette[roleBoxField]);
    if (log) {
        // line + 10 skips the ten characters of "Last key: ", so the log holds only the code, its
        // name and any click cell. The flush puts each line in the file at once.
        std::fprintf(log, "%s\n", line + 10);
        std::fflush(log);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::FILE* log = nullptr;
    // Only --log=FILE is accepted, and any other argument prints the usage and exits with 2. If
    // the file cannot be opened, log stays null and the probe runs without logging.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--log=", 6) == 0) log = std::fopen(argv[i] + 6, "w");
        else {
            std::fprintf(stderr, "usage: vantorel_probe [--log=FILE]\n");
            return 2;
        }
    }
    // On failure nothing has been drawn yet; the reason from terminalerror goes to stderr and the
    // exit status is 1.
    if (!platform::terminalstart()) {
        std::fprintf(stderr, "%s\n", platform::terminalerror());
        return 1;
    }
    // Without colour, every role takes its attribute from the monochrome palette.
    if (!platform::console().colour()) Palette = monochromePalette;
    mouse(0);
    scrfill(176, Palette[roleBackground]);
    wputs(" Vantorel terminal probe   F8 dialog   F9 menu   Ctrl-Q quit ", 1, 1, 80, Palette[roleTitles]);
    wputs(platform::console().colour() ? "colour display" : "monochrome display", 1, 25, 0, Palette[roleMessages]);
    setcursor(0, 0);
    wgotoxy(1, 1);
    Window* w = wnopen2(58, 5, 2, 1, 1, " Key codes ");
    wputs("Press keys, click the mouse.", 2, 1, 0, Palette[roleBoxLabel]);
    std::string history;
    // Each pass shows and logs the key before testing it, so Ctrl-Q itself is recorded before the
    // loop ends.
    for (;;) {
        const KeyCode k = getkey();
        lastkey = k;
        show(k, history, log);
        if (k == keyCtrlQ) break;
        if (k == keyF9) {
            // The key-code window is deselected while the menu runs and selected again before the
            // result line is written into it.
            wnselect(nullptr);
            char codes[4] = {0, 0, 0, 0};
            const int r = menu(bar, codes);
            wnselect(w);
            char line[64];
            // A code the menu left at 0 is shown as '-'.
            std::snprintf(line, sizeof line, "Menu: %d codes %c%c", r, codes[0] ? codes[0] : '-',
                          codes[1] ? codes[1] : '-');
            wfield(line, 2, 3, 56, 0, Palette[roleBoxLabel]);
            if (log) std::fprintf(log, "%s\n", line), std::fflush(log);
        } else if (k == keyF8) {
            // The dialog's result goes on the same line the menu's result uses, replacing
            // whichever came before.
            const int r = msgbox(1, "Probe dialog: choose a button", {{" ~Yes ", 'Y'}, {" ~No ", 'N'}});
            wnselect(w);
            char line[64];
            std::snprintf(line, sizeof line, "Dialog: %d", r);
            wfield(line, 2, 3, 56, 0, Palette[roleBoxLabel]);
            if (log) std::fprintf(log, "%s\n", line), std::fflush(log);
        }
    }
    // The window is closed before terminalstop gives the terminal back, and the log is closed
    // last.
    wnclose(w, nullptr);
    platform::terminalstop();
    if (log) std::fclose(log);
    return 0;
}
