// The simulated CP290 on its own: decoding, answer framing, pacing, faults, state, the
// powerline and the events it runs on its own clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "sim/device.h"
#include "sim/pty_peer.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using cp290sim::Device;

Bytes framed(Bytes command) {
    Bytes b(16, 0xFF);
    for (std::uint8_t c : command) b.push_back(c);
    return b;
}

Bytes drain(Device& d) { return d.take_due(INT64_MAX); }

Device fastDevice(cp290sim::Faults f = {}) {
    cp290sim::Options o;
    o.fast = true;
    o.faults = f;
    return Device(o);
}

void send(Device& d, const Bytes& command, std::int64_t now = 0) {
    Bytes b = framed(command);
    d.receive(b.data(), b.size(), now);
}

TEST(SimDevice, DecodesEveryCommandIntoItsLogLine) {
    struct Case {
        Bytes command;
        std::string log;
    } cases[] = {
        {{0x00, 0x60}, "SETBASE house=A"},
        {{0x00, 0x61}, "SETBASE house=?61"},
        {{0x01, 0x95, 0x20, 0x00, 0x80, 0x35}, "DIRECT DIM house=C units=1 level=9"},
        {{0x01, 0x03, 0xC0, 0x81, 0x01, 0x45}, "DIRECT OFF house=P units=8,9,16 level=0"},
        {{0x02, 0x05, 0x0D, 0x01, 0x13}, "SETCLOCK day=Mon 13:05"},
        {{0x03, 0x28, 0x01, 0x09, 0x41, 0x07, 0x00, 0x00, 0x00, 0x60, 0x55, 0x06},
         "PUTEVENT slot=37 mode=9 days=SM----- time=07:00 DIM house=A units=none level=5"},
        {{0x03, 0x01, 0x00, 0x08, 0, 0, 0, 0, 0, 0x60, 0x02, 0x6A}, "PUTEVENT REFUSED address 1"},
        {{0x04}, "GETCLOCK day=S------ time=00:00 base=A"},
        {{0x05}, "GETEVENTS events=0"},
    };
    for (const Case& c : cases) {
        Device d = fastDevice();
        send(d, c.command);
        ASSERT_EQ(d.log().size(), 1u) << c.log;
        EXPECT_EQ(d.log()[0], "#1 " + c.log);
    }
}

TEST(SimDevice, ACommandFollowsARunOfFiveOrMore0xFFAndAFreshRunRestartsACutCommand) {
    struct Case {
        const char* name;
        Bytes wire;
        std::vector<std::string> log;
        bool answered;  // the last command got its answer
    } cases[] = {
        {"four are too few", {0xFF, 0xFF, 0xFF, 0xFF, 0x04}, {"#1 IGNORED byte 04 after 4 sync bytes"}, false},
        {"five are enough", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04}, {"#1 GETCLOCK day=S------ time=00:00 base=A"}, true},
        // How a client known to work with real boxes starts its commands.
        {"filler then five",
         {0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04},
         {"#1 IGNORED byte EF after 0 sync bytes", "#2 GETCLOCK day=S------ time=00:00 base=A"},
         true},
        {"a command byte out of range",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x2A},
         {"#1 UNSUPPORTED command 2A (unknown): nothing done, no answer"},
         false},
    };
    for (const Case& c : cases) {
        Device d = fastDevice();
        d.receive(c.wire.data(), c.wire.size(), 0);
        EXPECT_EQ(d.log(), c.log) << c.name;
        EXPECT_EQ(d.has_output(), c.answered) << c.name;
    }

    // An event cut after its address, then a fresh command: the new one is served and
    // the memory is untouched.
    Device d = fastDevice();
    send(d, {0x03, 0x00, 0x00, 0x08});
    send(d, {0x04});
    EXPECT_EQ(d.log(), (std::vector<std::string>{"#1 PUTEVENT CUT after 4 bytes by a new sync run",
                                                 "#2 GETCLOCK day=S------ time=00:00 base=A"}));
    EXPECT_EQ(drain(d).size(), 6 + 1 + 5u);
    EXPECT_EQ(d.slots()[0][0], 0xFF);
    // A base house code never arrives as 0xFF: the run restarts, nothing is erased.
    send(d, {0x03, 0x00, 0x00, 0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02, 0xBA});
    send(d, {0x00});
    send(d, {0x05});
    EXPECT_EQ(d.log()[3], "#4 SETBASE CUT after 1 bytes by a new sync run");
    EXPECT_EQ(d.log()[4], "#5 GETEVENTS events=1");
    EXPECT_EQ(d.base(), 0x60);
    // Units bytes of 0xFF are data, not a new sync run.
    send(d, {0x01, 0x02, 0x60, 0xFF, 0xFF, 0x60});
    EXPECT_EQ(d.log().back(), "#6 DIRECT ON house=A units=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16 level=0");
}

TEST(SimDevice, ALongRunKeepsOnlyTheLatestLogLinesInMemoryAndSinksThemAll) {
    Device d = fastDevice();
    int sunk = 0;
    d.on_log([&](const std::string&) { ++sunk; });
    const Bytes stray = {0xFF, 0x04};  // one ignored stretch each
    for (int i = 0; i < 12000; ++i) d.receive(stray.data(), stray.size(), 0);
    EXPECT_EQ(sunk, 12000);
    EXPECT_LE(d.log().size(), 10000u);
    EXPECT_EQ(d.log().back(), "#12000 IGNORED byte 04 after 1 sync bytes");
}

TEST(SimDevice, AnswersAreFramedAsPaddingStatusDataAndAFinalByte) {
    Device d = fastDevice();
    send(d, {0x02, 0x1E, 0x07, 0x40, 0x65});
    EXPECT_EQ(drain(d), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
    send(d, {0x04});
    Bytes expect = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x1E, 0x07, 0x40, 0x60};
    expect.push_back(std::uint8_t(0x1E + 0x07 + 0x40 + 0x60));
    EXPECT_EQ(drain(d), expect);
    // A direct command: acknowledgement, then the report.
    send(d, {0x01, 0x95, 0x20, 0x00, 0x80, 0x35});
    const std::uint8_t reportSum = std::uint8_t(0x25 + 0x80 + 0x60);
    Bytes report = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xFF,     0xFF,
                    0xFF, 0xFF, 0xFF, 0x01, 0x25, 0x00, 0x80, 0x60, reportSum};
    EXPECT_EQ(drain(d), report);
}

TEST(SimDevice, TheEventMemoryAnswerEndsWithTheSumOfTheUsedSlotsOnly) {
    Device d = fastDevice();
    send(d, {0x05});
    Bytes answer = drain(d);
    ASSERT_EQ(answer.size(), 6 + 1 + 128 + 1u);
    EXPECT_EQ(answer.back(), 0x00);  // the 128 empty-slot markers do not count
    d.set_slot(3, {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02});
    d.set_slot(127, {0x09, 0x41, 0x07, 0x00, 0x00, 0x00, 0x60, 0x55});
    send(d, {0x05});
    answer = drain(d);
    ASSERT_EQ(answer.size(), 6 + 1 + 126 + 16 + 1u);
    const unsigned used = 0x08 + 0x7F + 0x13 + 0x1E + 0x20 + 0x00 + 0xE0 + 0x02 + 0x09 + 0x41 + 0x07 + 0x60 + 0x55;
    EXPECT_EQ(answer.back(), std::uint8_t(used & 0xFF));
}

TEST(SimDevice, MemoryWrittenSlotByStotAndErasedByABaseSet) {
    Device d = fastDevice();
    send(d, {0x03, 0x08, 0x00, 0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02, 0xBA});
    drain(d);
    send(d, {0x05});
    Bytes answer = drain(d);
    ASSERT_EQ(answer.size(), 6 + 1 + 1 + 8 + 126 + 1u);
    EXPECT_EQ(answer[7], 0xFF);  // slot 0 empty
    EXPECT_EQ(Bytes(answer.begin() + 8, answer.begin() + 16), (Bytes{0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02}));
    send(d, {0x00, 0x10});
    drain(d);
    send(d, {0x05});
    answer = drain(d);
    EXPECT_EQ(answer.size(), 6 + 1 + 128 + 1u);
    EXPECT_EQ(d.base(), 0x10);
}

TEST(SimDevice, BadChecksumsAreRefusedSilently) {
    Device d = fastDevice();
    send(d, {0x03, 0x00, 0x00, 0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02, 0xBB});
    EXPECT_FALSE(d.has_output());
    EXPECT_EQ(d.log().back(), "#1 PUTEVENT REFUSED checksum BB, expected BA");
    EXPECT_EQ(d.slots()[0][0], 0xFF);
}

// Due times of the bytes that come out, taking them one by one.
std::vector<std::int64_t> dueTimes(Device& d) {
    std::vector<std::int64_t> t;
    while (d.has_output()) {
        std::int64_t due = d.next_due();
        for (std::size_t n = d.take_due(due).size(); n > 0; --n) t.push_back(due);
    }
    return t;
}

TEST(SimDevice, PacedAtSixHundredBaudBothWays) {
    using cp290sim::line_ms;
    EXPECT_EQ(line_ms(1), 17);  // 16.67 ms: a byte is not there before its last bit
    EXPECT_EQ(line_ms(3), 50);
    EXPECT_EQ(line_ms(28), 467);
    Device d;  // not fast
    send(d, {0x00, 0x60}, 1000);
    EXPECT_TRUE(d.take_due(1016).empty());
    EXPECT_EQ(d.take_due(1017).size(), 1u);
    std::vector<std::int64_t> t = dueTimes(d);
    ASSERT_EQ(t.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(t[i], 1000 + line_ms(std::int64_t(i) + 2));
    // A second answer queued behind the first continues the line's timing.
    send(d, {0x00, 0x60}, 1020);
    t = dueTimes(d);
    EXPECT_EQ(t.back(), 1000 + line_ms(14));

    // The computer's bytes handed over at once (a pty) take their line time to arrive:
    // the first starts its ten bits when handed over, so the command is complete when
    // its 18th byte is in, 18 byte times later. The answer's first byte takes one more.
    cp290sim::Options o;
    o.paceInput = true;
    Device in(o);
    send(in, {0x00, 0x60}, 1000);
    EXPECT_EQ(dueTimes(in).front(), 1000 + line_ms(18) + line_ms(1));
    // A write handed over while bytes are still arriving queues behind them.
    Bytes sync(16, 0xFF), rest = {0x00, 0x60};
    in.receive(sync.data(), sync.size(), 3000);
    in.receive(rest.data(), rest.size(), 3100);
    EXPECT_EQ(dueTimes(in).front(), 3000 + line_ms(18) + line_ms(1));
    // Bytes that already come one line time apart (a UART writing them as it goes) are
    // each in one line time after they are handed over, and not held back further.
    Bytes b = framed({0x00, 0x60});
    for (std::size_t i = 0; i < b.size(); ++i) in.receive(&b[i], 1, 5000 + line_ms(std::int64_t(i)));
    EXPECT_EQ(dueTimes(in).front(), 5000 + line_ms(17) + line_ms(1) + line_ms(1));
}

TEST(SimDevice, ASlotWrittenAsEightZeroBytesIsErased) {
    Device d = fastDevice();
    d.options().fire = true;
    d.set_clock(0x40, 0, 0, 0);
    send(d, {0x03, 0x08, 0x00, 0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02, 0xBA});  // slot 1
    send(d, {0x03, 0x10, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});                          // slot 2, zeros
    send(d, {0x03, 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});                          // slot 1, zeros
    EXPECT_EQ(d.log()[1], "#2 PUTEVENT slot=2 cleared (eight zero bytes)");
    EXPECT_EQ(drain(d).size(), 3 * 7u);  // each write acknowledged
    send(d, {0x05});
    EXPECT_EQ(d.log().back(), "#4 GETEVENTS events=0");
    Bytes answer = drain(d);
    EXPECT_EQ(answer.size(), 6 + 1 + 128 + 1u);
    EXPECT_EQ(answer.back(), 0x00);
    // Nothing runs at midnight (the minute of an all-zero slot), on any day.
    d.advance(8 * 24 * 3600 * 1000LL);
    EXPECT_TRUE(d.house_log().empty());
    // The same holds for a slot set directly (a state file).
    d.set_slot(5, {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(d.slots()[5][0], 0xFF);
}

TEST(SimDevice, CommandsItDoesNotServeAreLoggedByNameAndNotAnswered) {
    struct Case {
        std::uint8_t command;
        const char* name;
    } cases[] = {{0x06, "DOWNLOAD GRAPHICS DATA"},
                 {0x07, "DIAGNOSTIC"},
                 {0x08, "REQUEST GRAPHICS DATA"},
                 {0x09, "unknown"},
                 {0xFE, "unknown"}};
    for (const Case& c : cases) {
        Device d = fastDevice();
        send(d, {c.command, 0x12, 0x34});  // whatever follows is passed over
        send(d, {0x04});                   // and the next command is served
        ASSERT_EQ(d.log().size(), 2u) << c.name;
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", c.command);
        EXPECT_EQ(d.log()[0],
                  "#1 UNSUPPORTED command " + std::string(hex) + " (" + c.name + "): nothing done, no answer");
        EXPECT_EQ(d.log()[1].substr(0, 11), "#2 GETCLOCK") << c.name;
        EXPECT_EQ(drain(d).size(), 12u) << c.name;  // the clock's answer alone
    }
}

// A direct command's report answers no command byte, so faults aimed at reports and
// faults aimed at a command (any command byte, one not served included) stay apart.
TEST(SimDevice, FaultsAimedAtReportsAndAtCommandsStayApart) {
    const Bytes a1on = {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2};
    const Bytes ack = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    const Bytes report = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x62, 0x00, 0x80, 0x60, 0x42};
    Bytes both = ack;
    both.insert(both.end(), report.begin(), report.end());
    struct Case {
        const char* name;
        int onlyCommand;
        Bytes expect;
    } cases[] = {
        {"reports", cp290sim::FaultOnReport, ack},
        {"the direct command", 0x01, report},
        {"a command not served", 0x06, both},
        {"the byte after the served ones", 0x09, both},
    };
    for (const Case& c : cases) {
        Device d = fastDevice({.cutAfter = 0, .onlyCommand = c.onlyCommand});
        d.set_clock(0x40, 0, 0, 0);
        send(d, a1on);
        EXPECT_EQ(drain(d), c.expect) << c.name;
    }
}

TEST(SimDevice, ADirectCommandIsReportedWhenItsPowerlineTransmissionIsOver) {
    EXPECT_EQ(cp290sim::powerline_ms(1), 833);  // one address and one function, 25 cycles each
    EXPECT_EQ(cp290sim::powerline_ms(16), 7083);
    Device d = fastDevice();
    send(d, {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}, 100);  // A1 ON
    EXPECT_EQ(d.take_due(100).size(), 7u);
    EXPECT_TRUE(d.take_due(932).empty());
    EXPECT_EQ(d.take_due(933).size(), 12u);
    // A second command sent at once waits for the powerline: 3 units after 1.
    send(d, {0x01, 0x03, 0x60, 0x00, 0xE0, 0x43}, 200);  // A1-3 OFF
    EXPECT_EQ(d.take_due(200).size(), 7u);
    EXPECT_TRUE(d.take_due(933 + 1665).empty());
    EXPECT_EQ(d.take_due(933 + 1666).size(), 12u);
}

TEST(SimDevice, DirectCommandsSetTheAddressesAndLogEachChange) {
    Device d = fastDevice();
    d.set_clock(0x01, 17, 32, 0);
    EXPECT_EQ(d.unit_state(1, 3), (cp290sim::UnitState{3, 0}));  // B3 starts OFF
    send(d, {0x01, 0x02, 0xE0, 0x01, 0x20, 0x03});               // B3, B16 ON
    send(d, {0x01, 0x02, 0xE0, 0x00, 0x20, 0x02});               // B3 ON again: no change
    send(d, {0x01, 0x55, 0xE0, 0x00, 0x20, 0x55});               // B3 DIM level 5
    EXPECT_EQ(d.unit_state(1, 3), (cp290sim::UnitState{5, 5}));
    EXPECT_EQ(d.unit_state(1, 16), (cp290sim::UnitState{2, 0}));
    EXPECT_EQ(d.unit_state(0, 3), (cp290sim::UnitState{3, 0}));
    EXPECT_EQ(d.house_log(),
              (std::vector<std::string>{"B3 ON at 17:32", "B16 ON at 17:32", "B3 DIM level=5 at 17:32"}));
    EXPECT_EQ(d.log().size(), 3u);  // the command log keeps one line per command
}

TEST(SimDevice, ClockRunsAndRollsOverTheDay) {
    Device d = fastDevice();
    d.set_clock(0x20, 23, 58, 0, 30);  // Saturday 23:58:30
    Device::ClockReading c = d.clock(90 * 1000);
    EXPECT_EQ(c.daybyte, 0x40);  // Sunday
    EXPECT_EQ(c.hour, 0);
    EXPECT_EQ(c.minute, 0);
    d.set_clock(0x03, 12, 0, 0);  // not a single day: kept as it is
    EXPECT_EQ(d.clock(13 * 3600 * 1000).daybyte, 0x03);
}

TEST(SimDevice, FaultsShapeTheAnswers) {
    struct Case {
        const char* name;
        cp290sim::Faults faults;
        Bytes command;
        Bytes expect;
    } cases[] = {
        {"silent", {.silent = true}, {0x04}, {}},
        {"cut after 8", {.cutAfter = 8}, {0x04}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00}},
        {"garbage", {.garbage = 2}, {0x00, 0x60}, {0x5A, 0x3C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"other command only",
         {.cutAfter = 0, .onlyCommand = 5},
         {0x00, 0x60},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"no report",
         {.noReport = true},
         {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const Case& c : cases) {
        Device d = fastDevice(c.faults);
        d.set_clock(0x40, 0, 0, 0);
        send(d, c.command);
        EXPECT_EQ(drain(d), c.expect) << c.name;
    }
    // Only the first answer is cut; the next is whole.
    Device d = fastDevice({.cutAfter = 3, .times = 1});
    send(d, {0x00, 0x60});
    EXPECT_EQ(drain(d).size(), 3u);
    send(d, {0x00, 0x60});
    EXPECT_EQ(drain(d).size(), 7u);
    // A late acknowledgement holds back the whole answer, the report follows the
    // powerline transmission that starts with it.
    Device slow = fastDevice({.lateAckMs = 3000});
    send(slow, {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}, 100);
    EXPECT_TRUE(slow.take_due(3099).empty());
    EXPECT_EQ(slow.take_due(3100).size(), 7u);
    EXPECT_EQ(slow.take_due(3100 + 833).size(), 12u);
    // A late report leaves the acknowledgement on time.
    Device late = fastDevice({.lateReportMs = 5000});
    send(late, {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}, 100);
    EXPECT_EQ(late.take_due(100).size(), 7u);
    EXPECT_TRUE(late.take_due(5099 + 833).empty());
    EXPECT_EQ(late.take_due(5100 + 833).size(), 12u);
}

TEST(SimDevice, StateFileKeepsMemoryBaseAndARunningClock) {
    testsupport::TempDir tmp;
    const std::string path = tmp.file("cp290sim_state_test.txt");
    Device d = fastDevice();
    send(d, {0x00, 0xB0});
    send(d, {0x03, 0xF8, 0x03, 0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02, 0xBA});
    d.set_clock(0x02, 10, 15, 0);
    ASSERT_TRUE(cp290sim::save_state(d, path, 0, 1000000));
    Device e = fastDevice();
    ASSERT_TRUE(cp290sim::load_state(e, path, 0, 1000000 + 3600));
    EXPECT_EQ(e.base(), 0xB0);
    EXPECT_EQ(e.slots()[127], (Device::Slot{0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02}));
    EXPECT_EQ(e.slots()[0][0], 0xFF);
    Device::ClockReading c = e.clock(0);
    EXPECT_EQ(c.daybyte, 0x02);
    EXPECT_EQ(c.hour, 11);
    EXPECT_EQ(c.minute, 15);
    // A damaged file is refused and changes nothing.
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("CP290SIM 1\nslot 200 1 2 3\n", f);
    std::fclose(f);
    EXPECT_FALSE(cp290sim::load_state(e, path, 0, 0));
    EXPECT_EQ(e.base(), 0xB0);
}

// A device that runs its events, its clock set to Monday 06:59:30 at time 0.
Device firingDevice(bool fast = true, int rate = 1) {
    cp290sim::Options o;
    o.fast = fast;
    o.fire = true;
    o.clockRate = rate;
    Device d(o);
    d.set_clock(0x01, 6, 59, 0, 30);
    return d;
}

Bytes reportOf(Bytes data) {
    Bytes r(6, 0xFF);
    r.push_back(0x01);
    unsigned sum = 0;
    for (std::uint8_t b : data) {
        r.push_back(b);
        sum += b;
    }
    r.push_back(std::uint8_t(sum & 0xFF));
    return r;
}

TEST(SimFiring, AStoredEventRunsWhenItsDayAndTimeComeUpAndIsReported) {
    Device d = firingDevice();
    d.set_base_code(0x20);
    d.set_slot(4, {0x08, 0x1F, 7, 0, 0x20, 0x01, 0xE0, 0x02});  // weekdays 07:00 B3 B16 ON
    d.advance(29999);
    EXPECT_FALSE(d.has_output());
    EXPECT_EQ(d.next_wake(), 30000);
    d.advance(30000);
    EXPECT_EQ(d.house_log(), (std::vector<std::string>{"FIRE slot=4 mode=8 ON house=B units=3,16 level=0 at 07:00",
                                                       "B3 ON at 07:00", "B16 ON at 07:00"}));
    EXPECT_EQ(d.unit_state(1, 16), (cp290sim::UnitState{2, 0}));
    EXPECT_TRUE(d.log().empty());  // no command was received
    // Reported like a direct command, when the two addresses and the function are sent.
    EXPECT_TRUE(d.take_due(30000 + 1249).empty());
    EXPECT_EQ(d.take_due(30000 + 1250), reportOf({0xE2, 0x01, 0x20, 0x20}));
    // Next on Tuesday; nothing more on Monday.
    EXPECT_EQ(d.next_wake(), 30000 + 24 * 3600 * 1000);
    d.advance(30000 + 24 * 3600 * 1000 - 1);
    EXPECT_EQ(d.house_log().size(), 3u);
}

TEST(SimFiring, WhichEventsRun) {
    struct Case {
        const char* name;
        Device::Slot slot;
        bool fire;
        bool setToTheMinute;  // the clock is set to 07:00:00 itself
        bool runs;
    } cases[] = {
        {"weekly on this day", {0x08, 0x01, 7, 0, 0x80, 0, 0x60, 0x02}, true, false, true},
        {"random mode, run on time", {0x09, 0x41, 7, 0, 0x80, 0, 0x60, 0x03}, true, false, true},
        {"today only", {0x04, 0x00, 7, 0, 0x80, 0, 0x60, 0x55}, true, false, true},
        {"another day", {0x08, 0x40, 7, 0, 0x80, 0, 0x60, 0x02}, true, false, false},
        {"tomorrow only", {0x02, 0x00, 7, 0, 0x80, 0, 0x60, 0x02}, true, false, false},
        {"another minute", {0x08, 0x01, 7, 1, 0x80, 0, 0x60, 0x02}, true, false, false},
        {"no such hour", {0x08, 0x7F, 31, 0, 0x80, 0, 0x60, 0x02}, true, false, false},
        {"firing off", {0x08, 0x01, 7, 0, 0x80, 0, 0x60, 0x02}, false, false, false},
        {"setting the clock runs nothing", {0x08, 0x01, 7, 0, 0x80, 0, 0x60, 0x02}, true, true, false},
    };
    for (const Case& c : cases) {
        Device d = firingDevice();
        d.options().fire = c.fire;
        d.options().randomOnTime = true;
        if (c.setToTheMinute) d.set_clock(0x01, 7, 0, 0);
        d.set_slot(9, c.slot);
        d.advance(31000);
        EXPECT_EQ(!d.house_log().empty(), c.runs) << c.name;
        EXPECT_EQ(d.has_output(), c.runs) << c.name;
        if (c.runs) {
            EXPECT_EQ(d.house_log()[0].substr(0, 12), "FIRE slot=9 ") << c.name;
        }
    }
}

std::size_t fireCount(const Device& d) {
    return std::size_t(std::count_if(d.house_log().begin(), d.house_log().end(),
                                     [](const std::string& l) { return l.rfind("FIRE", 0) == 0; }));
}

TEST(SimFiring, RandomModeEventsRunWithinHalfAnHourOfTheirTimeVariedDayByDay) {
    constexpr std::int64_t Day = 24 * 60 * 1000;  // real ms per clock day at 60 times
    struct Case {
        std::uint8_t mode;
        bool onTime;
        bool variesMinute;
    } cases[] = {{0x09, false, true}, {0x09, true, false}, {0x08, false, false}};
    for (const Case& c : cases) {
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            Device d = firingDevice(true, 60);
            d.options().seed = seed;
            d.options().randomOnTime = c.onTime;
            d.set_clock(0x40, 0, 0, 0);                                 // Sunday midnight
            d.set_slot(0, {c.mode, 0x7F, 12, 0, 0x80, 0, 0x60, 0x02});  // every day 12:00
            // Woken as the pty peer is, for each run: a clock minute is a real second.
            std::vector<std::int64_t> at;
            for (std::int64_t w = d.next_wake(); w >= 0 && w <= 14 * Day; w = d.next_wake()) {
                const std::size_t before = fireCount(d);
                d.advance(w);
                ASSERT_EQ(fireCount(d), before + 1) << "woken at " << w << " for nothing";
                at.push_back(w / 1000);
            }
            ASSERT_EQ(at.size(), 14u) << int(c.mode) << " seed " << seed;  // once a day, none lost
            std::set<int> offsets;
            for (std::size_t k = 0; k < at.size(); ++k) {
                const int offset = int(at[k]) - int(k) * 1440 - 12 * 60;
                EXPECT_LE(std::abs(offset), cp290sim::RandomWindowMinutes) << k;
                offsets.insert(offset);
            }
            EXPECT_EQ(offsets.size() > 3, c.variesMinute) << int(c.mode) << " seed " << seed;
            if (!c.variesMinute) {
                EXPECT_EQ(*offsets.begin(), 0);
            }
        }
    }
}

TEST(SimFiring, ARandomModeEventNearMidnightRunsOnceForEachOfItsDays) {
    Device d = firingDevice(true, 60);
    d.set_clock(0x40, 0, 0, 0);                                // Sunday midnight
    d.set_slot(0, {0x09, 0x02, 0, 5, 0x80, 0, 0x60, 0x02});    // Tuesdays 00:05
    d.set_slot(1, {0x09, 0x02, 23, 55, 0x40, 0, 0x60, 0x02});  // Tuesdays 23:55
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        d.options().seed = seed;
        d.set_clock(0x40, 0, 0, 0);
        const std::size_t before = d.house_log().size();
        d.advance(7 * 24 * 60 * 1000LL - 1);  // one week at 60 times
        std::vector<std::string> fired;
        for (std::size_t k = before; k < d.house_log().size(); ++k)
            if (d.house_log()[k].rfind("FIRE", 0) == 0) fired.push_back(d.house_log()[k]);
        EXPECT_EQ(fired.size(), 2u) << "seed " << seed;
        for (const std::string& f : fired) EXPECT_NE(f.find("(random, set for "), std::string::npos) << f;
    }
}

TEST(SimFiring, OneShotEventsRunOnTheirDayAndMidnightTurnsThem) {
    Device d = firingDevice(true, 60);  // an hour of the clock in a minute
    d.set_clock(0x01, 22, 0, 0);
    int changes = 0;
    d.on_change([&] { ++changes; });
    d.set_slot(0, {0x04, 0x00, 23, 0, 0x80, 0, 0x60, 0x03});  // today 23:00 A1 OFF
    d.set_slot(1, {0x04, 0x00, 21, 0, 0x80, 0, 0x60, 0x02});  // today 21:00: already past
    d.set_slot(2, {0x02, 0x00, 6, 0, 0x40, 0, 0x60, 0x02});   // tomorrow 06:00 A2 ON
    constexpr std::int64_t Hour = 60 * 1000;                  // real ms per clock hour
    EXPECT_EQ(d.next_wake(), Hour);
    d.advance(Hour);
    EXPECT_EQ(d.house_log(), (std::vector<std::string>{"FIRE slot=0 mode=4 OFF house=A units=1 level=0 at 23:00"}));
    d.advance(2 * Hour);  // midnight: today's events are done, tomorrow's are today's
    EXPECT_EQ(d.slots()[0][0], 0xFF);
    EXPECT_EQ(d.slots()[1][0], 0xFF);
    EXPECT_EQ(d.slots()[2][0], 0x04);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(d.clock(2 * Hour).daybyte, 0x02);
    d.advance(8 * Hour - 1);
    EXPECT_EQ(d.house_log().size(), 1u);
    d.advance(8 * Hour);
    EXPECT_EQ(d.house_log().back(), "A2 ON at 06:00");
    EXPECT_EQ(d.unit_state(0, 2).function, 2);
    d.advance(26 * Hour);
    EXPECT_EQ(d.slots()[2][0], 0xFF);
    EXPECT_EQ(d.house_log().size(), 3u);
    EXPECT_EQ(d.next_wake(), -1);
}

TEST(SimFiring, AnUnpromptedReportNeverMixesWithAnAnswer) {
    // Due while a long answer is on the line: it follows the answer whole.
    Device d = firingDevice(false);
    d.set_slot(0, {0x08, 0x01, 7, 0, 0x80, 0, 0x60, 0x02});
    send(d, {0x05}, 29000);
    d.advance(30000);
    Bytes memory(6, 0xFF);
    memory.push_back(0x01);
    for (std::uint8_t b : Device::Slot{0x08, 0x01, 7, 0, 0x80, 0, 0x60, 0x02}) memory.push_back(b);
    memory.insert(memory.end(), 127, 0xFF);
    memory.push_back(std::uint8_t(0x08 + 0x01 + 7 + 0x80 + 0x60 + 0x02));
    Bytes expect = memory;
    Bytes report = reportOf({0x62, 0x00, 0x80, 0x60});
    expect.insert(expect.end(), report.begin(), report.end());
    EXPECT_EQ(drain(d), expect);

    // On the line before a command's answer: the answer waits for it.
    Device e = firingDevice(false);
    e.set_slot(0, {0x08, 0x01, 7, 0, 0x80, 0, 0x60, 0x02});
    e.advance(30000);  // the report goes out from 30833
    send(e, {0x04}, 30900);
    Bytes got = drain(e);
    ASSERT_EQ(got.size(), 12u + 12u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 12), report);
    EXPECT_EQ(got[6 + 12], 0x01);
    EXPECT_EQ(got[7 + 12], 0x00);  // minute
    EXPECT_EQ(got[8 + 12], 0x07);  // hour
}

TEST(SimFiring, ThePtyPeerWakesForAnEventAndSendsItsReport) {
    cp290sim::Options o;
    o.fast = true;
    o.fire = true;
    o.clockRate = 600;  // a minute of the clock in 100 ms
    Device d(o);
    d.set_clock(0x01, 6, 59, cp290sim::PtyPeer::now_ms());
    d.set_slot(0, {0x08, 0x01, 7, 0, 0x80, 0, 0x60, 0x02});
    cp290sim::PtyPeer peer(d);
    std::string error;
    ASSERT_TRUE(peer.open(error)) << error;
    std::thread server([&] { peer.run(); });
    int fd = ::open(peer.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    Bytes got;
    const std::int64_t deadline = cp290sim::PtyPeer::now_ms() + 10000;
    while (got.size() < 12 && cp290sim::PtyPeer::now_ms() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            std::uint8_t buf[32];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
    }
    peer.stop();
    server.join();
    ::close(fd);
    EXPECT_EQ(got, reportOf({0x62, 0x00, 0x80, 0x60}));
    std::lock_guard<std::mutex> lock(peer.mutex());
    EXPECT_EQ(d.house_log().back(), "A1 ON at 07:00");
}

}  // namespace
