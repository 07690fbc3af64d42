#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/typeahead.h"

namespace platform {

// A blind stretch left pending by an earlier console must not eat this one's script.
HeadlessConsole::HeadlessConsole() { blindreset(); }
HeadlessConsole::~HeadlessConsole() { blindreset(); }

void HeadlessConsole::present(const TextScreen& screen) {
    if (blindpresent()) dropReady();
    ++presents;
    shown = screen;
}

// The test scripts input at a moment of the run: after a blind stretch's work it types
// at the screen that follows, while what became ready during the work was typed blind.
void HeadlessConsole::typedNow() {
    if (!blindended()) return;
    dropReady();
    blindreset();
}

void HeadlessConsole::pushKey(KeyCode code) {
    typedNow();
    Scripted s;
    s.event.kind = InputEvent::key;
    s.event.code = code;
    script.push_back(s);
}

void HeadlessConsole::pushMouse(MouseEvent::Action action, int button, int column, int row) {
    typedNow();
    Scripted s;
    s.event.kind = InputEvent::mouse;
    s.event.pointer = MouseEvent{action, button, column, row};
    script.push_back(s);
}

void HeadlessConsole::pushPause(int ms) {
    typedNow();
    Scripted s;
    s.pauseMs = ms > 0 ? ms : 0;
    script.push_back(s);
}

// Starts the pause at the front of the script when it is reached, then drops it once the
// clock has passed it. True when an event stands at the front.
bool HeadlessConsole::ready() {
    while (!script.empty() && script.front().pauseMs > 0) {
        const std::int64_t now = clock().monotonic_ms();
        if (readyAt < 0) readyAt = now + script.front().pauseMs;
        if (now < readyAt) return false;
        readyAt = -1;
        script.pop_front();
    }
    return !script.empty();
}

// Events that became ready while the program worked blind were typed blind.
void HeadlessConsole::dropReady() {
    while (ready()) script.pop_front();
}

bool HeadlessConsole::waitInput(int timeoutMs) {
    if (blindread()) dropReady();
    if (ready()) return true;
    if (script.empty()) {
        ++starvedWaits;
        if (starveLimit > 0 && starvedWaits > starveLimit) {
            std::fprintf(stderr, "headless console: the program waits for input the test never scripted\n");
            std::abort();
        }
        if (timeoutMs > 0) clock().sleep_ms(timeoutMs);
        return false;
    }
    const std::int64_t left = readyAt - clock().monotonic_ms();
    const int wait = int(left < timeoutMs ? left : timeoutMs);
    if (wait > 0) clock().sleep_ms(wait);
    return ready();
}

bool HeadlessConsole::nextEvent(InputEvent& event) {
    if (blindread()) dropReady();
    if (!ready()) return false;
    event = script.front().event;
    script.pop_front();
    starvedWaits = 0;
    return true;
}

}  // namespace platform
