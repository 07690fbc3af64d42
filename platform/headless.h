// The headless backend: a console with no terminal behind it. Input comes from a
// script of keys, mouse events and pauses; the screen stays in screenBuffer, where tests
// read it. Pauses run on the platform clock, so with a ManualClock installed nothing
// really waits. Keys that become ready while the program works blind (see
// platform/typeahead.h) are dropped like a terminal's.
#ifndef VANTOREL_PLATFORM_HEADLESS_H
#define VANTOREL_PLATFORM_HEADLESS_H

#include <cstdint>
#include <deque>

#include "platform/console.h"

namespace platform {

class HeadlessConsole : public Console {
  public:
    HeadlessConsole();
    ~HeadlessConsole() override;
    HeadlessConsole(const HeadlessConsole&) = delete;
    HeadlessConsole& operator=(const HeadlessConsole&) = delete;

    void present(const TextScreen& screen) override;
    void bell() override { ++bells; }
    bool colour() const override { return colourDisplay; }
    bool hasMouse() const override { return mousePresent; }
    bool waitInput(int timeoutMs) override;
    bool nextEvent(InputEvent& event) override;

    void pushKey(KeyCode code);
    void pushMouse(MouseEvent::Action action, int button, int column, int row);
    // The next events become ready only after ms more milliseconds of the clock.
    void pushPause(int ms);
    bool scriptEmpty() const { return script.empty(); }

    bool colourDisplay = true;
    bool mousePresent = true;
    int bells = 0;
    int presents = 0;
    // The screen as the last present showed it: what a user would see on the terminal.
    TextScreen shown;
    // Waits with an empty script before the console gives up: a program waiting for
    // input the test never scripted is a test fault, so it is reported and aborted
    // instead of hanging. 0 waits for ever.
    long starveLimit = 100000;
    long starvedWaits = 0;

  private:
    struct Scripted {
        InputEvent event;
        int pauseMs = 0;  // > 0: a pause, not an event
    };
    std::deque<Scripted> script;
    std::int64_t readyAt = -1;  // monotonic ms at which a pending pause ends
    bool ready();
    void dropReady();
    void typedNow();
};

}  // namespace platform

#endif
