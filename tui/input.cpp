#include "tui/input.h"

#include <algorithm>

#include "platform/console.h"
#include "tui/window.h"

KeyCode lastkey = 0;
KeyHook keyhook = nullptr;
std::uint16_t hotmask = 0;
std::array<HotSlot, 8> hotslots{};
std::int32_t idlesleep = tickMs;

namespace {

KeyControls controls;

KeyCode scrollbars(KeyCode code) { return controls.scrollbars ? controls.scrollbars(code) : code; }

bool held(KeyCode code) { return code >= mouseRightHeld && code <= mouseLeftHeld; }

// Lets the hot-spot slots and the scroll bars react to a code, as the slots' owners
// registered them; W is the window current when getkey was called.
KeyCode dispatch(KeyCode code, Window* W) {
    if (hotmask != 255) {
        for (HotSlot& slot : hotslots) {
            if (slot.state <= 0) continue;
            wnselect(slot.window);
            if (slot.window != W && !(hotmask & 4)) code = scrollbars(code);
            if (slot.group && controls.group && !(hotmask & 2)) controls.group(&code, *slot.group, slot.window);
            if (slot.hook && !(hotmask & 1)) code = slot.hook(code);
        }
        // A hook may have closed the window that was current (the help viewer does), on
        // this pass or an earlier one of the same getkey: never select a freed record.
        wnselect(W && !wnexists(W) ? nullptr : W);
    }
    return scrollbars(code);
}

}  // namespace

void setkeycontrols(KeyControls c) { controls = c; }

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
            const int ms = holding   ? tickMs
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
