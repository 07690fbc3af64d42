// The real tty path: the driver opens the slave side of a pseudo-terminal on which the
// simulator serves from a thread, with the system clock.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "cp290/link.h"
#include "cp290/serial.h"
#include "platform/serial_port.h"
#include "sim/pty_peer.h"

namespace {

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        serreset();
        cp290sim::Options o;
        o.fast = true;
        device = std::make_unique<cp290sim::Device>(o);
        peer = std::make_unique<cp290sim::PtyPeer>(*device);
        std::string error;
        ASSERT_TRUE(peer->open(error)) << error;
        server = std::thread([this] { peer->run(); });
        setserdevice(peer->slave_path());
        linkPort = '1';
        linkIrq = -1;
    }
    void TearDown() override {
        linkclose();
        stopServer();
        serreset();
        setserdevice("");
    }
    void stopServer() {
        if (server.joinable()) {
            peer->stop();
            server.join();
        }
    }

    std::unique_ptr<cp290sim::Device> device;
    std::unique_ptr<cp290sim::PtyPeer> peer;
    std::thread server;
};

TEST_F(PtyTest, ExchangesOverAPseudoTerminal) {
    linkopen();
    ASSERT_EQ(linkstatus, 0);
    cpsetbase('E');
    EXPECT_EQ(linkstatus, 1);
    cpputevent(1, 0x41, 7, 0, FunctionDim, 5, ModeRandom, 'A', 0x00, 0x00);
    EXPECT_EQ(linkstatus, 1);
    std::int16_t day = -1, hour = -1, minute = -1;
    char base = 0;
    cpgetclock(day, hour, minute, base);
    EXPECT_EQ(linkstatus, 1);
    EXPECT_EQ(base, 'E');
    EXPECT_GE(hour, 0);
    cpgetevents();
    EXPECT_EQ(linkstatus, 1);
    EXPECT_EQ(EventImage[1], (EventSlot{0x09, 0x41, 0x07, 0x00, 0x00, 0x00, 0x60, 0x55}));
    EXPECT_EQ(EventImage[0], EventSlot{});
    linkclose();
    stopServer();
    ASSERT_EQ(device->log().size(), 4u);
    EXPECT_EQ(device->log()[0], "#1 SETBASE house=E");
}

TEST_F(PtyTest, ThePortIsExclusiveWhileOpen) {
    linkopen();
    ASSERT_EQ(linkstatus, 0);
    int error = 0;
    EXPECT_EQ(platform::open_serial_tty(peer->slave_path(), {}, error), nullptr);
    EXPECT_EQ(error, EBUSY);
    linkclose();
    auto again = platform::open_serial_tty(peer->slave_path(), {}, error);
    EXPECT_NE(again, nullptr);
}

TEST_F(PtyTest, AMissingDeviceOrANonTerminalCannotOpen) {
    setserdevice("/nonexistent/tty");
    linkopen();
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(serlasterror(), ENOENT);
    setserdevice("/dev/null");
    linkopen();
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(serlasterror(), ENOTTY);
}

TEST_F(PtyTest, AVanishedDeviceFailsTheCommandAtOnce) {
    linkopen();
    ASSERT_EQ(linkstatus, 0);
    stopServer();
    peer->vanish();
    cpsetbase('A');
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(sergone(), 1);
    linkclose();
    EXPECT_EQ(serialport.isOpen, 0);
}

}  // namespace
