#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"

namespace platform {

void HeadlessConsole::present(const TextScreen&) { ++presents; }

void HeadlessConsole::pushKey(std::int16_t code) {
    Scripted s;
    s.event.kind = InputEvent::key;
    s.event.code = code;
    script.push_back(s);
}

void HeadlessConsole::pushMouse(MouseEvent::Action action, int button, int column, int row) {
    Scripted s;
    s.event.kind = InputEvent::mouse;
    s.event.pointer = MouseEvent{action, button, column, row};
    script.push_back(s);
}

void HeadlessConsole::pushPause(int ms) {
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

bool HeadlessConsole::waitInput(int timeoutMs) {
    if (ready()) return true;
    if (script.empty()) {
        ++starvedWaits;
        if (starveLimit > 0 && starvedWaits > starveLimit) {
            std::fprintf(stderr,
                         "headless console: the program waits for input the test never scripted\n");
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
    if (!ready()) return false;
    event = script.front().event;
    script.pop_front();
    starvedWaits = 0;
    return true;
}

}  // namespace platform
