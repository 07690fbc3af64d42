/*
 * Tests loading, saving and recovering the timer file, a flat run of 65-byte records whose first
 * byte gives the kind, with units and events in any order. load_timer_file fills the global
 * tables, converts version-1 events and reports one of these results: loaded, converted, empty,
 * invalid or openError. save_timer_file writes units and then events, and clears file_changed only
 * when the write succeeds. timer_file_refused remembers a refused file until it loads or is saved
 * over. A separate .SAV file per stem keeps the tables of a run ended by a signal. Each test works
 * in the temporary directory of CoreTest.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/timerfile.h"
#include "core_fixture.h"

namespace {
using namespace coretest;

// Points at VNTRL.TIM in the test directory; write replaces that file with exactly the given
// bytes.
class TimerFile : public CoreTest {
  protected:
    std::string path() const { return dir.file("VNTRL.TIM"); }
    void write(std::string_view bytes) const { write_bytes(path(), bytes); }
};

// A version-1 event: level in 15..20, unit slots of two bytes from 28, freeze '9'.
EventRecord v1_event(std::string_view level15to20, std::string_view slots, char freeze) {
    // Starts from a version-2 event of house B and writes the version-1 layout over it. Bytes
    // 15..20 get the level text, padded with blanks. Bytes 28..59 get sixteen two-byte unit slots.
    // The tag is blanked, and the conversion test expects it back as "20".
    EventRecord e = event_row('B', "");
    for (std::size_t i = 0; i < 6; ++i) e[15 + i] = i < level15to20.size() ? level15to20[i] : ' ';
    for (int i = 28; i < 60; ++i) e[i] = i - 28 < int(slots.size()) ? slots[i - 28] : ' ';
    e[eventf::freeze.offset] = freeze;
    set_field(e, eventf::tag, "");
    return e;
}

// An event stored before its unit still loads. A clean load clears file_changed, asks for a
// redraw, shows nothing, and links event 0 to unit row 0 of the same house.
TEST_F(TimerFile, LoadsUnitsAndEventsOfVersion2) {
    const UnitRecord u = unit_row('A', " 1", "Hall");
    const EventRecord e = event_row('A', "Y");
    write(str(e) + str(u));  // order in the file does not matter
    file_changed = 1;
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::loaded);
    EXPECT_EQ(unit_cursor.count, 1);
    EXPECT_EQ(event_cursor.count, 1);
    EXPECT_EQ(str(unit_table[0]), str(u));
    EXPECT_EQ(str(event_table[0]), str(e));
    EXPECT_EQ(event_unit_link[0], 0);
    EXPECT_EQ(file_changed, 0);
    EXPECT_EQ(redraw, 1);
    EXPECT_TRUE(shown().empty());
}

TEST_F(TimerFile, TrailingFragmentIsIgnored) {
    // 65 + 35 = 100 bytes: one whole record and a 35-byte tail, which is dropped without a
    // message.
    write(str(unit_row('A', " 1")) + std::string(35, 'x'));  // 100 bytes
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::loaded);
    EXPECT_EQ(unit_cursor.count, 1);
    EXPECT_TRUE(shown().empty());
}

// A unit row with a blank tag gets "20" on load, yet the document is not marked changed.
TEST_F(TimerFile, UnitRowWithoutTagGetsIt) {
    UnitRecord u = unit_row('A', " 1");
    set_field(u, unitf::tag, "");
    write(str(u));
    load_timer_file("VNTRL");
    EXPECT_EQ(field(unit_table[0], unitf::tag), "20");
    EXPECT_EQ(file_changed, 0);
}

TEST_F(TimerFile, ConvertsVersion1Events) {
    // Each case gives the version-1 level, slots and freeze byte, with the version-2 level, units
    // flags and freeze byte expected from them. Slots "01" and "04" set flags 1 and 4, and "16" in
    // the last pair sets flag 16. A freeze of '9' becomes 'Y'.
    struct Case {
        const char* name;
        EventRecord v1;
        std::string level;
        std::string units;
        char freeze;
    };
    const Case cases[] = {
        {"dim 40", v1_event("D  040", "", ' '), "40%", std::string(16, ' '), ' '},
        {"dim 100", v1_event("D  140", "", ' '), "100", std::string(16, ' '), ' '},
        {"on", v1_event("ON    ", "", ' '), "ON ", std::string(16, ' '), ' '},
        {"off, frozen", v1_event("OFF   ", "", '9'), "OFF", std::string(16, ' '), 'Y'},
        {"slots 1 and 4", v1_event("ON    ", "01    04", ' '), "ON ", "Y  Y            ", ' '},
        {"slot 16", v1_event("ON    ", std::string(30, ' ') + "16", ' '), "ON ", "               Y", ' '},
    };
    for (const Case& c : cases) {
        const EventRecord r = convert_version1_event(c.v1);
        EXPECT_EQ(field(r, eventf::level), c.level) << c.name;
        EXPECT_EQ(field(r, eventf::units), c.units) << c.name;
        EXPECT_EQ(r[eventf::freeze.offset], c.freeze) << c.name;
        EXPECT_EQ(field(r, eventf::spare15), " ") << c.name;
        EXPECT_EQ(field(r, eventf::spare19), "  ") << c.name;
        EXPECT_EQ(field(r, eventf::spare28), "   ") << c.name;
        EXPECT_EQ(field(r, eventf::spare47), std::string(13, ' ')) << c.name;
        EXPECT_EQ(field(r, eventf::tag), "20") << c.name;
        // Everything else keeps its version-2 meaning.
        EXPECT_EQ(std::string(r.data(), 15), std::string(c.v1.data(), 15)) << c.name;
        EXPECT_EQ(field(r, eventf::mode), field(c.v1, eventf::mode)) << c.name;
        EXPECT_EQ(field(r, eventf::house), field(c.v1, eventf::house)) << c.name;
        EXPECT_EQ(field(r, eventf::lineEnd), "\r\n") << c.name;
    }
}

TEST_F(TimerFile, LoadingAVersion1FileSaysSoAndMarksItChanged) {
    // A version-1 event with slot 04 in house B loads as converted. The document is marked
    // changed, the conversion notice goes to the messages role, and the event links to unit B 4.
    write(str(unit_row('B', " 4")) + str(v1_event("D  040", "      04", ' ')));
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::converted);
    EXPECT_EQ(field(event_table[0], eventf::level), "40%");
    EXPECT_EQ(event_unit_link[0], 0);
    EXPECT_EQ(file_changed, 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], (Shown{" Version 1 File Converted to 2.0 Format ", roleMessages}));
}

TEST_F(TimerFile, UnknownKindEmptiesBothTables) {
    // One record of kind 'x', even after good rows, refuses the whole file. Both tables are
    // emptied, row 0 is blanked to 65 spaces, and "Invalid File" is shown as an error.
    Record bad = unit_row('A', " 2");
    bad[0] = 'x';
    write(str(unit_row('A', " 1")) + str(event_row('A', "Y")) + str(bad) + str(unit_row('A', " 3")));
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::invalid);
    EXPECT_EQ(unit_cursor.count, 0);
    EXPECT_EQ(event_cursor.count, 0);
    EXPECT_EQ(str(unit_table[0]), std::string(65, ' '));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], (Shown{"Invalid File", roleErrors}));
}

// The conversion of a version-1 event before the damaged record marked the tables
// changed; once refused, nothing of the file is held and nothing is changed, so the
// exit does not offer the empty tables for saving over it.
TEST_F(TimerFile, InvalidAfterAConversionForgetsIt) {
    Record bad = blank_record();
    write(str(v1_event("ON    ", "01", ' ')) + str(bad));
    // file_changed is set beforehand to show that the refusal clears it, together with the change
    // the conversion made.
    file_changed = 1;
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::invalid);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "Invalid File");
    EXPECT_EQ(file_changed, 0);
    EXPECT_TRUE(timer_file_refused("VNTRL"));

    // Too many rows of a kind is refused the same way.
    std::string bytes;
    // maxRows + 1 version-1 events, one more than a table holds.
    for (int i = 0; i <= maxRows; ++i) bytes += str(v1_event("ON    ", "01", ' '));
    write(bytes);
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::invalid);
    EXPECT_EQ(file_changed, 0);
}

TEST_F(TimerFile, ARefusedFileIsRememberedUntilItLoadsOrIsSaved) {
    // Once a load refuses VNTRL, timer_file_refused stays true while other files load. It turns
    // false after a save over the file, a later successful load, or removal of the file.
    Record bad = blank_record();
    write(str(unit_row('A', " 1")) + str(bad));
    write_bytes(dir.file("OTHER.TIM"), str(unit_row('B', " 1")));
    EXPECT_FALSE(timer_file_refused("VNTRL"));
    load_timer_file("VNTRL");
    EXPECT_TRUE(timer_file_refused("VNTRL"));
    load_timer_file("OTHER");
    EXPECT_TRUE(timer_file_refused("VNTRL")) << "loading another file does not make it ours";
    EXPECT_FALSE(timer_file_refused("OTHER"));
    ASSERT_TRUE(save_timer_file("VNTRL"));
    EXPECT_FALSE(timer_file_refused("VNTRL")) << "what is there now was written by us";

    write(str(bad));
    load_timer_file("VNTRL");
    EXPECT_TRUE(timer_file_refused("VNTRL"));
    write(str(unit_row('A', " 1")));  // mended by hand, then loaded again
    load_timer_file("VNTRL");
    EXPECT_FALSE(timer_file_refused("VNTRL"));
    write(str(bad));
    load_timer_file("VNTRL");
    std::filesystem::remove(path());
    EXPECT_FALSE(timer_file_refused("VNTRL")) << "nothing left to lose";
}

TEST_F(TimerFile, FullTablesLoadAndOneRowMoreIsRefused) {
    std::string bytes;
    // maxRows pairs fill both tables exactly, 255 units and 255 events.
    for (int i = 0; i < maxRows; ++i) bytes += str(unit_row('A', " 1")) + str(event_row('A', "Y"));
    write(bytes);
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::loaded);
    EXPECT_EQ(unit_cursor.count, 255);
    EXPECT_EQ(event_cursor.count, 255);

    // A marker row in workingSlot checks that the refused 256th event neither lands in it nor
    // clears it.
    unit_table[workingSlot] = unit_row('Z', " 9", "editor");
    write(bytes + str(event_row('P', "Y")));  // a 256th event
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::invalid);
    EXPECT_EQ(unit_cursor.count, 0);
    EXPECT_EQ(event_cursor.count, 0);
    EXPECT_EQ(field(unit_table[workingSlot], unitf::house), "Z") << "slot 255 is never a row";
    EXPECT_EQ(shown().back().text, "Invalid File");
}

// A missing file, a zero-byte file and a 64-byte file, one byte short of a record, all load as
// empty with no message and clear the tables.
TEST_F(TimerFile, MissingOrEmptyFileIsANewDocument) {
    set_units({unit_row('A', " 1")});
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::empty);
    EXPECT_EQ(unit_cursor.count, 0);
    write("");
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::empty);
    write(std::string(64, 'u'));
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::empty);
    EXPECT_TRUE(shown().empty());
}

// A directory, FIFO or device where the timer file should be is no document: it is
// refused as "Invalid File" (not taken for a new, empty one a download would send), and a
// save never replaces it.
TEST_F(TimerFile, OnlyARegularFileIsATimerFile) {
    // Each case makes something other than a regular file at the timer path. The load is refused
    // and remembered as refused. The save fails with "not a regular file", keeps file_changed and
    // leaves the entry where it is.
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    } cases[] = {
        {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to a fifo",
         [](const std::string& p) {
             ASSERT_EQ(::mkfifo((p + ".FIFO").c_str(), 0600), 0);
             std::filesystem::create_symlink(p + ".FIFO", p);
         }},
    };
    for (const Case& c : cases) {
        // Removes what the previous case made, including the FIFO that the link case points at.
        std::filesystem::remove_all(path());
        std::filesystem::remove(path() + ".FIFO");
        c.make(path());
        set_units({unit_row('A', " 1")});
        shown().clear();
        EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::invalid) << c.name;
        EXPECT_EQ(shown(), (std::vector<Shown>{{"Invalid File", roleErrors}})) << c.name;
        EXPECT_EQ(unit_cursor.count, 0) << c.name;
        EXPECT_TRUE(timer_file_refused("VNTRL")) << c.name;

        set_units({unit_row('A', " 1")});
        file_changed = 1;
        EXPECT_FALSE(save_timer_file("VNTRL")) << c.name;
        EXPECT_EQ(shown().back(), (Shown{"File Open Error: not a regular file", roleErrors})) << c.name;
        EXPECT_EQ(file_changed, 1) << c.name;
        EXPECT_FALSE(std::filesystem::is_regular_file(path())) << c.name;
    }
}

// A save through a link another user planted in the shared directory is refused, says
// why and keeps the changes; the file the link points to is untouched. Needs root to
// give the link to another user (chown -h nobody); skipped otherwise.
TEST_F(TimerFile, SaveRefusesALinkOfAnotherUser) {
    // Gives a link at the timer path, and then one at the .SAV path, to another owner. Both the
    // save and the recovery save refuse, the latter returning EACCES, while the link stays and its
    // target keeps its bytes.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user (chown -h nobody)";
    const std::string victim = dir.file("victim");
    write_bytes(victim, "the user's other file");
    std::filesystem::create_symlink(victim, path());
    ASSERT_EQ(::lchown(path().c_str(), 65534, 65534), 0);
    set_units({unit_row('A', " 1")});
    file_changed = 1;
    EXPECT_FALSE(save_timer_file("VNTRL"));
    EXPECT_EQ(shown().back(), (Shown{"Not Saved: Link Made by Another User", roleErrors}));
    EXPECT_EQ(file_changed, 1);
    EXPECT_EQ(read_bytes(victim), "the user's other file");
    EXPECT_TRUE(std::filesystem::is_symlink(path()));
    std::filesystem::create_symlink(victim, dir.file("VNTRL.SAV"));
    ASSERT_EQ(::lchown(dir.file("VNTRL.SAV").c_str(), 65534, 65534), 0);
    EXPECT_EQ(save_recovery_file("VNTRL"), EACCES) << "nor the emergency save through a planted link";
    EXPECT_EQ(read_bytes(victim), "the user's other file");
}

TEST_F(TimerFile, EventsChangedWhenTheFileIsNotTheLastDownloaded) {
    // events_changed is set only when the loaded stem differs from the last download file in the
    // config.
    config.set(cfg::lastDownloadFile, "HOUSE");
    events_changed = 0;
    load_timer_file("HOUSE");
    EXPECT_EQ(events_changed, 0);
    load_timer_file("VNTRL");
    EXPECT_EQ(events_changed, 1);
}

TEST_F(TimerFile, NamesAreFoundWhateverTheirCase) {
    // The stem HOUSE reaches house.tim, and saving writes back into that file instead of creating
    // HOUSE.TIM beside it.
    write_bytes(dir.file("house.tim"), str(unit_row('A', " 1")));
    EXPECT_EQ(load_timer_file("HOUSE"), TimerLoad::loaded);
    EXPECT_EQ(unit_cursor.count, 1);
    ASSERT_TRUE(save_timer_file("HOUSE"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"house.tim"}) << "no second file beside it";
}

// Two files whose names differ only in case are two documents: each stem reaches its
// own, whichever the directory lists first.
TEST_F(TimerFile, AStemReachesTheFileOfExactlyThatName) {
    // Each stem with an exact file reaches that file. "hOUSE", which matches none exactly, reaches
    // HOUSE.TIM. Saving under "house" rewrites only house.tim, and the directory still holds three
    // files.
    write_bytes(dir.file("HOUSE.TIM"), str(unit_row('A', " 1", "upper")));
    write_bytes(dir.file("house.tim"), str(unit_row('B', " 2", "lower")));
    write_bytes(dir.file("House.tim"), str(unit_row('C', " 3", "mixed")));
    struct Case {
        const char* stem;
        const char* file;
    } cases[] = {{"HOUSE", "HOUSE.TIM"}, {"house", "house.tim"}, {"House", "House.tim"}, {"hOUSE", "HOUSE.TIM"}};
    for (const Case& c : cases) {
        EXPECT_EQ(timer_file_path(c.stem), dir.file(c.file)) << c.stem;
        load_timer_file(c.stem);
        EXPECT_EQ(str(unit_table[0]), read_bytes(dir.file(c.file))) << c.stem;
    }
    set_units({unit_row('D', " 4", "saved")});
    ASSERT_TRUE(save_timer_file("house"));
    EXPECT_EQ(read_bytes(dir.file("house.tim")), str(unit_table[0]));
    EXPECT_NE(read_bytes(dir.file("HOUSE.TIM")).find("upper"), std::string::npos);
    EXPECT_EQ(dir.names().size(), 3u);
}

TEST_F(TimerFile, SaveWritesUnitsThenEventsAndRoundTrips) {
    // The tables are set events first, yet the file holds u1, e1, e2 in that order. The save
    // clears file_changed, asks for a redraw and leaves only the timer file behind. Reloading
    // gives the same rows.
    const EventRecord e1 = event_row('A', "Y"), e2 = event_row('*', " C");
    const UnitRecord u1 = unit_row('A', " 1", "Hall");
    set_events({e1, e2});
    set_units({u1});
    file_changed = 1;
    ASSERT_TRUE(save_timer_file("VNTRL"));
    EXPECT_EQ(read_bytes(path()), str(u1) + str(e1) + str(e2));
    EXPECT_EQ(file_changed, 0);
    EXPECT_EQ(redraw, 1);

    clear_tables();
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::loaded);
    EXPECT_EQ(str(event_table[1]), str(e2));
    EXPECT_EQ(dir.names().size(), 1u) << "no temporary file left";
}

TEST_F(TimerFile, SavingEmptyTablesGivesAnEmptyFile) {
    // Empty tables save as a zero-byte file, which loads back as empty with no message.
    ASSERT_TRUE(save_timer_file("VNTRL"));
    EXPECT_TRUE(std::filesystem::exists(path()));
    EXPECT_EQ(std::filesystem::file_size(path()), 0u);
    EXPECT_EQ(load_timer_file("VNTRL"), TimerLoad::empty);
    EXPECT_TRUE(shown().empty());
}

TEST_F(TimerFile, FailedSaveKeepsTheOldFileAndTheChangedFlag) {
    // Three units make 3 × 65 = 195 bytes, over the 100-byte limit. The save fails with "file too
    // large", the old bytes stay, file_changed stays 1, and the temporary file is removed.
    const std::string old = str(unit_row('A', " 1", "the old file"));
    write(old);
    set_units({unit_row('B', " 2"), unit_row('B', " 3"), unit_row('B', " 4")});
    file_changed = 1;
    {
        WriteLimit limit(100);  // the new file is 195 bytes
        EXPECT_FALSE(save_timer_file("VNTRL"));
    }
    EXPECT_EQ(read_bytes(path()), old);
    EXPECT_EQ(file_changed, 1);
    EXPECT_EQ(shown().back(), (Shown{"File Open Error: file too large", roleErrors}));
    EXPECT_EQ(dir.names().size(), 1u) << "the temporary file is removed";
}

TEST_F(TimerFile, AFailedSaveSaysWhatItRanInto) {
    // With the directory made read-only, the error names the cause. Root is skipped because it can
    // still write there.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
    write(str(unit_row('A', " 1")));
    file_changed = 1;
    std::filesystem::permissions(dir.str(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(save_timer_file("VNTRL"));
    std::filesystem::permissions(dir.str(), std::filesystem::perms::owner_all);
    EXPECT_EQ(shown().back().text, "File Open Error: permission denied");
}

TEST_F(TimerFile, SaveIntoAMissingDirectoryFails) {
    // The program directory points at a path that does not exist, so the save fails, reports the
    // missing directory and keeps file_changed.
    platform::set_program_dir(dir.file("gone"));
    file_changed = 1;
    EXPECT_FALSE(save_timer_file("VNTRL"));
    EXPECT_EQ(file_changed, 1);
    EXPECT_EQ(shown().back().text, "File Open Error: no such directory");
}

TEST_F(TimerFile, NamesThatLeaveTheDirectoryAreRefused) {
    // For each stem in the list, the load returns openError and the save fails, with one message
    // each and so two in all, and nothing is created in the directory. Letters, digits, '_' and
    // '-' pass valid_timer_stem.
    for (std::string_view stem : {"../X", "..", "", "A B", "TOOLONGNAME", "a\\b", "*", "HO?SE", "*.*"}) {
        shown().clear();
        EXPECT_EQ(load_timer_file(stem), TimerLoad::openError) << stem;
        EXPECT_FALSE(save_timer_file(stem)) << stem;
        EXPECT_EQ(shown().size(), 2u) << stem;
    }
    EXPECT_TRUE(dir.names().empty());
    EXPECT_TRUE(valid_timer_stem("VNTRL"));
    EXPECT_TRUE(valid_timer_stem("A_1-2"));
}

// ---- the recovery file of a run ended by a signal ----

TEST_F(TimerFile, RecoveryFileRoundTripsBesideTheTimerFile) {
    // The recovery save goes to VNTRL.SAV and leaves the timer file alone. Reading it back gives
    // the unit bytes and then the event bytes. Recovering those bytes fills the tables and sets
    // both change flags, and the .SAV file stays.
    write(str(unit_row('A', " 1", "on disk")));
    set_units({unit_row('B', " 2", "changed")});
    set_events({event_row('B', " Y")});
    ASSERT_EQ(save_recovery_file("VNTRL"), 0);
    EXPECT_EQ(recovery_file_path("VNTRL"), dir.file("VNTRL.SAV"));
    EXPECT_EQ(read_bytes(path()), str(unit_row('A', " 1", "on disk"))) << "never over the timer file";
    const auto records = read_recovery_file("VNTRL");
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(*records, str(unit_table[0]) + str(event_table[0]));

    clear_tables();
    file_changed = events_changed = 0;
    recover_timer_records("VNTRL", *records);
    EXPECT_EQ(unit_cursor.count, 1);
    EXPECT_EQ(event_cursor.count, 1);
    EXPECT_EQ(event_unit_link[0], 0);
    EXPECT_EQ(file_changed, 1) << "a changed document, not the file on disk";
    EXPECT_EQ(events_changed, 1);

    EXPECT_TRUE(std::filesystem::exists(dir.file("VNTRL.SAV")));
}

// The recovery file stays while the recovered changes are only in the tables. Once they
// are saved (under any name) or given up (File Exit without saving, a load that replaces
// them), it goes: a run ended later by a signal must not leave it to be offered again as
// unsaved changes, over a timer file saved since.
TEST_F(TimerFile, RecoveryFileGoesOnceTheRecoveredChangesAreSavedOrGivenUp) {
    // Each case recovers and then either saves, discards or loads another file, and each must
    // remove VNTRL.SAV. A new recovery save followed by discard_recovered_file, with nothing
    // recovered since, must keep the new .SAV.
    write(str(unit_row('A', " 1", "on disk")));
    struct Case {
        const char* name;
        void (*then)();
    } cases[] = {
        {"saved under its stem", [] { ASSERT_TRUE(save_timer_file("VNTRL")); }},
        {"saved under another stem", [] { ASSERT_TRUE(save_timer_file("OTHER")); }},
        {"given up", [] { discard_recovered_file(); }},
        {"replaced by a load", [] { load_timer_file("OTHER"); }},
    };
    for (const Case& c : cases) {
        set_units({unit_row('B', " 2", "changed")});
        ASSERT_EQ(save_recovery_file("VNTRL"), 0);
        recover_timer_records("VNTRL", *read_recovery_file("VNTRL"));
        c.then();
        EXPECT_FALSE(std::filesystem::exists(dir.file("VNTRL.SAV"))) << c.name;
        // Nothing recovered is left to take a later recovery file with it.
        ASSERT_EQ(save_recovery_file("VNTRL"), 0);
        discard_recovered_file();
        EXPECT_TRUE(std::filesystem::exists(dir.file("VNTRL.SAV"))) << c.name;
        std::filesystem::remove(dir.file("VNTRL.SAV"));
    }
}

// HOUSE.TIM and house.tim are two documents, and so are their recovery files: the
// changes kept for one are neither offered for the other nor overwritten by its.
TEST_F(TimerFile, EachStemHasItsOwnRecoveryFile) {
    // house.SAV already holds changes, and HOUSE has none to offer. A recovery save for HOUSE
    // writes HOUSE.SAV and leaves house.SAV byte for byte as it was.
    write_bytes(dir.file("HOUSE.TIM"), str(unit_row('A', " 1", "upper")));
    write_bytes(dir.file("house.tim"), str(unit_row('B', " 2", "lower")));
    const std::string lowerKept = str(unit_row('B', " 3", "lower kept"));
    write_bytes(dir.file("house.SAV"), lowerKept);
    EXPECT_EQ(recovery_file_path("house"), dir.file("house.SAV"));
    EXPECT_EQ(recovery_file_path("HOUSE"), dir.file("HOUSE.SAV"));
    EXPECT_FALSE(read_recovery_file("HOUSE").has_value());
    set_units({unit_row('A', " 4", "upper changed")});
    ASSERT_EQ(save_recovery_file("HOUSE"), 0);
    EXPECT_EQ(read_bytes(dir.file("house.SAV")), lowerKept);
    EXPECT_EQ(read_bytes(dir.file("HOUSE.SAV")), str(unit_table[0]));
    EXPECT_EQ(read_recovery_file("house"), lowerKept);
}

TEST_F(TimerFile, OnlyARecoveryFileThatLoadsWholeIsOffered) {
    // read_recovery_file offers the file only if it would load whole. No file, an empty one, a
    // short one, one with an unknown record and one with a 256th unit are all turned down. The
    // last case is offered without its 2-byte fragment, 2 × 65 = 130 bytes.
    Record bad = blank_record();
    std::string full;
    for (int i = 0; i <= maxRows; ++i) full += str(unit_row('A', " 1"));
    struct Case {
        const char* name;
        std::string bytes;
        bool offered;
    } cases[] = {
        {"none", "", false},
        {"empty", "", false},
        {"shorter than a record", std::string(64, 'u'), false},
        {"an unknown record", str(unit_row('A', " 1")) + str(bad), false},
        {"a 256th unit", full, false},
        {"units and events with a fragment", str(unit_row('A', " 1")) + str(event_row('A', "Y")) + "xx", true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.file("VNTRL.SAV"));
        if (std::string_view(c.name) != "none") write_bytes(dir.file("VNTRL.SAV"), c.bytes);
        EXPECT_EQ(read_recovery_file("VNTRL").has_value(), c.offered) << c.name;
    }
    EXPECT_EQ(read_recovery_file("VNTRL")->size(), 2 * recordSize);
    // "*" is not a usable stem, so the path falls back to VNTRL.SAV.
    EXPECT_EQ(recovery_file_path("*"), dir.file("VNTRL.SAV")) << "no usable stem: the default one";
    discard_recovery_file("VNTRL");
    EXPECT_FALSE(std::filesystem::exists(dir.file("VNTRL.SAV")));
}

// A recovery file is offered only when it is a regular file of the user's own, named
// directly: a link (even to the user's own file), a FIFO, or a file someone else put
// in a shared directory puts nobody's changes into the tables. Declining removes the
// name, never what a link points to.
TEST_F(TimerFile, OnlyTheUsersOwnRecoveryFileIsOffered) {
    // A link to a file, a FIFO and a file owned by another user are never offered. Discarding
    // removes the link itself and leaves the file it points to unchanged.
    const std::string records = str(unit_row('A', " 1", "kept"));
    const std::string sav = dir.file("VNTRL.SAV");
    write_bytes(dir.file("elsewhere"), records);
    std::filesystem::create_symlink(dir.file("elsewhere"), sav);
    EXPECT_FALSE(read_recovery_file("VNTRL").has_value()) << "a link";
    discard_recovery_file("VNTRL");
    EXPECT_FALSE(std::filesystem::is_symlink(sav)) << "declining removes the link";
    EXPECT_EQ(read_bytes(dir.file("elsewhere")), records) << "and never its target";

    ASSERT_EQ(::mkfifo(sav.c_str(), 0600), 0);
    EXPECT_FALSE(read_recovery_file("VNTRL").has_value()) << "a FIFO";
    std::filesystem::remove(sav);

    write_bytes(sav, records);
    EXPECT_EQ(read_recovery_file("VNTRL"), records) << "the user's own";
    if (::geteuid() != 0) return;  // a file of another user takes root to make
    ASSERT_EQ(::chown(sav.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(read_recovery_file("VNTRL").has_value()) << "another user's";
}

}  // namespace

namespace {
using namespace coretest;

// Copies a named file from the VANTOREL_FIXTURES directory into the test directory.
class TimerFixtures : public CoreTest {
  protected:
    void copy(std::string_view name) {
        std::filesystem::copy_file(std::string(VANTOREL_FIXTURES) + "/" + std::string(name), dir.file(name));
    }
};

// DEMO loads 5 units and 5 events. Event 0 links to unit 2, event 3 to group row 4, and event 4,
// which names three units, to -1; event 4 is also dated. V1 converts to 3 events and sets
// file_changed. After a save it reloads as plain loaded, without conversion.
TEST_F(TimerFixtures, DemoAndVersion1FilesLoad) {
    copy("DEMO.TIM");
    copy("V1.TIM");
    EXPECT_EQ(load_timer_file("DEMO"), TimerLoad::loaded);
    EXPECT_EQ(unit_cursor.count, 5);
    EXPECT_EQ(event_cursor.count, 5);
    EXPECT_EQ(event_unit_link[0], 2) << "porch light, B 5";
    EXPECT_EQ(event_unit_link[3], 4) << "group L";
    EXPECT_EQ(event_unit_link[4], -1) << "three units";
    EXPECT_TRUE(is_dated(event_table[4]));

    EXPECT_EQ(load_timer_file("V1"), TimerLoad::converted);
    EXPECT_EQ(file_changed, 1);
    ASSERT_EQ(event_cursor.count, 3);
    EXPECT_EQ(field(event_table[0], eventf::level), "60%");
    EXPECT_EQ(field(event_table[1], eventf::units), "Y  Y            ");
    EXPECT_EQ(event_table[1][60], 'Y');
    EXPECT_EQ(field(event_table[2], eventf::level), "100");
    EXPECT_EQ(field(unit_table[0], unitf::tag), "20");
    EXPECT_EQ(event_unit_link[0], 0);
    // Saving writes version 2, which then loads without a conversion.
    ASSERT_TRUE(save_timer_file("V1"));
    EXPECT_EQ(load_timer_file("V1"), TimerLoad::loaded);
    EXPECT_EQ(file_changed, 0);
}

}  // namespace
