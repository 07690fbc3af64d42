// The full-screen commands and the batch commands against one in-process CP290: the same
// house leaves the same event memory whichever face downloads it, the user is told what
// a download left out and how far a failed one got, and an interface that lost power or
// an instant command that went unreported is said so.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/batch.h"
#include "core/cmdline.h"
#include "core/cp290setup.h"
#include "core/timerfile.h"
#include "core/transfercmds.h"
#include "core_fixture.h"
#include "cp290/download.h"
#include "cp290/flow_fixture.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/sim_line.h"
#include "sim/device.h"
#include "support/case_name.h"
#include "support/headless.h"
#include "support/timezone.h"
#include "tui/input.h"

namespace {
using namespace coretest;

// Chicago keeps daylight saving time from March to November.
constexpr std::int16_t ChicagoLatitude = 41 * 60 + 52, ChicagoLongitude = 87 * 60 + 38, Central = -360;

// Builds an event from event_row for the given house and units, then overwrites only the hour,
// minute and meridiem. Rows such as ("+0", "30", "SS") and ("-1", "00", "SR") give the
// sun-relative events these tests need.
EventRecord row(std::string_view hour, std::string_view minute, std::string_view meridiem, char house = 'A',
                std::string_view units = "Y") {
    EventRecord e = event_row(house, units);
    set_field(e, eventf::hour, hour);
    set_field(e, eventf::minute, minute);
    set_field(e, eventf::meridiem, meridiem);
    return e;
}

// Takes the record by value and marks it frozen. The download tests expect each such row to be
// left out and listed as "frozen".
EventRecord frozen(EventRecord e) {
    set_field(e, eventf::freeze, "Y");
    return e;
}

// Members are initialised in declaration order. The FakeLine is built on h.clock, so Headless must
// stay declared above it. UseLine needs the FakeLine to exist already.
class DownloadFaces : public CoreTest {
  protected:
    Headless h;
    testline::FakeLine line{h.clock};
    testline::UseLine useLine{line};
    cp290sim::Device sim;
    std::string out, err;

    // Setting line.sim connects the fake serial line to the simulated device. The file name VNTRL
    // matches the files that save_house writes. The Chicago coordinates and offset give sun events
    // real times. The single unit A1 is what event rows with units "Y" address.
    void SetUp() override {
        CoreTest::SetUp();
        flowtest::startflow(h);
        line.sim = &sim;
        config.set(cfg::fileName, "VNTRL");
        config.set(cfg::latitude, ChicagoLatitude);
        config.set(cfg::longitude, ChicagoLongitude);
        config.set(cfg::gmtOffset, Central);
        set_units({unit_row('A', " 1")});
    }
    // Before the base teardown, this ends the flow and sets the serial device name back to empty,
    // so the next test starts without one.
    void TearDown() override {
        flowtest::endflow();
        setserdevice("");
        CoreTest::TearDown();
    }
    // The tables and the configuration as they stand become VNTRL.TIM and VNTRL.CFG,
    // for a batch run to read.
    void save_house() {
        // ASSERT_TRUE inside a void helper only returns from the helper. The test goes on even if
        // saving failed.
        ASSERT_TRUE(save_timer_file("VNTRL"));
        write_bytes(dir.file("VNTRL.CFG"),
                    std::string(reinterpret_cast<const char*>(config.bytes.data()), config.bytes.size()));
    }
    // Prepends --dir so the batch run reads this test's VNTRL files. A parse error fails the test
    // but the run still happens. Both output streams are kept in out and err for the checks.
    // core_showmsg is set back to record_message so later full-screen calls record their messages
    // through it.
    int batch(std::vector<std::string> args) {
        args.insert(args.begin(), "--dir=" + dir.str());
        std::vector<std::string_view> views(args.begin(), args.end());
        const CommandLine cmd = parse_command_line(views);
        EXPECT_EQ(cmd.error, "");
        std::ostringstream o, e;
        const int status = run_batch(cmd, "vantorel", o, e);
        out = o.str();
        err = e.str();
        core_showmsg = record_message;
        return status;
    }
    // A slot whose first byte is 0xFF counts as empty. After erase_events this gives 0.
    int used_slots() const {
        int n = 0;
        for (const auto& s : sim.slots()) n += s[0] != 0xFF;
        return n;
    }
    // Walks the recorded screens newest first and returns the latest one containing the text, or
    // an empty string. Callers assert that the result is non-empty before searching it.
    std::string lastscreen(std::string_view with) const {
        for (auto it = flowtest::screens.rbegin(); it != flowtest::screens.rend(); ++it)
            if (it->find(with) != std::string::npos) return *it;
        return {};
    }
};

// In July, with December's "No" to the daylight-saving question still stored, both faces
// send sunset and sunrise events in daylight time.
TEST_F(DownloadFaces, BothFacesLeaveTheSameEventMemory) {
    // Mid-July in Chicago with 'N' stored for daylight saving. Both faces must still send
    // daylight-time times, and the stored answer must stay unchanged.
    ScopedTimeZone zone("America/Chicago");
    h.clock.set({2026, 7, 15, 3, 6, 0, 0, 0});
    config.set(cfg::daylightSaving, 'N');
    set_events({row("+0", "30", "SS"), row("-1", "00", "SR"), row("07", "30", "PM"), row("+0", "00", "CK")});
    save_house();

    // The queued 'y' answers the full-screen download's question. scriptDone then checks that
    // every queued key was used.
    h.key('y');
    download();
    EXPECT_TRUE(h.scriptDone());
    ASSERT_EQ(linkstatus >= 0, true);
    ASSERT_EQ(used_slots(), 4);
    const auto fullScreen = sim.slots();
    // Sunset in Chicago in mid-July is near 8:25 PM daylight time: 30 minutes after it
    // is in the 20th hour, not the 19th.
    EXPECT_EQ(fullScreen[0][2], 20);
    EXPECT_EQ(char(config.get(cfg::daylightSaving)), 'N') << "Time Set's answer stays as it was stored";

    // Emptying the device first means the batch run's slots cannot be what the full-screen
    // download left.
    sim.erase_events();
    EXPECT_EQ(used_slots(), 0);
    EXPECT_EQ(batch({"--download"}), batchOk) << err;
    EXPECT_EQ(sim.slots(), fullScreen);
    EXPECT_NE(out.find("daylight saving Y"), std::string::npos) << out;
}

TEST_F(DownloadFaces, TheDownloadNamesWhatItLeftOutInTheScheduleWords) {
    // Of the four rows, only the first is sendable. Row 2 is frozen, row 3 has a blank units
    // field, and row 4 uses XX in place of a sun code, so exactly one slot is used.
    EventRecord nounits = row("08", "00", "PM", 'A', " ");
    set_events({row("07", "30", "PM"), frozen(row("07", "45", "PM")), nounits, row("+0", "10", "XX")});
    save_house();
    // Enter closes the box listing what was not sent.
    h.keys({'y', keyEnter});
    download();
    EXPECT_TRUE(h.scriptDone());
    EXPECT_EQ(used_slots(), 1);

    const std::string box = lastscreen("Not sent (3):");
    ASSERT_FALSE(box.empty()) << h.dump();
    EXPECT_NE(box.find("1 event sent; the interface holds 1 now."), std::string::npos) << box;
    EXPECT_EQ(box.find("Transfer Error..."), std::string::npos) << box;
    const std::vector<std::string> skipped = skipped_rows();
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped[0], "row   2 0745PM: frozen");
    EXPECT_EQ(skipped[1], "row   3 0800PM: no units");
    EXPECT_EQ(skipped[2], "row   4 +010XX: unknown sun code");
    // The same lines, word for word, as --schedule gives them.
    EXPECT_EQ(batch({"--schedule"}), batchOk) << err;
    for (const std::string& row : skipped) {
        EXPECT_NE(box.find(row), std::string::npos) << row << "\n" << box;
        EXPECT_NE(out.find("skip " + row + "\n"), std::string::npos) << row << "\n" << out;
    }
}

// One sendable row plus 20 frozen ones. Row numbers start at 1, so the frozen rows are numbered 2
// to 21.
TEST_F(DownloadFaces, ALongListOpensWholeInAScrollingList) {
    std::vector<EventRecord> rows{row("07", "30", "PM")};
    for (int i = 0; i < 20; ++i) rows.push_back(frozen(row("07", "45", "PM")));
    event_cursor.count = 0;
    for (const EventRecord& e : rows) event_table[std::size_t(event_cursor.count++)] = e;
    // F4 opens the whole list, Ctrl+End moves to its last row, and Esc closes it.
    h.keys({'y', keyF4, keyCtrlEnd, keyEsc});
    download();
    EXPECT_TRUE(h.scriptDone());

    const std::string box = lastscreen("Not sent (20):");
    ASSERT_FALSE(box.empty()) << h.dump();
    EXPECT_NE(box.find("row   7 0745PM: frozen"), std::string::npos) << box;
    // The box shows rows 2 to 7 and stops before row 8; the rest appears only in the F4 list.
    EXPECT_EQ(box.find("row   8 0745PM: frozen"), std::string::npos) << "the box stays short\n" << box;
    EXPECT_NE(box.find("F4: Whole List"), std::string::npos) << box;
    const std::string end = lastscreen("row  21 0745PM: frozen");
    EXPECT_NE(end.find(" Not Sent "), std::string::npos) << end;
    // Nothing is left on the screen afterwards.
    EXPECT_EQ(h.dump().find("Not sent"), std::string::npos) << h.dump();
}

// One failed download. failOn names the command whose acknowledgement is garbled, and skip is how
// many of its acknowledgements pass first. said is the tail of the batch error line.
struct FailedDownloadCase {
    const char* name;
    int rows;
    const char* failOn;  // the command whose acknowledgement comes garbled
    int skip;            // acknowledgements of that command left alone first
    const char* said;
};
void PrintTo(const FailedDownloadCase& c, std::ostream* os) { *os << c.name; }

class FailedDownloads : public DownloadFaces, public ::testing::WithParamInterface<FailedDownloadCase> {};

TEST_P(FailedDownloads, AFailedDownloadSaysHowFarItGotOfWhatTheFileSends) {
    const FailedDownloadCase& c = GetParam();
    set_events({});
    event_cursor.count = 0;
    for (int i = 0; i < c.rows; ++i) event_table[std::size_t(event_cursor.count++)] = row("07", "30", "PM");
    save_house();
    line.inject = {0x5A};
    line.injectOn = c.failOn;
    line.injectSkip = c.skip;
    // Every test inject byte is 0x5A, and the batch error must report how far the download got.
    line.injectTimes = -1;
    EXPECT_EQ(batch({"--download"}), batchInterfaceError) << c.name;
    EXPECT_EQ(err, "vantorel: /dev/ttyS0: transfer error " + std::string(c.said) + "\n") << c.name;

    // Set again so the full-screen run fails at the same acknowledgement as the batch run did.
    line.injectSkip = c.skip;
    h.keys({'y', keyEnter});
    download();
    EXPECT_TRUE(h.scriptDone()) << c.name;
    const std::string box = lastscreen("Transfer Error...");
    // failOn[0] == 'P' is 1 only for PUTEVENT. The "third event" case expects "Stopped after 2 of
    // ", and the SETBASE case expects 0.
    EXPECT_NE(box.find("Stopped after " + std::to_string(c.skip * (c.failOn[0] == 'P')) + " of "), std::string::npos)
        << c.name << "\n"
        << box;
}

// The 140-row case expects "of 128 events". The total named is of the events the download sends,
// not of the table's rows.
INSTANTIATE_TEST_SUITE_P(
    DownloadFaces, FailedDownloads,
    ::testing::Values(
        FailedDownloadCase{"third event", 5, "PUTEVENT", 2,
                           "after 2 of 5 events; the base house code had already erased the interface's programme, "
                           "so it holds 2 events"},
        FailedDownloadCase{"a big house", 140, "PUTEVENT", 16,
                           "after 16 of 128 events; the base house code had already erased the interface's "
                           "programme, so it holds 16 events"},
        FailedDownloadCase{"base house code", 5, "SETBASE", 0, "after 0 of 5 events"}),
    testsupport::CaseName{});

// status is the byte the simulated device reports, exit is the batch status expected for it, and
// shown says whether the full-screen test shows InterfaceLostPower.
struct LostPowerCase {
    const char* name;
    std::uint8_t status;
    int exit;
    bool shown;
};
void PrintTo(const LostPowerCase& c, std::ostream* os) { *os << c.name; }

class LostPower : public DownloadFaces, public ::testing::WithParamInterface<LostPowerCase> {};

TEST_P(LostPower, LostPowerShowsInTheInterfaceTestAsInStatus) {
    const LostPowerCase& c = GetParam();
    // Assigning to sim keeps the address that line.sim holds, so the replaced device is used
    // without relinking.
    sim = cp290sim::Device({.status = c.status});
    save_house();
    EXPECT_EQ(batch({"--status"}), c.exit) << int(c.status) << err;
    h.key(keyEnter);
    testinterface();
    EXPECT_TRUE(h.scriptDone());
    const std::string shown = lastscreen(" Testing Interface ");
    EXPECT_EQ(shown.find(InterfaceLostPower) != std::string::npos, c.shown) << int(c.status) << "\n" << shown;
}

INSTANTIATE_TEST_SUITE_P(DownloadFaces, LostPower,
                         ::testing::Values(LostPowerCase{"status 0 power was lost", 0x00, batchLostPower, true},
                                           LostPowerCase{"status 1 power kept", 0x01, batchOk, false}),
                         testsupport::CaseName{});

// With a reporting device, --on=B3 leaves err empty. With the noReport fault the exit stays
// batchOk and stdout stays the same, but a warning naming house B goes to err.
TEST_F(DownloadFaces, AnUnreportedInstantCommandIsAWarning) {
    save_house();
    EXPECT_EQ(batch({"--on=B3"}), batchOk) << err;
    EXPECT_EQ(err, "");
    sim = cp290sim::Device({.faults = {.noReport = true}});
    EXPECT_EQ(batch({"--on=B3"}), batchOk) << err;
    EXPECT_EQ(out, "house B units 3: ON\n");
    EXPECT_EQ(err,
              "vantorel: /dev/ttyS0: warning: the interface did not report the command for house B; check that "
              "the units switched\n");
}

}  // namespace
