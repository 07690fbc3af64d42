// The one seam between the toolkit and whatever shows the screen and delivers input.
// A Console is a display adapter (present the text screen, ring the bell) and an input
// adapter (wait for input without spinning, hand out decoded events). Two backends
// exist: the ncurses terminal (platform/terminal.h) and the headless one for tests
// (platform/headless.h). Above the seam sit the keyboard queue and the mouse driver
// emulation that the input layer polls, in the manner of the PC's BIOS and mouse driver.
#ifndef VANTOREL_PLATFORM_CONSOLE_H
#define VANTOREL_PLATFORM_CONSOLE_H

#include <cstdint>

#include "platform/keycodes.h"
#include "platform/textscreen.h"

namespace platform {

// Mouse buttons in the mouse driver's numbering (press/release queries take these).
enum MouseButton : int { mouseLeft = 0, mouseRight = 1, mouseMiddle = 2 };

struct MouseEvent {
    enum Action : std::uint8_t { press, release, move };
    Action action = move;
    int button = mouseLeft;  // for press and release
    int column = 1;          // 1-based text cell of the pointer
    int row = 1;
};

struct InputEvent {
    enum Kind : std::uint8_t { none, key, mouse };
    Kind kind = none;
    KeyCode code = 0;      // kind key
    MouseEvent pointer{};  // kind mouse
};

class Console {
  public:
    virtual ~Console() = default;
    // Shows the screen; a backend sends only what changed since its last present.
    virtual void present(const TextScreen& screen) = 0;
    virtual void bell() = 0;
    // False for a display without colours: the program then runs as a monochrome one.
    virtual bool colour() const = 0;
    virtual bool hasMouse() const = 0;
    // Blocks until input may be ready or timeoutMs passed (never spins). True when an
    // event may be ready for nextEvent.
    virtual bool waitInput(int timeoutMs) = 0;
    // The next decoded event, without waiting. False when none is ready.
    virtual bool nextEvent(InputEvent& event) = 0;
    // Gives the terminal back as it was found; safe to call repeatedly.
    virtual void restore() {}
};

// The installed console; a silent one (no input, output dropped) until a backend is
// installed. The caller keeps ownership of what it installs; nullptr restores the silent one.
Console& console();
void useConsole(Console* c);

// Presents screenBuffer now. Input waits do this themselves.
void flushscreen();
// Presents screenBuffer when drawing has gone on for more than intervalMs since the last
// present (or since the first drawing on this console), so that what is drawn during
// long work without input (a progress bar during a transfer) shows up, while a screen
// that is covered at once (start-up's desktop under the main screen) never goes out.
void flushdue(int intervalMs = 100);
// Restores the terminal if a terminal console is active: the last-resort exit paths call it.
void restore();

// ---- keyboard (the BIOS services: test for a key, read a key) ----
// Takes every ready event from the console and hands them on, in order, to the key
// queue and the mouse driver, up to the first click (button release) not yet read.
void pumpinput();
bool keywaiting();
// True when a click (an unread button release) came before every key that waits: the
// mouse is then to be polled before the keyboard, so that input is read in the order
// it was made.
bool clickfirst();
KeyCode keyread();  // 0 when no key is waiting
// Drops the queued keys, the events not yet handed on and the mouse driver's press and
// release counts.
void keyflush();
// Presents the screen and blocks until input arrives or timeoutMs pass. Returns at once
// when a key or an unread mouse release is already waiting. False when the wait ended
// without input (the time was up, or a signal or resize cut it short): there is then
// nothing to poll for.
bool inputwait(int timeoutMs);

// ---- mouse driver (pixel coordinates, 8 pixels per text cell) ----
struct MouseState {
    int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
    int x = 0;        // pixels
    int y = 0;
};
int mousereset();  // number of buttons, 0 = no mouse; clears all counts
MouseState mousestatus();
// Press or release count of a button since the last query of the same kind (cleared by
// the query), with the pointer position at the last such event.
int mousepresses(int button, int& x, int& y);
int mousereleases(int button, int& x, int& y);
void mousesetpos(int x, int y);
void mousexrange(int minX, int maxX);
void mouseyrange(int minY, int maxY);
// Feeds one event to the driver, as the pump does with each mouse event it hands on.
void mousefeed(const MouseEvent& event);

}  // namespace platform

#endif
