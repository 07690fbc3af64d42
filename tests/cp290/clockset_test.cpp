// Clock set, base set and the interface test: the typed time, the 12-hour display, and
// the three flows against the in-process simulator, with their failures and modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/cp290setup.h"
#include "core/instantcmds.h"
#include "core/records.h"
#include "core/startup.h"
#include "cp290/clockset.h"
#include "cp290/flow_fixture.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/sim_line.h"
#include "platform/clock.h"
#include "support/headless.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace {

// Accepted texts are exactly "HH:MM AM" or "HH:MM PM", with hour 01..12, minute 00..59 and the
// suffix in either case. "12:00 AM" is hour 0 and "12:30 PM" is hour 12. Refused texts include a
// missing leading zero, hour 00 or 13, minute 60, a dash for the colon, a wrong suffix letter and
// a misplaced space.
TEST(ClockTexts, TypedTimeRules) {
    struct Case {
        const char* text;
        bool ok;
        int hour, minute;
    };
    const std::vector<Case> cases = {
        {"07:45 PM", true, 19, 45}, {"07:45 pm", true, 19, 45}, {"12:00 AM", true, 0, 0},  {"12:30 PM", true, 12, 30},
        {"01:00 am", true, 1, 0},   {"11:59 PM", true, 23, 59}, {"7:45 PM ", false, 0, 0}, {"00:10 AM", false, 0, 0},
        {"13:00 PM", false, 0, 0},  {"07:60 AM", false, 0, 0},  {"07-45 AM", false, 0, 0}, {"07:45 XM", false, 0, 0},
        {"07:45 AX", false, 0, 0},  {"07:45AM ", false, 0, 0},  {"07:4  AM", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start at -1, so a refused text can be shown to leave the hour untouched.
        int h = -1, m = -1;
        EXPECT_EQ(parseclocktext(c.text, h, m), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(h, c.hour) << c.text;
            EXPECT_EQ(m, c.minute) << c.text;
        } else {
            EXPECT_EQ(h, -1) << c.text;
        }
    }
    // This is the reverse direction: hour 0 shows as 12 AM, 12 as 12 PM and 13:07 as "01:07 PM",
    // always with two hour digits.
    const std::vector<std::pair<std::pair<int, int>, std::string>> shown = {{{0, 5}, "12:05 AM"},
                                                                            {{11, 59}, "11:59 AM"},
                                                                            {{12, 0}, "12:00 PM"},
                                                                            {{13, 7}, "01:07 PM"},
                                                                            {{23, 30}, "11:30 PM"}};
    for (const auto& [t, want] : shown) {
        const auto got = clock12(t.first, t.second);
        EXPECT_EQ(std::string(got.begin(), got.end()), want);
    }
}

using namespace flowtest;

// The fake line runs against the in-process simulator. The last-download fields start at values
// that are not the defaults, so a test can tell which fields a flow rewrites and which it keeps.
class ClockFlows : public Flow {
  protected:
    void SetUp() override {
        Flow::SetUp();
        // With the offset at 0, set_today reads the harness clock alone. TearDown clears the
        // offset again, so a clock set in one test does not reach the next.
        platform::set_time_offset_ms(0);
        set_today();  // Thursday 12/10/26, 12:00
        config = default_config(today_date);
        config.set(cfg::lastDownloadFile, "HOUSE");
        config.set(cfg::lastEventCount, std::uint8_t(17));
        config.set(cfg::lastSunDate, CalendarDate{20, 26, 12, 11});
        refreshclock();
        // sim is declared after line and does not exist yet when line is built, so the link is
        // made here instead.
        line.sim = &sim;
    }
    void TearDown() override {
        Flow::TearDown();
        platform::set_time_offset_ms(0);
    }
    void typetime(std::string_view t) {
        h.key(keyCtrlY);
        h.text(t);
        h.key(keyEnter);
    }
    // Keeps the SETCLOCK lines of the simulator log without what precedes the first space. A line
    // "#n SETCLOCK day=Mon 19:45" is kept as "SETCLOCK day=Mon 19:45".
    std::vector<std::string> setclocks() const {
        std::vector<std::string> out;
        for (const std::string& l : sim.log())
            if (l.find("SETCLOCK") != std::string::npos) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
    testline::FakeLine line{h.clock};
    testline::UseLine use{line};
    cp290sim::Device sim;
};

// Three Up keys move the day list from Thursday to Monday. The first time is refused and the box
// asks again, and 'n' answers the daylight question. One SETCLOCK goes out, today_weekday becomes
// 1, and the header shows Monday and 07:45 PM.
TEST_F(ClockFlows, SetClockSetsTheProgramClockAndTheInterface) {
    EXPECT_EQ(mainclockview(), "12:00 PM");
    h.keys({keyUp, keyUp, keyUp, keyEnter});  // Thursday -> Monday
    typetime("7:45 PM");                      // refused: no leading zero
    typetime("07:45 pm");
    h.key('n');
    setclock();
    EXPECT_TRUE(h.scriptDone());
    EXPECT_EQ(setclocks(), std::vector<std::string>{"SETCLOCK day=Mon 19:45"});
    EXPECT_EQ(today_weekday, 1);
    EXPECT_EQ(h.text(60, 2, 9), "Monday   ");
    EXPECT_EQ(platform::now().hour, 19);
    EXPECT_EQ(platform::now().minute, 45);
    EXPECT_EQ(mainclockview(), "07:45 PM");
    EXPECT_EQ(h.text(70, 2, 8), "07:45 PM");
    EXPECT_EQ(config.ch(cfg::daylightSaving), 'N');
    EXPECT_TRUE(anyscreen("Day of Week"));
    EXPECT_TRUE(anyscreen("Enter New Time (HH:MM AM): "));
    EXPECT_TRUE(anyscreen("Is Daylight Savings Time in Effect?"));
}

// Thirteen hours after Thursday 12:00 it is Friday 01:00. Setting the clock then moves today_date
// to today(), and SunDate moves with it.
TEST_F(ClockFlows, SetClockAfterMidnightTakesTheNewDate) {
    const CalendarDate started = today_date;
    h.clock.advance_ms(13LL * 3600 * 1000);  // still running at 01:00 the next morning
    h.key(keyEnter);
    typetime("01:05 AM");
    h.key('n');
    setclock();
    EXPECT_TRUE(h.scriptDone());
    EXPECT_NE(today_date, started);
    EXPECT_EQ(today_date, today());
    EXPECT_EQ(SunDate, today());
}

// 12:00 AM goes out as 00:00 and 12:30 PM as 12:30. The 'n' of the second run replaces the 'y' of
// the first.
TEST_F(ClockFlows, MidnightAndNoonAndDaylightSaving) {
    h.key(keyEnter);
    typetime("12:00 AM");
    h.key('y');
    setclock();
    h.key(keyEnter);
    typetime("12:30 PM");
    h.key('n');
    setclock();
    EXPECT_EQ(setclocks(), (std::vector<std::string>{"SETCLOCK day=Thu 00:00", "SETCLOCK day=Thu 12:30"}));
    EXPECT_EQ(config.ch(cfg::daylightSaving), 'N');
}

// Esc in the time box still keeps the Friday already picked. Esc at the daylight question keeps
// Thursday but not 09:15. No SETCLOCK reaches the interface in any of the three runs.
TEST_F(ClockFlows, EscapesStopAtTheirStep) {
    h.key(keyEsc);  // day list
    setclock();
    h.keys({keyDown, keyEnter, keyEsc});  // Friday, then Esc in the time box
    setclock();
    EXPECT_EQ(today_weekday, 5);
    h.keys({keyUp, keyEnter});  // Thursday
    typetime("09:15 AM");
    h.key(keyEsc);  // daylight question: the day stays, the clock does not move
    setclock();
    EXPECT_EQ(today_weekday, 4);
    EXPECT_EQ(platform::now().hour, 12);
    EXPECT_TRUE(setclocks().empty());
    EXPECT_TRUE(h.scriptDone());
}

// The Enter after 'n' dismisses the Transfer Error box. With transfer_mode 1 the clock is set
// again, but opens stays at the one from the first run, so that mode never opens the port.
TEST_F(ClockFlows, SetClockFailureAndModes) {
    sim.options().faults.silent = true;
    h.key(keyEnter);
    typetime("08:00 AM");
    h.keys({'n', keyEnter});
    setclock();
    EXPECT_TRUE(anyscreen("Transfer Error..."));
    EXPECT_EQ(platform::now().hour, 8);  // the computer keeps the new time

    transfer_mode = 1;
    h.key(keyEnter);
    typetime("09:00 AM");
    h.key('n');
    setclock();
    EXPECT_EQ(platform::now().hour, 9);
    EXPECT_EQ(line.opens, 1);
    EXPECT_TRUE(h.scriptDone());
}

// Test transfer mode pauses, sets the program clock and talks to no interface.
TEST_F(ClockFlows, SetClockInTestTransferMode) {
    transfer_mode = -1;
    h.key(keyEnter);
    typetime("06:30 AM");
    h.key('n');
    const std::int64_t t0 = h.clock.monotonic_ms();
    setclock();
    EXPECT_TRUE(h.scriptDone());  // no message after the pause
    EXPECT_GE(h.clock.monotonic_ms() - t0, TestPauseMs);
    EXPECT_EQ(platform::now().hour, 6);
    EXPECT_EQ(platform::now().minute, 30);
    EXPECT_EQ(mainclockview(), "06:30 AM");
    EXPECT_EQ(line.opens, 0);
    EXPECT_TRUE(sim.log().empty());
}

// The simulator holds C as base code 0x20. Setting the base also records an empty interface: count
// 0, date today, a blank sun date, batch 'N', and the file name padded to 8 characters.
TEST_F(ClockFlows, SetBaseSendsItAndRecordsAnEmptyInterface) {
    h.keys({keyDown, keyDown, keyEnter});  // A -> C
    setbase();
    EXPECT_EQ(config.ch(cfg::baseHouse), 'C');
    EXPECT_EQ(sim.base(), 0x20);
    EXPECT_TRUE(anyscreen("Select Base"));
    EXPECT_EQ(config.get(cfg::lastEventCount), 0);
    EXPECT_EQ(config.get(cfg::lastDownloadDate), today_date);
    EXPECT_EQ(config.get(cfg::lastSunDate), CalendarDate{});
    EXPECT_EQ(config.ch(cfg::lastBatchMode), 'N');
    EXPECT_EQ(config.get(cfg::lastDownloadFile), "HOUSE   ");

    h.key(keyEsc);
    setbase();
    EXPECT_EQ(config.ch(cfg::baseHouse), 'C');
}

// The letter is saved even though the interface never answered, but the count of 17 stays. In test
// mode the list opens on P, Up picks O, and the record is written as if the interface had
// answered.
TEST_F(ClockFlows, SetBaseFailureKeepsTheLetterButNotTheRecord) {
    sim.options().faults.silent = true;
    h.keys({keyEnd, keyEnter, keyEnter});  // P, then the error message
    setbase();
    EXPECT_EQ(config.ch(cfg::baseHouse), 'P');
    EXPECT_TRUE(anyscreen("Transfer Error..."));
    EXPECT_EQ(config.get(cfg::lastEventCount), 17);

    transfer_mode = -1;
    h.keys({keyUp, keyEnter});
    setbase();
    EXPECT_EQ(config.ch(cfg::baseHouse), 'O');
    EXPECT_EQ(config.get(cfg::lastEventCount), 0);
    EXPECT_EQ(config.get(cfg::lastDownloadDate), today_date);
    EXPECT_TRUE(h.scriptDone());
}

// Texts placed at 1-based columns of a blank line.
std::string placed(std::initializer_list<std::pair<int, std::string_view>> parts) {
    // Grows the line with spaces only when a part ends past it, and later parts overwrite earlier
    // ones. Column x is index x - 1, so {{5, "AB"}} gives "    AB".
    std::string line;
    for (const auto& [x, t] : parts) {
        if (line.size() < std::size_t(x - 1 + int(t.size()))) line.resize(std::size_t(x - 1) + t.size(), ' ');
        line.replace(std::size_t(x - 1), t.size(), t);
    }
    return line;
}

// The computer row is fixed at base C, Thursday, 12:00 PM. An answering interface shows its own
// day, time and base letter, and test transfer mode repeats the computer values. A silent
// interface leaves only " Transfer Error " at column 23.
TEST_F(ClockFlows, InterfaceTestShowsBothClocks) {
    config.set(cfg::baseHouse, std::uint8_t('C'));
    struct Case {
        const char* name;
        int mode;
        std::uint8_t day, base;
        bool silent;
        std::string row4;
    };
    // "Computer Base: " starts at column 5 and "Interface Base: " at column 4. Both labels end at
    // column 19, so the two base letters line up at column 20.
    const std::string computer =
        placed({{5, "Computer Base: "}, {20, "C"}, {27, "Day: "}, {32, "Thursday "}, {45, "Time: "}, {51, "12:00 PM"}});
    auto interface = [](std::string_view base, std::string_view day, std::string_view time) {
        return placed({{4, "Interface Base: "}, {20, base}, {27, "Day: "}, {32, day}, {45, "Time: "}, {51, time}});
    };
    const std::vector<Case> cases = {
        {"interface answers", 0, 0x04, 0xE0, false, interface("B", "Wednesday", "07:45 PM")},
        {"no single day, unknown base", 0, 0x00, 0x61, false, interface("Q", "EVERY Day", "07:45 PM")},
        {"test transfer repeats the computer", -1, 0x04, 0xE0, false, interface("C", "Thursday ", "12:00 PM")},
        {"silent interface", 0, 0x04, 0xE0, true, placed({{23, " Transfer Error "}})},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the one captured screen is the one where 'x' closes the box.
        clearscreens();
        transfer_mode = std::int16_t(c.mode);
        sim.options().faults.silent = c.silent;
        sim.set_clock(c.day, 19, 45, h.clock.monotonic_ms());
        sim.set_base_code(c.base);
        h.key('x');
        testinterface();
        ASSERT_EQ(screenRows.size(), 1u) << c.name;
        const std::vector<std::string>& s = screenRows[0];
        // A 60 x 6 box centred: interior from column 10, rows 9..14.
        EXPECT_NE(s[7].find(" Testing Interface "), std::string::npos) << c.name;
        // placed({{60, " "}}) is 60 spaces. Laying the computer text over it compares the full
        // interior row, trailing blanks included.
        EXPECT_EQ(s[9].substr(9, 60), placed({{60, " "}}).replace(0, computer.size(), computer)) << c.name;
        EXPECT_EQ(s[11].substr(9, c.row4.size()), c.row4) << c.name;
        EXPECT_NE(s[13].substr(9, 60).find("Hit Any Key to Continue"), std::string::npos) << c.name;
        // Checked for the silent case too: the port ends closed and every open has its close.
        EXPECT_EQ(serialport.isOpen, 0) << c.name;  // also after a failed test
        EXPECT_EQ(line.closes, line.opens) << c.name;
    }
    transfer_mode = 1;
    testinterface();  // nothing shown, no key read
    EXPECT_TRUE(h.scriptDone());
}

// A report of a fired event just before the clock answer is never shown as the clock.
TEST_F(ClockFlows, InterfaceTestPassesOverAReport) {
    // For three values of injectAt, one fired-event report enters the GETCLOCK exchange. Each time
    // the row must still show the clock answer: Wednesday 07:45 PM, base B.
    sim.set_clock(0x04, 19, 45, h.clock.monotonic_ms());
    sim.set_base_code(0xE0);
    for (std::size_t at : {std::size_t(0), std::size_t(7), std::size_t(11)}) {
        clearscreens();
        line.inject = testline::firedreport(0x12, 0x00, 0x40, 0x60);  // minute 18, hour 0, Sunday
        line.injectOn = "GETCLOCK";
        line.injectAt = at;
        line.injectTimes = 1;
        h.key('x');
        testinterface();
        ASSERT_EQ(screenRows.size(), 1u) << at;
        EXPECT_NE(screenRows[0][11].find("Wednesday"), std::string::npos) << at;
        EXPECT_NE(screenRows[0][11].find("07:45 PM"), std::string::npos) << at;
        EXPECT_NE(screenRows[0][11].find("Interface Base: B"), std::string::npos) << at;
    }
}

// Start-up without a CP290: the port does not open, or nothing answers. The mouse keeps
// working afterwards and the port is not left open.
TEST_F(ClockFlows, AFailedInterfaceTestLeavesTheMouseOnAndThePortClosed) {
    // One open is attempted and counted in both cases, but a close is counted only when the open
    // went through. Either way the mouse stays shown and the port ends closed.
    install_hooks();
    mouse(1);
    struct Case {
        const char* name;
        bool refuse;
    };
    for (const Case c : {Case{"no device", true}, Case{"silent device", false}}) {
        line.refuseOpen = c.refuse;
        sim.options().faults.silent = !c.refuse;
        const int opens = line.opens, closes = line.closes;
        h.key('x');
        testinterface();
        EXPECT_EQ(mouseShown, 1) << c.name;
        EXPECT_EQ(serialport.isOpen, 0) << c.name;
        EXPECT_EQ(line.opens - opens, 1) << c.name;
        EXPECT_EQ(line.closes - closes, c.refuse ? 0 : 1) << c.name;
        EXPECT_TRUE(anyscreen(" Transfer Error ")) << c.name;
    }
    setlinkpointerhook(nullptr);
    mouse(2);
}

}  // namespace
