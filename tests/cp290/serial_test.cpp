// The serial driver over an in-process line with a manual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "cp290/serial.h"
#include "cp290/sim_line.h"

namespace {

// Each test gets a fresh driver and a FakeLine on a ManualClock, installed as the serial device.
// Members initialise in declaration order, so the clock exists before ScopedClock, the line and
// UseLine refer to it, and they are torn down in reverse.
class SerialTest : public ::testing::Test {
  protected:
    // Driver state and the device path are reset around every test, so nothing from one test's
    // open carries into the next.
    void SetUp() override {
        serreset();
        setserdevice("");
    }
    void TearDown() override {
        serreset();
        setserdevice("");
    }
    std::int16_t open600() { return seropen('1', -1, 600, 'N', '8', '1'); }
    // Counts only the XOFF and XON bytes the driver itself wrote onto the line.
    long xoffs() const { return std::count(line.wire.begin(), line.wire.end(), SerXoff); }
    long xons() const { return std::count(line.wire.begin(), line.wire.end(), SerXon); }
    // Bytes cycle 0x20..0x5F, so pattern(66) ends 0x20, 0x21 again; order mistakes show up as
    // mismatches.
    std::vector<std::uint8_t> pattern(int n) {
        std::vector<std::uint8_t> v;
        for (int i = 0; i < n; ++i) v.push_back(std::uint8_t(0x20 + i % 64));
        return v;
    }

    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    testline::FakeLine line{clock};
    testline::UseLine use{line};
};

// Each case breaks exactly one argument: irq -2 or 16, parity M, 6 data bits, 3 stop bits, baud
// 19200 or 0, port 0 or 5.
TEST_F(SerialTest, RefusesBadArgumentsWithoutTouchingTheDevice) {
    struct Case {
        char port;
        std::int16_t irq;
        int baud;
        char parity, databits, stopbits;
    } cases[] = {
        {'1', -2, 600, 'N', '8', '1'}, {'1', 16, 600, 'N', '8', '1'}, {'1', -1, 600, 'M', '8', '1'},
        {'1', -1, 600, 'N', '6', '1'}, {'1', -1, 600, 'N', '8', '3'}, {'1', -1, 19200, 'N', '8', '1'},
        {'1', -1, 0, 'N', '8', '1'},   {'0', -1, 600, 'N', '8', '1'}, {'5', -1, 600, 'N', '8', '1'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seropen(c.port, c.irq, c.baud, c.parity, c.databits, c.stopbits), -1) << c.port << c.irq << c.baud;
        EXPECT_EQ(serialport.isOpen, 0);
    }
    // line.opens stays 0, so every argument is checked before any device open is attempted.
    EXPECT_EQ(line.opens, 0);
}

TEST_F(SerialTest, PortTableLinesVectorsAndDevicePaths) {
    struct Case {
        char port;
        std::int16_t irq, line, vector;
        const char* path;
    } cases[] = {
        {'2', -1, 3, 0x0B, "/dev/ttyS1"},
        {'1', 7, 7, 0x0F, "/dev/ttyS0"},
        {'3', 10, 10, 0x72, "/dev/ttyS2"},
        {'4', -1, 3, 0x0B, "/dev/ttyS3"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(seropen(c.port, c.irq, 600, 'N', '8', '1'), 0);
        EXPECT_EQ(serialport.irqLine, c.line);
        EXPECT_EQ(serialport.vectorNumber, c.vector);
        EXPECT_EQ(serialport.irqMaskBit, 1 << c.line);
        EXPECT_EQ(serialport.lineSettings, 0x63);
        EXPECT_EQ(line.openedPath, c.path);
        EXPECT_EQ(line.openedSettings.baud, 600);
        serclose();
    }
    // A path set with setserdevice replaces the port table's path, whatever the port.
    setserdevice("/dev/pts/77");
    ASSERT_EQ(seropen('3', -1, 9600, 'E', '7', '2'), 0);
    EXPECT_EQ(line.openedPath, "/dev/pts/77");
    EXPECT_EQ(serialport.lineSettings, 0xE0 | 0x18 | 0x04 | 0x02);
}

TEST_F(SerialTest, SecondOpenIsRefusedAndChangesNothing) {
    ASSERT_EQ(open600(), 0);
    // irqLine staying 4 rather than 3 shows the refused second open left the first open's settings
    // in place.
    EXPECT_EQ(seropen('2', 3, 1200, 'N', '8', '1'), -1);
    EXPECT_EQ(line.opens, 1);
    EXPECT_EQ(serialport.irqLine, 4);
}

TEST_F(SerialTest, OpenFailsWhenTheDeviceCannotOpenOrShowsRingOrCarrier) {
    line.refuseOpen = true;
    EXPECT_EQ(open600(), -1);
    EXPECT_NE(serlasterror(), 0);
    line.refuseOpen = false;
    // A ring or carrier seen at open refuses the port; modem -1 means the device has no modem
    // lines and open goes ahead.
    for (int bits : {platform::ModemRing, platform::ModemCarrier}) {
        line.modem = bits;
        EXPECT_EQ(open600(), -1);
        EXPECT_EQ(serialport.isOpen, 0);
    }
    line.modem = 0;
    EXPECT_EQ(open600(), 0);
    serclose();
    line.modem = -1;  // a pty has no modem lines: nothing to test
    EXPECT_EQ(open600(), 0);
    serclose();

    // Ring indicator and carrier detect are read before DTR and RTS go up: a cable that
    // loops DTR back to DCD opens, and DTR is raised after the look.
    line.modem = 0;
    // modem_lines reports carrier only once dtr is true, so this open succeeds only if the driver
    // reads the modem lines before raising DTR.
    line.dtrLoopsToDcd = true;
    EXPECT_EQ(open600(), 0);
    EXPECT_TRUE(line.dtr);
}

// The receive ring holds 4096 bytes: 3071 queued sends nothing, reaching 3072 sends one XOFF, and
// the 4097th byte is dropped.
TEST_F(SerialTest, XoffAtExactly3072AndXonAtExactly1024) {
    ASSERT_EQ(open600(), 0);
    line.push(pattern(3071));
    EXPECT_EQ(serrxcount(), 3071);
    EXPECT_EQ(xoffs(), 0);
    line.push(pattern(1026));  // up to 4097
    EXPECT_EQ(serrxcount(), 4096);
    EXPECT_EQ(xoffs(), 1);
    EXPECT_EQ(serialport.xoffSent, 1);
    // The first 4096 arrive in order; the 4097th is lost.
    std::vector<std::uint8_t> expect = pattern(3071);
    std::vector<std::uint8_t> more = pattern(1026);
    // 3071 + 1025 = 4096, so only the last of the 1026 pushed bytes is missing.
    expect.insert(expect.end(), more.begin(), more.begin() + 1025);
    // After 3072 reads, 4096 - 3072 = 1024 bytes remain, exactly where the single XON is sent.
    for (int i = 0; i < 4096 - 1024; ++i) ASSERT_EQ(serget(), expect[std::size_t(i)]) << i;
    EXPECT_EQ(serialport.rxCount, 1024);
    EXPECT_EQ(xons(), 1);
    EXPECT_EQ(line.wire.back(), SerXon);
    EXPECT_EQ(serialport.xoffSent, 0);
    // Reading below 1024 sends no second XON, and an empty ring reads as -1.
    for (int i = 4096 - 1024; i < 4096; ++i) ASSERT_EQ(serget(), expect[std::size_t(i)]) << i;
    EXPECT_EQ(serget(), -1);
    EXPECT_EQ(xons(), 1);
    EXPECT_EQ(xoffs(), 1);
}

TEST_F(SerialTest, XoffJumpsAheadOfQueuedBytesWhenTheTransmitterIsBusy) {
    ASSERT_EQ(open600(), 0);
    // With room 0 writes stay queued, so the driver holds XOFF as pendingControl; serpump then
    // sends it ahead of the three queued bytes.
    line.room = 0;
    for (const std::uint8_t b : std::initializer_list<std::uint8_t>{0x41, 0x42, 0x43}) EXPECT_EQ(serput(b), 0);
    EXPECT_EQ(serialport.txCount, 3);
    EXPECT_EQ(serialport.txIdle, 0);
    line.push(pattern(3072));
    EXPECT_EQ(serrxcount(), 3072);
    EXPECT_EQ(serialport.pendingControl, SerXoff);
    line.room = INT_MAX;
    serpump();
    EXPECT_EQ(line.wire, (std::vector<std::uint8_t>{SerXoff, 0x41, 0x42, 0x43}));
    EXPECT_EQ(serialport.pendingControl, 0);
    EXPECT_EQ(serialport.txIdle, 1);
}

// Closing keeps the driver's receive ring, so bytes 2 and 3 are still read after reopening.
TEST_F(SerialTest, UnreadBytesSurviveCloseAndReopen) {
    ASSERT_EQ(open600(), 0);
    line.push({1, 2, 3});
    EXPECT_EQ(serrxcount(), 3);
    EXPECT_EQ(serget(), 1);
    serclose();
    EXPECT_EQ(line.closes, 1);
    ASSERT_EQ(open600(), 0);
    EXPECT_EQ(serget(), 2);
    EXPECT_EQ(serget(), 3);
    EXPECT_EQ(serget(), -1);
}

// A full transmit ring makes serput wait: room for 10 bytes arrives at t0 + 300, so the wait costs
// exactly 300 ms.
TEST_F(SerialTest, FullRingWaitsForRoomThenGivesUpOnADeadLine) {
    ASSERT_EQ(open600(), 0);
    line.room = 0;
    for (int i = 0; i < SerRingSize; ++i) ASSERT_EQ(serput(std::uint8_t(i)), 0);
    EXPECT_EQ(serialport.txCount, SerRingSize);
    // The line takes bytes again after 300 ms: the 4097th byte waits for that.
    std::int64_t t0 = clock.monotonic_ms();
    line.roomAt = t0 + 300;
    line.roomAfter = 10;
    EXPECT_EQ(serput(0xAA), 0);
    EXPECT_EQ(clock.monotonic_ms() - t0, 300);
    EXPECT_EQ(line.wire.size(), 10u);
    // Now the line stays full: the wait ends after the stall bound, queue discarded.
    for (int i = serialport.txCount; i < SerRingSize; ++i) ASSERT_EQ(serput(0x55), 0);
    t0 = clock.monotonic_ms();
    EXPECT_EQ(serput(0xBB), -1);
    EXPECT_EQ(clock.monotonic_ms() - t0, SerTxStallMs);
    EXPECT_EQ(serialport.txCount, 0);
    EXPECT_EQ(sergone(), 1);
    serclose();
    EXPECT_EQ(serialport.isOpen, 0);
}

// Close first waits for the queue to drain; with room arriving after 100 ms all three bytes leave.
// With no room it stops waiting after SerTxStallMs and discards the queue.
TEST_F(SerialTest, CloseDrainsTheQueueOrGivesUpAfterTheBound) {
    ASSERT_EQ(open600(), 0);
    line.room = 0;
    for (const std::uint8_t b : std::initializer_list<std::uint8_t>{1, 2, 3}) serput(b);
    line.roomAt = clock.monotonic_ms() + 100;
    line.roomAfter = INT_MAX;
    serclose();
    EXPECT_EQ(line.wire, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(serialport.txCount, 0);

    ASSERT_EQ(open600(), 0);
    line.room = 0;
    for (const std::uint8_t b : std::initializer_list<std::uint8_t>{4, 5}) serput(b);
    std::int64_t t0 = clock.monotonic_ms();
    serclose();
    EXPECT_EQ(clock.monotonic_ms() - t0, SerTxStallMs);
    EXPECT_EQ(serialport.txCount, 0);
    EXPECT_EQ(serialport.isOpen, 0);
}

TEST_F(SerialTest, WaitEndsWhenAByteArrivesAndAtOnceWhenTheDeviceIsGone) {
    ASSERT_EQ(open600(), 0);
    std::int64_t t0 = clock.monotonic_ms();
    // The wait advances the manual clock exactly to the byte's arrival at 120 ms; an empty wait
    // runs the full 500.
    line.push({0x7E}, 120);
    EXPECT_TRUE(serwaitrx(500));
    EXPECT_EQ(clock.monotonic_ms() - t0, 120);
    EXPECT_EQ(serget(), 0x7E);
    t0 = clock.monotonic_ms();
    EXPECT_FALSE(serwaitrx(500));
    EXPECT_EQ(clock.monotonic_ms() - t0, 500);
    // Vanishing at +50 ends the wait there, and later writes fail at once.
    line.vanishAt = clock.monotonic_ms() + 50;
    t0 = clock.monotonic_ms();
    EXPECT_FALSE(serwaitrx(500));
    EXPECT_EQ(clock.monotonic_ms() - t0, 50);
    EXPECT_EQ(sergone(), 1);
    EXPECT_EQ(serput(1), -1);
    serclose();
    EXPECT_EQ(serialport.isOpen, 0);
}

// 3500 passes 3072, so one XOFF goes out; discarding sends XON only while xoffSent is set, so the
// second discard sends nothing.
TEST_F(SerialTest, DiscardingTheRingReleasesAPausedPeer) {
    ASSERT_EQ(open600(), 0);
    line.push(pattern(3500));
    EXPECT_EQ(serrxcount(), 3500);
    EXPECT_EQ(xoffs(), 1);
    serrxdiscard();
    EXPECT_EQ(serialport.rxCount, 0);
    EXPECT_EQ(serget(), -1);
    EXPECT_EQ(xons(), 1);
    EXPECT_EQ(serialport.xoffSent, 0);
    serrxdiscard();
    EXPECT_EQ(xons(), 1);
}

}  // namespace
