/*
 * Sets up a fixture that swaps the toolkit's console for a scripted one and reads the screen
 * buffer back as text. The constructor records the current console, installs con, then resets the
 * toolkit globals that every drawing and input routine shares. The input methods only queue events
 * on con, in call order, for the program's reads to consume. The readers turn 1-based (x, y) into
 * the buffer's 0-based row and column and map each byte through platform::cp437 to UTF-8.
 * scopedClock is bound to clock in the initializer list, and clock is declared before it, so it is
 * already constructed.
 */
#include "support/headless.h"

#include "dialogs/fatal.h"
#include "platform/cp437.h"
#include "tui/controls.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// Encodes one code point in 1, 2, 3 or 4 bytes by range. For example, 0x2550 is below 0x10000, so
// it takes three bytes: 0xE0|0x2 = E2, 0x80|0x15 = 95 and 0x80|0x10 = 90.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

// The old console is saved before con replaces it so the destructor can hand it back. Every global
// reset after that is one a previous test may have changed.
Headless::Headless() : scopedClock(clock) {
    previous = &platform::console();
    platform::useConsole(&con);
    platform::keyflush();
    wnreset();
    screenState = ScreenState{};
    Palette = defaultColourPalette;
    platform::screenBuffer = platform::TextScreen{};
    // The whole 80 x 25 screen is the window area, 1-based.
    setwindowrect(1, 1, 80, 25);
    keyhook = nullptr;
    hotmask = 0;
    lastkey = 0;
    hotslots = {};
    shadowSetting = 1;
    mouse(0);
    mouseColumn = mouseRow = 1;
    setwindowfatalhook(windowfatal);
    usetoolkitcontrols();
}

// Windows left open are closed, and a key hook such as a test's snapshot function is dropped,
// before the saved console is put back.
Headless::~Headless() {
    wnreset();
    platform::keyflush();
    keyhook = nullptr;
    hotslots = {};
    platform::useConsole(previous);
}

void Headless::key(KeyCode code) { con.pushKey(code); }
void Headless::keys(std::initializer_list<KeyCode> codes) {
    for (KeyCode c : codes) con.pushKey(c);
}
void Headless::text(std::string_view chars) {
    // The byte goes through uint8_t so that bytes of 0x80 and above become codes 128..255 rather
    // than negative codes.
    for (char c : chars) con.pushKey(KeyCode(std::uint8_t(c)));
}
void Headless::press(int x, int y, int button) { con.pushMouse(platform::MouseEvent::press, button, x, y); }
void Headless::release(int x, int y, int button) { con.pushMouse(platform::MouseEvent::release, button, x, y); }
// A move carries mouseLeft as its button.
void Headless::move(int x, int y) { con.pushMouse(platform::MouseEvent::move, platform::mouseLeft, x, y); }
void Headless::click(int x, int y, int button) {
    press(x, y, button);
    release(x, y, button);
}
void Headless::pause(int ms) { con.pushPause(ms); }

// Cells outside the buffer are skipped, so the result can hold fewer than width cells. One cell
// can add more than one UTF-8 byte.
std::string Headless::text(int x, int y, int width) const {
    std::string out;
    for (int i = 0; i < width; ++i)
        if (platform::screenBuffer.inside(y - 1, x - 1 + i))
            appendUtf8(out, platform::cp437[platform::screenBuffer.at(y - 1, x - 1 + i).ch]);
    return out;
}

std::string Headless::row(int y) const { return text(1, y, platform::screenBuffer.columns); }

std::string Headless::rowBytes(int y) const {
    std::string out;
    for (int c = 0; c < platform::screenBuffer.columns; ++c)
        if (platform::screenBuffer.inside(y - 1, c)) out += char(platform::screenBuffer.at(y - 1, c).ch);
    return out;
}

// An out-of-range cell reads as 0, and so does attr() below.
std::uint8_t Headless::ch(int x, int y) const {
    return platform::screenBuffer.inside(y - 1, x - 1) ? platform::screenBuffer.at(y - 1, x - 1).ch : 0;
}

std::uint8_t Headless::attr(int x, int y) const {
    return platform::screenBuffer.inside(y - 1, x - 1) ? platform::screenBuffer.at(y - 1, x - 1).attr : 0;
}

std::string Headless::dump() const {
    std::string out;
    for (int y = 1; y <= platform::screenBuffer.rows; ++y) {
        out += row(y);
        out += '\n';
    }
    return out;
}

// The buffer keeps the cursor 0-based, so 1 is added to give screen coordinates.
int Headless::cursorX() const { return platform::screenBuffer.cursorColumn + 1; }
int Headless::cursorY() const { return platform::screenBuffer.cursorRow + 1; }
bool Headless::cursorShown() const { return platform::screenBuffer.cursorVisible(); }
