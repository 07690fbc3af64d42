// Every fault the simulator can inject, against each command that talks to the
// interface (download, upload, the interface test, an instant ON), through the menu
// commands on a headless screen and the in-process line with its manual clock: the
// message shown, the user's tables left alone on failure, linkstatus, the port closed,
// and the time taken kept within the waits the protocol allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "core/config.h"
#include "core/cp290setup.h"
#include "core/instantcmds.h"
#include "core/records.h"
#include "core/transfercmds.h"
#include "cp290/download.h"
#include "cp290/flow_fixture.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/sim_line.h"
#include "cp290/upload.h"
#include "support/case_name.h"
#include "support/headless.h"
#include "tui/input.h"

namespace {

using namespace flowtest;

constexpr int Rows = 12;

std::string two(int n) { return {char('0' + n / 10), char('0' + n % 10)}; }
std::string text(const EventRecord& e) { return std::string(e.begin(), e.end()); }

// Row k: a weekly ON or OFF, k minutes after 10:00 (from `first` on), to one unit.
EventRecord row(int k, int first = 10 * 60) {
    const int minute = first + k, hour = minute / 60;
    EventRecord e = blank_event_row();
    set_field(e, eventf::days, "SMTWRFS");
    set_field(e, eventf::hour, two(hour > 12 ? hour - 12 : hour));
    set_field(e, eventf::minute, two(minute % 60));
    set_field(e, eventf::meridiem, hour >= 12 ? "PM" : "AM");
    set_field(e, eventf::level, k % 2 ? "OFF" : "ON ");
    set_field(e, eventf::mode, "Normal");
    e[eventf::house.offset] = char('A' + k % 16);
    std::string units(16, ' ');
    units[std::size_t(k % 8)] = 'Y';
    set_field(e, eventf::units, units);
    return e;
}

// The slot the interface holds for row k.
cp290sim::Device::Slot slot(int k) {
    const int minute = 10 * 60 + k;
    return {0x08,
            0x7F,
            std::uint8_t(minute / 60),
            std::uint8_t(minute % 60),
            std::uint8_t(0x80 >> (k % 8)),
            0x00,
            HouseCode[std::size_t(k % 16)],
            std::uint8_t(k % 2 ? FunctionOff : FunctionOn)};
}

enum Op { ToDownload, ToUpload, ToTest, ToInstant };
constexpr std::array<const char*, 4> OpNames = {"download", "upload", "interface test", "instant ON"};

struct Case {
    const char* name;
    cp290sim::Options options;
    std::array<bool, 4> fails;             // download, upload, interface test, instant ON
    bool fullWait = false;                 // a failure only after the whole status wait
    std::vector<std::uint8_t> noise = {};  // slipped in front of every answer
    int clockSetAgoMs = 0;                 // the interface's clock read 09:59:59 this long before the command
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The longest each command may take when every wait runs to its bound: the tail of an
// earlier talk waited out at the open, each command's status wait and line time, the
// answers asked for twice with the rest of a spoilt one waited out between, the report
// of a direct command read twice.
std::int64_t bound(Op op) {
    const std::int64_t status = std::int64_t(AckPolls) * AckPollMs;
    const std::int64_t line = 1000;  // a command and its acknowledgement at 600 baud
    switch (op) {
    case ToDownload: return OpenFlushMs + (Rows + 1) * (status + line);
    case ToUpload: return OpenFlushMs + 2 * (status + 20000 + ByteWaitMs) + AnswerFlushMs;
    case ToTest: return OpenFlushMs + 2 * (status + line + ByteWaitMs) + OpenFlushMs;
    case ToInstant: return OpenFlushMs + 3 * (status + line);
    }
    return 0;
}

class FaultFlow : public Flow {
  protected:
    void prepare(const Case& c) {
        set_today();
        config = default_config(today_date);
        config.set(cfg::baseHouse, std::uint8_t('C'));
        config.set(cfg::lastEventCount, std::uint8_t(42));
        clear_tables();
        events_changed = 1;
        file_changed = 0;
        unit_table[0] = blank_unit_row();
        set_field(unit_table[0], unitf::house, "B");
        set_field(unit_table[0], unitf::unit, " 7");
        unit_cursor.count = 1;
        unit_marks[0] = 1;
        sim = cp290sim::Device(c.options);
        sim.set_clock(0x04, 9, 59, h.clock.monotonic_ms() - c.clockSetAgoMs, 59);  // Wednesday
        sim.set_base_code(0xE0);
        for (int k = 0; k < Rows; ++k) sim.set_slot(k, slot(k));
        line.inbound.clear();
        line.wire.clear();
        line.opens = line.closes = 0;
        line.sim = &sim;
        line.inject = c.noise;
        line.injectOn = c.noise.empty() ? "" : "#";
        line.injectTimes = -1;
    }

    // The user's event table: the rows to download, or three others an upload replaces.
    void settable(Op op) {
        const int n = op == ToUpload ? 3 : Rows;
        for (int k = 0; k < n; ++k) event_table[std::size_t(k)] = op == ToUpload ? row(k, 15 * 60) : row(k);
        event_cursor.count = std::int16_t(n);
    }

    void run(Op op, bool fails) {
        switch (op) {
        case ToDownload:
            h.key('y');
            if (fails) h.key(keyEnter);
            return download();
        case ToUpload:
            if (fails) h.key(keyEnter);
            return upload();
        case ToTest: h.key('x'); return testinterface();
        case ToInstant:
            if (fails) h.key(keyEnter);
            return instant('O');
        }
    }

    void check(const Case& c, Op op) {
        SCOPED_TRACE(std::string(c.name) + ", " + OpNames[op]);
        prepare(c);
        settable(op);
        const EventTable before = event_table;
        const bool fails = c.fails[op];
        const std::int64_t t0 = h.clock.monotonic_ms();
        run(op, fails);
        const std::int64_t took = h.clock.monotonic_ms() - t0;

        EXPECT_TRUE(h.scriptDone()) << "a message more or less than expected";
        EXPECT_EQ(serialport.isOpen, 0);
        EXPECT_EQ(line.opens, 1);
        EXPECT_EQ(line.closes, 1);
        EXPECT_EQ(linkstatus < 0, fails) << linkstatus;
        if (!fails) {
            EXPECT_EQ(linkstatus, c.options.status);
        }
        EXPECT_LE(took, bound(op));
        if (fails && c.fullWait) {
            EXPECT_GE(took, AckPolls * AckPollMs);
        }
        // A command that fails is the last one tried: one status wait, no retry.
        if (fails && (op == ToDownload || op == ToInstant)) {
            EXPECT_LE(took, OpenFlushMs + AckPolls * AckPollMs + 1000);
        }
        if (op != ToUpload || fails) {
            EXPECT_EQ(event_table, before);
        }

        switch (op) {
        case ToDownload:
            EXPECT_EQ(anyscreen(TransferError), fails);
            EXPECT_EQ(events_changed, fails ? 1 : 0);
            if (!fails) {
                EXPECT_EQ(config.get(cfg::lastEventCount), Rows);
                for (int k = 0; k < Rows; ++k) EXPECT_EQ(sim.slots()[std::size_t(k)], slot(k)) << k;
            }
            break;
        case ToUpload:
            EXPECT_EQ(anyscreen(UploadError), fails);
            EXPECT_EQ(file_changed, fails ? 0 : 1);
            EXPECT_EQ(config.get(cfg::lastEventCount), fails ? 42 : Rows);
            EXPECT_EQ(event_cursor.count, fails ? 3 : Rows);
            if (!fails) {
                for (int k = 0; k < Rows; ++k) EXPECT_EQ(text(event_table[std::size_t(k)]), text(row(k))) << k;
            }
            break;
        case ToTest: {
            ASSERT_EQ(screenRows.size(), 1u);
            const std::string& answer = screenRows[0][11];
            EXPECT_EQ(answer.find(" Transfer Error ") != std::string::npos, fails) << answer;
            if (!fails) {
                EXPECT_NE(answer.find("Interface Base: B"), std::string::npos) << answer;
                EXPECT_NE(answer.find("Day: Wednesday"), std::string::npos) << answer;
            }
            break;
        }
        case ToInstant: {
            EXPECT_EQ(anyscreen(TransferError), fails);
            const auto& log = sim.log();
            const bool done = std::any_of(log.begin(), log.end(), [](const std::string& l) {
                return l.find("DIRECT ON house=B units=7") != std::string::npos;
            });
            if (!fails) {
                EXPECT_TRUE(done);
            }
            break;
        }
        }
    }

    testline::FakeLine line{h.clock};
    testline::UseLine use{line};
    cp290sim::Device sim;
};

cp290sim::Options faulty(cp290sim::Faults f) { return {.faults = f}; }

std::vector<Case> faultcases() {
    constexpr bool F = true, K = false;  // fails, keeps working
    return {
        {"silent", faulty({.silent = true}), {F, F, F, F}, true},
        {"no answer at all", faulty({.cutAfter = 0}), {F, F, F, F}, true},
        {"answers cut inside the 0xFF run", faulty({.cutAfter = 4}), {F, F, F, F}, true},
        // Acknowledgements are whole at 7 bytes: only the answers with data are cut, and
        // a direct command's report that is cut is a report missing, which is no failure.
        {"answers cut after two data bytes", faulty({.cutAfter = 9}), {K, F, F, K}},
        {"garbage before every answer", faulty({.garbage = 3}), {F, F, F, F}},
        // Garbage is never a status byte: a spoilt answer is asked for again, a spoilt
        // acknowledgement fails the command.
        {"garbage before the first answer only", faulty({.garbage = 3, .times = 1}), {F, K, K, F}},
        {"garbage before the event memory only", faulty({.garbage = 3, .onlyCommand = 5}), {K, F, K, K}},
        {"answers late within the ten seconds", faulty({.lateAckMs = 9000}), {K, K, K, K}},
        {"answers late beyond the ten seconds", faulty({.lateAckMs = 10500}), {F, F, F, F}, true},
        {"reports late", faulty({.lateReportMs = 15000}), {K, K, K, K}},
        {"reports withheld", faulty({.noReport = true}), {K, K, K, K}},
        {"status byte 0", {.status = 0x00}, {K, K, K, K}},
        {"status byte 0xFE", {.status = 0xFE}, {K, K, K, K}},
        {"shortest 0xFF run", {.ffRun = 1}, {K, K, K, K}},
        {"a stray byte before every answer", {}, {F, F, F, F}, false, {0x42}},
        // The event of 10:00 fires 0.7 s before the command; its report comes when the
        // powerline transmission ends, in the middle of the exchange.
        {"an event fires", {.fire = true}, {K, K, K, K}, false, {}, 1700},
        // With the clock ten times faster a report comes right behind each event-memory
        // answer: it is set aside, and the answer stands.
        {"events fire every six seconds", {.fire = true, .clockRate = 10}, {K, K, K, K}},
    };
}

// Each fault against each command, in a fresh fixture: "silent" on the download runs as
// SilentDuringDownload.
using FaultAndOp = std::tuple<Case, Op>;

class FaultCases : public FaultFlow, public ::testing::WithParamInterface<FaultAndOp> {};

std::string faultandopname(const ::testing::TestParamInfo<FaultAndOp>& info) {
    const auto& [c, op] = info.param;
    return testsupport::case_name(std::string(c.name) + " during " + OpNames[op]);
}

TEST_P(FaultCases, EveryFaultEndsInTheMessageOrInTheRightResult) {
    check(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(FaultFlow, FaultCases,
                         ::testing::Combine(::testing::ValuesIn(faultcases()),
                                            ::testing::Values(ToDownload, ToUpload, ToTest, ToInstant)),
                         faultandopname);

}  // namespace
