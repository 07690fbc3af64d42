// The CP290 link where an unprompted report meets an exchange: the waits keep their
// bounds and a command the interface never acknowledged is never a success. A scripted
// line with a manual clock, so the ten-second time-outs cost nothing.
#include <gtest/gtest.h>

#include "core/records.h"
#include "cp290/instant.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/sim_line.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class LinkReview : public ::testing::Test {
protected:
    void SetUp() override {
        serreset();
        linkPort = '1';
        linkIrq = -1;
        linkstatus = 0;
        transfer_mode = 0;
        setlinkpointerhook(nullptr);
    }
    void TearDown() override {
        linkclose();
        serreset();
        transfer_mode = 0;
    }
    std::int64_t elapsed(std::int64_t t0) const { return clock.monotonic_ms() - t0; }

    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    testline::FakeLine line{clock};
    testline::UseLine use{line};
    const Bytes report = testline::firedreport(0x43, 0x00, 0x01, 0x60);  // house O unit 8 OFF
};

// A report taken for the last acknowledgement is settled when the next status is waited
// for; the owed acknowledgement and the new status share the forty waits, however late
// the owed one comes.
TEST_F(LinkReview, AStatusAfterAPassedOverReportKeepsTheTenSeconds) {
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
TEST_F(LinkReview, ADirectCommandNeverAcknowledgedIsATransferErrorDespiteAReport) {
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
TEST_F(LinkReview, AReportJustBeforeTheClockAnswerIsNotTheClock) {
    linkopen();
    line.push(testline::firedreport(0x02, 0x00, 0x80, 0x60));       // "minute 2, hour 0"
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
