// The real tty path: the driver opens the slave side of a pseudo-terminal on which the
// simulator serves from a thread, with the system clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/records.h"
#include "cp290/download.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/upload.h"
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
    linkclose();
    stopServer();
    ASSERT_EQ(device->log().size(), 3u);
    EXPECT_EQ(device->log()[0], "#1 SETBASE house=E");
    EXPECT_EQ(device->slots()[1], (cp290sim::Device::Slot{0x09, 0x41, 0x07, 0x00, 0x00, 0x00, 0x60, 0x55}));
}

// The line is left cooked, as a terminal is after login: canonical input, echo, signal
// characters, XON/XOFF, CR to NL on input and NL to CR NL on output. Every byte a cooked
// line would eat or change must still go through a download and come back by upload.
TEST_F(PtyTest, RawModeOnACookedLine) {
    {
        const int fd = ::open(peer->slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        t.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
        t.c_iflag |= ICRNL | IXON | BRKINT;
        t.c_oflag |= OPOST | ONLCR;
        t.c_cc[VINTR] = 0x03;
        t.c_cc[VERASE] = 0x7F;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
        ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
        ::close(fd);
    }
    // 0x03 ^C, 0x0A NL, 0x0D CR, 0x11 XON, 0x13 XOFF, 0x7F DEL: as hours, minutes, the
    // OFF function byte, unit bits and the day byte of all seven days.
    const std::vector<std::pair<const char*, const char*>> hours = {
        {"03", "AM"}, {"10", "AM"}, {"01", "PM"}, {"05", "PM"}, {"07", "PM"}};
    const std::vector<const char*> minutes = {"03", "10", "13", "17", "19"};
    const std::vector<const char*> units = {"      YY", "   Y   Y", "    Y Y ", "    YY Y", "   Y  YY", " YYYYYYY"};
    config = default_config(today());
    config.set(cfg::baseHouse, std::uint8_t('C'));
    clear_tables();
    transfer_mode = 0;
    for (int i = 0; i < 128; ++i) {
        EventRecord e = blank_event_row();
        set_field(e, eventf::days, "SMTWRFS");
        set_field(e, eventf::hour, hours[std::size_t(i) % hours.size()].first);
        set_field(e, eventf::minute, minutes[std::size_t(i / 5) % minutes.size()]);
        set_field(e, eventf::meridiem, hours[std::size_t(i) % hours.size()].second);
        set_field(e, eventf::level, i % 2 ? "OFF" : "ON ");
        set_field(e, eventf::mode, "Normal");
        e[eventf::house.offset] = char('A' + i % 16);
        // units 1..8 from the list, units 9..16 the same pattern shifted by one row
        std::string u = std::string(units[std::size_t(i) % units.size()]) + units[std::size_t(i + 1) % units.size()];
        set_field(e, eventf::units, u);
        event_table[std::size_t(i)] = e;
    }
    event_cursor.count = 128;
    const EventTable sent = event_table;

    const DownloadResult result = downloadevents();
    ASSERT_EQ(linkstatus, 1);
    EXPECT_EQ(result.stored, 128);
    clear_tables();
    ASSERT_TRUE(uploadevents());
    ASSERT_EQ(event_cursor.count, 128);
    for (std::size_t i = 0; i < 128; ++i)
        EXPECT_EQ(std::string(event_table[i].begin(), event_table[i].end()),
                  std::string(sent[i].begin(), sent[i].end()))
            << "row " << i;
    stopServer();
    // None of it went astray on the way in either: 128 events, then the one upload.
    EXPECT_EQ(device->log().size(), 1u + 128u + 1u);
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
