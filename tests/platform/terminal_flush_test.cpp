// The terminal backend on a pseudo-terminal: only changed cells go out, colours and the
// monochrome fallback, the request to enlarge a small terminal, keys typed without the
// screen dropped, terminals that cannot show a screen refused, and the terminal given
// back on the way out.
#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/keycodes.h"
#include "platform/terminal.h"
#include "platform/termpty.h"
#include "platform/typeahead.h"

namespace {

using platform::screenBuffer;

class TerminalTest : public testing::Test {
  protected:
    void start(const char* term, int rows = 25, int columns = 80) {
        setenv("TERM", term, 1);
        ASSERT_TRUE(pty.open(rows, columns));
        screenBuffer = platform::TextScreen{};
        ASSERT_TRUE(platform::terminalstart(pty.slave, pty.slave)) << platform::terminalerror();
        pty.drain(50);
    }
    void TearDown() override {
        platform::terminalstop();
        pty.close();
    }
    platform::PseudoTerminal pty;
};

TEST_F(TerminalTest, SendsOnlyTheCellsThatChanged) {
    start("xterm-256color");
    platform::flushscreen();
    const std::string first = pty.drain(200);
    EXPECT_EQ(platform::terminalstats().cellsSent, 80u * 25u);

    screenBuffer.at(5, 10) = platform::Cell{'X', 0x1F};
    const auto before = platform::terminalstats().cellsSent;
    platform::flushscreen();
    const std::string one = pty.drain(200);
    EXPECT_EQ(platform::terminalstats().cellsSent - before, 1u);
    EXPECT_NE(one.find('X'), std::string::npos);
    EXPECT_LT(one.size(), 60u) << "a one-cell change should cost a cursor move and a colour, not a repaint";

    platform::flushscreen();
    EXPECT_EQ(platform::terminalstats().cellsSent - before, 1u);
    EXPECT_LT(pty.drain(100).size(), 16u);
}

TEST_F(TerminalTest, BoxDrawingGoesOutAsUtf8) {
    start("xterm-256color");
    screenBuffer.at(0, 0) = platform::Cell{201, 0x07};
    screenBuffer.at(0, 1) = platform::Cell{205, 0x07};
    platform::flushscreen();
    const std::string out = pty.drain(200);
    EXPECT_NE(out.find("╔═"), std::string::npos);
}

TEST_F(TerminalTest, EightColourTerminalsShowBrightAsBold) {
    start("xterm");
    EXPECT_TRUE(platform::console().colour());
    pty.drain(50);
    screenBuffer.at(2, 2) = platform::Cell{'B', 0x1E};  // yellow on blue
    platform::flushscreen();
    const std::string out = pty.drain(200);
    const bool bold = out.find("\x1b[1m") != std::string::npos || out.find(";1m") != std::string::npos;
    EXPECT_TRUE(bold) << testing::PrintToString(out);
    EXPECT_NE(out.find("\x1b[33m"), std::string::npos) << testing::PrintToString(out);
}

TEST_F(TerminalTest, TerminalWithoutColoursIsMonochrome) {
    start("vt100");
    EXPECT_FALSE(platform::console().colour());
}

TEST_F(TerminalTest, KeysAndMouseArriveDecoded) {
    start("xterm-256color");
    EXPECT_TRUE(platform::console().hasMouse());
    pty.type("a\x1bOP\x1b[<0;10;5M\x1b[<0;10;5m");
    platform::InputEvent ev;
    ASSERT_TRUE(platform::console().waitInput(1000));
    ASSERT_TRUE(platform::console().nextEvent(ev));
    EXPECT_EQ(ev.code, 'a');
    ASSERT_TRUE(platform::console().nextEvent(ev));
    EXPECT_EQ(ev.code, keyF1);
    ASSERT_TRUE(platform::console().nextEvent(ev));
    EXPECT_EQ(ev.kind, platform::InputEvent::mouse);
    EXPECT_EQ(ev.pointer.column, 10);
    ASSERT_TRUE(platform::console().nextEvent(ev));
    EXPECT_EQ(ev.pointer.action, platform::MouseEvent::release);
}

TEST_F(TerminalTest, SmallTerminalAsksToBeEnlargedAndDrawsNothingElse) {
    start("xterm-256color", 20, 70);
    screenBuffer.at(24, 79) = platform::Cell{'Z', 0x07};
    // The presenter waits until the terminal is big enough; enlarge it once it asked.
    std::thread user([this] {
        std::string seen;
        for (int i = 0; i < 100 && seen.find("enlarge") == std::string::npos; ++i) seen += pty.drain(100);
        EXPECT_NE(seen.find("Please enlarge the terminal to at least 80 x 25"), std::string::npos);
        EXPECT_EQ(seen.find('Z'), std::string::npos);
        pty.resize(25, 80);
        std::raise(SIGWINCH);
    });
    platform::flushscreen();
    user.join();
    EXPECT_NE(pty.drain(200).find('Z'), std::string::npos);
}

// Keys typed while the request to enlarge was shown were typed at no screen: they must
// not answer whatever the screen shows once it is back.
TEST_F(TerminalTest, KeysTypedWhileTooSmallAreDropped) {
    start("xterm-256color", 20, 70);
    std::thread user([this] {
        std::string seen;
        for (int i = 0; i < 100 && seen.find("enlarge") == std::string::npos; ++i) seen += pty.drain(100);
        pty.type("y\r");
        pty.resize(25, 80);
        std::raise(SIGWINCH);
    });
    platform::flushscreen();
    user.join();
    pty.type("a");
    platform::InputEvent ev;
    ASSERT_TRUE(platform::console().waitInput(2000));
    ASSERT_TRUE(platform::console().nextEvent(ev));
    EXPECT_EQ(ev.code, 'a');
    EXPECT_FALSE(platform::console().nextEvent(ev));
}

// Waits until the terminal has input for the program (what was typed has arrived).
bool arrived(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 2000) == 1;
}

TEST_F(TerminalTest, KeysTypedDuringBlindWorkAreDropped) {
    start("xterm-256color");
    pty.type("a");
    ASSERT_TRUE(arrived(pty.slave));
    platform::blindbegin();  // a wait box opens: 'a' was typed before it
    pty.type("\r");          // typed while the program works
    ASSERT_TRUE(arrived(pty.slave));
    EXPECT_EQ(platform::keyread(), 'a');
    EXPECT_EQ(platform::keyread(), 0);
    pty.type("b");
    ASSERT_TRUE(arrived(pty.slave));
    EXPECT_EQ(platform::keyread(), 'b');
}

// A click and a key that arrive together (the program was busy) are read in the order
// they were made, and two clicks in one read are two clicks.
TEST_F(TerminalTest, ClicksAndKeysArrivingTogetherKeepTheirOrder) {
    start("xterm-256color");
    pty.type("\033[<0;5;3M\033[<0;5;3m\033[<0;7;4M\033[<0;7;4ma");
    ASSERT_TRUE(arrived(pty.slave));
    ASSERT_TRUE(platform::inputwait(2000));
    int x = 0, y = 0;
    ASSERT_TRUE(platform::clickfirst());
    EXPECT_EQ(platform::mousereleases(platform::mouseLeft, x, y), 1);
    EXPECT_EQ(x, 4 * 8);
    ASSERT_TRUE(platform::clickfirst());
    EXPECT_EQ(platform::mousereleases(platform::mouseLeft, x, y), 1);
    EXPECT_EQ(y, 3 * 8);
    EXPECT_FALSE(platform::clickfirst());
    EXPECT_EQ(platform::keyread(), 'a');
}

// A terminal that cannot place the cursor would get the screen as scrolling lines: it
// gets the refusal any unusable terminal gets, and nothing is sent to it. (An unknown
// TERM is refused by newterm itself, which leaks its set-up: not tried here, where the
// sanitizer build would report it.)
TEST(TerminalRefusal, TerminalThatCannotPlaceTheCursor) {
    setenv("TERM", "dumb", 1);
    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.open(25, 80));
    EXPECT_FALSE(platform::terminalstart(pty.slave, pty.slave));
    EXPECT_FALSE(platform::terminalactive());
    EXPECT_STREQ(platform::terminalerror(), "Cannot use the terminal (TERM=dumb): it cannot place the cursor.");
    EXPECT_EQ(pty.drain(100), "");
    EXPECT_TRUE(pty.slaveInShellMode());
}

TEST_F(TerminalTest, StopGivesTheTerminalBack) {
    start("xterm-256color");
    EXPECT_FALSE(pty.slaveInShellMode());
    platform::restore();
    EXPECT_TRUE(pty.slaveInShellMode());
    EXPECT_NE(pty.drain(200).find("\x1b[?1000l"), std::string::npos);
    EXPECT_FALSE(platform::terminalactive());
}

}  // namespace
