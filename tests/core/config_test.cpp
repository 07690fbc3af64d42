/*
 * Tests the 295-byte configuration record. The checks cover its default bytes, its little-endian
 * signed accessors and the reading of VNTRL.CFG by length and version. They also cover bad files
 * going to the core_fatal hook, saving that merges with changes the file gained since load, and
 * the applying of fields to globals. The fixture builds on CoreTest, which gives each test its own
 * program directory and a default config.
 */
#include <string>
#include <vector>

using namespace std::string_literals;

#include "calendar/sun.h"
#include "core/timerfile.h"
#include "core_fixture.h"
#include "cp290/link.h"
#include "dialogs/fatal.h"
#include "support/timezone.h"

namespace {
using namespace coretest;

class Config : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // With fatalerror as the hook, a bad file ends the process, which EXPECT_EXIT can observe.
        // Tests that want the status back clear fatalenabled or replace the hook.
        core_fatal = fatalerror;  // as the full-screen face has it
    }
    std::string path() const { return dir.file("VNTRL.CFG"); }
    static std::string bytes_of(const ConfigRecord& c) {
        // Copies the record's raw bytes so they can be compared or written to a file.
        return {reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()};
    }
    static std::string with_version(std::int16_t v) {
        // Returns a valid default record with only its version field changed, for testing the
        // version check.
        ConfigRecord c = default_config(CalendarDate{20, 26, 12, 10});
        c.set(cfg::version, v);
        return bytes_of(c);
    }
};

TEST_F(Config, DefaultsAreTheDocumentedBytes) {
    const ConfigRecord c = default_config(CalendarDate{20, 26, 12, 10});
    const std::string b = bytes_of(c);
    ASSERT_EQ(b.size(), 295u);
    struct Case {
        std::size_t offset;
        std::string bytes;
    };
    // The version is 200, stored low byte first as C8 00. The rest are fixed texts and codes at
    // known offsets, with blank padding between them.
    const Case cases[] = {
        {0, "\xC8\x00"s},
        {2, "1A\x04\x63"s},  // port, base house, IRQ 4, display kind 99
        {6, "KOBLENT VNTRL   "},
        {22, std::string(67, ' ')},
        {89, "LPT1        "},
        {101, "\r\n\0   "s},
        {107, std::string(25, ' ')},
        {132, "\x42M/\x00\x00u\x02\x00\x01"s},  // 66 lines, M, '/', zoomed 0, 'u', fast, normal, shadows
        {245, "\x34\x08\xEC\x13\x98\xFE\x00\x00\x00\x00\x00\x00N\x17\x04"s},
        {260, std::string(8, '\0') + std::string(9, ' ') + "N\x00"s},
        {279, std::string(16, ' ')},
    };
    for (const Case& k : cases) EXPECT_EQ(b.substr(k.offset, k.bytes.size()), k.bytes) << k.offset;
    // The default palette differs from defaultColourPalette only in the freeze-label role, and
    // both palettes start equal.
    Palette52 expected = defaultColourPalette;
    expected[roleFreezeLabel] = 0x4F;
    EXPECT_EQ(c.get(cfg::palette), expected);
    EXPECT_EQ(c.get(cfg::altPalette), expected);
}

TEST_F(Config, DaylightSavingDefaultFollowsToday) {
    ScopedTimeZone zone("America/New_York");
    // The daylight flag comes from whether daylight saving is in force in the local zone on the
    // given day: July yes, December no.
    EXPECT_EQ(default_config(CalendarDate{20, 26, 7, 1}).ch(cfg::daylightSaving), 'Y');
    EXPECT_EQ(default_config(CalendarDate{20, 26, 12, 10}).ch(cfg::daylightSaving), 'N');
    EXPECT_EQ(default_config(CalendarDate{19, 93, 4, 4}).ch(cfg::daylightSaving), 'Y');
}

TEST_F(Config, AccessorsAreLittleEndianAndSigned) {
    ConfigRecord c = default_config(CalendarDate{});
    c.set(cfg::gmtOffset, -300);
    // -300 is 0xFED4 in two's complement, stored low byte first as D4 FE at offsets 249 and 250.
    EXPECT_EQ(c.bytes[249], 0xD4);
    EXPECT_EQ(c.bytes[250], 0xFE);
    EXPECT_EQ(c.get(cfg::gmtOffset), -300);
    c.set(cfg::lastSunDate, CalendarDate{20, 26, 12, 10});
    // A date takes four bytes starting at 264, from the century at 264 to the day at 267.
    EXPECT_EQ(c.bytes[264], 20);
    EXPECT_EQ(c.bytes[267], 10);
    EXPECT_EQ(c.get(cfg::lastSunDate), (CalendarDate{20, 26, 12, 10}));
    // location() gathers the location fields in one struct, and set_location writes them all back.
    LocationData l = c.location();
    EXPECT_EQ(l.latitude, 2100);
    EXPECT_EQ(l.gmtOffset, -300);
    l.advanceDays = -2;
    l.dstFlag = 'Y';
    c.set_location(l);
    EXPECT_EQ(c.get(cfg::advanceDays), -2);
    EXPECT_EQ(c.ch(cfg::daylightSaving), 'Y');
    // The unchanged default 23 at the next field shows that set_location writes nothing past the
    // location data.
    EXPECT_EQ(c.ch(cfg::eventLocationColumn), 23) << "the location data ends at 257";
}

TEST_F(Config, ReadingTheFile) {
    const std::string good = with_version(250);
    struct Case {
        const char* name;
        bool exists;
        std::string bytes;
        ConfigStatus status;
    };
    // A missing or empty file means defaults. Anything shorter than 295 bytes is a read error.
    // Versions 200 to 299 are accepted, and any other version, including a negative one, is a bad
    // version. Bytes beyond 295 are ignored.
    const Case cases[] = {
        {"missing", false, "", ConfigStatus::defaults},
        {"zero length", true, "", ConfigStatus::defaults},
        {"100 bytes", true, good.substr(0, 100), ConfigStatus::readError},
        {"294 bytes", true, good.substr(0, 294), ConfigStatus::readError},
        {"version 200", true, with_version(200), ConfigStatus::ok},
        {"version 250", true, good, ConfigStatus::ok},
        {"version 299", true, with_version(299), ConfigStatus::ok},
        {"version 199", true, with_version(199), ConfigStatus::badVersion},
        {"version 300", true, with_version(300), ConfigStatus::badVersion},
        {"version -200", true, with_version(-200), ConfigStatus::badVersion},
        {"longer file", true, good + "extra bytes", ConfigStatus::ok},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path());
        if (c.exists) write_bytes(path(), c.bytes);
        ConfigRecord out;
        // The 0xAA fill shows whether a failed read wrote anything into out.
        out.bytes.fill(0xAA);
        EXPECT_EQ(read_config_file(path(), out), c.status) << c.name;
        // On success exactly the first 295 bytes are taken. With defaults, the record is the
        // default one, whose version is 200.
        if (c.status == ConfigStatus::ok) EXPECT_EQ(bytes_of(out), c.bytes.substr(0, 295)) << c.name;
        else if (c.status == ConfigStatus::defaults) EXPECT_EQ(out.get(cfg::version), 200) << c.name;
        else EXPECT_EQ(out.bytes[0], 0xAA) << c.name << ": nothing of a bad file is used";
    }
    ConfigRecord out;
    // A directory in place of the file is treated like a missing file.
    EXPECT_EQ(read_config_file(dir.str(), out), ConfigStatus::defaults) << "a directory has no length";
}

TEST_F(Config, BadFilesAreFatal) {
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {std::string(100, 'x'), "Fatal Error\\.\\.\\.Read Error: CFG File"},
        {with_version(199), "Fatal Error\\.\\.\\.Invalid CFG file version"},
    };
    for (const Case& c : cases) {
        write_bytes(path(), c.bytes);
        // The death test runs load_config in a child process and matches the message as a regular
        // expression, which is why the dots are escaped.
        EXPECT_EXIT(load_config(), ::testing::ExitedWithCode(1), c.message);
    }
}

TEST_F(Config, WithFatalDisabledTheCallerGetsTheStatusAndNothingApplied) {
    write_bytes(path(), with_version(300));
    fatalenabled = 0;
    config.set(cfg::latitude, 1234);
    // With fatal reporting off, the status comes back and the record in memory keeps its earlier
    // latitude.
    EXPECT_EQ(load_config(), ConfigStatus::badVersion);
    EXPECT_EQ(config.get(cfg::latitude), 1234);
}

// The model ends nothing itself: a bad file goes to the face's fatal hook, and a face
// that lets the caller cope gets the status back with nothing applied.
TEST_F(Config, ABadFileGoesToTheFatalHook) {
    // The vector is static because a lambda with no captures is needed to convert to the plain
    // function hook.
    static std::vector<std::string> told;
    told.clear();
    core_fatal = [](std::string_view text, std::int16_t code) {
        told.emplace_back(text);
        return code;
    };
    write_bytes(path(), with_version(300));
    config.set(cfg::latitude, 1234);
    EXPECT_EQ(load_config(), ConfigStatus::badVersion);
    EXPECT_EQ(config.get(cfg::latitude), 1234);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], config_status_text(ConfigStatus::badVersion));
}

TEST_F(Config, FirstSaveCreatesTheFile) {
    EXPECT_EQ(load_config(), ConfigStatus::defaults);
    // Loading defaults writes nothing. Only a save creates the file.
    EXPECT_FALSE(std::filesystem::exists(path())) << "defaults are not written at load";
    EXPECT_EQ(save_config(), ConfigStatus::ok);
    const std::string b = read_bytes(path());
    ASSERT_EQ(b.size(), 295u);
    EXPECT_EQ(b.substr(0, 2), "\xC8\x00"s);
    EXPECT_EQ(load_config(), ConfigStatus::ok);
}

TEST_F(Config, SaveStoresThePaneFlags) {
    load_config();
    // The pane state lives in globals. A save copies it into the record and a load puts it back.
    zoomed = 1;
    active_view = 'e';
    save_config();
    zoomed = 0;
    active_view = 'u';
    load_config();
    EXPECT_EQ(zoomed, 1);
    EXPECT_EQ(active_view, 'e');
}

// A batch run or a second copy writes VNTRL.CFG while this run has it in memory: each
// field this run changed is its own, every other field is the file's, and the
// last-download record comes whole from one side.
TEST_F(Config, SavingMergesWithWhatTheFileGainedMeanwhile) {
    // The merge is three-way. base is the file as this run read it, batch is the file as it is
    // now, and ours is the record in memory.
    ConfigRecord base = default_config(CalendarDate{20, 26, 12, 10});
    base.set(cfg::daylightSaving, 'N');
    // What a batch download does to the file (and a second copy's new latitude).
    ConfigRecord batch = base;
    batch.set(cfg::latitude, 3000);
    batch.set(cfg::lastDownloadDate, CalendarDate{20, 26, 12, 11});
    batch.set(cfg::lastDownloadFile, "NIGHT");
    batch.set(cfg::lastBatchMode, 'Y');
    batch.set(cfg::lastEventCount, 42);
    batch.set(cfg::daylightSaving, 'Y');
    struct Case {
        const char* name;
        void (*change)(ConfigRecord&);  // what this run changed
        char dateOrder, daylightSaving, batchMode;
        int events;
        const char* lastFile;
        int latitude;
    };
    // Rules, per row: untouched fields take the file's values; a field only this run changed keeps
    // ours; latitude, changed by both, keeps ours (2500); and a download of our own brings the
    // whole last-download group from ours. That includes batch mode 'N' from base even though the
    // file had 'Y'. The file name reads back padded to eight characters.
    const Case cases[] = {
        {"this run changed nothing", [](ConfigRecord&) {}, 'M', 'Y', 'Y', 42, "NIGHT   ", 3000},
        {"a setting of its own", [](ConfigRecord& c) { c.set(cfg::dateOrder, 'D'); }, 'D', 'Y', 'Y', 42, "NIGHT   ",
         3000},
        {"a field both changed", [](ConfigRecord& c) { c.set(cfg::latitude, 2500); }, 'M', 'Y', 'Y', 42, "NIGHT   ",
         2500},
        {"a download of its own",
         [](ConfigRecord& c) {
             c.set(cfg::lastDownloadFile, "HOUSE");
             c.set(cfg::lastEventCount, 7);
         },
         'M', 'Y', 'N', 7, "HOUSE   ", 3000},
    };
    for (const Case& c : cases) {
        ConfigRecord ours = base;
        c.change(ours);
        const ConfigRecord merged = merge_config(ours, base, batch);
        EXPECT_EQ(char(merged.get(cfg::dateOrder)), c.dateOrder) << c.name;
        EXPECT_EQ(char(merged.get(cfg::daylightSaving)), c.daylightSaving) << c.name;
        EXPECT_EQ(char(merged.get(cfg::lastBatchMode)), c.batchMode) << c.name;
        EXPECT_EQ(merged.get(cfg::lastEventCount), c.events) << c.name;
        EXPECT_EQ(merged.get(cfg::lastDownloadFile), c.lastFile) << c.name;
        EXPECT_EQ(merged.get(cfg::latitude), c.latitude) << c.name;
    }

    // Through the file: load, a batch run writes, this run changes a setting and saves.
    write_bytes(path(), bytes_of(base));
    ASSERT_EQ(load_config(), ConfigStatus::ok);
    write_bytes(path(), bytes_of(batch));
    config.set(cfg::dateOrder, 'Y');
    ASSERT_EQ(save_config(), ConfigStatus::ok);
    ConfigRecord saved;
    ASSERT_EQ(read_config_file(path(), saved), ConfigStatus::ok);
    EXPECT_EQ(char(saved.get(cfg::dateOrder)), 'Y');
    EXPECT_EQ(char(saved.get(cfg::lastBatchMode)), 'Y');
    EXPECT_EQ(saved.get(cfg::lastEventCount), 42);
    EXPECT_EQ(saved.bytes, config.bytes) << "the record in memory is what was written";
    // A second save with nothing new on disk writes the same again.
    ASSERT_EQ(save_config(), ConfigStatus::ok);
    // Saving again with nothing new on disk gives identical bytes.
    EXPECT_EQ(read_bytes(path()), bytes_of(saved));
}

TEST_F(Config, FailedSavesAreFatalAndKeepTheOldFile) {
    const std::string old = with_version(222);
    write_bytes(path(), old);
    {
        // The 100-byte limit makes the 295-byte save fail part-way. The death test checks the
        // fatal path, then fatalenabled = 0 returns the status instead.
        WriteLimit limit(100);
        EXPECT_EXIT(save_config(), ::testing::ExitedWithCode(1), "Fatal Error\\.\\.\\.CFG File Write Error");
        fatalenabled = 0;
        EXPECT_EQ(save_config(), ConfigStatus::writeError);
    }
    EXPECT_EQ(read_bytes(path()), old);
    // The old bytes are intact and no other file is left in the directory.
    EXPECT_EQ(dir.names().size(), 1u);

    // Pointing the program directory at a path that does not exist makes the file impossible to
    // create.
    platform::set_program_dir(dir.file("gone"));
    EXPECT_EQ(save_config(), ConfigStatus::createError);
    fatalenabled = 1;
    EXPECT_EXIT(save_config(), ::testing::ExitedWithCode(1), "Fatal Error\\.\\.\\.CFG File Open Error");
}

TEST_F(Config, ApplyingHandsTheSettingsOn) {
    ConfigRecord c = default_config(CalendarDate{20, 26, 12, 10});
    c.set(cfg::port, '3');
    c.set(cfg::irq, 0xFF);
    c.set(cfg::dateOrder, 'D');
    c.set(cfg::dateSeparator, '.');
    c.set(cfg::zoomed, 7);
    c.set(cfg::activeView, 'q');
    c.set(cfg::fileName, "HOUSE");
    write_bytes(path(), std::string(reinterpret_cast<const char*>(c.bytes.data()), 295));
    EXPECT_EQ(load_config(), ConfigStatus::ok);
    EXPECT_EQ(config.link_port(), '3');
    // The IRQ byte 0xFF is sign-extended to -1. The next lines show zoomed 7 applied as 1 and the
    // view 'q' applied as 'u'.
    EXPECT_EQ(config.link_irq(), -1) << "the IRQ byte is sign-extended";
    EXPECT_EQ(DateOrder, 'D');
    EXPECT_EQ(DateSeparator, '.');
    EXPECT_EQ(zoomed, 1);
    EXPECT_EQ(active_view, 'u');
    EXPECT_EQ(current_file_stem(), "HOUSE");
    // These globals are not reset by CoreTest, so they are restored here for later tests.
    DateOrder = 'M';
    DateSeparator = '/';
}

TEST_F(Config, AStemOutsideTheDirectoryNamesNoFile) {
    // A stem with a path separator, "..", or a space is applied as no file at all.
    for (std::string_view bad : {"../../x", "..", "A B", "a/b"}) {
        config = default_config(CalendarDate{});
        config.set(cfg::fileName, bad);
        apply_config();
        EXPECT_EQ(current_file_stem(), "") << bad;
    }
}

TEST_F(Config, EventDisplayWidths) {
    struct Case {
        int d, c, description, location;
    };
    // Each result is a width between 0 and 25. As the commented rows show, a width larger than
    // fits or a negative one comes back as 25.
    const Case cases[] = {
        {4, 23, 18, 17},                                       // the defaults
        {0, 10, 9, 25},                                        // location 30 is more than fits
        {20, 20, 20, 25},                                      // location -1 is nonsense: 25
        {23, 4, 17, 18},  {35, 0, 5, 25}, {255, 255, 25, 25},  // whatever a file holds gives 0..25
        {0, 255, 25, 25},
    };
    for (const Case& k : cases) {
        set_event_display_widths(k.d, k.c);
        EXPECT_EQ(event_description_width, k.description) << k.d << "," << k.c;
        EXPECT_EQ(event_location_width, k.location) << k.d << "," << k.c;
    }
}

}  // namespace
