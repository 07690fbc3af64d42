/*
 * Tests the program's two start-up paths. The first is the command-line entry point, run
 * in-process with string streams standing in for standard output and error. It covers the sun
 * report, option parsing, refusing the program's own terminal as a port, and a fatal configuration
 * error. The second is the full-screen start_up, drawn on a headless console, which loads the
 * configuration, reads today, offers the recovery file, hands the port to the link and installs
 * the hooks. Related tests cover the emergency save on a signal or an abort. All of these share
 * global state such as transfer_mode, the cursors, the hooks and the hot-spot slots, so each test
 * must reset that state before the next one runs.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <tuple>

#include "core/batch.h"
#include "core/filecmds.h"
#include "core/mainbar.h"
#include "core/messages.h"
#include "core/panes.h"
#include "core/startup.h"
#include "core/tablecmds.h"
#include "core/timerfile.h"
#include "core_fixture.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "dialogs/fatal.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "support/headless.h"
#include "support/timezone.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "video/video.h"

namespace {
using namespace coretest;

// Fixture for the command-line face: each run's printed output and error text are kept in out and
// err, and the next run overwrites them.
class Startup : public CoreTest {
  protected:
    std::string out, err;
    // The program name goes first, as it would in a real argv; the c_str pointers stay valid
    // because args outlives the call. The return value is the exit status.
    int run(std::vector<std::string> args) {
        std::vector<const char*> argv{"vantorel"};
        for (auto& a : args) argv.push_back(a.c_str());
        std::ostringstream o, e;
        const int status = vantorel_main(int(argv.size()), argv.data(), o, e);
        out = o.str();
        err = e.str();
        return status;
    }
    // Writes a default configuration for 12/10/26 with only the location changed. Degrees are
    // stored times 60, so 2100 is 35 and 5100 is 85, as in 70 * 60 below. The GMT offset -300 is
    // five hours.
    void write_location(std::int16_t lat, std::int16_t lon, std::int16_t gmt, char dst) {
        ConfigRecord c = default_config(CalendarDate{20, 26, 12, 10});
        c.set(cfg::latitude, lat);
        c.set(cfg::longitude, lon);
        c.set(cfg::gmtOffset, gmt);
        c.set(cfg::daylightSaving, std::uint8_t(dst));
        // The raw record bytes go to VNTRL.CFG in the directory that --dir names.
        write_bytes(dir.file("VNTRL.CFG"), std::string(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
    }
};

// This is the default place at GMT-5 instead of GMT-6, so every time is an hour later than without
// a configuration: sunrise 07:37 here against 06:37.
TEST_F(Startup, SunReportForTheConfiguredLocation) {
    write_location(2100, 5100, -300, 'N');
    ASSERT_EQ(run({"--sun=2026-12-10", "--dir=" + dir.str()}), 0) << err;
    EXPECT_EQ(out,
              "Sun times for 12/10/26 (Standard Time)\n"
              "SR sunrise           07:37 AM\n"
              "CD civil dawn        07:09 AM\n"
              "ND nautical dawn     06:37 AM\n"
              "AD astronomical dawn 06:07 AM\n"
              "SS sunset            05:29 PM\n"
              "CK civil dusk        05:57 PM\n"
              "NK nautical dusk     06:28 PM\n"
              "AK astronomical dusk 06:59 PM\n");
    EXPECT_EQ(err, "");
    // The --sun date becomes today. 12/10/26 is a Thursday, weekday 4 counting Sunday as 0.
    EXPECT_EQ(today_date, (CalendarDate{20, 26, 12, 10}));
    EXPECT_EQ(std::string(today_text.data(), 8), "12/10/26");
    EXPECT_EQ(today_weekday, 4);
}

// The demo configuration of the fixtures gives the same sunrise and sunset, and its file name
// makes the current stem DEMO. Here --dir comes before --sun, unlike the test above.
TEST_F(Startup, TheDemoConfigurationIsTheSameLocation) {
    std::filesystem::copy_file(std::string(VANTOREL_FIXTURES) + "/VNTRL.CFG", dir.file("VNTRL.CFG"));
    ASSERT_EQ(run({"--dir=" + dir.str(), "--sun=2026-12-10"}), 0) << err;
    EXPECT_NE(out.find("SR sunrise           07:37 AM\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SS sunset            05:29 PM\n"), std::string::npos) << out;
    EXPECT_EQ(current_file_stem(), "DEMO");
}

TEST_F(Startup, SunReportMarksEventsThatDoNotHappen) {
    // The stored daylight-saving answer plays no part: the zone has none in December.
    ScopedTimeZone zone("UTC");
    // At 70 degrees north on the December solstice the sun never rises, so sunrise and sunset read
    // "none".
    write_location(70 * 60, 0, 0, 'Y');
    ASSERT_EQ(run({"--dir=" + dir.str(), "--sun=2026-12-21"}), 0);
    EXPECT_NE(out.find("(Standard Time)"), std::string::npos) << out;
    EXPECT_NE(out.find("SR sunrise           none\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SS sunset            none\n"), std::string::npos) << out;
    // Civil dawn still happens, so its line must not read "none".
    EXPECT_EQ(out.find("CD civil dawn        none"), std::string::npos) << out;
}

TEST_F(Startup, SunReportWithoutAConfigurationUsesTheDefaults) {
    // 35 N 85 W at GMT-6 in winter: an hour earlier than the case above.
    ASSERT_EQ(run({"--dir=" + dir.str(), "--sun=2026-12-10"}), 0);
    EXPECT_NE(out.find("SR sunrise           06:37 AM"), std::string::npos) << out;
    // A report run reads the defaults but writes no configuration.
    EXPECT_FALSE(std::filesystem::exists(dir.file("VNTRL.CFG"))) << "nothing is written";
}

// --device naming the terminal the program runs on is refused in words, by both faces,
// before anything is done to that terminal.
TEST_F(Startup, TheProgramsOwnTerminalIsNoPort) {
    // A new pseudo-terminal pair. The child makes the slave side its controlling terminal, so
    // naming it as the device names the program's own terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string tty = ::ptsname(master);
    // Both spellings of the own terminal, the pty path and /dev/tty, are refused with status 2.
    // With --on=A1 the batch face refuses with status 1.
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--device=" + tty}, 2},
        {{"--device=/dev/tty"}, 2},
        {{"--device=" + tty, "--on=A1"}, 1},
    };
    for (const Case& c : cases) {
        // Buffered output is flushed before the fork so that the child cannot write it a second
        // time.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child does the run, because setsid changes the session of the whole process. The
        // verdict comes back as the exit code: 80 means the terminal could not be set up, 81 means
        // a wrong status or no message, and 0 means a pass.
        if (child == 0) {
            // A session of its own, with the pty as its controlling terminal.
            if (::setsid() < 0 || ::open(tty.c_str(), O_RDWR) < 0) std::_Exit(80);
            std::vector<std::string> args = c.args;
            args.push_back("--dir=" + dir.str());
            int status;
            // Three arguments means the --on case. It is parsed and given straight to run_batch,
            // so err is filled by hand, since run() is not used.
            if (args.size() == 3) {
                std::vector<const char*> argv{"vantorel"};
                for (auto& a : args) argv.push_back(a.c_str());
                const CommandLine line = parse_command_line(int(argv.size()), argv.data());
                std::ostringstream o, e;
                status = run_batch(line, "vantorel", o, e);
                err = e.str();
            } else {
                status = run(args);
            }
            // The refusal must be given in words on standard error, whichever face made it.
            const bool said = err.find(": it is the terminal this program runs on") != std::string::npos;
            // _Exit leaves without running exit handlers, so the child's copy of the test
            // framework does nothing more.
            std::_Exit(status == c.status && said ? 0 : 81);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that crashed or was signalled fails here, before its code is read.
        ASSERT_TRUE(WIFEXITED(status)) << c.args[0];
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.args[0] << " " << c.args.size();
    }
    ::close(master);
}

TEST_F(Startup, CommandLineOutcomes) {
    // An unknown option prints nothing on standard output. The error text names the option and
    // shows the usage.
    EXPECT_EQ(run({"--bogus"}), 2);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("unknown option '--bogus'"), std::string::npos);
    EXPECT_NE(err.find("usage: vantorel"), std::string::npos);

    // A --dir that names no directory is also a usage error, with status 2.
    EXPECT_EQ(run({"--dir=" + dir.file("missing")}), 2);
    EXPECT_NE(err.find("not a directory"), std::string::npos);

    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.find("--sun"), std::string::npos);
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out, std::string("vantorel ") + VANTOREL_VERSION + "\n");

    // Bare words and options mix in one run: the report still prints, and the words, --device and
    // --dir set the globals checked below.
    EXPECT_EQ(run({"--dir=" + dir.str(), "XX", "/mc", "--device=/dev/null", "--sun"}), 0);
    EXPECT_NE(out.find("Sun times for"), std::string::npos);
    EXPECT_EQ(transfer_mode, -1);
    EXPECT_EQ(display_kind_request, 3);
    EXPECT_EQ(serial_device_override, "/dev/null");
    EXPECT_EQ(platform::program_dir(), dir.str());
}

TEST_F(Startup, ABadConfigurationEndsTheProgram) {
    // A 100-byte file of zeros is refused as the configuration. EXPECT_EXIT runs this in a child
    // that must exit with 1, and the expected text is a regular expression, hence the escaped
    // dots.
    write_bytes(dir.file("VNTRL.CFG"), std::string(100, '\0'));
    EXPECT_EXIT(run({"--dir=" + dir.str(), "--sun"}), ::testing::ExitedWithCode(1),
                "Fatal Error\\.\\.\\.Read Error: CFG File");
}

// ---- the full-screen start-up on the headless console ----

DisplayInfo monochromeDisplay() { return DisplayInfo{3, false}; }

// Fixture for the full-screen start-up on the headless console h.
class ScreenStartup : public CoreTest {
  protected:
    Headless h;
    void SetUp() override {
        CoreTest::SetUp();
        // Set before each test, ahead of anything the test calls.
        display_kind_request = 8;
    }
    void TearDown() override {
        // The hooks and the serial device are global, so one left set would reach into the next
        // test.
        setdisplayprobe(nullptr);
        setlinkpointerhook(nullptr);
        setserdevice("");
        serial_device_override.clear();
        // The cursors' window pointers refer to this test's windows. Clearing them and the
        // positions keeps later tests from drawing through them.
        unit_cursor.window = event_cursor.window = nullptr;
        unit_cursor.top = unit_cursor.current = event_cursor.top = event_cursor.current = 0;
        CoreTest::TearDown();
    }
    void write_config(const ConfigRecord& c) {
        write_bytes(dir.file("VNTRL.CFG"), std::string(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
    }
    // A default configuration whose file name is the given stem, so start-up opens STEM.TIM.
    ConfigRecord config_naming(std::string_view stem) {
        ConfigRecord c = default_config(CalendarDate{20, 26, 12, 10});
        c.set(cfg::fileName, stem);
        return c;
    }
    // start_up claims the hot-spot slots; give them back.
    void release_slots() {
        // Both slot indices go back to -1, as before any slot was claimed.
        hotslots.fill(HotSlot{});
        main_hot_slot = editor_hot_slot = -1;
    }
    // Selecting no window draws on the screen itself. Both panes are drawn and the whole screen
    // comes back as text.
    std::string events_pane() {
        wnselect(nullptr);
        draw_units_pane();
        draw_events_pane();
        return h.dump();
    }
};

// A one-shot event for house A and the given units, set on a day of 2026, with or without the
// tomorrow flag.
EventRecord oneshot(int month, int day, bool tomorrow, std::string_view units) {
    EventRecord e = event_row('A', units);
    set_oneshot(e, CalendarDate{20, 26, std::int8_t(month), std::int8_t(day)}, tomorrow);
    return e;
}

// With a monochrome display the kind becomes mono whatever was saved. A saved kind of 3 also swaps
// in the monochrome palette, while 7 keeps the saved colours with their changed titles.
TEST_F(ScreenStartup, MonochromeDisplayAndAColourConfiguration) {
    setdisplayprobe(monochromeDisplay);
    Palette52 own = defaultColourPalette;
    own[roleTitles] = 0x5E;
    struct Case {
        std::uint8_t savedKind;
        bool monochromeAfter;
    };
    for (const Case c : {Case{3, true}, Case{7, false}}) {
        ConfigRecord r = default_config(CalendarDate{20, 26, 12, 10});
        r.set(cfg::displayKind, c.savedKind);
        r.set(cfg::palette, own);
        r.set(cfg::shadows, 0);
        r.set(cfg::cursorSize, 1);
        write_config(r);
        setvideo(0, display_kind_request + kindMonoPalette);
        load_configuration();
        EXPECT_EQ(displayKind, kindMono);
        EXPECT_EQ(config.get(cfg::displayKind), kindMono);
        EXPECT_EQ(Palette == monochromePalette, c.monochromeAfter) << int(c.savedKind);
        // The record is brought in line with the palette actually in use, in both cases.
        EXPECT_EQ(config.get(cfg::palette), Palette) << "the record keeps what is in use";
        EXPECT_EQ(shadowSetting, 0);
        EXPECT_EQ(largeCursor, 1);
    }
}

// With no configuration the stem is VNTRL, so VNTRL.TIM with its one unit is loaded and the
// default colours apply.
TEST_F(ScreenStartup, WithoutAConfigurationFile) {
    transfer_mode = 1;
    write_bytes(dir.file("VNTRL.TIM"), str(unit_row('A', " 1")));
    start_up();
    EXPECT_EQ(current_file_stem(), "VNTRL");
    EXPECT_EQ(unit_cursor.count, 1);
    EXPECT_EQ(Palette[roleFreezeLabel], 0x4F);
    EXPECT_EQ(config.get(cfg::displayKind), displayKind);
    EXPECT_EQ(exit_attribute, 0x07);
    EXPECT_EQ(wncount(), 0) << "non-transfer mode: the interface test opens nothing";
    EXPECT_EQ(h.ch(40, 12), 0xB2) << "the desktop";
    EXPECT_EQ(h.attr(40, 12), Palette[roleBackground]);
    EXPECT_FALSE(std::filesystem::exists(dir.file("VNTRL.CFG"))) << "first written at File Exit";
    EXPECT_EQ(hotslots[std::size_t(main_hot_slot)].state, 1);
    EXPECT_EQ(hotslots[std::size_t(editor_hot_slot)].state, 1);
    // The same release as release_slots, done by hand.
    hotslots.fill(HotSlot{});
    main_hot_slot = editor_hot_slot = -1;
}

// Today is read after the configuration: its text is in the configured order, and the
// one-shot events of today (not of the sun-calculation day, which the advance days
// move) read "Today" and "Tomorrow" and survive the purge.
TEST_F(ScreenStartup, TodayIsReadAfterTheConfiguration) {
    // The clock reads 12/10/26 at 04:09. Order 'D' with '.' gives the text 10.12.26, and the three
    // advance days move only the sun-calculation day.
    h.clock.set(platform::DateTime{2026, 12, 10, 4, 9, 0, 0, 0});
    transfer_mode = 1;
    ConfigRecord c = config_naming("HOUSE");
    c.set(cfg::dateOrder, std::uint8_t('D'));
    c.set(cfg::dateSeparator, std::uint8_t('.'));
    c.set(cfg::advanceDays, std::int16_t(3));
    write_config(c);
    write_bytes(dir.file("HOUSE.TIM"), str(oneshot(12, 10, false, "Y")) + str(oneshot(12, 10, true, " Y")) +
                                           str(oneshot(12, 9, false, "  Y")));
    start_up();
    EXPECT_EQ(today_date, (CalendarDate{20, 26, 12, 10}));
    EXPECT_EQ(std::string(today_text.data(), 8), "10.12.26");
    EXPECT_EQ(today_weekday, 4);
    active_view = 'e';
    const std::string screen = events_pane();
    EXPECT_NE(screen.find(" Today  "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Tomorrow"), std::string::npos) << screen;
    EXPECT_NE(screen.find("09.12"), std::string::npos) << "yesterday's, day first\n" << screen;

    // Answering y to the purge removes only yesterday's 12/09 row. scriptDone shows the question
    // was asked.
    h.key('y');
    purge_old_events();
    EXPECT_TRUE(h.scriptDone());
    ASSERT_EQ(event_cursor.count, 2);
    EXPECT_TRUE(oneshot_set_on(event_table[0], today_date));
    EXPECT_TRUE(oneshot_set_on(event_table[1], today_date));
    release_slots();
}

// The link runs on the port and line of VNTRL.CFG: start-up hands them over.
TEST_F(ScreenStartup, TheLinkGetsThePortAndLineOfTheConfiguration) {
    transfer_mode = 1;
    ConfigRecord c = config_naming("HOUSE");
    c.set(cfg::port, '3');
    c.set(cfg::irq, std::uint8_t(5));
    write_config(c);
    // The link globals are preset to other values so the hand-over can be seen. They are restored
    // afterwards because they outlive the test.
    linkPort = '1';
    linkIrq = -1;
    start_up();
    EXPECT_EQ(linkPort, '3');
    EXPECT_EQ(linkIrq, 5);
    linkPort = '1';
    linkIrq = -1;
    release_slots();
}

// The event display columns of VNTRL.CFG reach the events pane through the
// configuration load: the description at column 4 as wide as the location column
// allows (25), the location at column 30 cut to the 10 columns left.
TEST_F(ScreenStartup, EventDisplayColumnsComeFromTheConfiguration) {
    transfer_mode = 1;
    ConfigRecord c = config_naming("HOUSE");
    c.set(cfg::eventDescriptionColumn, std::uint8_t(4));
    c.set(cfg::eventLocationColumn, std::uint8_t(30));
    write_config(c);
    UnitRecord u = unit_row('A', " 3", "Front garden gate");
    set_field(u, unitf::description, "Porch light over the door");
    write_bytes(dir.file("HOUSE.TIM"), str(u) + str(event_row('A', "  Y")));
    start_up();
    active_view = 'e';
    const std::string screen = events_pane();
    // The event's row: the units pane above shows the unit's own row with both in full.
    const std::size_t at = screen.find(" 3 Porch light over the door");
    ASSERT_NE(at, std::string::npos) << screen;
    // The row runs to the end of its screen line.
    const std::string row = screen.substr(at, screen.find('\n', at) - at);
    // The location keeps ten characters, so "Front gard" appears but "Front garde" does not.
    EXPECT_NE(row.find("Front gard"), std::string::npos) << row;
    EXPECT_EQ(row.find("Front garde"), std::string::npos) << row;
    release_slots();
}

// A run ended by a signal left its changes in HOUSE.SAV: the next start offers them.
// Only No gives them up; Esc leaves the question unanswered and the file for next time.
TEST_F(ScreenStartup, TheRecoveryFileIsOffered) {
    transfer_mode = 1;
    const std::string onDisk = str(unit_row('A', " 1", "on disk"));
    const std::string kept = str(unit_row('B', " 2", "kept")) + str(unit_row('B', " 3", "kept"));
    struct Case {
        KeyCode answer;
        bool recovered;
        bool fileStays;
    } cases[] = {{'y', true, true}, {keyEnter, true, true}, {'n', false, false}, {keyEsc, false, true}};
    for (const Case& k : cases) {
        ConfigRecord c = config_naming("HOUSE");
        c.set(cfg::lastDownloadFile, "HOUSE");
        write_config(c);
        write_bytes(dir.file("HOUSE.TIM"), onDisk);
        write_bytes(dir.file("HOUSE.SAV"), kept);
        file_changed = events_changed = 0;
        std::vector<std::string> shots;
        // The hook lambda captures nothing, so the list and the screen it needs are reached
        // through static pointers.
        static std::vector<std::string>* into;
        static Headless* screen;
        into = &shots;
        screen = &h;
        keyhook = [](KeyCode key) -> KeyCode {
            // F9 takes a snapshot of the screen while the question is up and is then swallowed, so
            // only the answer reaches the box.
            if (key == keyF9) into->push_back(screen->dump());
            return key == keyF9 ? 0 : key;
        };
        h.keys({keyF9, k.answer});
        start_up();
        keyhook = nullptr;
        EXPECT_TRUE(h.scriptDone());
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_NE(shots[0].find("Unsaved Changes Kept in HOUSE.SAV, Recover Them?"), std::string::npos) << shots[0];
        EXPECT_EQ(unit_cursor.count, k.recovered ? 2 : 1) << k.answer;
        EXPECT_EQ(file_changed, k.recovered ? 1 : 0);
        EXPECT_EQ(events_changed, k.recovered ? 1 : 0);
        // Recovery loads into memory only: the timer file is never rewritten here.
        EXPECT_EQ(read_bytes(dir.file("HOUSE.TIM")), onDisk) << "the timer file is untouched";
        EXPECT_EQ(std::filesystem::exists(dir.file("HOUSE.SAV")), k.fileStays) << k.answer;
        EXPECT_EQ(wncount(), 0);
        discard_recovered_file();
        release_slots();
    }
    // A damaged one is not offered, and left alone.
    write_bytes(dir.file("HOUSE.SAV"), std::string(65, 'x'));
    // No key is queued, so a question would find no answer. The unit count stays at the one unit
    // of HOUSE.TIM.
    start_up();
    EXPECT_EQ(unit_cursor.count, 1);
    EXPECT_EQ(file_changed, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("HOUSE.SAV")));
    release_slots();
}

// What a signal's end does before the terminal goes: the settings as File Exit writes
// them, the changed tables beside the timer file, and a line for standard error.
TEST_F(ScreenStartup, AnEndBySignalKeepsTheChanges) {
    write_config(config_naming("HOUSE"));
    // emergency_save is called directly, with no start_up: loading the configuration is enough to
    // make HOUSE the stem.
    load_configuration();
    const std::string onDisk = str(unit_row('A', " 1", "on disk"));
    write_bytes(dir.file("HOUSE.TIM"), onDisk);
    set_units({unit_row('B', " 2", "changed")});
    active_view = 'e';
    file_changed = 1;
    // The unit table goes to HOUSE.SAV and the returned line names that file. The configuration is
    // written with the active view 'e'.
    const std::string said = emergency_save(SIGHUP);
    EXPECT_EQ(read_bytes(dir.file("HOUSE.SAV")), str(unit_table[0]));
    EXPECT_EQ(read_bytes(dir.file("HOUSE.TIM")), onDisk);
    EXPECT_NE(said.find(dir.file("HOUSE.SAV")), std::string::npos) << said;
    EXPECT_NE(said.find("next start"), std::string::npos) << said;
    ConfigRecord saved;
    ASSERT_EQ(read_config_file(dir.file("VNTRL.CFG"), saved), ConfigStatus::ok);
    EXPECT_EQ(saved.get(cfg::activeView), 'e');

    // Nothing changed: nothing to keep, nothing to say.
    std::filesystem::remove(dir.file("HOUSE.SAV"));
    file_changed = 0;
    // With nothing changed no file is written and the line is empty.
    EXPECT_EQ(emergency_save(SIGTERM), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("HOUSE.SAV")));

    // A save that cannot be written says so.
    file_changed = 1;
    // A directory in the way of HOUSE.SAV makes the write fail.
    std::filesystem::create_directory(dir.file("HOUSE.SAV"));
    EXPECT_NE(emergency_save(SIGTERM).find("could not be written"), std::string::npos);
}

// Abort in the device-error box ends the program, but not before the changed tables
// are where the next start offers them, as an end by a signal leaves them.
TEST_F(ScreenStartup, AbortInTheDeviceErrorBoxKeepsTheChanges) {
    transfer_mode = 1;
    write_config(config_naming("HOUSE"));
    const std::string onDisk = str(unit_row('A', " 1", "on disk"));
    write_bytes(dir.file("HOUSE.TIM"), onDisk);
    start_up();
    set_units({unit_row('B', " 2", "changed")});
    file_changed = 1;
    const std::string changed = str(unit_table[0]);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::fflush(nullptr);
    // The abort ends the process, so it runs in a child whose standard error goes into the pipe.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipeFds[1], 2);
        // The queued 'a' picks Abort in the box.
        h.key('a');
        criterr(10, 0);  // "Disk Write Error", as a failed save shows it
        // Reached only if criterr returned, and 99 then fails the status check.
        std::_Exit(99);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) said.append(buf, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), critAbortStatus);
    EXPECT_EQ(read_bytes(dir.file("HOUSE.SAV")), changed);
    EXPECT_EQ(read_bytes(dir.file("HOUSE.TIM")), onDisk);
    EXPECT_NE(said.find("Program Aborted."), std::string::npos) << said;
    EXPECT_NE(said.find("written to " + dir.file("HOUSE.SAV")), std::string::npos) << said;
    release_slots();
}

// The port is given back before the signal ends the process: the program handles the
// signal itself, so nothing else would.
TEST_F(ScreenStartup, AnEndBySignalGivesThePortBack) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string path = ::ptsname(master);
    // A second handle on the slave, used only to read the terminal modes apart from the device.
    const int look = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(look, 0);
    auto modes = [look] {
        termios t{};
        ::tcgetattr(look, &t);
        // The four flag words and the output speed, compared as one tuple.
        return std::make_tuple(t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, cfgetospeed(&t));
    };
    const auto before = modes();
    int error = 0;
    auto dev = platform::open_serial_tty(path, platform::SerialSettings{}, error);
    ASSERT_NE(dev, nullptr) << error;
    // Opening the serial port must have changed the modes, or the restore below would prove
    // nothing.
    ASSERT_NE(modes(), before);
    emergency_save(SIGTERM);
    EXPECT_EQ(modes(), before);
    dev.reset();
    ::close(look);
    ::close(master);
}

TEST_F(ScreenStartup, LeftoversOfAnInterruptedSaveGoAtStartUp) {
    transfer_mode = 1;
    // A child that exits at once gives the pid of a process that has ended. A leftover named with
    // that pid is removed at start-up, while unrelated files stay.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::_Exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string leftover = ".vantorel-" + std::to_string(child) + "-Ab12Cd";
    write_bytes(dir.file(leftover), "half a file");
    write_bytes(dir.file("notes.txt"), "mine");
    start_up();
    EXPECT_FALSE(std::filesystem::exists(dir.file(leftover)));
    EXPECT_TRUE(std::filesystem::exists(dir.file("notes.txt")));
    release_slots();
}

TEST_F(ScreenStartup, HooksReachTheDialogsTheMouseAndTheDevice) {
    serial_device_override = dir.file("no-such-device");
    install_hooks();
    // The device override answers for port '1'.
    EXPECT_EQ(serdevicepath('1'), dir.file("no-such-device"));

    // Messages of the core appear in a box in the colour of their role.
    static Headless* screen;
    static std::uint8_t messageAttr;
    static std::string messageRow;
    screen = &h;
    messageAttr = 0;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k != 'x') return k;
        // Rows count from 1 to 25 and columns from 1, so at + 1 is the first letter of the
        // message.
        for (int y = 1; y <= 25; ++y) {
            const std::string row = screen->rowBytes(y);
            const std::size_t at = row.find("Table at Maximum");
            if (at == std::string::npos) continue;
            messageRow = row;
            messageAttr = screen->attr(int(at) + 1, y);
        }
        return k;
    };
    h.key('x');
    // The box waits for a key. The 'x' lets the hook read the screen first, and the box is closed
    // once the call returns.
    core_showmsg("Table at Maximum", roleErrors);
    EXPECT_TRUE(h.scriptDone());
    EXPECT_NE(messageRow, "");
    EXPECT_EQ(messageAttr, Palette[roleErrors]);
    EXPECT_EQ(wncount(), 0);
    // A wait message stays open as a window until core_waitclose.
    core_waitmsg("Saving Configuration...");
    EXPECT_EQ(wncount(), 1);
    EXPECT_NE(h.dump().find("Saving Configuration..."), std::string::npos);
    core_waitclose();
    EXPECT_EQ(wncount(), 0);

    // The pointer is hidden for an exchange (even one whose port will not open) and
    // shown again after it, but only when it was shown before. Hiding it never forgets
    // that it is shown: mouse input goes on even if the exchange is never closed.
    mouse(1);
    linkopen();
    // The device does not exist, so the exchange fails to open, yet the pointer still counts as
    // shown.
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(mouseShown, 1);
    linkclose();
    EXPECT_EQ(mouseShown, 1);
    // After mouse(2) the pointer stays hidden once the exchange closes.
    mouse(2);
    linkopen();
    linkclose();
    EXPECT_EQ(mouseShown, 0);
}

}  // namespace
