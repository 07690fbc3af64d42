// Headless screen for tests: the toolkit draws into the 80 x 25 screen as usual, keys
// and mouse actions come from a script, the clock is a ManualClock (pauses cost no real
// time), and rows, cells and attributes are read back as text.
//
//   TEST(Box, Draws) {
//       Headless h;                           // fresh screen, windows and input state
//       wnopen2(10, 2, 2, 1, 1, "T");
//       EXPECT_EQ(h.row(12).substr(35, 12), "╔════T═════╗");   // row() is 1-based, UTF-8
//       EXPECT_EQ(h.attr(36, 12), Palette[roleBoxBorder]);       // cell (x, y), 1-based
//       h.keys({keyDown, 'y', keyEnter});
//       h.text("abc");                        // one key per character
//       h.click(5, 3);                        // left press + release on cell (5, 3)
//       KeyCode k = getkey();
//   }
//
// The constructor resets the toolkit's screen state, window stack, hot-spot slots, key
// hook, hotmask, lastkey and palette (default colours), clears the screen to blanks in
// attribute 7 and shows the mouse; the destructor closes windows left open and puts the
// previous console and clock back. A program that waits for input the script does not
// hold aborts with a message instead of hanging.
#ifndef VANTOREL_TESTS_SUPPORT_HEADLESS_H
#define VANTOREL_TESTS_SUPPORT_HEADLESS_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/headless.h"

using KeyCode = std::int16_t;

class Headless {
  public:
    Headless();
    ~Headless();
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    // ---- input script (events are delivered in order) ----
    void key(KeyCode code);
    void keys(std::initializer_list<KeyCode> codes);
    void text(std::string_view chars);                           // each byte as a key
    void press(int x, int y, int button = platform::mouseLeft);  // absolute cell
    void release(int x, int y, int button = platform::mouseLeft);
    void move(int x, int y);
    void click(int x, int y, int button = platform::mouseLeft);  // press + release
    void pause(int ms);                                          // the following events come ms later
    bool scriptDone() const { return con.scriptEmpty(); }

    // ---- screen (absolute 1-based coordinates) ----
    // Row y as UTF-8 text (code page 437 glyphs), all 80 cells.
    std::string row(int y) const;
    // Row y as raw code page 437 bytes.
    std::string rowBytes(int y) const;
    // Cells x..x+width-1 of row y as UTF-8.
    std::string text(int x, int y, int width) const;
    std::uint8_t ch(int x, int y) const;
    std::uint8_t attr(int x, int y) const;
    // The whole screen, 25 lines of UTF-8 joined by '\n' (handy in failure output).
    std::string dump() const;
    // A 1-based absolute cursor position and whether it is shown.
    int cursorX() const;
    int cursorY() const;
    bool cursorShown() const;

    platform::HeadlessConsole con;
    platform::ManualClock clock;

  private:
    platform::ScopedClock scopedClock;
    platform::Console* previous = nullptr;
};

#endif
