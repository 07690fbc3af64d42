// Port setup: the two "Port" lists, the questions asked in each transfer mode, what is
// stored, and the interface test that follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/cp290setup.h"
#include "core/records.h"
#include "core/startup.h"
#include "cp290/flow_fixture.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "support/headless.h"
#include "tui/input.h"

namespace {

using namespace flowtest;

TEST(PortSetup, QuestionsStorageAndTheTest) {
    Headless h;
    shown = &h;
    keyhook = record;
    set_today();
    struct Case {
        const char* name;
        int mode;
        std::vector<KeyCode> keys;  // after the script, the interface test's key if it runs
        bool transferQuestion, irqQuestion, stored;
        char port;
        int irq;
    };
    // Configured: COM1 on IRQ 4. Answers: 'y' goes on, 'n' stops.
    const std::vector<Case> cases = {
        {"COM-2 on its standard line", -1, {keyDown, keyEnter, keyEnter, 'y', 'x'}, true, false, true, '2', 3},
        {"COM-1 on IRQ-5, both questions", -1, {keyEnter, keyDown, keyEnter, 'y', 'y', 'x'}, true, true, true, '1', 5},
        {"non-transfer: only the IRQ question", 1, {keyEnter, keyDown, keyEnter, 'y'}, false, true, true, '1', 5},
        {"the configured port and line ask nothing", -1, {keyEnter, keyEnter, 'x'}, false, false, true, '1', 4},
        {"No to the transfer question", 0, {keyDown, keyEnter, keyEnter, 'n'}, true, false, false, '1', 4},
        {"No to the IRQ question", 1, {keyEnter, keyUp, keyEnter, 'n'}, false, true, false, '1', 4},
        {"Esc in the port list", 0, {keyEsc}, false, false, false, '1', 4},
        {"Esc in the line list", 0, {keyEnter, keyEsc}, false, false, false, '1', 4},
    };
    // Each pass resets the recorded screens, the config, the stored link port and line, and the
    // transfer mode, so no case depends on the one before it.
    for (const Case& c : cases) {
        screens.clear();
        config = default_config(today_date);
        linkPort = '1';
        linkIrq = -1;
        // Mode 1 never asks the transfer question and never runs the interface test, while modes 0
        // and -1 ask it when the port changes, as the cases show.
        transfer_mode = std::int16_t(c.mode);
        for (KeyCode k : c.keys) h.key(k);
        portsetup();
        // A trailing 'x' only answers the interface test, so scriptDone fails if that test runs
        // without one or is skipped with one left over.
        EXPECT_TRUE(h.scriptDone()) << c.name;
        EXPECT_EQ(countscreens("Transfer Mode, Change Port Anyway?") > 0, c.transferQuestion) << c.name;
        EXPECT_EQ(countscreens("Non-Standard IRQ Selected, Change Port Anyway?") > 0, c.irqQuestion) << c.name;
        EXPECT_EQ(config.ch(cfg::port), c.port) << c.name;
        EXPECT_EQ(config.get(cfg::irq), c.irq) << c.name;
        // When nothing is stored, the link keeps the '1' and -1 set before portsetup ran.
        EXPECT_EQ(linkPort, c.stored ? c.port : '1') << c.name;
        EXPECT_EQ(linkIrq, c.stored ? c.irq : -1) << c.name;
        EXPECT_EQ(countscreens(" Testing Interface ") > 0, c.stored && c.mode != 1) << c.name;
        // The line list opens on the chosen port's standard line.
        if (c.keys.size() > 2 && c.keys[0] == keyDown) {
            EXPECT_NE(screens[2].find(" IRQ-3 "), std::string::npos);
        }
    }
    // These checks expect IRQ 4 for ports '1' and '3' and IRQ 3 for ports '2' and '4'.
    EXPECT_EQ(standardirq('1'), 4);
    EXPECT_EQ(standardirq('2'), 3);
    EXPECT_EQ(standardirq('3'), 4);
    EXPECT_EQ(standardirq('4'), 3);
    keyhook = nullptr;
    shown = nullptr;
    // Closing the link, resetting the serial state and setting the mode back to 0 leave later
    // tests in a known state.
    linkclose();
    serreset();
    transfer_mode = 0;
}

}  // namespace
