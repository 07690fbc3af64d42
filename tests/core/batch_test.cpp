// The batch commands in-process: the schedule of a fixture house against its golden
// file, the daylight-saving flag a download records under several zones, and the
// download, verify and exit statuses against the in-process simulator.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/batch.h"
#include "core/cmdline.h"
#include "core/config.h"
#include "core_fixture.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/sim_line.h"
#include "platform/clock.h"
#include "platform/datadir.h"
#include "platform/files.h"
#include "sim/device.h"
#include "support/timezone.h"

namespace {
using namespace coretest;

class Batch : public CoreTest {
  protected:
    std::string out, err;
    platform::ManualClock clock{platform::DateTime{2026, 12, 12, 6, 12, 0, 0, 0}};
    platform::ScopedClock useClock{clock};

    void TearDown() override {
        linkclose();
        serreset();
        CoreTest::TearDown();
    }
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "--dir=" + dir.str());
        std::vector<std::string_view> views(args.begin(), args.end());
        const CommandLine line = parse_command_line(views);
        EXPECT_EQ(line.error, "");
        std::ostringstream o, e;
        const int status = run_batch(line, "vantorel", o, e);
        out = o.str();
        err = e.str();
        return status;
    }
    // VNTRL.CFG of the defaults with a location and a timer file stem.
    void write_config(std::int16_t lat, std::int16_t lon, std::int16_t gmt, std::string_view stem) {
        ConfigRecord c = default_config(CalendarDate{20, 26, 12, 10});
        c.set(cfg::latitude, lat);
        c.set(cfg::longitude, lon);
        c.set(cfg::gmtOffset, gmt);
        c.set(cfg::fileName, stem);
        write_bytes(dir.file("VNTRL.CFG"), std::string(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
    }
    ConfigRecord saved_config() {
        ConfigRecord c;
        const std::string b = read_bytes(dir.file("VNTRL.CFG"));
        EXPECT_EQ(b.size(), configSize);
        std::copy_n(b.begin(), std::min(b.size(), std::size_t(configSize)), c.bytes.begin());
        return c;
    }
    void at_noon(int year, int month, int day) { clock.set({year, month, day, 0, 12, 0, 0, 0}); }
};

// 60 degrees north at midsummer: the sun never goes far enough down for nautical or
// astronomical dusk, so a row on astronomical dusk is skipped and says why.
TEST_F(Batch, ScheduleOfTheFixtureHouseMatchesItsGoldenFile) {
    ScopedTimeZone zone("Europe/Oslo");
    write_config(3600, -600, 60, "SCHED");
    write_bytes(dir.file("SCHED.TIM"), read_bytes(std::string(VANTOREL_FIXTURES) + "/SCHED.TIM"));
    EXPECT_EQ(run({"--schedule=2026-06-21"}), batchOk) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, read_bytes(std::string(VANTOREL_FIXTURES) + "/SCHED.golden"));
    // Nothing was written and nothing touched the device.
    EXPECT_EQ(read_bytes(dir.file("SCHED.TIM")), read_bytes(std::string(VANTOREL_FIXTURES) + "/SCHED.TIM"));
}

class BatchLine : public Batch {
  protected:
    testline::FakeLine line{clock};
    testline::UseLine useLine{line};
    cp290sim::Device sim;
    void SetUp() override {
        Batch::SetUp();
        serreset();
        line.sim = &sim;
        write_bytes(dir.file("VNTRL.TIM"), read_bytes(std::string(VANTOREL_FIXTURES) + "/SCHED.TIM"));
        write_config(2100, 5100, -360, "VNTRL");
    }
    int used_slots() {
        int n = 0;
        for (const auto& s : sim.slots()) n += s[0] != 0xFF;
        return n;
    }
};

TEST_F(BatchLine, DownloadRecordsTheFlagTheZoneGivesThatDay) {
    struct Case {
        const char* zone;
        int year, month, day;
        char dst;
    };
    const Case cases[] = {
        {"America/New_York", 2026, 3, 7, 'N'},
        {"America/New_York", 2026, 3, 8, 'Y'},
        {"America/New_York", 2026, 10, 31, 'Y'},
        {"America/New_York", 2026, 11, 1, 'N'},
        {"America/New_York", 1993, 4, 3, 'N'},
        {"America/New_York", 1993, 4, 4, 'Y'},
        {"Europe/Berlin", 2026, 3, 28, 'N'},
        {"Europe/Berlin", 2026, 3, 29, 'Y'},
        {"Australia/Sydney", 2026, 4, 4, 'Y'},
        {"Australia/Sydney", 2026, 4, 5, 'N'},
        {"UTC", 2026, 7, 1, 'N'},
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        at_noon(c.year, c.month, c.day);
        const std::string name = std::string(c.zone) + " " + std::to_string(c.year) + "-" + std::to_string(c.month) +
                                 "-" + std::to_string(c.day);
        // A flag left over from the last run must not survive.
        ConfigRecord before = saved_config();
        before.set(cfg::daylightSaving, std::uint8_t(c.dst == 'Y' ? 'N' : 'Y'));
        write_bytes(dir.file("VNTRL.CFG"),
                    std::string(reinterpret_cast<const char*>(before.bytes.data()), before.bytes.size()));

        EXPECT_EQ(run({"--download"}), batchOk) << name << err;
        const ConfigRecord saved = saved_config();
        EXPECT_EQ(char(saved.get(cfg::daylightSaving)), c.dst) << name;
        EXPECT_EQ(char(saved.get(cfg::lastBatchMode)), 'Y') << name;
        EXPECT_EQ(saved.get(cfg::lastDownloadDate), (CalendarDate{std::int8_t(c.year / 100), std::int8_t(c.year % 100),
                                                                  std::int8_t(c.month), std::int8_t(c.day)}))
            << name;
    }
}

// The full-screen program and a cron run share VNTRL.CFG (one process plays both here,
// so the program's record is put aside while the batch command runs). Whichever
// download came last is what the file says at the end, and the program's own settings
// survive too.
TEST_F(BatchLine, ADownloadMadeWhileTheProgramRunsSurvivesItsExit) {
    at_noon(2026, 12, 12);
    struct Case {
        const char* name;
        bool programDownloadsFirst, programDownloadsAfter, fileInfo;
        char batchMode;  // what the file says at the end
    };
    const Case cases[] = {
        {"only the batch run downloads", false, false, false, 'Y'},
        {"only the batch run downloads, File Info looked", false, false, true, 'Y'},
        {"the program, then the batch run", true, false, false, 'Y'},
        {"the batch run, then the program", false, true, false, 'N'},
    };
    for (const Case& c : cases) {
        write_config(2100, 5100, -360, "VNTRL");
        ASSERT_EQ(load_config(), ConfigStatus::ok) << c.name;
        config.set(cfg::dateOrder, 'D');
        const auto program_downloads = [] {
            config.set(cfg::lastDownloadFile, "HOUSE");
            config.set(cfg::lastBatchMode, 'N');
            config.set(cfg::lastEventCount, 3);
            keep_last_download_record();
        };
        if (c.programDownloadsFirst) program_downloads();
        ConfigRecord program = config, programRead = config_as_read;

        EXPECT_EQ(run({"--download"}), batchOk) << c.name << err;
        config = program;
        config_as_read = programRead;
        if (c.fileInfo) {
            EXPECT_TRUE(take_config_from_disk()) << c.name;
            EXPECT_EQ(char(config.get(cfg::lastBatchMode)), 'Y') << c.name;
            EXPECT_EQ(char(config.get(cfg::dateOrder)), 'D') << c.name;
        }
        if (c.programDownloadsAfter) program_downloads();

        ASSERT_EQ(save_config(), ConfigStatus::ok) << c.name;
        const ConfigRecord saved = saved_config();
        EXPECT_EQ(char(saved.get(cfg::lastBatchMode)), c.batchMode) << c.name;
        if (c.batchMode == 'Y') {
            EXPECT_EQ(saved.get(cfg::lastDownloadFile), "VNTRL   ") << c.name;
            EXPECT_EQ(saved.get(cfg::lastDownloadDate), (CalendarDate{20, 26, 12, 12})) << c.name;
            EXPECT_GT(saved.get(cfg::lastEventCount), 0) << c.name;
        } else {
            EXPECT_EQ(saved.get(cfg::lastDownloadFile), "HOUSE   ") << c.name;
            EXPECT_EQ(saved.get(cfg::lastEventCount), 3) << c.name;
        }
        EXPECT_EQ(char(saved.get(cfg::dateOrder)), 'D') << c.name;
    }
}

TEST_F(BatchLine, DownloadSendsWhatTheScheduleShowsAndVerifyReadsItBack) {
    at_noon(2026, 6, 21);
    EXPECT_EQ(run({"--schedule"}), batchOk);
    const std::string schedule = out;
    EXPECT_EQ(line.opens, 0);

    EXPECT_EQ(run({"--download", "--verify"}), batchOk) << err;
    EXPECT_NE(out.find("verified"), std::string::npos) << out;
    // Every slot line of the schedule is one event in the interface.
    int lines = 0;
    for (std::size_t p = 0; (p = schedule.find("\n   ", p)) != std::string::npos; ++p) ++lines;
    EXPECT_EQ(used_slots(), lines);
    const ConfigRecord saved = saved_config();
    EXPECT_EQ(saved.get(cfg::lastEventCount), lines);
    EXPECT_EQ(saved.get(cfg::lastDownloadFile), "VNTRL   ");
    EXPECT_EQ(saved.get(cfg::fileName), "VNTRL   ");

    // A byte lost on the line: the interface holds slot 2 otherwise than it was sent.
    sim.on_log([&](const std::string& logged) {
        if (logged.find("PUTEVENT slot=2 ") == std::string::npos) return;
        cp290sim::Device::Slot spoilt = sim.slots()[2];
        spoilt[3] = std::uint8_t(spoilt[3] ^ 1);
        sim.set_slot(2, spoilt);
    });
    EXPECT_EQ(run({"--download", "--verify"}), batchInterfaceError);
    EXPECT_NE(err.find("/dev/ttyS0: verify: slot 2 differs from what was sent"), std::string::npos) << err;
}

// A timer file that is a FIFO or a directory is a file error, not an empty house: the
// interface keeps its programme and the line is never opened.
TEST_F(BatchLine, DownloadOfAFileThatIsNoRegularFileSendsNothing) {
    at_noon(2026, 6, 21);
    ASSERT_EQ(run({"--download"}), batchOk) << err;
    const int loaded = used_slots();
    ASSERT_GT(loaded, 0);
    const int opens = line.opens;
    std::remove(dir.file("VNTRL.TIM").c_str());
    ASSERT_EQ(::mkfifo(dir.file("VNTRL.TIM").c_str(), 0600), 0);
    EXPECT_EQ(run({"--download=VNTRL"}), batchFileError);
    EXPECT_NE(err.find("Invalid File"), std::string::npos) << err;
    std::remove(dir.file("VNTRL.TIM").c_str());
    std::filesystem::create_directory(dir.file("VNTRL.TIM"));
    EXPECT_EQ(run({"--download"}), batchFileError);
    EXPECT_EQ(line.opens, opens);
    EXPECT_EQ(used_slots(), loaded);
}

// The port of VNTRL.CFG is the one the batch face opens and names.
TEST_F(BatchLine, TheConfiguredPortIsTheOneOpened) {
    ConfigRecord c = default_config(CalendarDate{20, 26, 12, 10});
    c.set(cfg::port, '2');
    c.set(cfg::irq, std::uint8_t(3));
    write_bytes(dir.file("VNTRL.CFG"), std::string(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
    line.refuseOpen = true;
    EXPECT_EQ(run({"--status"}), batchInterfaceError);
    EXPECT_NE(err.find("/dev/ttyS1: cannot open"), std::string::npos) << err;
    EXPECT_EQ(linkIrq, 3);
    linkPort = '1';
    linkIrq = -1;
}

TEST_F(BatchLine, FailuresEndWithTheirOwnStatusAndOneLine) {
    // A missing timer file.
    EXPECT_EQ(run({"--download=NOPE"}), batchFileError);
    EXPECT_NE(err.find("NOPE.TIM: no such timer file"), std::string::npos) << err;
    EXPECT_EQ(line.opens, 0);
    // A damaged configuration.
    write_bytes(dir.file("VNTRL.CFG"), std::string(100, 'x'));
    EXPECT_EQ(run({"--status"}), batchFileError);
    EXPECT_NE(err.find("VNTRL.CFG: Read Error: CFG File"), std::string::npos) << err;
    std::remove(dir.file("VNTRL.CFG").c_str());
    // No device.
    line.refuseOpen = true;
    EXPECT_EQ(run({"--status"}), batchInterfaceError);
    EXPECT_NE(err.find("/dev/ttyS0: cannot open"), std::string::npos) << err;
    line.refuseOpen = false;
    // An interface that does not answer: the status byte's ten seconds, then the line.
    line.sim = nullptr;
    EXPECT_EQ(run({"--set-clock"}), batchInterfaceError);
    EXPECT_NE(err.find("no answer from the interface"), std::string::npos) << err;
    line.sim = &sim;
    // An upload never replaces a timer file unless told to.
    EXPECT_EQ(run({"--upload=VNTRL"}), batchFileError);
    EXPECT_NE(err.find("--force"), std::string::npos) << err;
}

TEST_F(BatchLine, InstantCommandsSendTheMenuBytes) {
    EXPECT_EQ(run({"--on=B3,5-7"}), batchOk) << err;
    EXPECT_EQ(out, "house B units 3,5,6,7: ON\n");
    ASSERT_FALSE(sim.log().empty());
    EXPECT_NE(sim.log().back().find("DIRECT ON house=B units=3,5,6,7"), std::string::npos) << sim.log().back();
    EXPECT_EQ(run({"--dim=C2@40"}), batchOk) << err;
    EXPECT_NE(sim.log().back().find("DIRECT DIM house=C units=2 level=" + std::to_string(levelcode(40))),
              std::string::npos)
        << sim.log().back();
}

// Sets or clears environment variables for the life of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_) ::setenv(name_, saved_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(ProgramDirectory, TheUserDataDirectoryFollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string want;
    };
    const Case cases[] = {
        {"/data/x", "/home/u", "/data/x/vantorel/"},
        {"/data/x/", "/home/u", "/data/x/vantorel/"},
        {"relative/x", "/home/u", "/home/u/.local/share/vantorel/"},  // only an absolute one counts
        {"", "/home/u", "/home/u/.local/share/vantorel/"},
        {nullptr, "/home/u/", "/home/u/.local/share/vantorel/"},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::user_data_dir(), c.want) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(ProgramDirectory, RuleOrderAndCreation) {
    TempDir base;
    ScopedEnv home("HOME", base.str().c_str());
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    {
        // $VANTOREL_DIR first, and it must be a directory.
        ScopedEnv env("VANTOREL_DIR", base.str().c_str());
        EXPECT_EQ(platform::find_program_dir("").dir, base.str());
        ScopedEnv missing("VANTOREL_DIR", base.file("nope").c_str());
        const platform::ProgramDirChoice c = platform::find_program_dir("");
        EXPECT_EQ(c.dir, "");
        EXPECT_NE(c.error.find(base.file("nope")), std::string::npos) << c.error;
    }
    ScopedEnv env("VANTOREL_DIR", nullptr);
    // The test program's own directory holds no program files: the user's directory,
    // made with its parents.
    ASSERT_FALSE(platform::holds_program_files(platform::executable_dir("")));
    const platform::ProgramDirChoice c = platform::find_program_dir("");
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.dir, base.str() + ".local/share/vantorel/");
    EXPECT_TRUE(platform::is_directory(c.dir));

    // A directory holding a timer file (any case) or VNTRL.CFG counts as a program directory.
    TempDir d;
    EXPECT_FALSE(platform::holds_program_files(d.str()));
    write_bytes(d.file("house.tim"), "");
    EXPECT_TRUE(platform::holds_program_files(d.str()));
    TempDir e;
    write_bytes(e.file("VNTRL.CFG"), "");
    EXPECT_TRUE(platform::holds_program_files(e.str()));

    // A place that cannot be made is an error naming it.
    write_bytes(base.file("file"), "");
    ScopedEnv blocked("XDG_DATA_HOME", base.file("file").c_str());
    const platform::ProgramDirChoice b = platform::find_program_dir("");
    EXPECT_EQ(b.dir, "");
    EXPECT_NE(b.error.find(base.file("file")), std::string::npos) << b.error;
}

TEST(ProgramDirectory, HelpFileFromTheProgramDirectoryFirst) {
    TempDir d;
    platform::set_program_dir(d.str());
    // Without one of its own, the installed one (or, with none installed, the program
    // directory's name, for the message).
    const std::string fallback = platform::help_file_path();
    EXPECT_TRUE(fallback == platform::installed_data_dir() + "VNTRL.HLP" || fallback == d.file("VNTRL.HLP"))
        << fallback;
    write_bytes(d.file("vntrl.hlp"), "@NDX\n");
    EXPECT_EQ(platform::help_file_path(), d.file("vntrl.hlp"));
    platform::set_program_dir("");
}

}  // namespace
