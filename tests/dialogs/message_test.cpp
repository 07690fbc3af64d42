// Yes/No questions, message boxes, "Hit Any Key" messages and wait windows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/message.h"
#include "platform/console.h"
#include "support/headless.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// F9 is no dialog key: the hook looks at the screen while a box waits.
std::function<void()> look;
KeyCode snapshot(KeyCode k) {
    if (k != keyF9) return k;
    if (look) look();
    return 0;
}

class DialogTest : public ::testing::Test {
  protected:
    Headless h;
    void TearDown() override {
        keyhook = nullptr;
        look = nullptr;
    }
};

TEST_F(DialogTest, AskyesnoAnswers) {
    struct Case {
        const char* name;
        int yesFirst, withCancel;
        std::initializer_list<KeyCode> keys;
        int result;
        KeyCode last;
    } cases[] = {
        {"n", 1, 0, {'n'}, 0, 'N'},
        {"N", 1, 0, {'N'}, 0, 'N'},
        {"y", 1, 0, {'y'}, 1, 'Y'},
        {"alt-y", 1, 0, {altkey('Y')}, 1, 'Y'},
        {"esc", 1, 0, {keyEsc}, 0, keyEsc},
        {"enter on the first button", 1, 0, {keyEnter}, 1, 'Y'},
        {"enter with No first", 0, 0, {keyEnter}, 0, 'N'},
        {"cancel by letter", 1, 1, {'c'}, 0, keyEsc},
        {"cancel by Enter on it", 1, 1, {keyLeft, keyEnter}, 0, keyEsc},
        {"enter after a box closed on Cancel is the first button", 1, 1, {keyEnter}, 1, 'Y'},
        {"cancel by tabbing to it", 1, 1, {keyTab, keyTab, keyEnter}, 0, keyEsc},
        {"other keys wait", 1, 0, {'x', keyF1, 'y'}, 1, 'Y'},
    };
    for (const auto& c : cases) {
        h.keys(c.keys);
        EXPECT_EQ(askyesno("Delete Unit?", c.yesFirst, c.withCancel), c.result) << c.name;
        EXPECT_EQ(lastkey, c.last) << c.name;
        EXPECT_EQ(wncount(), 0) << c.name;
        EXPECT_TRUE(h.scriptDone()) << c.name;
    }
}

// A box closed with its second button highlighted leaves nothing behind: the next box
// (the exit's "Save Changes to File?" after an earlier No) answers Enter with its own
// first button.
TEST_F(DialogTest, EveryBoxStartsOnItsOwnFirstButton) {
    h.keys({keyTab, keyEnter});
    EXPECT_EQ(askyesno("First?", 1, 1), 0);
    EXPECT_EQ(lastkey, 'N');
    h.key(keyEnter);
    EXPECT_EQ(askyesno("Save Changes to File?", 1, 1), 1);
    EXPECT_EQ(lastkey, 'Y');
    h.keys({keyTab, keyEnter});
    EXPECT_EQ(askyesno("Third?", 0, 0), 1) << "No first: Tab moved to Yes";
    h.key(keyEnter);
    EXPECT_EQ(askyesno("Replace?", 0, 0), 0) << "No first stays No first";
    EXPECT_EQ(lastkey, 'N');
    EXPECT_TRUE(h.scriptDone());
}

TEST_F(DialogTest, BoxIsSizedByButtonsOrMessage) {
    keyhook = snapshot;
    struct Case {
        const char* message;
        int withCancel;
        int interior;
    } cases[] = {
        {"Delete Unit?", 0, 24},
        {"Save Changes to File?", 1, 36},
        {"Non-Standard IRQ Selected, Change Port Anyway?", 0, 48},
    };
    for (const auto& c : cases) {
        // Centred: the frame's left corner is at 40 - (interior + 2) / 2, on row 9.
        const int x1 = 40 - (c.interior + 2) / 2;
        std::uint8_t leftCorner = 0, rightCorner = 0;
        std::string message, buttons;
        look = [&] {
            leftCorner = h.ch(x1, 9);
            rightCorner = h.ch(x1 + c.interior + 1, 9);
            message = h.row(10);
            buttons = h.row(12);
        };
        h.keys({keyF9, keyEsc});
        askyesno(c.message, 0, c.withCancel);
        EXPECT_EQ(leftCorner, 201) << c.message;
        EXPECT_EQ(rightCorner, 187) << c.message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.message;
        EXPECT_LT(buttons.find("No"), buttons.find("Yes")) << c.message;
    }
}

TEST_F(DialogTest, MsgboxWithOwnButtons) {
    h.key('p');
    EXPECT_EQ(msgbox(1, "Printer not ready", {{" ~Retry ", 'R'}, {" ~Proceed ", 'P'}}), 'P');
    h.key(keyEsc);
    EXPECT_EQ(msgbox(1, "Printer not ready", {{" ~Retry ", 'R'}, {" ~Proceed ", 'P'}}), 0);
}

TEST_F(DialogTest, ShowmsgWaitsForAnyKeyWithOtherHotSpotsOff) {
    keyhook = snapshot;
    static int hookCalls;
    hookCalls = 0;
    hotreg(nullptr, nullptr, [](KeyCode k) -> KeyCode {
        ++hookCalls;
        return k;
    });
    std::uint8_t leftCorner = 0, rightCorner = 0, messageAttr = 0;
    std::string message, prompt;
    look = [&] {
        // 25 columns inside, centred: the frame runs from column 27 to 53, rows 10 to 13.
        leftCorner = h.ch(27, 10);
        rightCorner = h.ch(53, 10);
        message = h.text(28, 11, 25);
        messageAttr = h.attr(32, 11);
        prompt = h.text(28, 12, 25);
    };
    h.keys({keyF9, keyF3});
    showmsg("Table at Maximum", Palette[roleErrors]);
    EXPECT_EQ(lastkey, keyF3);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(hotslots[0].state, 1) << "the slots come back afterwards";
    EXPECT_EQ(wncount(), 0);
    EXPECT_EQ(leftCorner, 201);
    EXPECT_EQ(rightCorner, 187);
    EXPECT_EQ(message, "    Table at Maximum     ");
    EXPECT_EQ(messageAttr, Palette[roleErrors]);
    EXPECT_EQ(prompt, " Hit Any Key to Continue ");
}

TEST_F(DialogTest, WaitWindowProgressBar) {
    const std::string message = "Downloading to Interface...";  // 27: a 29-wide interior
    Window* w = waitmsg(0, message);
    ASSERT_NE(w, nullptr);
    const int left = wninterior(w).left, row = wninterior(w).top + 1;
    const int width = wninterior(w).right - left + 1;
    EXPECT_EQ(width, 29);
    EXPECT_EQ(h.text(left + 1, row - 1, int(message.size())), message);
    EXPECT_EQ(h.attr(left + 1, row - 1), Palette[roleBoxWaitPrompt]);
    auto count = [&](std::uint8_t ch) {
        int n = 0;
        for (int x = left; x <= left + width - 1; ++x) n += h.ch(x, row) == ch;
        return n;
    };
    EXPECT_EQ(count(0xB1), 28);
    EXPECT_EQ(h.ch(left, row), ' ');
    EXPECT_EQ(h.ch(left + width, row), 186) << "the frame stays";
    EXPECT_EQ(waitmsg(50), w);
    EXPECT_EQ(count(0xDB), 14);  // columns 2 .. 50 * 29 / 100 + 1
    EXPECT_EQ(h.attr(left + 1, row), Palette[roleProgressBar]);
    waitmsg(50);
    EXPECT_EQ(count(0xDB), 14);
    waitmsg(250);
    EXPECT_EQ(count(0xDB), 28);
    EXPECT_EQ(count(0xB1), 0);
    wnclose(w, nullptr);

    Window* plain = waitmsg(-1, " Saving File... ");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(wninterior(plain).bottom, wninterior(plain).top);
    wnclose(plain, nullptr);
}

// The caller of a wait box blocks right after it (no input wait to show the screen), so
// the box and each new step of its bar must already be on the terminal.
TEST_F(DialogTest, WaitBoxIsOnTheTerminalBeforeTheWork) {
    auto onTerminal = [&] { return h.con.shown.cells == platform::screenBuffer.cells; };
    Window* plain = waitmsg(-1, "Uploading Events From Interface...");
    EXPECT_TRUE(onTerminal());
    wnclose(plain, nullptr);

    Window* bar = waitmsg(0, "Downloading to Interface...");
    EXPECT_TRUE(onTerminal());
    waitmsg(50);
    EXPECT_TRUE(onTerminal());
    const int presents = h.con.presents;
    waitmsg(50);
    EXPECT_EQ(h.con.presents, presents) << "nothing new drawn, nothing to send";
    wnclose(bar, nullptr);
}

// Keys typed while the box is up were typed without seeing what comes next: dropped.
// Keys typed before it opened, or once the screen after the work is shown (as a
// present during the work's last drawing may show it before any key is read), were
// typed at a screen the user saw: kept.
TEST_F(DialogTest, KeysTypedWhileAWaitBoxIsUpAreDropped) {
    enum When { duringWork, beforeBox, afterScreenShown };
    struct Case {
        const char* name;
        When n;  // when the 'n' is typed; an Enter is always typed during the work
    } cases[] = {{"during the work", duringWork},
                 {"before the box", beforeBox},
                 {"after the screen that follows is shown", afterScreenShown}};
    for (const Case& c : cases) {
        if (c.n == beforeBox) h.key('n');
        h.pause(100);
        h.key(keyEnter);  // would choose Yes, the first button
        h.pause(c.n == afterScreenShown ? 500 : 5000);
        if (c.n != beforeBox) h.key('n');
        Window* w = waitmsg(-1, "Uploading Events From Interface...");
        h.clock.advance_ms(2000);  // the transfer
        wnclose(w, nullptr);
        if (c.n == afterScreenShown) {
            platform::flushscreen();
            h.clock.advance_ms(1000);
        }
        EXPECT_EQ(askyesno("Save Changes to File?", 1, 0), 0) << c.name;
        EXPECT_EQ(lastkey, 'N') << c.name;
        if (c.n == beforeBox) {
            h.key('y');
            askyesno("Reset?", 1, 0);
        }
        EXPECT_TRUE(h.scriptDone()) << c.name;
    }
}

}  // namespace
