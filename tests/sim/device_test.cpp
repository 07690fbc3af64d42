// The simulated CP290 on its own: decoding, answer framing, pacing, faults and state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/device.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using cp290sim::Device;

Bytes framed(Bytes command) {
    Bytes b(16, 0xFF);
    for (std::uint8_t c : command) b.push_back(c);
    return b;
}

Bytes drain(Device& d) {
    Bytes out;
    for (const cp290sim::Outgoing& o : d.output()) out.push_back(o.byte);
    d.take_due(INT64_MAX);
    return out;
}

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

TEST(SimDevice, NeedsAFullSyncRunAndTakesPaddingInsideCommandsAsData) {
    Device d = fastDevice();
    Bytes b(15, 0xFF);
    b.push_back(0x04);
    d.receive(b.data(), b.size(), 0);
    EXPECT_EQ(d.log().back(), "#1 IGNORED byte 04 after 15 sync bytes");
    EXPECT_FALSE(d.has_output());
    // Units bytes of 0xFF are data, not a new sync run.
    send(d, {0x01, 0x02, 0x60, 0xFF, 0xFF, 0x60});
    EXPECT_EQ(d.log().back(), "#2 DIRECT ON house=A units=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16 level=0");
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
    Bytes report = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                    0x01, 0x25, 0x00, 0x80, 0x60, std::uint8_t(0x25 + 0x80 + 0x60)};
    EXPECT_EQ(drain(d), report);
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

TEST(SimDevice, PacedAtSixHundredBaud) {
    Device d;  // not fast
    send(d, {0x00, 0x60}, 1000);
    ASSERT_EQ(d.output().size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(d.output()[i].dueMs, 1000 + std::int64_t(i + 1) * 50 / 3);
    EXPECT_TRUE(d.take_due(1015).empty());
    EXPECT_EQ(d.take_due(1016).size(), 1u);
    // A second answer queued behind the first continues the line's timing.
    send(d, {0x00, 0x60}, 1020);
    EXPECT_EQ(d.output().back().dueMs, 1000 + 14 * 50 / 3);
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
        {"other command only", {.cutAfter = 0, .onlyCommand = 5}, {0x00, 0x60},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"no report", {.noReport = true}, {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2},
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
    // A late acknowledgement holds back the whole answer, the report queued behind it.
    Device slow = fastDevice({.lateAckMs = 3000});
    send(slow, {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}, 100);
    EXPECT_TRUE(slow.take_due(3099).empty());
    EXPECT_EQ(slow.take_due(3100).size(), 7u + 12u);
    // A late report leaves the acknowledgement on time.
    Device late = fastDevice({.lateReportMs = 5000});
    send(late, {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}, 100);
    EXPECT_EQ(late.take_due(100).size(), 7u);
    EXPECT_TRUE(late.take_due(5099).empty());
    EXPECT_EQ(late.take_due(5100).size(), 12u);
}

TEST(SimDevice, StateFileKeepsMemoryBaseAndARunningClock) {
    std::string path = testing::TempDir() + "cp290sim_state_test.txt";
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
    std::remove(path.c_str());
}

}  // namespace
