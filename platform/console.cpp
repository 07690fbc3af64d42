#include "platform/console.h"

#include <algorithm>
#include <array>
#include <deque>

#include "platform/clock.h"

namespace platform {
namespace {

// Until a backend is installed: no input, nothing shown. Waiting sleeps on the clock so
// that even a mistaken wait here does not spin.
class SilentConsole : public Console {
  public:
    void present(const TextScreen&) override {}
    void bell() override {}
    bool colour() const override { return true; }
    bool hasMouse() const override { return false; }
    bool waitInput(int timeoutMs) override {
        if (timeoutMs > 0) clock().sleep_ms(timeoutMs);
        return false;
    }
    bool nextEvent(InputEvent&) override { return false; }
};

SilentConsole silent;
Console* installed = nullptr;

std::deque<KeyCode> keyQueue;

struct Driver {
    int buttons = 0;
    int x = 0, y = 0;
    std::array<int, 3> presses{}, releases{};
    std::array<int, 3> pressX{}, pressY{}, releaseX{}, releaseY{};
    int minX = 0, maxX = (screenColumnsMax - 1) * 8;
    int minY = 0, maxY = (screenRowsMax - 1) * 8;
};
Driver driver;

int buttonBit(int button) { return button == mouseLeft ? 1 : button == mouseRight ? 2 : 4; }

}  // namespace

namespace {
// When the screen was last presented, or when drawing began on a console that has not
// been presented to yet; -1 before any drawing.
std::int64_t lastPresentMs = -1;
}  // namespace

Console& console() { return installed ? *installed : silent; }
void useConsole(Console* c) {
    installed = c;
    lastPresentMs = -1;
}

void flushscreen() {
    lastPresentMs = monotonic_ms();
    console().present(screenBuffer);
}

void flushdue(int intervalMs) {
    const std::int64_t now = monotonic_ms();
    // The first frame is shown when it is finished (input is awaited) or when drawing it
    // takes long, not as soon as its first cells are drawn.
    if (lastPresentMs < 0) lastPresentMs = now;
    if (now - lastPresentMs > intervalMs) flushscreen();
}
void restore() { console().restore(); }

namespace {

// Events taken from the console but not yet handed to the key queue or the driver.
std::deque<InputEvent> arrived;

bool releaseUnread() {
    return std::any_of(driver.releases.begin(), driver.releases.end(), [](int n) { return n > 0; });
}

void handon() {
    const InputEvent ev = arrived.front();
    arrived.pop_front();
    if (ev.kind == InputEvent::key && ev.code != 0) keyQueue.push_back(ev.code);
    else if (ev.kind == InputEvent::mouse) mousefeed(ev.pointer);
}

}  // namespace

// The key queue and the release counts cannot tell which came first, and a count cannot
// tell two clicks from one. So everything ready is taken from the console at once (what
// was typed before blind work stays typed), but a release nobody has read yet holds
// back what came after it until the click is read.
void pumpinput() {
    InputEvent ev;
    while (console().nextEvent(ev)) arrived.push_back(ev);
    while (!arrived.empty() && !releaseUnread()) handon();
}

bool keywaiting() {
    // A reader of keys alone never reads a click: one that still holds the rest back
    // when it asks again is passed. A click that arrives now is left to getkey's next
    // poll of the mouse, before the keys made after it.
    const bool passClick = releaseUnread();
    if (keyQueue.empty()) pumpinput();
    while (passClick && keyQueue.empty() && !arrived.empty()) handon();
    return !keyQueue.empty();
}

bool clickfirst() {
    if (keyQueue.empty()) pumpinput();
    return keyQueue.empty() && releaseUnread();
}

KeyCode keyread() {
    if (!keywaiting()) return 0;
    const KeyCode k = keyQueue.front();
    keyQueue.pop_front();
    return k;
}

void keyflush() {
    keyQueue.clear();
    arrived.clear();
    driver.presses = {};
    driver.releases = {};
}

bool inputwait(int timeoutMs) {
    // Events the console has already decoded make its wait return at once, so the queue
    // needs no pump of its own first.
    const bool pending = !keyQueue.empty() || releaseUnread() || !arrived.empty();
    flushscreen();
    if (pending) return true;
    const bool ready = console().waitInput(timeoutMs);
    // Nothing was drawn during the wait, however long it was: what is drawn in answer
    // to what ended it goes out whole when input is awaited again, not half-way.
    lastPresentMs = monotonic_ms();
    if (!ready) return false;
    pumpinput();
    return true;
}

int mousereset() {
    driver = Driver{};
    driver.maxX = (screenBuffer.columns - 1) * 8;
    driver.maxY = (screenBuffer.rows - 1) * 8;
    driver.x = driver.maxX / 2 / 8 * 8;
    driver.y = driver.maxY / 2 / 8 * 8;
    return console().hasMouse() ? 3 : 0;
}

MouseState mousestatus() {
    pumpinput();
    return {driver.buttons, driver.x, driver.y};
}

int mousepresses(int button, int& x, int& y) {
    pumpinput();
    if (button < 0 || button > 2) return 0;
    const int n = driver.presses[std::size_t(button)];
    driver.presses[std::size_t(button)] = 0;
    x = driver.pressX[std::size_t(button)];
    y = driver.pressY[std::size_t(button)];
    return n;
}

int mousereleases(int button, int& x, int& y) {
    pumpinput();
    if (button < 0 || button > 2) return 0;
    const int n = driver.releases[std::size_t(button)];
    driver.releases[std::size_t(button)] = 0;
    x = driver.releaseX[std::size_t(button)];
    y = driver.releaseY[std::size_t(button)];
    return n;
}

void mousesetpos(int x, int y) {
    driver.x = std::clamp(x, driver.minX, std::max(driver.minX, driver.maxX));
    driver.y = std::clamp(y, driver.minY, std::max(driver.minY, driver.maxY));
}

void mousexrange(int minX, int maxX) {
    driver.minX = std::min(minX, maxX);
    driver.maxX = std::max(minX, maxX);
    mousesetpos(driver.x, driver.y);
}

void mouseyrange(int minY, int maxY) {
    driver.minY = std::min(minY, maxY);
    driver.maxY = std::max(minY, maxY);
    mousesetpos(driver.x, driver.y);
}

// A real pointer cannot be held inside a range; its reports are clamped to it instead.
void mousefeed(const MouseEvent& ev) {
    mousesetpos((ev.column - 1) * 8, (ev.row - 1) * 8);
    if (ev.button < 0 || ev.button > 2) return;
    const std::size_t b = std::size_t(ev.button);
    if (ev.action == MouseEvent::press) {
        driver.buttons |= buttonBit(ev.button);
        ++driver.presses[b];
        driver.pressX[b] = driver.x;
        driver.pressY[b] = driver.y;
    } else if (ev.action == MouseEvent::release) {
        driver.buttons &= ~buttonBit(ev.button);
        ++driver.releases[b];
        driver.releaseX[b] = driver.x;
        driver.releaseY[b] = driver.y;
    }
}

}  // namespace platform
