/*
 * Keeps every window record, the stack of top-level windows and the window whose interior is the
 * current drawing area. wnopen allocates a record, saves the cells it will cover, draws the frame,
 * shadow and title in absolute screen coordinates, then makes the window current through wnselect.
 * wnselect stores the outgoing window's cursor, attribute and cursor state in its record, or in
 * screenSave when the whole screen was current, before loading the incoming one; cursorState 99
 * skips that store. wnsleep and wnawake swap a save buffer with the screen so a window can be
 * hidden and shown again, and wnclose puts the screen back and frees the record. Record and buffer
 * allocations can be made to fail through two counters.
 */
#include "tui/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/console.h"
#include "tui/screen.h"
#include "video/roles.h"

Window* currentWindow = nullptr;
Window* topWindow = nullptr;
// Shadow width given to framed windows opened afterwards; wnopen2 treats any non-zero value as one
// cell when it fits a box on the screen.
std::uint8_t shadowSetting = 1;

namespace {

using platform::Cell;

// Every window record lives here from wnopen to wnclose; the handles callers hold are
// plain pointers into it.
std::vector<std::unique_ptr<Window>> windows;
// Counts down on each allocation once armed by wnfailallocation; failuresPending is consumed
// before it.
int allocationsBeforeFailure = -1;  // -1: never fail
int failuresPending = 0;

// What the whole screen keeps while no window is current.
struct ScreenSave {
    std::uint8_t cursorX = 1, cursorY = 1;
    std::uint8_t attr = 7;
    std::uint8_t cursorState = 1;
    std::uint16_t cursorShape = 0;
};
ScreenSave screenSave;

// Without the fatal screen the terminal is given back and the message goes where a
// person still sees it; the status never reads as success to the shell.
[[noreturn]] std::int16_t endprogram(std::string_view text, std::int16_t code, bool) {
    platform::restore();
    std::fprintf(stderr, "Fatal Error...%.*s\n", int(text.size()), text.data());
    // The status is the code's low byte, with 0 mapped to 1: code 99 exits 99, code 256 exits 1.
    std::exit((code & 0xFF) == 0 ? 1 : (code & 0xFF));
}

WindowFatalHook fatalHook = endprogram;

// Returns the hook's value so that a caller whose hook came back can give up, for example by
// returning null.
std::int16_t fatal(std::string_view text, std::int16_t code, bool always = false) {
    const std::int16_t r = fatalHook(text, code, always);
    if (always) endprogram(text, code, always);  // a hook that returns cannot be trusted here
    return r;
}

// With skip 2 the calls return false (2 to 1), false (1 to 0), true (0 to -1), then false again,
// so the counter disarms itself after its one failure.
bool simulatedFailure() {
    if (failuresPending > 0) {
        --failuresPending;
        return true;
    }
    if (allocationsBeforeFailure < 0) return false;
    return allocationsBeforeFailure-- == 0;
}

// Each record sits behind a unique_ptr, so the pointer handed out stays valid when the vector
// grows.
Window* allocwindow() {
    if (simulatedFailure()) return nullptr;
    try {
        windows.push_back(std::make_unique<Window>());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return windows.back().get();
}

// A negative cell count gives an empty buffer.
bool allocbuffer(std::vector<Cell>& buffer, int cells) {
    if (simulatedFailure()) return false;
    try {
        buffer.assign(std::size_t(std::max(cells, 0)), Cell{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Callers close windows in reverse order of opening; one that does not must not leave
// pointers to a freed record behind.
void freewindow(Window* w) {
    // Windows linked to w are re-linked: a top-level one below it in the stack skips to w's
    // successor, and a window that had w as its parent gets a null parent.
    for (auto& other : windows)
        if (other.get() != w && other->link == w) other->link = other->mode == 0 ? w->link : nullptr;
    if (topWindow == w) topWindow = w->link;
    // The current window is cleared but nothing is reselected, so callers select before freeing.
    if (currentWindow == w) currentWindow = nullptr;
    std::erase_if(windows, [w](const std::unique_ptr<Window>& p) { return p.get() == w; });
}

// Only takes w out of the top-level stack; w's own link is left as it is. The guard limits the
// walk to one step per record plus one, so a cycle in the links cannot loop forever.
void unlinkwindow(Window* w) {
    if (topWindow == w) {
        topWindow = w->link;
        return;
    }
    std::size_t guard = windows.size() + 1;
    for (Window* p = topWindow; p && guard-- > 0; p = p->link)
        if (p->link == w) {
            p->link = w->link;
            return;
        }
}

// Selects what a window's coordinates are relative to and returns its origin (L, T).
void selectreference(const Window* w, int& L, int& T) {
    // Selecting the parent makes screenState.left and top its interior origin; any other window is
    // measured from (1, 1). The current window changes as a side effect, so callers select again
    // afterwards.
    wnselect(w->mode == 1 ? w->link : nullptr);
    L = screenState.left;
    T = screenState.top;
    if (w->mode != 1 || !w->link) L = T = 1;
}

struct Rect {
    int x1, y1, x2, y2;
    int cells() const { return (x2 - x1 + 1) * (y2 - y1 + 1); }
};

// The absolute rectangle a window's buffer covers, shadow included.
Rect bufferrect(const Window* w, int L, int T) {
    // The shadow widens only framed windows, to the right and below: L = T = 1 with 10,5-30,12 and
    // shadow 1 covers 10,5-31,13, 198 cells.
    const int s = w->frameType ? w->shadow : 0;
    return {L + w->x1 - 1, T + w->y1 - 1, L + w->x2 + s - 1, T + w->y2 + s - 1};
}

// Checks only that each coordinate lies on the screen, not that x1 <= x2.
bool valid(const Window* w) {
    const int rows = screenState.rows, cols = screenState.columns;
    auto in = [](int v, int hi) { return v >= 1 && v <= hi; };
    return in(w->y1, rows) && in(w->y2, rows) && in(w->x1, cols) && in(w->x2, cols);
}

}  // namespace

// Follows relative windows up through their parents, stopping at a record that links to itself. A
// frame takes one cell off each edge: a top-level framed 10,5-30,12 has interior 11,6-29,11.
WindowRect wninterior(const Window* w) {
    if (!w) return {1, 1, screenState.columns, screenState.rows};
    int L = 1, T = 1;
    if (w->mode == 1 && w->link && w->link != w) {
        const WindowRect parent = wninterior(w->link);
        L = parent.left;
        T = parent.top;
    }
    if (w->frameType) return {L + w->x1, T + w->y1, L + w->x2 - 2, T + w->y2 - 2};
    return {L + w->x1 - 1, T + w->y1 - 1, L + w->x2 - 1, T + w->y2 - 1};
}

void wnselect(Window* window) {
    // 99 means the console's state is not a window's own, so it is stored neither in the outgoing
    // record nor in screenSave.
    if (cursorState < 99) {
        const auto x = std::uint8_t(std::clamp(wherex(), 1, 255));
        const auto y = std::uint8_t(std::clamp(wherey(), 1, 255));
        if (currentWindow) {
            currentWindow->cursorX = x;
            currentWindow->cursorY = y;
            currentWindow->attr = normalAttr;
            currentWindow->cursorState = cursorState;
            currentWindow->cursorShape = cursorShape;
        } else {
            screenSave = {x, y, normalAttr, cursorState, cursorShape};
        }
    }
    if (!window) {
        setwindowrect(1, 1, screenState.columns, screenState.rows);
        setcursor(screenSave.cursorState, screenSave.cursorShape);
        normalAttr = screenSave.attr;
        textattr(screenSave.attr);
        wgotoxy(screenSave.cursorX, screenSave.cursorY);
        currentWindow = nullptr;
        return;
    }
    if (!valid(window)) {
        fatal("Window Corrupt", 99, true);
        return;
    }
    int L = 1, T = 1;
    // Selecting the parent first, recursively, makes screenState.left and top its interior origin.
    // cursorState 99 keeps the nested call from storing state again, and a null parent leaves the
    // origin at (1, 1).
    if (window->mode == 1 && window->link != window) {
        cursorState = 99;
        wnselect(window->link);
        if (window->link) {
            L = screenState.left;
            T = screenState.top;
        }
    } else {
        setwindowrect(1, 1, screenState.columns, screenState.rows);
    }
    if (window->frameType) setwindowrect(L + window->x1, T + window->y1, L + window->x2 - 2, T + window->y2 - 2);
    else setwindowrect(L + window->x1 - 1, T + window->y1 - 1, L + window->x2 - 1, T + window->y2 - 1);
    normalAttr = window->attr;
    textattr(window->attr);
    wgotoxy(window->cursorX, window->cursorY);
    setcursor(window->cursorState, window->cursorShape);
    currentWindow = window;
}

void setwindowfatalhook(WindowFatalHook hook) { fatalHook = hook ? hook : endprogram; }

Window* wnopen(int x1, int y1, int x2, int y2, int flags, std::uint8_t frameAttr, std::uint8_t textAttr,
               std::string_view title) {
    Window* w = allocwindow();
    if (!w) {
        fatal("wnopen", 1);
        return nullptr;
    }
    // wnChild wins when both wnChild and wnRelative are given.
    w->mode = (flags & wnChild) ? 2 : (flags & wnRelative) ? 1 : 0;
    w->x1 = std::uint8_t(x1);
    w->y1 = std::uint8_t(y1);
    w->x2 = std::uint8_t(x2);
    w->y2 = std::uint8_t(y2);
    w->cursorState = cursorState;
    w->cursorShape = cursorShape;
    w->attr = textAttr;
    w->frameType = std::uint8_t(flags & 0xFF);
    w->shadow = w->frameType ? shadowSetting : 0;
    // 0 marks a bar as present; the record's default 255 means none.
    if (flags & wnVScroll) w->vScroll = 0;
    if (flags & wnHScroll) w->hScroll = 0;
    // A top-level window goes above the stack top; any other keeps the window current at open as
    // its parent.
    w->link = w->mode == 0 ? topWindow : currentWindow;
    if (w->mode == 1) {
        x1 += screenState.left - 1;
        x2 += screenState.left - 1;
        y1 += screenState.top - 1;
        y2 += screenState.top - 1;
    }
    // The frame, shadow, title and save-under all use absolute coordinates; this also stores the
    // outgoing window's state.
    wnselect(nullptr);
    if (flags & wnSave) {
        // Covers the shadow too, matching what bufferrect gives later for the same window.
        const Rect r{x1, y1, x2 + w->shadow, y2 + w->shadow};
        if (!allocbuffer(w->saveBuffer, r.cells())) {
            // The record is freed before the hook is called, so nothing leaks if the hook returns.
            freewindow(w);
            fatal("wnopen", 1);
            return nullptr;
        }
        platform::saverect(r.x1, r.y1, r.x2, r.y2, w->saveBuffer);
    }
    if (w->frameType) {
        wbox(x1, y1, x2, y2, w->frameType, frameAttr);
        if (w->shadow) wshadow(x1, y1, x2, y2);
    }
    normalAttr = textAttr;
    textattr(textAttr);
    title = title.substr(0, title.find('\0'));
    if (!title.empty()) {
        // Centred on the outer width and cut to it: width 21 with a 7-character title starts at x1
        // + 7.
        const int width = x2 - x1 + 1;
        const int n = std::min(int(title.size()), std::max(width, 0));
        if (n > 0) wputs(title, x1 + (width - n) / 2, y1, n, textAttr);
    }
    // Keeps the cursor moved by the drawing from overwriting screenSave.
    cursorState = 99;
    wnselect(w);
    if (w->mode == 0) topWindow = w;
    return w;
}

Window* wnopen2(int width, int height, int frameFlags, int placement, int saveUnder, std::string_view title) {
    Window* const parent = currentWindow;
    int x = wherex(), y = wherey();
    // Absolute placements turn the cursor into screen coordinates and centre within the whole
    // screen; relative ones centre within the current interior.
    if (placement < 4) {
        x += screenState.left - 1;
        y += screenState.top - 1;
        wnselect(nullptr);
    }
    const bool framed = (frameFlags & 0xFF) != 0;
    if (framed) {
        width += 2;
        height += 2;
    }
    const int p = placement & 3;
    // 80 columns and width 40 give x = 40 - 20 = 20.
    if (p == 1 || p == 3) x = (screenState.right - screenState.left + 1) / 2 - width / 2;
    if (p == 1 || p == 2) y = (screenState.bottom - screenState.top + 1) / 2 - height / 2;
    x = std::max(x, 1);
    y = std::max(y, 1);
    const int sh = framed && shadowSetting ? 1 : 0;
    int right = x + width - 1 + sh;
    while (right > screenState.columns && x > 1) --x, --right;
    int bottom = y + height - 1 + sh;
    while (bottom > screenState.rows && y > 1) --y, --bottom;
    right -= sh;
    bottom -= sh;
    // The parent is reselected so the new window links to it, and so relative coordinates are
    // taken against its interior.
    wnselect(parent);
    // Placements 0-3 open child windows with absolute coordinates, 4-7 relative ones.
    const int flags = frameFlags + (placement > 3 ? wnRelative : wnChild) + (saveUnder ? wnSave : 0);
    Window* w = wnopen(x, y, right, bottom, flags, Palette[roleBoxBorder], Palette[roleBoxTitle], title);
    if (!w) {
        fatal("wnopen2", 1);
        return nullptr;
    }
    normalAttr = Palette[roleBoxBkground];
    textattr(normalAttr);
    wclear();
    return w;
}

void wnclose(Window* window, Window* next) {
    if (!window) return;
    // An asleep window's buffer holds its own image while the screen already shows what lay under
    // it, so it is only freed.
    if (window->awake) {
        if (!window->saveBuffer.empty()) {
            int L, T;
            selectreference(window, L, T);
            const Rect r = bufferrect(window, L, T);
            platform::restorerect(r.x1, r.y1, r.x2, r.y2, window->saveBuffer);
        }
        if (window->mode == 0) unlinkwindow(window);
        wnselect(next == window ? nullptr : next);
    }
    freewindow(window);
}

int wnsleep(Window* window, Window* next) {
    if (!window || window->saveBuffer.empty() || !window->awake) return 0;
    int L, T;
    selectreference(window, L, T);
    const Rect r = bufferrect(window, L, T);
    std::vector<Cell> under;
    // The temporary buffer is obtained first, so a failure leaves the window awake and the screen
    // untouched.
    if (!allocbuffer(under, r.cells())) {
        fatal("wnsleep", 1);
        return 0;
    }
    under = window->saveBuffer;
    // Saving before restoring is needed: the window's image on screen would be lost otherwise.
    platform::saverect(r.x1, r.y1, r.x2, r.y2, window->saveBuffer);
    platform::restorerect(r.x1, r.y1, r.x2, r.y2, under);
    if (window->mode == 0) unlinkwindow(window);
    window->awake = 0;
    cursorState = 99;
    wnselect(next == window ? nullptr : next);
    return 0;
}

int wnawake(Window* window, int x, int y) {
    if (!window || window->awake) return 0;
    int L, T;
    selectreference(window, L, T);
    // 0 keeps the old corner, and the size is kept: x1 10, x2 30 and x 5 give 5-25. Coordinates
    // are in the window's own reference, its parent's interior for a relative window.
    const int nx = x ? x : window->x1;
    const int ny = y ? y : window->y1;
    const int nx2 = nx + (window->x2 - window->x1);
    const int ny2 = ny + (window->y2 - window->y1);
    std::vector<Cell> image;
    if (!allocbuffer(image, int(window->saveBuffer.size()))) {
        fatal("wnawake", 1);
        return 0;
    }
    window->x1 = std::uint8_t(nx);
    window->y1 = std::uint8_t(ny);
    window->x2 = std::uint8_t(nx2);
    window->y2 = std::uint8_t(ny2);
    window->awake = 1;
    const Rect r = bufferrect(window, L, T);
    // The same swap as in wnsleep: the screen now there goes into saveBuffer and the window's
    // image goes back on screen.
    image = window->saveBuffer;
    platform::saverect(r.x1, r.y1, r.x2, r.y2, window->saveBuffer);
    platform::restorerect(r.x1, r.y1, r.x2, r.y2, image);
    if (window->mode == 0) {
        window->link = topWindow;
        topWindow = window;
    }
    cursorState = 99;
    wnselect(window);
    return 0;
}

// A relative window is framed where it really is: at its parent's interior origin.
void wnframe(Window* window, std::string_view title, std::uint8_t frameAttr, std::uint8_t titleAttr,
             int titleAtBottom) {
    if (!window || !window->frameType) return;
    Window* const saved = currentWindow;
    int L = 1, T = 1;
    // A relative window's stored corner is taken against its parent's interior origin; any other
    // is already absolute.
    if (window->mode == 1 && window->link) {
        const WindowRect parent = wninterior(window->link);
        L = parent.left;
        T = parent.top;
    }
    wnselect(nullptr);
    const int x1 = L + window->x1 - 1, y1 = T + window->y1 - 1;
    const int x2 = L + window->x2 - 1, y2 = T + window->y2 - 1;
    wbox(x1, y1, x2, y2, window->frameType, frameAttr);
    title = title.substr(0, title.find('\0'));
    if (!title.empty()) {
        const int width = x2 - x1 + 1;
        const int n = std::min(int(title.size()), std::max(width, 0));
        if (n > 0) wputs(title, x1 + (width - n) / 2, titleAtBottom ? y2 : y1, n, titleAttr);
    }
    cursorState = 99;
    wnselect(saved);
}

int wncount() { return int(windows.size()); }
void wnfailallocation(int skip) { allocationsBeforeFailure = skip; }
void wnfailallocations(int n) { failuresPending = n; }

bool wnexists(const Window* window) {
    return std::any_of(windows.begin(), windows.end(),
                       [window](const std::unique_ptr<Window>& p) { return p.get() == window; });
}

// Records are dropped without putting back their save buffers, so the screen keeps whatever is
// drawn on it.
void wnreset() {
    windows.clear();
    allocationsBeforeFailure = -1;
    failuresPending = 0;
    currentWindow = nullptr;
    topWindow = nullptr;
    screenSave = ScreenSave{};
    setwindowrect(1, 1, screenState.columns, screenState.rows);
    normalAttr = screenSave.attr;
    textattr(screenSave.attr);
    wgotoxy(1, 1);
}
