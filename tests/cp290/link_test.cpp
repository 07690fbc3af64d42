// The CP290 command layer: bytes on the wire, answers, time-outs and failures, against
// a scripted line and against the in-process simulator, with a manual clock.
#include <gtest/gtest.h>

#include "core/records.h"
#include "cp290/instant.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/sim_line.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<bool> pointerCalls;
void recordPointer(bool visible) { pointerCalls.push_back(visible); }

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        serreset();
        linkPort = '1';
        linkIrq = -1;
        linkstatus = 0;
        transfer_mode = 0;
        pointerCalls.clear();
        setlinkpointerhook(nullptr);
    }
    void TearDown() override {
        linkclose();
        setlinkpointerhook(nullptr);
        serreset();
        transfer_mode = 0;
    }
    void withSim(cp290sim::Options o = {}) {
        o.fast = o.fast;  // paced at 600 baud unless a test asks otherwise
        sim = std::make_unique<cp290sim::Device>(o);
        line.sim = sim.get();
    }
    // The command as sent: everything after the sync run of the last command.
    Bytes lastCommand() const {
        const Bytes& w = line.wire;
        std::size_t ff = 0, start = std::string::npos;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] == 0xFF) {
                ++ff;
            } else {
                if (ff >= 16) start = i;
                ff = 0;
            }
        }
        return start == std::string::npos ? Bytes{} : Bytes(w.begin() + std::ptrdiff_t(start), w.end());
    }
    std::int64_t elapsed(std::int64_t t0) const { return clock.monotonic_ms() - t0; }

    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    testline::FakeLine line{clock};
    testline::UseLine use{line};
    std::unique_ptr<cp290sim::Device> sim;
};

TEST(LinkTables, HouseDayAndUnitCodes) {
    EXPECT_EQ(housecode('A'), 0x60);
    EXPECT_EQ(housecode('P'), 0xC0);
    for (char c = 'A'; c <= 'P'; ++c) EXPECT_EQ(houseletter(housecode(c)), c);
    EXPECT_EQ(houseletter(0x61), 'Q');
    EXPECT_EQ(dayindex(0x40), 0);
    EXPECT_EQ(dayindex(0x20), 6);
    EXPECT_EQ(dayindex(0x03), 7);
    EXPECT_EQ(dayindex(0x00), 7);
    EXPECT_EQ(unitbit(1), 0x80);
    EXPECT_EQ(unitbit(8), 0x01);
    EXPECT_EQ(unitbit(9), 0x80);
    EXPECT_EQ(unitbit(16), 0x01);
}

TEST_F(LinkTest, EveryCommandPutsItsBytesOnTheWire) {
    struct Case {
        const char* name;
        void (*run)();
        Bytes expect;
    } cases[] = {
        {"setbase A", [] { cpsetbase('A'); }, {0x00, 0x60}},
        {"setclock Mon 13:05", [] { cpsetclock(1, 13, 5); }, {0x02, 0x05, 0x0D, 0x01, 0x13}},
        {"direct DIM 9 C", [] { cpdirect(FunctionDim, 9, 'C', 0x00, 0x80); }, {0x01, 0x95, 0x20, 0x00, 0x80, 0x35}},
        {"direct ON keeps level 0",
         [] { cpdirect(FunctionOn, 9, 'A', 0x80, 0x80); },
         {0x01, 0x02, 0x60, 0x80, 0x80, 0x62}},
        {"putevent slot 0",
         [] { cpputevent(0, 0x7F, 19, 30, FunctionOn, 0, ModeNormal, 'B', 0x00, 0x20); },
         {0x03, 0x00, 0x00, 0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02, 0xBA}},
        {"putevent slot 37",
         [] { cpputevent(37, 0, 0, 0, FunctionOff, 0, ModeToday, 'M', 0, 0); },
         {0x03, 0x28, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x07}},
        {"putevent slot 127 checksum wraps",
         [] { cpputevent(127, 0x7F, 23, 59, FunctionDim, 15, ModeRandom, 'J', 0xFF, 0xFF); },
         {0x03, 0xF8, 0x03, 0x09, 0x7F, 0x17, 0x3B, 0xFF, 0xFF, 0xF0, 0xF5,
          std::uint8_t((0x09 + 0x7F + 0x17 + 0x3B + 0xFF + 0xFF + 0xF0 + 0xF5) & 0xFF)}},
        {"getclock",
         [] {
             std::int16_t d, h, m;
             char b;
             cpgetclock(d, h, m, b);
         },
         {0x04}},
        {"getevents", [] { cpgetevents(); }, {0x05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.wire.clear();
        linkopen();
        ASSERT_EQ(linkstatus, 0);
        line.push({0xFF, 0x00});
        c.run();
        ASSERT_GE(line.wire.size(), 16u);
        EXPECT_EQ(Bytes(line.wire.begin(), line.wire.begin() + 16), Bytes(16, 0xFF));
        EXPECT_EQ(Bytes(line.wire.begin() + 16, line.wire.end()), c.expect);
        linkclose();
    }
}

TEST_F(LinkTest, SlotOutsideTheMemorySendsNothingAndKeepsTheStatus) {
    linkopen();
    for (const std::int16_t slot : {std::int16_t(128), std::int16_t(-1), std::int16_t(300)}) {
        linkstatus = 7;
        cpputevent(slot, 0x7F, 1, 1, FunctionOn, 0, ModeNormal, 'A', 0, 0x80);
        EXPECT_EQ(linkstatus, 7);
    }
    EXPECT_TRUE(line.wire.empty());
}

TEST_F(LinkTest, StatusByteAfterAnyRunOfPaddingAndSilenceAfterFortyWaits) {
    linkopen();
    line.push(Bytes(20, 0xFF));
    line.push({0x00});
    cpwaitack();
    EXPECT_EQ(linkstatus, 0);

    std::int64_t t0 = clock.monotonic_ms();
    cpwaitack();
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(elapsed(t0), AckPolls * AckPollMs);

    // Padding that keeps trickling in neither restarts the bound nor uses it up faster:
    // a status byte after 9.95 s of slow padding still counts, endless padding fails at 10 s.
    t0 = clock.monotonic_ms();
    for (int i = 0; i < 99; ++i) line.inbound.push_back({0xFF, t0 + 100 * (i + 1)});
    line.inbound.push_back({0x05, t0 + 9950});
    cpwaitack();
    EXPECT_EQ(linkstatus, 5);
    EXPECT_EQ(elapsed(t0), 9950);

    t0 = clock.monotonic_ms();
    for (int i = 0; i < 200; ++i) line.inbound.push_back({0xFF, t0 + 100 * (i + 1)});
    cpwaitack();
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(elapsed(t0), AckPolls * AckPollMs);
}

TEST_F(LinkTest, WaitsEndAsSoonAsTheByteArrives) {
    linkopen();
    std::int64_t t0 = clock.monotonic_ms();
    line.push({0xFF, 0x01}, 1234);
    cpwaitack();
    EXPECT_EQ(linkstatus, 1);
    EXPECT_EQ(elapsed(t0), 1234);
    t0 = clock.monotonic_ms();
    line.push({0x42}, 80);
    EXPECT_EQ(cpbyte(), 0x42);
    EXPECT_EQ(elapsed(t0), 80);
    t0 = clock.monotonic_ms();
    EXPECT_EQ(cpbyte(), 0);
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(elapsed(t0), ByteWaitMs);
}

TEST_F(LinkTest, ClockAnswerDecodingAndACutAnswer) {
    linkopen();
    line.push({0xFF, 0x01, 0x05, 0x0D, 0x03, 0x61, 0x76});
    std::int16_t day = -9, hour = -9, minute = -9;
    char base = '?';
    cpgetclock(day, hour, minute, base);
    EXPECT_EQ(linkstatus, 1);
    EXPECT_EQ(minute, 5);
    EXPECT_EQ(hour, 13);
    EXPECT_EQ(day, 7);
    EXPECT_EQ(base, 'Q');

    // Status, then silence: fails after one 500 ms wait, outputs untouched.
    line.push({0xFF, 0xFF, 0x01});
    day = hour = minute = -9;
    base = '?';
    std::int64_t t0 = clock.monotonic_ms();
    cpgetclock(day, hour, minute, base);
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(elapsed(t0), ByteWaitMs);
    EXPECT_EQ(minute, -9);
    EXPECT_EQ(base, '?');

    // Everything but the final byte: the command fails and nothing is believed.
    line.push({0xFF, 0x01, 0x1E, 0x07, 0x40, 0x60});
    cpgetclock(day, hour, minute, base);
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(minute, -9);
    EXPECT_EQ(base, '?');
}

// A clock answer that does not check is asked for once more; two bad ones fail the
// command, and the outputs keep their values. A clock the interface cannot hold with a
// right sum has the shape of a report of a fired event: it is passed over as one, and
// the answer waited for.
TEST_F(LinkTest, AClockAnswerThatDoesNotCheckIsNotBelieved) {
    struct Case {
        const char* name;
        Bytes answer;
        bool report = false;
    } cases[] = {
        {"wrong sum", {0xFF, 0x01, 0x05, 0x0D, 0x01, 0x60, 0x00}},
        {"minute 60", {0xFF, 0x01, 0x3C, 0x0D, 0x01, 0x60, 0xAA}, true},
        {"hour 24", {0xFF, 0x01, 0x05, 0x18, 0x01, 0x60, 0x7E}, true},
        {"a stray byte before it", {0x13, 0xFF, 0x01, 0x05, 0x0D, 0x01, 0x60, 0x73}},
        {"more right behind it", {0xFF, 0x01, 0x05, 0x0D, 0x01, 0x60, 0x73, 0x42}},
    };
    const Bytes good = {0xFF, 0x01, 0x1E, 0x07, 0x40, 0x60, 0xC5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linkopen();
        std::int16_t day = -9, hour = -9, minute = -9;
        char base = '?';
        // Twice bad: the command fails.
        line.push(c.answer);
        line.push(c.answer, 1000);
        cpgetclock(day, hour, minute, base);
        EXPECT_EQ(linkstatus, -1);
        EXPECT_EQ(linkgarbled, c.report ? 0 : 1);
        EXPECT_EQ(minute, -9);
        EXPECT_EQ(base, '?');
        EXPECT_EQ(std::count(line.wire.begin(), line.wire.end(), 0x04), c.report ? 1 : 2);
        // Bad, then good: the second answer stands.
        line.wire.clear();
        line.push(c.answer);
        line.push(good, 1000);
        cpgetclock(day, hour, minute, base);
        EXPECT_EQ(linkstatus, 1);
        EXPECT_EQ(minute, 30);
        EXPECT_EQ(hour, 7);
        EXPECT_EQ(day, 0);
        EXPECT_EQ(base, 'A');
        linkclose();
        line.inbound.clear();
        line.wire.clear();
    }
}

TEST_F(LinkTest, EventUploadEmptyUsedAndCut) {
    linkopen();
    EventImage[3].fill(0x77);
    Bytes answer = {0xFF, 0xFF, 0x01};
    answer.insert(answer.end(), 128, 0xFF);
    answer.push_back(0x00);
    line.push(answer);
    cpgetevents();
    EXPECT_EQ(linkstatus, 1);
    for (const EventSlot& s : EventImage) EXPECT_EQ(s, EventSlot{});

    Bytes slot0 = {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02};
    Bytes slot2 = {0x09, 0x00, 0x00, 0x05, 0xFF, 0xFF, 0x60, 0x55};  // data bytes of 0xFF are data
    answer = {0xFF, 0x01};
    answer.insert(answer.end(), slot0.begin(), slot0.end());
    answer.push_back(0xFF);
    answer.insert(answer.end(), slot2.begin(), slot2.end());
    answer.insert(answer.end(), 125, 0xFF);
    std::uint8_t used = 0;  // the sum of the used slots' bytes; the empty markers do not count
    for (std::uint8_t b : slot0) used = std::uint8_t(used + b);
    for (std::uint8_t b : slot2) used = std::uint8_t(used + b);
    answer.push_back(used);
    line.push(answer);
    cpgetevents();
    EXPECT_EQ(linkstatus, 1);
    EXPECT_EQ(Bytes(EventImage[0].begin(), EventImage[0].end()), slot0);
    EXPECT_EQ(EventImage[1], EventSlot{});
    EXPECT_EQ(Bytes(EventImage[2].begin(), EventImage[2].end()), slot2);

    // Cut in the middle of slot 2: no retry for silence, the image stays.
    Bytes cut(answer.begin(), answer.begin() + 2 + 8 + 1 + 4);
    line.wire.clear();
    line.push(cut);
    cpgetevents();
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(linkgarbled, 0);
    EXPECT_EQ(std::count(line.wire.begin(), line.wire.end(), 0x05), 1);
    EXPECT_EQ(Bytes(EventImage[2].begin(), EventImage[2].end()), slot2);
}

// One or two stray bytes, a slot the interface cannot hold, a wrong sum: the image is
// not replaced, whatever the two answers say.
TEST_F(LinkTest, AnEventAnswerThatDoesNotCheckLeavesTheImage) {
    const Bytes slot0 = {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02};
    auto answer = [&](Bytes slot, int strayAt, std::uint8_t sumDelta) {
        Bytes a = {0xFF, 0xFF, 0x01};
        a.insert(a.end(), slot.begin(), slot.end());
        a.insert(a.end(), 127, 0xFF);
        std::uint8_t sum = 0;
        for (std::uint8_t b : slot) sum = std::uint8_t(sum + b);
        a.push_back(std::uint8_t(sum + sumDelta));
        if (strayAt >= 0) a.insert(a.begin() + strayAt, {0x13, 0x37});
        return a;
    };
    struct Case {
        const char* name;
        Bytes answer;
    } cases[] = {
        {"two stray bytes before the status", answer(slot0, 0, 0)},
        {"two stray bytes after the status", answer(slot0, 3, 0)},
        {"two stray bytes among the empty slots", answer(slot0, 40, 0)},
        {"wrong sum", answer(slot0, -1, 1)},
        {"hour 61", answer({0x08, 0x7F, 0x3D, 0x1E, 0x20, 0x00, 0xE0, 0x02}, -1, 0)},
        {"house byte of no house", answer({0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE1, 0x02}, -1, 0)},
        {"unknown mode", answer({0x07, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02}, -1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (EventSlot& s : EventImage) s.fill(0x77);
        linkopen();
        line.push(c.answer);
        line.push(c.answer, 5000);
        cpgetevents();
        EXPECT_EQ(linkstatus, -1);
        EXPECT_EQ(linkgarbled, 1);
        EXPECT_EQ(EventImage[0], (EventSlot{0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}));
        EXPECT_EQ(EventImage[127], EventImage[0]);
        linkclose();
        line.inbound.clear();
    }
    EXPECT_TRUE(slotvalid({0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02}));
    EXPECT_TRUE(slotvalid({0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xC0, 0xF5}));
    EXPECT_TRUE(slotvalid({0x00, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}));  // an empty slot
    // A function other software stored is the interface's to hold; the upload names it.
    EXPECT_TRUE(slotvalid({0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x07}));
}

// The interface reports every event that fires, whenever it fires: before an answer,
// inside its run of 0xFF, or in the middle of the event memory's answer.
TEST_F(LinkTest, UnpromptedReportsAreNeverTakenForTheAnswer) {
    const Bytes report = testline::firedreport(0x62, 0x00, 0x80, 0x60);
    Bytes ff6(6, 0xFF);
    linkopen();
    // Before an acknowledgement: the report's status 0x01 is not the answer's 0x00. The
    // end of the exchange, or the next answer, shows which status was the report's.
    line.push(report);
    line.push({0xFF, 0xFF, 0x00}, 100);
    cpwaitack();
    cpsettle();
    EXPECT_EQ(linkstatus, 0);
    EXPECT_EQ(serrxcount(), 0);
    // Inside the acknowledgement's run of 0xFF, and two reports back to back, then the
    // next command's acknowledgement.
    line.push({0xFF, 0xFF});
    line.push(report);
    line.push(report);
    line.push({0xFF, 0xFF, 0x00});
    line.push({0xFF, 0xFF, 0x02}, 300);
    cpwaitack();
    cpwaitack();
    EXPECT_EQ(linkstatus, 2);
    cpsettle();
    EXPECT_EQ(linkstatus, 2);
    EXPECT_EQ(serrxcount(), 0);
    // A report whose acknowledgement never comes: the exchange fails at its end.
    line.push(report);
    cpwaitack();
    std::int64_t t0 = clock.monotonic_ms();
    cpsettle();
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(elapsed(t0), AckPolls * AckPollMs);
    // A status byte followed by bytes that are no report: noise, a failure.
    line.push({0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});
    cpwaitack();
    cpsettle();
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(linkgarbled, 1);
    // An acknowledgement and then quiet costs one short look at the end, no more.
    line.push({0xFF, 0x00});
    cpwaitack();
    t0 = clock.monotonic_ms();
    cpsettle();
    EXPECT_EQ(linkstatus, 0);
    EXPECT_EQ(elapsed(t0), ReportGapMs);
    linkclose();

    // Inside the event memory's answer: the report is set aside, the answer read at once.
    // The interface begins every message with the same run of 0xFF.
    const Bytes slot0 = {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02};
    Bytes answer = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    answer.insert(answer.end(), slot0.begin(), slot0.end());
    answer.insert(answer.end(), 127, 0xFF);
    std::uint8_t sum = 0;
    for (std::uint8_t b : slot0) sum = std::uint8_t(sum + b);
    answer.push_back(sum);
    for (std::size_t at : {std::size_t(0), std::size_t(7), std::size_t(15), std::size_t(60), answer.size() - 1}) {
        SCOPED_TRACE(at);
        Bytes spoilt = answer;
        spoilt.insert(spoilt.begin() + std::ptrdiff_t(at), report.begin(), report.end());
        EventImage = {};
        line.wire.clear();
        linkopen();
        line.push(spoilt);
        line.push(answer, 5000);  // what a second asking would get
        cpgetevents();
        EXPECT_EQ(linkstatus, 0);
        EXPECT_EQ(EventImage[0], (EventSlot{0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02}));
        EXPECT_EQ(EventImage[1], EventSlot{});
        EXPECT_EQ(std::count(line.wire.begin(), line.wire.end(), 0x05), 1);
        linkclose();
        line.inbound.clear();
    }
}

TEST_F(LinkTest, ReportDecoding) {
    linkopen();
    line.push({0xFF, 0x01, 0x22, 0x01, 0x80, 0x65, 0x08});
    std::uint8_t fn = 0, u9 = 0, u1 = 0;
    char house = '?', base = '?';
    cpreport(fn, house, base, u9, u1);
    EXPECT_EQ(linkstatus, 1);
    EXPECT_EQ(fn, 2);
    EXPECT_EQ(house, 'C');
    EXPECT_EQ(u9, 0x01);
    EXPECT_EQ(u1, 0x80);
    EXPECT_EQ(base, 'A');  // high nibble only

    // A wrong sum: no report, and nothing read into the outputs.
    line.push({0xFF, 0x01, 0x32, 0x01, 0x80, 0x65, 0x08});
    cpreport(fn, house, base, u9, u1);
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(house, 'C');
}

TEST_F(LinkTest, OpenCloseHidePointerAndCloseAPortLeftOpen) {
    setlinkpointerhook(recordPointer);
    linkPort = '3';
    linkIrq = 5;
    linkopen();
    EXPECT_EQ(linkstatus, 0);
    EXPECT_EQ(line.openedPath, "/dev/ttyS2");
    EXPECT_EQ(serialport.irqLine, 5);
    EXPECT_EQ(line.openedSettings.parity, 'N');
    linkopen();  // a port left open is closed first
    EXPECT_EQ(line.opens, 2);
    EXPECT_EQ(line.closes, 1);
    linkclose();
    EXPECT_EQ(line.closes, 2);
    EXPECT_EQ(pointerCalls, (std::vector<bool>{false, false, true}));

    line.refuseOpen = true;
    linkopen();
    EXPECT_EQ(linkstatus, -1);
}

TEST_F(LinkTest, ALateAnswerIsNeverTakenForTheNextStatusByte) {
    // A report that came after its time-out sits in the ring when the port closes.
    linkopen();
    line.push({0xFF, 0x01, 0x62, 0x00, 0x80, 0x60, 0x42});
    EXPECT_EQ(serrxcount(), 7);
    linkclose();
    EXPECT_EQ(serialport.rxCount, 7);  // the driver keeps them
    withSim();
    linkopen();
    cpsetbase('B');
    EXPECT_EQ(linkstatus, 0x01);
    EXPECT_EQ(serialport.rxCount, 0);
    ASSERT_FALSE(sim->log().empty());
    EXPECT_EQ(sim->log().back(), "#1 SETBASE house=B");
}

// Opening waits for the tail of a report to end, but not for a line that never stops.
TEST_F(LinkTest, OpeningWaitsOutATailButNotABabblingLine) {
    std::int64_t t0 = clock.monotonic_ms();
    for (int i = 0; i < 5; ++i) line.inbound.push_back({0x42, t0 + 17 * (i + 1)});
    linkopen();
    EXPECT_EQ(linkstatus, 0);
    EXPECT_EQ(serrxcount(), 0);
    EXPECT_EQ(elapsed(t0), 5 * 17 + ReportGapMs);
    linkclose();

    t0 = clock.monotonic_ms();
    for (int i = 0; i < 1000; ++i) line.inbound.push_back({0x42, t0 + 20 * (i + 1)});
    linkopen();
    EXPECT_EQ(linkstatus, 0);
    EXPECT_LE(elapsed(t0), OpenFlushMs + ReportGapMs);
    cpsetbase('A');  // what it says is no acknowledgement
    EXPECT_EQ(linkstatus, -1);
    linkclose();
}

// Time that runs on by itself once it is read far more often than any wait needs: code
// that spins on a vanished device (no wait reaches the line, so the manual clock would
// stand still) then meets its own time-out, and the test says what went wrong instead
// of hanging until ctest gives up.
class RunawayClock : public platform::Clock {
  public:
    RunawayClock(platform::ManualClock& inner, long budget) : inner_(inner), budget_(budget) {}
    platform::DateTime local_time(std::int64_t s) const override { return inner_.local_time(s); }
    std::int64_t wall_ms() const override { return inner_.wall_ms(); }
    std::int64_t monotonic_ms() const override {
        if (++reads > budget_) inner_.advance_ms(1);
        return inner_.monotonic_ms();
    }
    void sleep_ms(int ms) override { inner_.sleep_ms(ms); }
    mutable long reads = 0;

  private:
    platform::ManualClock& inner_;
    long budget_;
};

TEST_F(LinkTest, ADeviceThatVanishesFailsTheExchangeAtOnce) {
    linkopen();
    line.vanishAt = clock.monotonic_ms() + 300;
    std::int64_t t0 = clock.monotonic_ms();
    constexpr long Budget = 100000;
    RunawayClock runaway(clock, Budget);
    platform::use_clock(&runaway);
    cpsetbase('A');
    platform::use_clock(&clock);
    EXPECT_LT(runaway.reads, Budget) << "the exchange went on polling a device that had vanished";
    EXPECT_EQ(linkstatus, -1);
    EXPECT_LE(elapsed(t0), 300 + AckPollMs) << "the exchange waited for a device that had vanished";
    EXPECT_EQ(sergone(), 1);
    linkclose();
    EXPECT_EQ(serialport.isOpen, 0);
}

TEST_F(LinkTest, TransferModeRule) {
    transfer_mode = 1;
    EXPECT_FALSE(linktransferring());
    transfer_mode = 0;
    EXPECT_TRUE(linktransferring());
    EXPECT_FALSE(linktestpause());
    transfer_mode = -1;
    EXPECT_TRUE(linktransferring());
    linkstatus = -1;
    std::int64_t t0 = clock.monotonic_ms();
    EXPECT_TRUE(linktestpause());
    EXPECT_EQ(linkstatus, 0);
    EXPECT_EQ(elapsed(t0), TestPauseMs);
    EXPECT_EQ(line.opens, 0);
}

// Whole exchanges against the simulator at 600 baud.
TEST_F(LinkTest, ExchangesWithTheSimulator) {
    withSim();
    sim->set_clock(0x01, 8, 0, clock.monotonic_ms());
    linkopen();
    cpsetbase('C');
    ASSERT_GE(linkstatus, 0);
    cpputevent(0, 0x7F, 19, 30, FunctionOn, 0, ModeNormal, 'B', 0x00, 0x20);
    cpputevent(5, 0x00, 6, 45, FunctionDim, 4, ModeToday, 'P', 0x01, 0x00);
    cpsetclock(3, 22, 59);
    std::int16_t day = 0, hour = 0, minute = 0;
    char base = 0;
    clock.advance_ms(61 * 1000);
    cpgetclock(day, hour, minute, base);
    ASSERT_GE(linkstatus, 0);
    EXPECT_EQ(day, 3);
    EXPECT_EQ(hour, 23);
    EXPECT_EQ(minute, 0);
    EXPECT_EQ(base, 'C');
    std::int64_t t0 = clock.monotonic_ms();
    cpgetevents();
    ASSERT_GE(linkstatus, 0);
    // 6 padding + status + 2 full slots + 126 empty + final byte at 50/3 ms each.
    // ...and the quiet after it that shows nothing else came with it.
    EXPECT_EQ(elapsed(t0), (6 + 1 + 16 + 126 + 1) * 50 / 3 + ReportGapMs);
    EXPECT_EQ(EventImage[0], (EventSlot{0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02}));
    EXPECT_EQ(EventImage[5], (EventSlot{0x04, 0x00, 0x06, 0x2D, 0x00, 0x01, 0xC0, 0x45}));
    EXPECT_EQ(EventImage[1], EventSlot{});
    cpdirect(FunctionDim, 9, 'C', 0x00, 0x80);
    ASSERT_GE(linkstatus, 0);
    std::uint8_t fn = 0, u9 = 0xAA, u1 = 0;
    char house = 0;
    cpreport(fn, house, base, u9, u1);
    EXPECT_GE(linkstatus, 0);
    EXPECT_EQ(fn, FunctionDim);
    EXPECT_EQ(house, 'C');
    EXPECT_EQ(u9, 0x00);
    EXPECT_EQ(u1, 0x80);
    linkclose();
    std::vector<std::string> expect = {
        "#1 SETBASE house=C",
        "#2 PUTEVENT slot=0 mode=8 days=SMTWRFS time=19:30 ON house=B units=3 level=0",
        "#3 PUTEVENT slot=5 mode=4 days=------- time=06:45 DIM house=P units=16 level=4",
        "#4 SETCLOCK day=Wed 22:59",
        "#5 GETCLOCK day=---W--- time=23:00 base=C",
        "#6 GETEVENTS events=2",
        "#7 DIRECT DIM house=C units=1 level=9",
    };
    EXPECT_EQ(sim->log(), expect);
}

TEST_F(LinkTest, SimulatorFaultsEndInFailureWithinTheTimeOuts) {
    struct Case {
        const char* name;
        cp290sim::Faults faults;
        bool clockFails;
    } cases[] = {
        {"silent", {.silent = true}, true},          {"no answer", {.cutAfter = 0}, true},
        {"cut after status", {.cutAfter = 7}, true}, {"cut before final byte", {.cutAfter = 11}, true},
        {"garbage first", {.garbage = 3}, true},     {"garbage first, once", {.garbage = 3, .times = 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cp290sim::Options o;
        o.faults = c.faults;
        withSim(o);
        linkopen();
        std::int16_t day = 0, hour = 0, minute = 0;
        char base = 0;
        std::int64_t t0 = clock.monotonic_ms();
        cpgetclock(day, hour, minute, base);
        EXPECT_LE(elapsed(t0), AckPolls * AckPollMs + 10 * ByteWaitMs);
        if (c.clockFails) {
            EXPECT_EQ(linkstatus, -1);
        } else {
            // Garbage is never read as the status byte: the answer is asked for again.
            EXPECT_EQ(linkstatus, 1);
            EXPECT_EQ(sim->log().size(), 2u);
        }
        linkclose();
    }
}

TEST_F(LinkTest, ALateAcknowledgementCountsOnlyWithinTheFortyWaits) {
    struct Case {
        int lateMs;
        bool ok;
    } cases[] = {{9000, true}, {11000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lateMs);
        cp290sim::Options o;
        o.faults.lateAckMs = c.lateMs;
        withSim(o);
        linkopen();
        const std::int64_t t0 = clock.monotonic_ms();
        cpsetbase('B');
        if (c.ok) {
            EXPECT_EQ(linkstatus, 1);
            EXPECT_LT(elapsed(t0), c.lateMs + 7 * 50 / 3 + AckPollMs);
        } else {
            EXPECT_EQ(linkstatus, -1);
            EXPECT_EQ(elapsed(t0), AckPolls * AckPollMs);
        }
        linkclose();
    }
}

TEST_F(LinkTest, ALateReportIsDiscardedByTheNextExchange) {
    cp290sim::Options o;
    o.faults.lateReportMs = 20000;
    withSim(o);
    linkopen();
    cpdirect(FunctionOn, 0, 'A', 0x00, 0x80);
    EXPECT_EQ(linkstatus, 1);
    std::uint8_t fn = 0, u9 = 0, u1 = 0;
    char house = 0, base = 0;
    cpreport(fn, house, base, u9, u1);
    EXPECT_EQ(linkstatus, -1);
    clock.advance_ms(20000);  // the report arrives after its time-out, before the close
    EXPECT_EQ(serrxcount(), 12);
    linkclose();
    sim->options().status = 0x07;
    linkopen();
    cpsetbase('D');
    EXPECT_EQ(linkstatus, 0x07);
    EXPECT_EQ(serialport.rxCount, 0);
}

TEST_F(LinkTest, WrongChecksumGetsNoAnswer) {
    withSim();
    linkopen();
    cpsync();
    cpsend(0x02);
    cpsum = 0;
    cpsend(5);
    cpsend(13);
    cpsend(1);
    cpsend(0x00);  // should be 0x13
    cpwaitack();
    EXPECT_EQ(linkstatus, -1);
    ASSERT_EQ(sim->log().size(), 1u);
    EXPECT_EQ(sim->log()[0], "#1 SETCLOCK REFUSED checksum 00, expected 13");
}

// A house runs many events in one minute, and each is reported whenever it fires:
// however many whole reports come before the clock answer, inside its run of 0xFF,
// between its bytes or right behind it, the answer is read at the first asking.
TEST_F(LinkTest, AnyNumberOfReportsAroundAClockAnswerArePassedOver) {
    const Bytes report = testline::firedreport(0x62, 0x00, 0x80, 0x60);  // A1 ON: 98 is no minute
    const Bytes other = testline::firedreport(0xE3, 0x01, 0x00, 0x60, 0x00);
    const Bytes answer = {0xFF, 0xFF, 0x01, 0x1E, 0x07, 0x40, 0x60, 0xC5};
    // The answer with reports slipped in before the byte at each of `at` (answer.size():
    // behind it).
    const auto with = [&](std::vector<std::size_t> at) {
        Bytes b;
        for (std::size_t i = 0; i <= answer.size(); ++i) {
            for (std::size_t a : at)
                if (a == i) b.insert(b.end(), (i % 2 ? other : report).begin(), (i % 2 ? other : report).end());
            if (i < answer.size()) b.push_back(answer[i]);
        }
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"one before", with({0})},
        {"six before", with({0, 0, 0, 0, 0, 0})},
        {"inside the run of 0xFF", with({1})},
        {"between the status and the minute", with({3})},
        {"among the data, three times", with({4, 5, 7})},
        {"right behind it, twice", with({answer.size(), answer.size()})},
        {"everywhere", with({0, 1, 2, 3, 4, 5, 6, 7, answer.size()})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linkopen();
        line.wire.clear();
        std::int16_t day = -9, hour = -9, minute = -9;
        char base = '?';
        line.push(c.bytes);
        cpgetclock(day, hour, minute, base);
        EXPECT_EQ(linkstatus, 1);
        EXPECT_EQ(minute, 30);
        EXPECT_EQ(hour, 7);
        EXPECT_EQ(day, 0);
        EXPECT_EQ(base, 'A');
        EXPECT_EQ(std::count(line.wire.begin(), line.wire.end(), 0x04), 1);
        EXPECT_EQ(serrxcount(), 0);
        linkclose();
        line.inbound.clear();
    }
}

// The same for the event memory: reports before the answer, after its status, between
// slots, among the empty slots and before the final byte, all in one answer.
TEST_F(LinkTest, ReportsAnywhereInTheEventMemoryAnswerArePassedOver) {
    const Bytes report = testline::firedreport(0x62, 0x00, 0x80, 0x60);
    const Bytes slot0 = {0x08, 0x7F, 0x13, 0x1E, 0x20, 0x00, 0xE0, 0x02};
    const Bytes slot3 = {0x09, 0x01, 0x06, 0x00, 0x00, 0x01, 0x20, 0x03};
    Bytes answer = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    answer.insert(answer.end(), slot0.begin(), slot0.end());
    answer.insert(answer.end(), 2, 0xFF);
    answer.insert(answer.end(), slot3.begin(), slot3.end());
    answer.insert(answer.end(), 124, 0xFF);
    std::uint8_t sum = 0;
    for (std::uint8_t b : slot0) sum = std::uint8_t(sum + b);
    for (std::uint8_t b : slot3) sum = std::uint8_t(sum + b);
    answer.push_back(sum);
    // Positions in the answer, from the back so that each stays where it was meant: two
    // behind it, two among the empty slots of different stretches, before the first
    // slot, two before the answer.
    const std::vector<std::size_t> at = {answer.size(), answer.size(), 60, 16, 7, 0, 0};
    const auto spoil = [&](const std::vector<std::size_t>& where) {
        Bytes b = answer;
        for (std::size_t a : where) b.insert(b.begin() + std::ptrdiff_t(a), report.begin(), report.end());
        return b;
    };
    EventImage = {};
    linkopen();
    line.push(spoil(at));
    cpgetevents();
    EXPECT_EQ(linkstatus, 1);
    EXPECT_EQ(Bytes(EventImage[0].begin(), EventImage[0].end()), slot0);
    EXPECT_EQ(EventImage[1], EventSlot{});
    EXPECT_EQ(EventImage[2], EventSlot{});
    EXPECT_EQ(Bytes(EventImage[3].begin(), EventImage[3].end()), slot3);
    for (std::size_t s = 4; s < 128; ++s) EXPECT_EQ(EventImage[s], EventSlot{}) << s;
    EXPECT_EQ(std::count(line.wire.begin(), line.wire.end(), 0x05), 1);
    EXPECT_EQ(serrxcount(), 0);
    linkclose();
}

// Reports are passed over only within the command's own bound: an answer that never
// comes fails ten seconds after the command however many reports keep the line busy,
// and an acknowledgement owed because its status proved to be a report's is owed
// within the same ten seconds, not ten more.
TEST_F(LinkTest, ReportsNeverStretchACommandsBound) {
    const Bytes report = testline::firedreport(0x62, 0x00, 0x80, 0x60);
    const std::int64_t bound = AckPolls * AckPollMs;
    linkopen();
    // A report every 300 ms, and the clock answer after 9 s of them: it counts.
    std::int64_t t0 = clock.monotonic_ms();
    for (int i = 0; i < 30; ++i) line.push(report, 300 * i);
    line.push({0xFF, 0xFF, 0x01, 0x1E, 0x07, 0x40, 0x60, 0xC5}, 9000);
    std::int16_t day = -9, hour = -9, minute = -9;
    char base = '?';
    cpgetclock(day, hour, minute, base);
    EXPECT_EQ(linkstatus, 1);
    EXPECT_EQ(minute, 30);
    EXPECT_LT(elapsed(t0), bound);
    linkclose();
    line.inbound.clear();

    // Reports for a minute and no answer: the command fails at its bound (asked twice
    // only when an answer did not check, which silence is not).
    linkopen();
    line.wire.clear();
    t0 = clock.monotonic_ms();
    for (int i = 0; i < 200; ++i) line.push(report, 300 * i);
    cpgetclock(day, hour, minute, base);
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(linkgarbled, 0);
    EXPECT_LE(elapsed(t0), bound + ByteWaitMs);
    EXPECT_EQ(std::count(line.wire.begin(), line.wire.end(), 0x04), 1);
    linkclose();
    line.inbound.clear();

    // A Base Set whose status is a report's that came just before its bound, the real
    // acknowledgement never coming: it fails at the bound.
    linkopen();
    t0 = clock.monotonic_ms();
    line.push(report, bound - 300);
    cpsetbase('A');
    EXPECT_EQ(linkstatus, 1);
    cpsettle();
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(linkowed, 1);
    EXPECT_LE(elapsed(t0), bound);
    linkclose();
    line.inbound.clear();

    // The same with the next command sent before the report is told: the owed
    // acknowledgement is still due by the first command's bound.
    linkopen();
    t0 = clock.monotonic_ms();
    line.push(report, bound - 300);
    line.push({0xFF, 0xFF, 0x01}, bound + 2000);  // too late for the first command
    cpsetbase('A');
    cpsetclock(1, 13, 5);
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(linkowed, 1);
    EXPECT_LE(elapsed(t0), bound);
    linkclose();
    line.inbound.clear();
}

// Where an unprompted report meets an exchange: the waits keep their bounds and a
// command the interface never acknowledged is never a success.
class LinkReports : public LinkTest {
  protected:
    const Bytes report = testline::firedreport(0x43, 0x00, 0x01, 0x60);  // house O unit 8 OFF
};

// A report taken for the last acknowledgement is settled when the next status is waited
// for; the owed acknowledgement and the new status share the forty waits, however late
// the owed one comes.
TEST_F(LinkReports, AStatusAfterAPassedOverReportKeepsTheTenSeconds) {
    struct Case {
        const char* name;
        std::int64_t owedAt;  // the earlier command's acknowledgement
        std::int64_t ackAt;   // this command's, or -1 for none
        std::int16_t status;
    } cases[] = {
        {"late owed acknowledgement, none of its own", 9900, -1, -1},
        {"both within the ten seconds", 9900, 9950, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linkopen();
        line.push(report);
        cpwaitack();  // the report's status, for now; its data are still to come
        EXPECT_EQ(linkstatus, 0x01);
        const std::int64_t t0 = clock.monotonic_ms();
        line.push({0xFF, 0x00}, c.owedAt);
        if (c.ackAt >= 0) line.push({0xFF, std::uint8_t(c.status)}, c.ackAt);
        cpwaitack();
        EXPECT_EQ(linkstatus, c.status);
        EXPECT_LE(elapsed(t0), AckPolls * AckPollMs);
        linkclose();
        line.inbound.clear();
    }
}

// A fired event's report where the direct command's acknowledgement belongs, and then
// no acknowledgement: the command failed. The missing report that follows must not
// turn that into a success.
TEST_F(LinkReports, ADirectCommandNeverAcknowledgedIsATransferErrorDespiteAReport) {
    line.push(report, 200);  // arrives while the command waits for its acknowledgement
    EXPECT_FALSE(sendinstant(FunctionOn, 0, 'A', HouseUnits{0x00, 0x80}));
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(serialport.isOpen, 0);

    // The same report, then the acknowledgement and the command's own report: done.
    line.inbound.clear();
    line.push(report, 200);
    line.push({0xFF, 0xFF, 0x00}, 400);
    line.push(testline::firedreport(0x62, 0x00, 0x80, 0x60), 1400);
    EXPECT_TRUE(sendinstant(FunctionOn, 0, 'A', HouseUnits{0x00, 0x80}));
    EXPECT_EQ(linkstatus, 0x01);
    EXPECT_TRUE(line.inbound.empty());
}

// A report that ends just before the interface answers the get-clock command has the
// shape of a clock answer; the real answer behind it must not be thrown away for it.
TEST_F(LinkReports, AReportJustBeforeTheClockAnswerIsNotTheClock) {
    linkopen();
    line.push(testline::firedreport(0x02, 0x00, 0x80, 0x60));         // "minute 2, hour 0"
    const Bytes answer = {0xFF, 0x01, 0x1E, 0x07, 0x40, 0x60, 0xC5};  // 07:30
    line.push(answer, 300);   // the real answer, after the command has left the line
    line.push(answer, 2500);  // and again for the command asked once more
    std::int16_t day = -9, hour = -9, minute = -9;
    char base = '?';
    cpgetclock(day, hour, minute, base);
    EXPECT_EQ(linkstatus, 1);
    EXPECT_EQ(hour, 7);
    EXPECT_EQ(minute, 30);
}

}  // namespace
