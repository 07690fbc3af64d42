#include "tui/input.h"

#include <algorithm>

#include "platform/console.h"
#include "tui/button.h"
#include "tui/picklist.h"
#include "tui/screen.h"
#include "tui/window.h"

KeyCode lastkey = 0;
KeyHook keyhook = nullptr;
std::uint16_t hotmask = 0;
std::uint8_t mouseColumn = 1, mouseRow = 1;
std::int16_t mouseX = 0, mouseY = 0;
std::array<HotSlot, 8> hotslots{};
std::int32_t idlesleep = tickMs;

namespace {

bool held(KeyCode code) { return code >= mouseRightHeld && code <= mouseLeftHeld; }

void storeposition(int x, int y) {
    mouseX = std::int16_t(x);
    mouseY = std::int16_t(y);
    mouseColumn = std::uint8_t(x / 8 + 1);
    mouseRow = std::uint8_t(y / 8 + 1);
}

// Lets the hot-spot slots and the scroll bars react to a code, as the slots' owners
// registered them; W is the window current when getkey was called.
KeyCode dispatch(KeyCode code, Window* W) {
    if (hotmask != 255) {
        for (HotSlot& slot : hotslots) {
            if (slot.state <= 0) continue;
            wnselect(slot.window);
            if (slot.window != W && !(hotmask & 4)) {
                code = vscroll(code);
                code = hscroll(code);
            }
            if (slot.group && !(hotmask & 2)) btnkey(&code, *slot.group, slot.window);
            if (slot.hook && !(hotmask & 1)) code = slot.hook(code);
        }
        // A hook may have closed the window that was current (the help viewer does), on
        // this pass or an earlier one of the same getkey: never select a freed record.
        wnselect(W && !wnexists(W) ? nullptr : W);
    }
    code = vscroll(code);
    code = hscroll(code);
    return code;
}

}  // namespace

KeyCode kbread() { return platform::keyread(); }

KeyCode msread() {
    if (!mouseShown) {
        // A click made where no pointer is shown points at nothing: it is passed over,
        // so it neither holds back the keys made after it nor keeps the wait awake.
        for (int op : {8, 9, 10}) mouse(op);
        return 0;
    }
    if (mouse(8)) return mouseLeftClick;
    if (mouse(9)) return mouseMiddleClick;
    if (mouse(10)) return mouseRightClick;
    switch (mouse(3)) {
        case 1: return mouseLeftHeld;
        case 4: return mouseMiddleHeld;
        case 2: return mouseRightHeld;
        default: return 0;
    }
}

KeyCode getkey() {
    Window* const W = currentWindow;
    KeyCode code = 0;
    bool idle = false, holding = false;
    for (;;) {
        idlesleep = tickMs;
        if (keyhook) code = keyhook(code);
        if (code != 0 && !held(code)) return code;
        if (idle) {
            // A held button goes round the layers again every tick (scroll bars repeat
            // on it). Otherwise nothing can change before input arrives or the hook's
            // idle routine is due: a wait that ends with neither needs no poll.
            const int ms = holding  ? tickMs
                           : keyhook ? std::clamp<std::int32_t>(idlesleep, 0, idleSleepMax)
                                     : idleSleepMax;
            if (!platform::inputwait(ms) && !holding) {
                code = 0;
                continue;
            }
        }
        // A click made before the waiting keys is read before them.
        if (platform::clickfirst()) {
            code = msread();
            if (!code) code = kbread();
        } else {
            code = kbread();
            if (!code) code = msread();
        }
        holding = held(code);
        idle = code == 0 || holding;
        if (!code) continue;
        code = dispatch(code, W);
    }
}

int mouse(int op) {
    int x = 0, y = 0, n = 0;
    switch (op) {
        case 0:
            n = platform::mousereset();
            mouseShown = std::uint8_t(n);
            return n;
        case 1:
            mouseShown = 1;
            return 0;
        case 2:
            mouseShown = 0;
            return 0;
        case 3: {
            const platform::MouseState st = platform::mousestatus();
            storeposition(st.x, st.y);
            return st.buttons;
        }
        case 4:
            // The stored cell's own top-left pixel, so that reading back gives the same cell.
            platform::mousesetpos((mouseColumn - 1) * 8, (mouseRow - 1) * 8);
            return 0;
        case 5: n = platform::mousepresses(platform::mouseLeft, x, y); break;
        case 6: n = platform::mousepresses(platform::mouseMiddle, x, y); break;
        case 7: n = platform::mousepresses(platform::mouseRight, x, y); break;
        case 8: n = platform::mousereleases(platform::mouseLeft, x, y); break;
        case 9: n = platform::mousereleases(platform::mouseMiddle, x, y); break;
        case 10: n = platform::mousereleases(platform::mouseRight, x, y); break;
        default: return 0;
    }
    storeposition(x, y);
    return n;
}

void mslimit(int, int x1, int y1, int x2, int y2) {
    platform::mouseyrange((y1 - 1) * 8, (y2 - 1) * 8);
    platform::mousexrange((x1 - 1) * 8, (x2 - 1) * 8);
}

int hotreg(Window* window, ButtonBar* group, KeyHook hook) {
    for (int i = 0; i < int(hotslots.size()); ++i) {
        HotSlot& slot = hotslots[std::size_t(i)];
        if (slot.state != 0) continue;
        slot = HotSlot{1, window, group, hook};
        return i;
    }
    return -1;
}

void hotsuspend(int v) {
    for (HotSlot& slot : hotslots)
        if (slot.state != 0) slot.state = std::int8_t(v);
}

char altletter(KeyCode code) {
    if (code >= 272 && code <= 306) return altLetters[code - 272];
    if (code >= 376 && code <= 384) return char('1' + (code - 376));
    if (code == keyAlt0) return '0';
    return 0;
}

const KeyCode* inkeys(const KeyCode* list, KeyCode code) {
    if (!list) return nullptr;
    for (; *list != 0; ++list)
        if (*list == code) return list;
    return nullptr;
}

void inputwait(int ms) { platform::inputwait(ms); }
