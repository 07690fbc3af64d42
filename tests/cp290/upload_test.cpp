// Upload: slot bytes to event rows (table-driven), and the command against the
// in-process simulator: row n is slot n, the count, the flags, failures and modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/messages.h"
#include "core/records.h"
#include "core/startup.h"
#include "core/transfercmds.h"
#include "cp290/flow_fixture.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/sim_line.h"
#include "cp290/upload.h"
#include "support/case_name.h"
#include "support/headless.h"
#include "tui/input.h"

namespace {

std::string text(const EventRecord& r) { return std::string(r.begin(), r.end()); }

// A row as the upload writes it: byte 0 'e', the given text from byte 1, tag and CR LF.
std::string row(std::string_view from1) {
    std::string r(65, ' ');
    r[eventf::kind.offset] = 'e';
    r.replace(eventf::days.offset, from1.size(), from1);
    r.replace(61, 4, "20\r\n");
    return r;
}

TEST(UploadConversion, SlotsBecomeClockFormRows) {
    std::copy_n("12/10/26", 8, today_text.begin());
    today_date = {20, 26, 12, 10};
    struct Case {
        EventSlot slot;
        std::string want;  // from byte 1
    };
    //                         days   hhmm AM  lvl    mode  H   units
    const std::vector<Case> cases = {
        {{0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02}, "SMTWRFS 0730PM ON   NormalB     Y"},
        {{0x09, 0x41, 0x06, 0x05, 0x80, 0x01, 0x60, 0x55}, "SM      0605AM 66%  RandomA   Y              Y"},
        {{0x08, 0x22, 0x00, 0x05, 0x01, 0x80, 0x20, 0x03}, "  T   S 1205AM OFF  NormalC          YY"},
        {{0x08, 0x04, 0x0C, 0x00, 0x00, 0x00, 0x70, 0x05}, "   W    1200PM 100  NormalI"},
        {{0x08, 0x08, 0x17, 0x3B, 0x00, 0x00, 0x90, 0xE5}, "    R   1159PM  6%  NormalF"},
        {{0x08, 0x10, 0x0D, 0x00, 0x00, 0x00, 0xC0, 0xF4}, "     F  0100PM  0%  NormalP"},
        {{0x04, 0x00, 0x08, 0x00, 0x80, 0x00, 0x60, 0x02}, "12/10   0800AM ON   NormalA   Y"},
        {{0x02, 0x00, 0x08, 0x00, 0x80, 0x00, 0x60, 0x02}, "12/10++ 0800AM ON   NormalA   Y"},
        {{0x08, 0x01, 0x08, 0x00, 0x80, 0x00, 0x61, 0x07}, " M      0800AM      NormalQ   Y"},
        {{0x00, 0x7F, 0x08, 0x00, 0x80, 0x00, 0x60, 0x02}, ""},
        {{0x00, 0, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text(slotrecord(c.slot)), row(c.want)) << row(c.want);
    // The date stays month first under another date order.
    const char order = DateOrder;
    DateOrder = 'Y';
    std::copy_n("26/12/10", 8, today_text.begin());
    EXPECT_EQ(text(slotrecord(cases[6].slot)).substr(0, 8), "e12/10  ");
    DateOrder = order;

    const std::vector<std::pair<int, int>> percents = {{0, 100}, {1, 93}, {2, 86}, {3, 80}, {4, 73},
                                                       {5, 66},  {8, 46}, {9, 40}, {14, 6}, {15, 0}};
    for (auto [code, percent] : percents) EXPECT_EQ(levelpercent(code), percent) << code;
}

using namespace flowtest;

class UploadFlow : public Flow {
  protected:
    void SetUp() override {
        Flow::SetUp();
        set_today();
        config = default_config(today_date);
        config.set(cfg::lastEventCount, std::uint8_t(42));
        config.set(cfg::lastDownloadFile, "KEEP");
        clear_tables();
        // A table that a failed upload must leave alone.
        for (int i = 0; i < 3; ++i) {
            event_table[std::size_t(i)] = blank_event_row();
            event_table[std::size_t(i)][27] = 'A';
        }
        event_cursor.count = 3;
        file_changed = 0;
        redraw = 0;
        line.sim = &sim;
    }
    testline::FakeLine line{h.clock};
    testline::UseLine use{line};
    cp290sim::Device sim;
};

TEST_F(UploadFlow, RowNIsSlotNAndTheCountEndsAtTheLastUsedSlot) {
    sim.set_slot(0, {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02});
    sim.set_slot(5, {0x09, 0x01, 0x06, 0x00, 0x00, 0x01, 0x20, 0x03});
    event_table[130][27] = 'Z';  // beyond the memory: left as it was
    upload();
    EXPECT_EQ(event_cursor.count, 6);
    EXPECT_EQ(text(event_table[0]), row("SMTWRFS 0730PM ON   NormalB     Y"));
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(text(event_table[i]), text(blank_event_row())) << i;
    EXPECT_EQ(text(event_table[5]), row(" M      0600AM OFF  RandomC                  Y"));
    EXPECT_EQ(text(event_table[127]), text(blank_event_row()));
    EXPECT_EQ(event_table[130][27], 'Z');
    EXPECT_EQ(config.get(cfg::lastEventCount), 6);
    EXPECT_EQ(config.get(cfg::lastDownloadFile), "KEEP    ");
    EXPECT_EQ(file_changed, 1);
    EXPECT_EQ(redraw, 1);
    EXPECT_EQ(serialport.isOpen, 0);
    EXPECT_TRUE(screens.empty());  // no key is asked for
}

// The interface's other dim code (4) is a level like 5: a memory holding one is read.
TEST_F(UploadFlow, ASlotWithTheSecondDimCodeIsRead) {
    sim.set_slot(0, {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x54});
    sim.set_slot(1, {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02});
    h.key(keyEnter);  // for an error box, should one come: it must not
    upload();
    EXPECT_TRUE(screens.empty()) << screens.front();
    EXPECT_EQ(event_cursor.count, 2);
    EXPECT_EQ(text(event_table[0]), row("SMTWRFS 0730PM 66%  NormalB     Y"));
    EXPECT_EQ(text(event_table[1]), row("SMTWRFS 0730PM ON   NormalB     Y"));
}

TEST_F(UploadFlow, AnEmptyInterfaceGivesAnEmptyTable) {
    upload();
    EXPECT_EQ(event_cursor.count, 0);
    EXPECT_EQ(text(event_table[0]), text(blank_event_row()));
    EXPECT_EQ(config.get(cfg::lastEventCount), 0);
    EXPECT_EQ(file_changed, 1);
}

struct UploadFailure {
    const char* name;
    bool refuseOpen;
    cp290sim::Faults faults;
    std::vector<std::uint8_t> noise = {};  // slipped into every answer...
    std::size_t at = 0;                    // ...this many bytes in
};
void PrintTo(const UploadFailure& c, std::ostream* os) { *os << c.name; }

const UploadFailure uploadFailures[] = {
    {"port cannot be opened", true, {}},
    {"silent interface", false, {.silent = true}},
    {"answer cut in the middle of the table", false, {.cutAfter = 7 + 8 + 40}},
    {"garbage before the answer", false, {.garbage = 2}},
    {"one stray byte before the status", false, {}, {0x42}, 3},
    {"two stray bytes inside slot 0", false, {}, {0x13, 0x37}, 9},
    {"two stray bytes among the empty slots", false, {}, {0x13, 0x37}, 40},
    {"a byte lost to noise: 0xFF where slot 0 began", false, {}, {0xFF}, 7},
};

class UploadFailures : public UploadFlow, public ::testing::WithParamInterface<UploadFailure> {};

TEST_P(UploadFailures, ShowUploadErrorAndChangeNothing) {
    const UploadFailure& c = GetParam();
    sim = cp290sim::Device({.faults = c.faults});
    sim.set_slot(0, {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02});
    line.sim = &sim;
    line.refuseOpen = c.refuseOpen;
    line.inject = c.noise;
    line.injectOn = c.noise.empty() ? "" : "GETEVENTS";
    line.injectAt = c.at;
    line.injectTimes = -1;
    h.key(keyEnter);
    upload();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find("Upload Error..."), std::string::npos);
    EXPECT_EQ(event_cursor.count, 3);
    EXPECT_EQ(event_table[0][27], 'A');
    EXPECT_EQ(config.get(cfg::lastEventCount), 42);
    EXPECT_EQ(file_changed, 0);
    EXPECT_TRUE(h.scriptDone());
    line.refuseOpen = false;
}

INSTANTIATE_TEST_SUITE_P(UploadFlow, UploadFailures, ::testing::ValuesIn(uploadFailures), testsupport::CaseName{});

// The interface reports an event that fires while it sends its memory: the report is
// never read as slots, and the memory comes back as it is.
class UploadReportAt : public UploadFlow, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(UploadReportAt, IsNeverReadAsSlots) {
    const std::size_t at = GetParam();  // answer bytes before the report
    sim = cp290sim::Device();
    line.sim = &sim;
    sim.set_slot(0, {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02});
    sim.set_slot(5, {0x09, 0x01, 0x06, 0x00, 0x00, 0x01, 0x20, 0x03});
    line.inject = testline::firedreport(0x62, 0x00, 0x80, 0x60);
    line.injectOn = "GETEVENTS";
    line.injectAt = at;
    line.injectTimes = 1;
    upload();
    EXPECT_TRUE(screens.empty());
    EXPECT_EQ(event_cursor.count, 6);
    EXPECT_EQ(text(event_table[0]), row("SMTWRFS 0730PM ON   NormalB     Y"));
    EXPECT_EQ(text(event_table[5]), row(" M      0600AM OFF  RandomC                  Y"));
    EXPECT_EQ(text(event_table[6]), text(blank_event_row()));
}

INSTANTIATE_TEST_SUITE_P(UploadFlow, UploadReportAt,
                         ::testing::Values(std::size_t(0), std::size_t(7), std::size_t(10), std::size_t(40),
                                           std::size_t(200)));

TEST_F(UploadFlow, TestModeEmptiesTheTableAndNonTransferDoesNothing) {
    transfer_mode = 1;
    upload();
    EXPECT_EQ(event_cursor.count, 3);
    EXPECT_EQ(file_changed, 0);

    transfer_mode = -1;
    const std::int64_t t0 = h.clock.monotonic_ms();
    upload();
    EXPECT_GE(h.clock.monotonic_ms() - t0, 1000);
    EXPECT_EQ(event_cursor.count, 0);
    EXPECT_EQ(event_table[0][27], 'A');  // no row rebuilt
    EXPECT_EQ(config.get(cfg::lastEventCount), 0);
    EXPECT_EQ(file_changed, 1);
    EXPECT_EQ(redraw, 1);
    EXPECT_EQ(line.opens, 0);
}

// Other software may leave slots whose function an event row cannot show (codes other
// than ON, OFF and DIM): the upload keeps every other slot, leaves those rows blank,
// names the slots, and counts what the interface holds.
TEST_F(UploadFlow, ASlotWithAnotherFunctionIsNamedAndTheRestKept) {
    sim.set_slot(0, {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02});
    sim.set_slot(3, {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x07});  // function 7
    sim.set_slot(5, {0x09, 0x01, 0x06, 0x00, 0x00, 0x01, 0x20, 0x03});
    sim.set_slot(9, {0x08, 0x01, 0x06, 0x00, 0x00, 0x01, 0x20, 0x01});  // function 1
    static std::vector<std::string> told;
    told.clear();
    core_showmsg = [](std::string_view text, ColourRole) { told.emplace_back(text); };
    upload();
    reset_core_messages();
    EXPECT_EQ(countscreens("Upload Error..."), 0);
    EXPECT_EQ(told, std::vector<std::string>{uploadskiptext({3, 9})});
    EXPECT_EQ(uploadskiptext({3, 9}), "Not uploaded, function other than ON, OFF or DIM: slots 3, 9");
    EXPECT_EQ(uploadskiptext({127}), "Not uploaded, function other than ON, OFF or DIM: slot 127");
    EXPECT_EQ(uploadskipped, (std::vector<int>{3, 9}));
    EXPECT_EQ(uploadheld, 4);
    EXPECT_EQ(event_cursor.count, 6);
    EXPECT_EQ(text(event_table[0]), row("SMTWRFS 0730PM ON   NormalB     Y"));
    EXPECT_EQ(text(event_table[3]), text(blank_event_row()));
    EXPECT_EQ(text(event_table[5]), row(" M      0600AM OFF  RandomC                  Y"));
    EXPECT_EQ(text(event_table[9]), text(blank_event_row()));
    EXPECT_EQ(file_changed, 1);
}

// The count of what the interface holds is the used slots, whatever their places.
TEST_F(UploadFlow, TheHeldCountIsTheUsedSlots) {
    for (int s : {0, 40, 127}) sim.set_slot(s, {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02});
    upload();
    EXPECT_EQ(uploadheld, 3);
    EXPECT_EQ(event_cursor.count, 128);
    EXPECT_TRUE(uploadskipped.empty());
    EXPECT_TRUE(screens.empty());
}

// An answer that stops part way says how far it came; one that never begins came to 0.
class UploadCutAfter : public UploadFlow, public ::testing::WithParamInterface<int> {};

TEST_P(UploadCutAfter, SaysHowManyBytesCame) {
    const int cutAfter = GetParam();  // the bytes that come, too
    sim = cp290sim::Device({.faults = {.cutAfter = cutAfter, .onlyCommand = 5}});
    sim.set_slot(0, {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02});
    line.sim = &sim;
    EXPECT_FALSE(uploadevents());
    EXPECT_EQ(linkgarbled, 0);
    EXPECT_EQ(linkanswerbytes, cutAfter);
}

INSTANTIATE_TEST_SUITE_P(UploadFlow, UploadCutAfter, ::testing::Values(0, 3, 7, 7 + 8 + 40));

}  // namespace
