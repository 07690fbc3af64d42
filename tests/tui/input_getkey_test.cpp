// getkey and the mouse: codes, the idle hook's rhythm, hot-spot slots in order, held
// buttons, and the driver services behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "support/headless.h"
#include "support/key_name.h"
#include "tui/button.h"
#include "tui/controls.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

using testsupport::keyname;

// Tests clear this before registering the hooks that fill it, because it is shared by every test
// in the file and keeps whatever the last test left.
std::vector<KeyCode> seen;  // what the hooks of a test saw

// Each case pairs a code with what altletter must give back. The codes just past altkey('M') and
// keyAlt0 must give 0, while altkey('P') + 1 gives a space.
TEST(Keys, AltLettersAndCodes) {
    struct Case {
        KeyCode code;
        char letter;
    } cases[] = {{altkey('Q'), 'Q'},
                 {altkey('P'), 'P'},
                 {KeyCode(altkey('P') + 1), ' '},
                 {altkey('A'), 'A'},
                 {altkey('L'), 'L'},
                 {altkey('Z'), 'Z'},
                 {altkey('X'), 'X'},
                 {altkey('M'), 'M'},
                 {keyAlt1, '1'},
                 {KeyCode(keyAlt1 + 8), '9'},
                 {keyAlt0, '0'},
                 {'A', 0},
                 {keyF1, 0},
                 {KeyCode(altkey('M') + 1), 0},
                 {KeyCode(keyAlt0 + 1), 0}};
    // keyname on the failure message names the failing case's code.
    for (const Case& c : cases) EXPECT_EQ(altletter(c.code), c.letter) << keyname(c.code);
    EXPECT_EQ(altkey('q'), 272);
    EXPECT_EQ(altkey('X'), 301);
    EXPECT_EQ(altkey('0'), 385);
    EXPECT_EQ(altkey('?'), 0);
    // The two checks fit fkey(n) = 314 + n: fkey(1) is 315 and fkey(10) is 324.
    EXPECT_EQ(fkey(1), 315);
    EXPECT_EQ(fkey(10), 324);
    // inkeys scans up to the terminating 0 and returns a pointer to the matching entry. It returns
    // nullptr when the key is not listed or the list itself is null.
    const KeyCode list[] = {keyUp, keyDown, keyThumbDragged, 0};
    EXPECT_EQ(inkeys(list, keyDown), &list[1]);
    EXPECT_EQ(inkeys(list, keyLeft), nullptr);
    EXPECT_EQ(inkeys(nullptr, keyLeft), nullptr);
}

TEST(Getkey, ReturnsKeysInOrder) {
    Headless h;
    h.keys({keyF1, 'a', keyShiftTab, keyAlt0});
    EXPECT_EQ(getkey(), keyF1);
    EXPECT_EQ(getkey(), 'a');
    EXPECT_EQ(getkey(), keyShiftTab);
    EXPECT_EQ(getkey(), keyAlt0);
    EXPECT_EQ(lastkey, 0) << "getkey leaves lastkey to its caller";
}

// With no key waiting, keyhook is called with 0 once per idle wait. A pause of 1100 ms is about 20
// ticks, so 20 to 23 idle calls shows one call per tick rather than a spin.
TEST(Getkey, IdleHookIsCalledOncePerTickWithoutSpinning) {
    Headless h;
    // Static so the captureless hook can reach it; reset by hand because a static keeps its value
    // across runs.
    static int idle = 0;
    idle = 0;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == 0) ++idle;
        return k;
    };
    const auto start = h.clock.monotonic_ms();
    h.pause(1100);  // about 20 ticks
    h.key('k');
    EXPECT_EQ(getkey(), 'k');
    const auto waited = h.clock.monotonic_ms() - start;
    EXPECT_GE(waited, 1100);
    // The key is picked up within one tick of its arrival, so the wait overshoots the pause by
    // less than tickMs.
    EXPECT_LT(waited, 1100 + tickMs);
    EXPECT_GE(idle, 20);
    EXPECT_LE(idle, 23) << "one idle call per wait of at most a tick, not a busy loop";
    EXPECT_GE(h.con.presents, 1) << "the screen is shown while input is awaited";
}

// A console that counts how often it is asked for events.
class CountingConsole : public platform::HeadlessConsole {
  public:
    // Counts every request for an event before handing it to the headless console, so a test can
    // tell sleeping from polling.
    bool nextEvent(platform::InputEvent& event) override {
        ++asked;
        return HeadlessConsole::nextEvent(event);
    }
    int asked = 0;
};

// The hook raises idlesleep to 10000 ms on each idle call. A 60000 ms pause then takes six sleeps,
// not about a thousand ticks.
TEST(Getkey, TheHookDecidesHowLongTheIdleProgramSleeps) {
    Headless h;
    CountingConsole counting;
    platform::useConsole(&counting);
    static int idle = 0;
    idle = 0;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == 0) {
            ++idle;
            idlesleep = 10000;
        }
        return k;
    };
    const auto start = h.clock.monotonic_ms();
    // The pause is queued before the key, so the key only arrives after 60000 ms of the injected
    // clock.
    counting.pushPause(60000);
    counting.pushKey('k');
    EXPECT_EQ(getkey(), 'k');
    EXPECT_EQ(h.clock.monotonic_ms() - start, 60000) << "the key ends the last sleep early";
    EXPECT_GE(idle, 6);
    EXPECT_LE(idle, 8) << "one idle call per ten seconds asked for, not one per tick";
    EXPECT_LE(counting.asked, 10) << "a sleep that ends without input polls nothing";
    // Put the fixture's console back before `counting` goes out of scope.
    platform::useConsole(&h.con);
}

// A click where no pointer is shown points at nothing. It must not keep the wait from
// sleeping until the next key (the hook bails out after many idle calls so a spin fails
// the test instead of hanging it).
TEST(Getkey, AClickOnAHiddenPointerDoesNotKeepTheProgramAwake) {
    // mouse(2) hides the pointer (the hidden-mouse test shows clicks are then dropped). The press
    // and release below must not cut the 10000 ms sleeps short.
    Headless h;
    CountingConsole counting;
    platform::useConsole(&counting);
    mouse(2);
    static int idle = 0;
    idle = 0;
    keyhook = [](KeyCode k) -> KeyCode {
        // After 1000 idle calls the hook returns 'x'. A spinning wait then ends getkey with a
        // wrong key instead of looping forever.
        if (k == 0 && ++idle > 1000) return 'x';
        if (k == 0) idlesleep = 10000;
        return k;
    };
    counting.pushMouse(platform::MouseEvent::press, platform::mouseLeft, 5, 5);
    counting.pushMouse(platform::MouseEvent::release, platform::mouseLeft, 5, 5);
    counting.pushPause(60000);
    counting.pushKey('k');
    EXPECT_EQ(getkey(), 'k');
    EXPECT_LE(idle, 8);
    keyhook = nullptr;
    mouse(1);
    platform::useConsole(&h.con);
}

// Two fills in a row produce no present. Once 150 ms pass, the next fill goes out, because drawing
// has taken long.
TEST(Getkey, WhatIsDrawnGoesOutWholeUnlessDrawingTakesLong) {
    Headless h;
    // The first frame on a console: nothing is shown while it is being drawn.
    scrfill(0xB2, 0x07);
    scrfill(' ', 0x17);
    EXPECT_EQ(h.con.presents, 0) << "a screen covered at once never goes out";
    h.clock.advance_ms(150);
    scrfill(' ', 0x1F);
    EXPECT_EQ(h.con.presents, 1) << "drawing that takes long is shown as it goes";

    // After a long sleep the answer to a key is drawn whole before it is shown.
    static Headless* screen;
    static int presentsWhileDrawing;
    screen = &h;
    presentsWhileDrawing = -1;
    // Every idle call asks for idleSleepMax. On 'k' the hook draws ten full fills and records how
    // many presents happened meanwhile, then returns 'q' as the key getkey hands back.
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == 0) idlesleep = idleSleepMax;
        if (k != 'k') return k;
        const int before = screen->con.presents;
        for (int i = 0; i < 10; ++i) scrfill(' ', std::uint8_t(i));
        presentsWhileDrawing = screen->con.presents - before;
        return 'q';
    };
    h.pause(30000);
    h.key('k');
    EXPECT_EQ(getkey(), 'q');
    EXPECT_EQ(presentsWhileDrawing, 0);
}

// Even though the hook asks for the longest sleep, a held button is sampled about once a tick. 300
// ms is about five ticks, hence 4 to 7 mouseLeftHeld codes before the release's click.
TEST(Getkey, AHeldButtonIsPolledEveryTickWhateverTheHookAsks) {
    Headless h;
    seen.clear();
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == 0) idlesleep = idleSleepMax;
        return k;
    };
    // A slot with no window and no button group, used only for its hook, which logs every code
    // dispatched to it.
    hotreg(nullptr, nullptr, [](KeyCode k) -> KeyCode {
        seen.push_back(k);
        return k;
    });
    h.press(30, 12);
    h.pause(300);
    h.release(30, 12);
    EXPECT_EQ(getkey(), mouseLeftClick);
    const auto held = std::count(seen.begin(), seen.end(), mouseLeftHeld);
    EXPECT_GE(held, 4);
    EXPECT_LE(held, 7);
}

// A hook result of 0 swallows the key and getkey reads on. Any other result replaces it, so F10
// comes out as keyLeaveMenu.
TEST(Getkey, HookCanSwallowAndReplaceKeys) {
    Headless h;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == 'x') return 0;
        if (k == keyF10) return keyLeaveMenu;
        return k;
    };
    h.keys({'x', 'y', keyF10});
    EXPECT_EQ(getkey(), 'y');
    EXPECT_EQ(getkey(), keyLeaveMenu);
}

// hotreg hands out slot numbers in order. Slots run in slot order, each on the previous slot's
// output: slot 0 turns 'a' into 'b', and slot 1 logs 1000 + 'b'.
TEST(Getkey, SlotsSeeKeysInOrderAndObeyMasks) {
    Headless h;
    seen.clear();
    const int s0 = hotreg(nullptr, nullptr, [](KeyCode k) -> KeyCode {
        seen.push_back(k);
        return k == 'a' ? KeyCode('b') : k;
    });
    const int s1 = hotreg(nullptr, nullptr, [](KeyCode k) -> KeyCode {
        seen.push_back(KeyCode(k + 1000));
        return k;
    });
    EXPECT_EQ(s0, 0);
    EXPECT_EQ(s1, 1);
    h.keys({'a', 'c', 'd', 'e'});
    EXPECT_EQ(getkey(), 'b') << "slot 0 turned a into b";
    EXPECT_EQ(seen, (std::vector<KeyCode>{'a', 1000 + 'b'})) << "slot 1 saw what slot 0 made";
    seen.clear();
    // State -1 suspends a slot, so only slot 1 sees 'c'.
    hotslots[std::size_t(s0)].state = -1;
    EXPECT_EQ(getkey(), 'c');
    EXPECT_EQ(seen, (std::vector<KeyCode>{1000 + 'c'})) << "a suspended slot is skipped";
    seen.clear();
    // Mask bit 0 skips the slot hooks.
    hotmask = 1;
    EXPECT_EQ(getkey(), 'd');
    EXPECT_TRUE(seen.empty()) << "mask bit 0 skips the slots' hooks";
    // A mask of 255 skips slot dispatch altogether.
    hotmask = 255;
    // hotsuspend(1) puts slot 0 back to state 1 (checked below), so only the 255 mask keeps 'e'
    // from the hooks.
    hotsuspend(1);
    EXPECT_EQ(getkey(), 'e');
    EXPECT_TRUE(seen.empty()) << "255 skips the whole slot dispatch";
    EXPECT_EQ(hotslots[0].state, 1);
}

// There are eight slots, and a ninth hotreg fails with -1. A slot whose state is set to 0 counts
// as free and is handed out again, here as slot 3.
TEST(Getkey, AllEightSlotsTaken) {
    Headless h;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(hotreg(nullptr, nullptr, nullptr), i);
    EXPECT_EQ(hotreg(nullptr, nullptr, nullptr), -1);
    hotslots[3].state = 0;
    EXPECT_EQ(hotreg(nullptr, nullptr, nullptr), 3);
    // hotsuspend(-1) sets every slot's state to -1.
    hotsuspend(-1);
    for (const HotSlot& s : hotslots) EXPECT_EQ(s.state, -1);
}

// b was opened last, so it is current when getkey starts. The slot hook must run with a, its
// registered window, selected, and b must be current again afterwards.
TEST(Getkey, SlotHooksRunWithTheirWindowSelected) {
    Headless h;
    static Window* during = nullptr;
    Window* a = wnopen(1, 1, 20, 5, 1, 0x07, 0x07, "");
    Window* b = wnopen(30, 1, 50, 5, 1, 0x07, 0x07, "");
    hotreg(a, nullptr, [](KeyCode k) -> KeyCode {
        during = currentWindow;
        return k;
    });
    h.key('z');
    EXPECT_EQ(getkey(), 'z');
    EXPECT_EQ(during, a);
    EXPECT_EQ(currentWindow, b) << "the caller's window is current again";
}

// The hook closes the window that was current when getkey began and swallows 'x'. getkey must not
// restore the closed window as the selection when it returns on 'q'.
TEST(Getkey, SlotHookThatClosesTheCurrentWindowLeavesNoDanglingSelection) {
    Headless h;
    static Window* doomed = nullptr;
    doomed = wnopen(10, 5, 30, 10, 1, 0x07, 0x07, "");
    hotreg(nullptr, nullptr, [](KeyCode k) -> KeyCode {
        if (k == 'x' && doomed) {
            wnclose(doomed, nullptr);
            doomed = nullptr;
            return 0;  // swallowed: getkey polls on with its entry window gone
        }
        return k;
    });
    h.keys({'x', 'q'});
    EXPECT_EQ(getkey(), 'q');
    EXPECT_EQ(currentWindow, nullptr) << "the closed window must not be selected again";
    EXPECT_EQ(wncount(), 0);
}

TEST(Mouse, ClicksGiveTheirCodesAndCells) {
    struct Case {
        int button;
        KeyCode code;
    } cases[] = {{platform::mouseLeft, mouseLeftClick},
                 {platform::mouseMiddle, mouseMiddleClick},
                 {platform::mouseRight, mouseRightClick}};
    // A fresh fixture for each case, so one button's click cannot leak into the next.
    for (const Case& c : cases) {
        Headless h;
        EXPECT_EQ(mouseShown, 3) << "the fixture's console has a three-button mouse";
        h.click(17, 9, c.button);
        EXPECT_EQ(getkey(), c.code) << keyname(c.code);
        EXPECT_EQ(mouseColumn, 17);
        EXPECT_EQ(mouseRow, 9);
        // Column 17 gives mouseX 128, that is (17 - 1) * 8.
        EXPECT_EQ(mouseX, 16 * 8);
        h.key('n');
        EXPECT_EQ(getkey(), 'n') << "the click is reported once";
    }
}

// Input made while the program was busy waits for it all at once: getkey must still
// give it in the order it was made, and every click as a click.
TEST(Mouse, InputWaitingTogetherIsReadInTheOrderItWasMade) {
    Headless h;
    h.key('x');
    h.click(4, 4);
    h.keys({'y', 'z'});
    h.click(6, 6, platform::mouseMiddle);
    h.click(8, 8);
    h.click(8, 9);
    h.key(keyEnter);
    for (KeyCode want : {KeyCode('x'), mouseLeftClick, KeyCode('y'), KeyCode('z'), mouseMiddleClick, mouseLeftClick,
                         mouseLeftClick, keyEnter})
        EXPECT_EQ(getkey(), want);
    EXPECT_EQ(mouseRow, 9) << "the last click's cell";
}

// A reader of keys alone (a device error box) gets the keys made after a click it never
// reads; the click is still there for the next getkey.
TEST(Mouse, KeysAfterAnUnreadClickReachAKeyboardReader) {
    Headless h;
    h.click(4, 4);
    h.key('r');
    // Waits up to three ticks for the keyboard alone to have a key, then reads 'r' past the click
    // queued before it.
    for (int i = 0; i < 3 && !platform::keywaiting(); ++i) platform::inputwait(tickMs);
    EXPECT_EQ(platform::keyread(), 'r');
    EXPECT_EQ(getkey(), mouseLeftClick);
}

TEST(Mouse, HiddenOrAbsentMouseGivesNothing) {
    Headless h;
    // With the pointer hidden, the click is dropped, getkey gives the key after it, and msread
    // reports 0.
    mouse(2);
    h.click(5, 5);
    h.key('k');
    EXPECT_EQ(getkey(), 'k');
    EXPECT_EQ(msread(), 0);
    // A second fixture whose console has no mouse. mouse(0) then reports 0, mouseShown stays 0,
    // and clicks are ignored.
    Headless none;
    none.con.mousePresent = false;
    EXPECT_EQ(mouse(0), 0);
    EXPECT_EQ(mouseShown, 0);
    none.click(5, 5);
    none.key('j');
    EXPECT_EQ(getkey(), 'j');
}

// While the button is down, only the slot hooks see mouseLeftHeld, about once a tick. The click
// they see last takes its cell from the release, column 31, not the press.
TEST(Mouse, HeldButtonReachesOnlyTheLayersUntilReleased) {
    Headless h;
    seen.clear();
    hotreg(nullptr, nullptr, [](KeyCode k) -> KeyCode {
        seen.push_back(k);
        return k;
    });
    h.press(30, 12);
    h.pause(300);
    h.release(31, 12);
    EXPECT_EQ(getkey(), mouseLeftClick);
    EXPECT_EQ(mouseColumn, 31);
    const auto held = std::count(seen.begin(), seen.end(), mouseLeftHeld);
    EXPECT_GE(held, 4) << "the held button is polled about once a tick";
    EXPECT_LE(held, 7);
    EXPECT_EQ(seen.back(), mouseLeftClick);
    // A layer that turns the held button into a key gets it through.
    h.press(30, 12);
    // Slot 0's hook is swapped for one that maps mouseLeftHeld to keyDown. A press that is never
    // released then comes out of getkey as keyDown.
    hotslots[0].hook = [](KeyCode k) -> KeyCode { return k == mouseLeftHeld ? keyDown : k; };
    EXPECT_EQ(getkey(), keyDown);
}

// In this test, services 5 and 8 count left presses and releases, and 7 and 6 count right presses
// and releases. Each count is cleared by being read, and each sets mouseColumn and mouseRow to the
// cell of its last event. Service 3 reports the buttons that are down, 2 here for the right one.
TEST(Mouse, DriverServices) {
    Headless h;
    h.press(10, 4);
    h.release(12, 6);
    h.press(3, 3, platform::mouseRight);
    EXPECT_EQ(mouse(5), 1);  // left presses
    EXPECT_EQ(mouseColumn, 10);
    EXPECT_EQ(mouse(5), 0) << "the count is cleared by the query";
    EXPECT_EQ(mouse(8), 1);  // left releases
    EXPECT_EQ(mouseRow, 6);
    EXPECT_EQ(mouse(7), 1);  // right presses
    EXPECT_EQ(mouse(3), 2) << "right button still down";
    EXPECT_EQ(mouse(6), 0);
    // Confined to a rectangle, positions outside it land on its edge.
    mslimit(7, 20, 5, 30, 10);
    h.move(70, 20);
    mouse(3);
    EXPECT_EQ(mouseColumn, 30);
    EXPECT_EQ(mouseRow, 10);
    mouseColumn = 25;
    mouseRow = 7;
    // mouse(4) moves the pointer to mouseColumn and mouseRow. Zeroing them before mouse(3) proves
    // the read really comes back from the pointer.
    mouse(4);
    mouseColumn = mouseRow = 0;
    mouse(3);
    EXPECT_EQ(mouseColumn, 25) << "moving the pointer and reading it back gives the same cell";
    EXPECT_EQ(mouseRow, 7);
    // Widens the limit back to the whole 80 by 25 screen.
    mslimit(7, 1, 1, 80, 25);
}

}  // namespace

namespace {

// The button group is registered as slot 0's. A click at (7, 3) falls inside " ~OK " at column 5
// row 3 and gives 'O'. Alt-c matches Cancel's hot letter and gives 'C'.
TEST(Getkey, ButtonGroupsAndScrollBarsTurnClicksIntoKeys) {
    Headless h;
    static const KeyCode codes[] = {'O', 'C'};
    static std::uint8_t columns[] = {5, 20};
    static std::uint8_t rows[] = {3, 3};
    static const char* const labels[] = {" ~OK ", " ~Cancel "};
    ButtonBar bar;
    bar.count = 2;
    bar.matchMode = 2;
    bar.codes = codes;
    bar.columns = columns;
    bar.rows = rows;
    bar.labels = labels;
    hotreg(nullptr, &bar, nullptr);
    h.click(7, 3);
    EXPECT_EQ(getkey(), 'O') << "a click on a slot's button is its code";
    h.key(altkey('c'));
    EXPECT_EQ(getkey(), 'C');
    hotslots[0].state = -1;
    // The current window's scroll bar: its arrows are Up and Down, its track PgUp/PgDn.
    Window* w = wnopen(40, 5, 60, 20, 2 | wnVScroll, 0x07, 0x07, "");
    ASSERT_EQ(w->vScroll, 0);
    h.click(60, 6);
    EXPECT_EQ(getkey(), keyUp);
    h.click(60, 19);
    EXPECT_EQ(getkey(), keyDown);
    h.click(60, 15);
    EXPECT_EQ(getkey(), keyPgDn);
    h.key('k');
    EXPECT_EQ(getkey(), 'k');
    // After a key that is not a scroll key, the arrow cells hold the bar's characters 30 and 31
    // again.
    EXPECT_EQ(h.ch(60, 6), 30) << "any other key lets the bar draw itself on the frame";
    EXPECT_EQ(h.ch(60, 19), 31);
}

// getkey reaches the scroll bars and the slots' button groups only through what the
// face installed: without them a click stays a click.
TEST(Getkey, ButtonGroupsAndScrollBarsActOnlyOnceInstalled) {
    Headless h;
    static const KeyCode codes[] = {'O'};
    static std::uint8_t columns[] = {5};
    static std::uint8_t rows[] = {3};
    static const char* const labels[] = {" ~OK "};
    ButtonBar bar;
    bar.count = 1;
    bar.codes = codes;
    bar.columns = columns;
    bar.rows = rows;
    bar.labels = labels;
    hotreg(nullptr, &bar, nullptr);
    setkeycontrols({});
    h.click(7, 3);
    EXPECT_EQ(getkey(), mouseLeftClick);
    hotslots[0].state = -1;
    wnopen(40, 5, 60, 20, 2 | wnVScroll, 0x07, 0x07, "");
    h.click(60, 6);
    EXPECT_EQ(getkey(), mouseLeftClick);
    usetoolkitcontrols();
    h.click(60, 6);
    EXPECT_EQ(getkey(), keyUp);
    hotslots[0].state = 1;
    h.click(7, 3);
    EXPECT_EQ(getkey(), 'O');
}

}  // namespace
