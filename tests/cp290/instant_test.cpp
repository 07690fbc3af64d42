// Instant commands: marked units grouped by house, the DIM level prompt, and the
// commands as the in-process simulator receives them, with failures and modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/instantcmds.h"
#include "core/mainbar.h"
#include "core/records.h"
#include "cp290/flow_fixture.h"
#include "cp290/instant.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/sim_line.h"
#include "support/headless.h"
#include "tui/input.h"

namespace {

UnitRecord unitrow(char house, std::string_view unit) {
    UnitRecord u = blank_unit_row();
    set_field(u, unitf::house, std::string_view(&house, 1));
    set_field(u, unitf::unit, unit);
    return u;
}

// Units A1, A9, C16 and a group row marked; A2 and B3 not.
void markedtable() {
    clear_tables();
    const std::vector<std::pair<UnitRecord, bool>> rows = {{unitrow('A', " 1"), true},  {unitrow('A', " 2"), false},
                                                           {unitrow('B', " 3"), false}, {unitrow('A', " 9"), true},
                                                           {unitrow('*', " K"), true},  {unitrow('C', "16"), true}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        unit_table[i] = rows[i].first;
        unit_marks[i] = rows[i].second ? 1 : 0;
    }
    unit_cursor.count = std::int16_t(rows.size());
}

TEST(InstantUnits, MarkedUnitsPerHouseAndLevels) {
    markedtable();
    EXPECT_EQ(markedunits('A').units1to8, 0x80);
    EXPECT_EQ(markedunits('A').units9to16, 0x80);
    EXPECT_EQ(markedunits('B').units1to8 | markedunits('B').units9to16, 0);
    EXPECT_EQ(markedunits('C').units9to16, 0x01);
    EXPECT_EQ(markedunits('*').units1to8 | markedunits('*').units9to16, 0);

    struct Case {
        const char* text;
        bool ok;
        int code;
    };
    const std::vector<Case> cases = {{"100 ", true, 0},  {" 40 ", true, 9},  {"0   ", true, 15}, {"99% ", true, 0},
                                     {" 7% ", true, 14}, {"67% ", true, 5},  {"73% ", true, 4},  {"101 ", false, 0},
                                     {"-5  ", false, 0}, {"    ", false, 0}, {"abc ", false, 0}, {"4 0 ", false, 0},
                                     {"40%%", false, 0}, {"%   ", false, 0}};
    for (const Case& c : cases) {
        std::uint8_t code = 99;
        EXPECT_EQ(dimlevel(c.text, code), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.text;
        }
    }
}

using namespace flowtest;

class InstantFlow : public Flow {
  protected:
    void SetUp() override {
        Flow::SetUp();
        markedtable();
        line.sim = &sim;
        // Every open happens inside a wait window: note what it says.
        platform::use_serial_opener([this](const std::string&, const platform::SerialSettings&,
                                           int& error) -> std::unique_ptr<platform::SerialDevice> {
            waits.push_back(h.dump());
            if (line.refuseOpen) {
                error = 2;
                return nullptr;
            }
            return std::make_unique<testline::Handle>(line);
        });
    }
    void TearDown() override {
        Flow::TearDown();
        platform::use_serial_opener(nullptr);
        main_idle = 0;
    }
    std::vector<std::string> directs() const {
        std::vector<std::string> out;
        for (const std::string& l : sim.log())
            if (l.find("DIRECT") != std::string::npos) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
    testline::FakeLine line{h.clock};
    cp290sim::Device sim;
    std::vector<std::string> waits;
};

TEST_F(InstantFlow, OneCommandPerHouseWithMarkedUnits) {
    main_idle = 1;  // the menu bar was waiting
    instant('O');
    EXPECT_EQ(main_idle, 0);
    EXPECT_EQ(directs(),
              (std::vector<std::string>{"DIRECT ON house=A units=1,9 level=0", "DIRECT ON house=C units=16 level=0"}));
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_NE(waits[0].find("Sending Commands for House: A"), std::string::npos);
    EXPECT_NE(waits[1].find("Sending Commands for House: C"), std::string::npos);
    instant('F');
    EXPECT_EQ(directs().back(), "DIRECT OFF house=C units=16 level=0");
    EXPECT_TRUE(screens.empty());
    EXPECT_EQ(serialport.isOpen, 0);
}

TEST_F(InstantFlow, DimAsksForALevelUntilItIsInRange) {
    h.key(keyEnter);  // " 40 " as offered
    instant('D');
    for (std::string_view bad : {"101", "-5", "abc", ""}) {
        h.key(keyCtrlY);
        h.text(bad);
        h.key(keyEnter);
    }
    h.key(keyCtrlY);
    h.text("100");
    h.key(keyEnter);
    instant('D');
    // F4 offers the event editor's levels ("99%" first); the chosen one is taken as it is.
    h.keys({keyF4, keyDown, keyDown, keyEnter});
    instant('D');
    EXPECT_EQ(directs(), (std::vector<std::string>{
                             "DIRECT DIM house=A units=1,9 level=9", "DIRECT DIM house=C units=16 level=9",
                             "DIRECT DIM house=A units=1,9 level=0", "DIRECT DIM house=C units=16 level=0",
                             "DIRECT DIM house=A units=1,9 level=2", "DIRECT DIM house=C units=16 level=2"}));
    EXPECT_EQ(screens[0].find("Enter Level (0 thru 100%):  40 ") != std::string::npos, true);
    // Esc in the prompt or in the list sends nothing.
    h.key(keyEsc);
    instant('D');
    h.keys({keyF4, keyEsc});
    instant('D');
    EXPECT_EQ(directs().size(), 6u);
    EXPECT_TRUE(h.scriptDone());
}

// Every entry of the level list is a level of its own: sixteen entries, sixteen codes.
TEST_F(InstantFlow, EveryEntryOfTheLevelListIsItsOwnCode) {
    for (int i = 0; i < 16; ++i) {
        h.keys({keyF4, keyHome});  // the list opens where it was left
        for (int k = 0; k < i; ++k) h.key(keyDown);
        h.key(keyEnter);
        instant('D');
    }
    std::vector<std::string> got;
    for (const std::string& d : directs())
        if (d.find("house=A") != std::string::npos) got.push_back(d.substr(d.rfind('=') + 1));
    ASSERT_EQ(got.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[std::size_t(i)], std::to_string(i)) << "entry " << i;
    EXPECT_TRUE(h.scriptDone());
}

TEST_F(InstantFlow, AFailureStopsAtThatHouseAMissingReportDoesNot) {
    sim.options().faults = {.noReport = true};
    instant('O');
    EXPECT_EQ(directs().size(), 2u);
    EXPECT_TRUE(screens.empty());

    sim = cp290sim::Device({.faults = {.silent = true}});
    line.sim = &sim;
    waits.clear();
    h.key(keyEnter);
    instant('O');
    EXPECT_EQ(waits.size(), 1u);  // house C is not tried
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find("Transfer Error..."), std::string::npos);
    EXPECT_TRUE(h.scriptDone());
}

// Events of the interface that fire meanwhile are reported before the acknowledgement
// or before the command's own report: neither is taken for them.
TEST_F(InstantFlow, ReportsOfFiredEventsArePassedOver) {
    for (std::size_t at : {std::size_t(0), std::size_t(7)}) {
        sim = cp290sim::Device();
        line.sim = &sim;
        line.inject = testline::firedreport(0x43, 0x00, 0x01, 0x60);  // house O unit 8 OFF
        line.injectOn = "DIRECT";
        line.injectAt = at;
        line.injectTimes = -1;
        instant('O');
        EXPECT_EQ(directs(), (std::vector<std::string>{"DIRECT ON house=A units=1,9 level=0",
                                                       "DIRECT ON house=C units=16 level=0"}))
            << at;
        EXPECT_TRUE(screens.empty()) << at;
        EXPECT_EQ(serialport.rxCount, 0) << at;
    }
}

TEST_F(InstantFlow, TransferModes) {
    transfer_mode = 1;
    instant('D');  // returns before the prompt: no key is read
    EXPECT_TRUE(screens.empty());

    transfer_mode = -1;
    const std::int64_t t0 = h.clock.monotonic_ms();
    instant('O');
    EXPECT_GE(h.clock.monotonic_ms() - t0, 2000);  // one second per house
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(sim.log().empty());
}

}  // namespace
