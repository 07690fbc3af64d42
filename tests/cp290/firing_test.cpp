// The program against a simulated CP290 that fires its events: the simulator serves a
// real pseudo-terminal from a thread, its clock running fast, while the menu commands
// (download, upload, the interface test, an instant command) run one after another
// with the system clock. Reports of fired events come at moments nobody chose, so the
// test asserts only what must hold whatever the timing: each command either did what
// it was asked or said why not, and never left a wrong table behind. Then the cp290sim
// program itself, started with each kind of fault option.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/config.h"
#include "core/cp290setup.h"
#include "core/instantcmds.h"
#include "core/records.h"
#include "core/transfercmds.h"
#include "cp290/download.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/upload.h"
#include "platform/clock.h"
#include "sim/pty_peer.h"
#include "support/headless.h"
#include "support/temp_dir.h"
#include "tui/input.h"

namespace {

// Every key the commands ask for is answered from what the screen shows: Yes to the
// download question, Enter to anything else. The screens are kept for the checks.
Headless* shown = nullptr;
std::vector<std::string> asked;

KeyCode answer(KeyCode k) {
    if (k || !shown) return k;
    asked.push_back(shown->dump());
    return asked.back().find(DownloadQuestion) != std::string::npos ? KeyCode('y') : keyEnter;
}

bool anyasked(std::string_view text) {
    return std::any_of(asked.begin(), asked.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

std::string text(const EventRecord& e) { return std::string(e.begin(), e.end()); }

// Row k of the table: a weekly event k minutes after 10:00 (or `first`), switching unit k % 16 + 1
// of house 'A' + k % 16 on or off. Upload gives back exactly these rows (clock form).
EventRecord firingrow(int k, int first = 10 * 60) {
    const int minute = (first + k) % 1440;
    const int hour = minute / 60;
    const auto two = [](int n) { return std::string{char('0' + n / 10), char('0' + n % 10)}; };
    const std::string hh = two(hour % 12 ? hour % 12 : 12), mm = two(minute % 60);
    EventRecord e = blank_event_row();
    set_field(e, eventf::days, "SMTWRFS");
    set_field(e, eventf::hour, hh);
    set_field(e, eventf::minute, mm);
    set_field(e, eventf::meridiem, hour >= 12 ? "PM" : "AM");
    set_field(e, eventf::level, k % 2 ? "OFF" : "ON ");
    set_field(e, eventf::mode, "Normal");
    e[eventf::house.offset] = char('A' + k % 16);
    std::string units(16, ' ');
    units[std::size_t(k % 16)] = 'Y';
    set_field(e, eventf::units, units);
    return e;
}

class FiringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::use_clock(nullptr);  // the pty and the simulator's thread run in real time
        serreset();
        transfer_mode = 0;
        cp290sim::Options o;
        o.fast = true;
        o.fire = true;
        // A simulated minute is half a second: an event fires about every powerline
        // transmission, so the line carries a report most of the time.
        o.clockRate = 120;
        device = std::make_unique<cp290sim::Device>(o);
        device->set_clock(0x04, 9, 59, cp290sim::PtyPeer::now_ms());  // Wednesday
        peer = std::make_unique<cp290sim::PtyPeer>(*device);
        std::string error;
        ASSERT_TRUE(peer->open(error)) << error;
        server = std::thread([this] { peer->run(); });
        setserdevice(peer->slave_path());
        linkPort = '1';
        linkIrq = -1;
        shown = &h;
        asked.clear();
        keyhook = answer;
    }
    void TearDown() override {
        keyhook = nullptr;
        shown = nullptr;
        linkclose();
        stopServer();
        serreset();
        setserdevice("");
        transfer_mode = 0;
    }
    void stopServer() {
        if (server.joinable()) {
            peer->stop();
            server.join();
        }
    }

    Headless h;
    std::unique_ptr<cp290sim::Device> device;
    std::unique_ptr<cp290sim::PtyPeer> peer;
    std::thread server;
};

TEST_F(FiringTest, EveryExchangeSucceedsOrSaysSoWhileEventsFire) {
    set_today();
    config = default_config(today_date);
    config.set(cfg::baseHouse, std::uint8_t('C'));
    clear_tables();
    EventTable rows{};
    for (int k = 0; k < 128; ++k) rows[std::size_t(k)] = event_table[std::size_t(k)] = firingrow(k);
    event_cursor.count = 128;
    unit_table[0] = blank_unit_row();
    set_field(unit_table[0], unitf::house, "B");
    set_field(unit_table[0], unitf::unit, " 7");
    unit_cursor.count = 1;
    unit_marks[0] = 1;

    struct Tally {
        int ok = 0, failed = 0;
    } downloads, uploads, tests, instants;
    bool lastDownloadOk = false;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Download: all 128 slots as converted, or "Transfer Error..." and still changed.
        asked.clear();
        events_changed = 1;
        download();
        lastDownloadOk = !anyasked(TransferError);
        if (!lastDownloadOk) {
            ++downloads.failed;
            EXPECT_EQ(events_changed, 1);
        } else {
            ++downloads.ok;
            EXPECT_EQ(events_changed, 0);
            EXPECT_EQ(config.get(cfg::lastEventCount), 128);
        }
        EXPECT_EQ(serialport.isOpen, 0);

        // Upload: exactly the rows downloaded, or "Upload Error..." and the table as it was.
        asked.clear();
        EventTable before = event_table;
        before[5] = blank_event_row();  // so a wrong upload cannot pass for an untouched table
        event_table[5] = before[5];
        file_changed = 0;
        upload();
        if (anyasked(UploadError)) {
            ++uploads.failed;
            EXPECT_EQ(event_table, before);
            EXPECT_EQ(event_cursor.count, 128);
            EXPECT_EQ(file_changed, 0);
        } else if (downloads.ok > 0) {
            ++uploads.ok;
            ASSERT_EQ(event_cursor.count, 128);
            for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(text(event_table[i]), text(rows[i])) << "row " << i;
            EXPECT_EQ(file_changed, 1);
        }
        event_table = rows;
        EXPECT_EQ(serialport.isOpen, 0);

        // The interface test: the base just sent and a day the clock can be on, or the
        // error line; never a clock read out of a report.
        asked.clear();
        testinterface();
        ASSERT_EQ(asked.size(), 1u);
        if (asked[0].find(" Transfer Error ") != std::string::npos) {
            ++tests.failed;
        } else {
            ++tests.ok;
            // The base a download sends; before the first one went through, either.
            const bool sent = asked[0].find("Interface Base: C") != std::string::npos;
            EXPECT_TRUE(sent || (!downloads.ok && asked[0].find("Interface Base: A") != std::string::npos)) << asked[0];
            EXPECT_NE(asked[0].find("Day: Wednesday"), std::string::npos) << asked[0];
        }
        EXPECT_EQ(serialport.isOpen, 0);

        // ON to unit B7: quietly done, or "Transfer Error...".
        asked.clear();
        instant('O');
        if (anyasked(TransferError)) {
            ++instants.failed;
        } else {
            ++instants.ok;
            EXPECT_TRUE(asked.empty());
        }
        EXPECT_EQ(serialport.isOpen, 0);
    }
    stopServer();

    // The line was busy with reports while this ran, and each command got through at
    // least once in spite of them.
    const auto& house = device->house_log();
    const auto fired =
        std::count_if(house.begin(), house.end(), [](const std::string& l) { return l.rfind("FIRE ", 0) == 0; });
    EXPECT_GE(fired, 3);
    EXPECT_GT(downloads.ok, 0);
    EXPECT_GT(uploads.ok, 0);
    EXPECT_GT(tests.ok, 0);
    EXPECT_GT(instants.ok, 0);
    // The interface holds what the program sent, and never took a command for another.
    for (int k = 0; k < 128 && lastDownloadOk; ++k) {
        const int minute = 10 * 60 + k;
        const cp290sim::Device::Slot want = {0x08,
                                             0x7F,
                                             std::uint8_t(minute / 60),
                                             std::uint8_t(minute % 60),
                                             std::uint8_t(k % 16 < 8 ? 0x80 >> (k % 8) : 0),
                                             std::uint8_t(k % 16 >= 8 ? 0x80 >> (k % 8) : 0),
                                             HouseCode[std::size_t(k % 16)],
                                             std::uint8_t(k % 2 ? FunctionOff : FunctionOn)};
        EXPECT_EQ(device->slots()[std::size_t(k)], want) << k;
    }
    const auto& log = device->log();
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("REFUSED") != std::string::npos || l.find("CUT") != std::string::npos;
    }));
    std::printf("fired %d; download %d/%d, upload %d/%d, test %d/%d, instant %d/%d ok\n", int(fired), downloads.ok,
                downloads.ok + downloads.failed, uploads.ok, uploads.ok + uploads.failed, tests.ok,
                tests.ok + tests.failed, instants.ok, instants.ok + instants.failed);
}

// The cp290sim program itself, started with its fault options on its own pty: what its
// command line asks for is what the program meets, and each command ends in its result
// or its message.
class SimProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::use_clock(nullptr);
        serreset();
        transfer_mode = 0;
        linkPort = '1';
        linkIrq = -1;
        shown = &h;
        keyhook = answer;
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        ASSERT_GT(n, 0);
        const std::string self(exe, std::size_t(n));
        // build/tests/test_cp290 -> build/cp290sim
        binary = self.substr(0, self.rfind('/', self.rfind('/') - 1)) + "/cp290sim";
        ASSERT_EQ(access(binary.c_str(), X_OK), 0) << binary;
        dir = tmp.file("simprogram");
    }
    void TearDown() override {
        keyhook = nullptr;
        shown = nullptr;
        linkclose();
        stop();
        serreset();
        setserdevice("");
    }
    // Starts cp290sim with the options and waits (at most 10 s) for its pty's path.
    void start(const std::vector<std::string>& options) {
        const std::string pathFile = dir + ".pty";
        std::remove(pathFile.c_str());
        std::vector<std::string> args = {binary, "--fast", "--path-file=" + pathFile, "--log=" + dir + ".log"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        std::string path;
        for (int i = 0; i < 1000 && path.empty(); ++i) {
            std::ifstream f(pathFile);
            std::getline(f, path);
            if (path.empty()) {
                ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "cp290sim ended";
                const timespec tick{0, 10 * 1000 * 1000};
                nanosleep(&tick, nullptr);
            }
        }
        ASSERT_FALSE(path.empty()) << "cp290sim did not say where its pty is";
        setserdevice(path);
    }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    Headless h;
    testsupport::TempDir tmp;
    std::string binary, dir;
    pid_t pid = -1;
};

TEST_F(SimProgram, EachFaultOptionEndsInTheResultOrTheMessage) {
    set_today();
    config = default_config(today_date);
    config.set(cfg::baseHouse, std::uint8_t('C'));
    clear_tables();
    unit_table[0] = blank_unit_row();
    set_field(unit_table[0], unitf::house, "B");
    set_field(unit_table[0], unitf::unit, " 7");
    unit_cursor.count = 1;
    unit_marks[0] = 1;
    // Rows an hour away from the simulator's clock (the computer's local time): none fires.
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const int first = (local.tm_hour * 60 + local.tm_min + 60) % 1440;
    EventTable rows{};
    for (int k = 0; k < 128; ++k) rows[std::size_t(k)] = firingrow(k, first);

    struct Case {
        std::vector<std::string> options;
        bool download, upload, test;  // each: true = goes through
        int instant = -1;             // 1 goes through, 0 fails, -1 not tried (a report costs a second)
    };
    const std::vector<Case> cases = {
        {{"--no-fire", "--status=0", "--ff-run=1"}, true, true, true},
        {{"--no-fire", "--garbage=3", "--fault-on=5"}, true, false, true},
        // Acknowledgements are whole at 7 bytes; the answers with data and the report are cut.
        {{"--no-fire", "--cut=9"}, true, false, false, 1},
        {{"--no-fire", "--garbage=2", "--fault-on=1"}, true, true, true, 0},
        {{"--no-fire", "--late-ack=300", "--fault-on=4"}, true, true, true},
        {{"--no-fire", "--late-report=200"}, true, true, true, 1},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& o : c.options) name += o + " ";
        SCOPED_TRACE(name);
        start(c.options);
        event_table = rows;
        event_cursor.count = 128;

        asked.clear();
        events_changed = 1;
        download();
        EXPECT_EQ(anyasked(TransferError), !c.download);
        EXPECT_EQ(events_changed, c.download ? 0 : 1);
        EXPECT_EQ(serialport.isOpen, 0);

        asked.clear();
        EventTable before = rows;
        before[3] = blank_event_row();
        event_table = before;
        file_changed = 0;
        upload();
        EXPECT_EQ(anyasked(UploadError), !c.upload);
        if (c.upload) {
            ASSERT_EQ(event_cursor.count, 128);
            for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(text(event_table[i]), text(rows[i])) << "row " << i;
        } else {
            EXPECT_EQ(event_table, before);
            EXPECT_EQ(file_changed, 0);
        }
        EXPECT_EQ(serialport.isOpen, 0);

        asked.clear();
        testinterface();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].find(" Transfer Error ") == std::string::npos, c.test) << asked[0];
        if (c.test) {
            EXPECT_NE(asked[0].find("Interface Base: C"), std::string::npos) << asked[0];
        }

        if (c.instant >= 0) {
            asked.clear();
            instant('O');
            EXPECT_EQ(anyasked(TransferError), c.instant == 0);
            EXPECT_EQ(serialport.isOpen, 0);
        }
        stop();
    }
}

}  // namespace
