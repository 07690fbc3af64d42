// The main screen on the headless console: its layout, the menu tree and the codes it
// yields, the key hook, the File flows, dispatch, and the way out through File Exit.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/filecmds.h"
#include "core/mainbar.h"
#include "core/mainscreen.h"
#include "core/panes.h"
#include "core/startup.h"
#include "core/timerfile.h"
#include "core_fixture.h"
#include "cp290/clockset.h"
#include "cp290/serial.h"
#include "platform/console.h"
#include "platform/filelock.h"
#include "support/headless.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/menu.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {
using namespace coretest;

class MainScreen : public CoreTest {
  protected:
    Headless h;
    void SetUp() override {
        CoreTest::SetUp();
        h.clock.set(platform::DateTime{2026, 12, 10, 4, 4, 15, 30, 0});
        unit_cursor.window = event_cursor.window = nullptr;
        unit_cursor.top = unit_cursor.current = event_cursor.top = event_cursor.current = 0;
        transfer_mode = 1;  // no interface here; the transfer paths have their own tests
        set_today();
        command_code.fill(0);
        main_idle = 0;
        main_hot_slot = editor_hot_slot = -1;
        timer_file_first_time = false;
        exit_status = 0;
        set_choose_entries();
    }
    void TearDown() override {
        unit_cursor.window = event_cursor.window = nullptr;
        unit_cursor.top = unit_cursor.current = event_cursor.top = event_cursor.current = 0;
        main_hot_slot = editor_hot_slot = -1;
        active_view = 'u';
        set_choose_entries();
        CoreTest::TearDown();
    }
    // Every scripted key was read (not merely moved to the key queue).
    bool allRead() const { return h.scriptDone() && !platform::keywaiting(); }
    // Runs the menu bar as the main loop does, with the hook installed.
    std::string run_menu() {
        keyhook = main_key_hook;
        main_idle = 1;
        command_code.fill(0);
        wnselect(nullptr);
        menu(main_menu, command_code.data());
        main_idle = 0;
        return command_code.data();
    }
    void write_timer(std::string_view stem, std::initializer_list<Record> rows) {
        std::string bytes;
        for (const Record& r : rows) bytes += str(r);
        write_bytes(dir.file(std::string(stem) + ".TIM"), bytes);
    }
};

// What the screen showed when a marker key arrived: a hook that answers F9 with the
// screen's text and Esc, so that open pull-downs can be read before they close.
std::vector<std::string>* snapshots = nullptr;
Headless* snapshotScreen = nullptr;
KeyCode snapshot_hook(KeyCode key) {
    if (key == keyF9) {
        snapshots->push_back(snapshotScreen->dump());
        return keyEsc;
    }
    return main_key_hook(key);
}

// Every F9 from here on stores h's screen in shots.
void snapshot_into(std::vector<std::string>& shots, Headless& h) {
    snapshots = &shots;
    snapshotScreen = &h;
    keyhook = snapshot_hook;
}

TEST_F(MainScreen, FrameTitleLineAndColours) {
    config.set(cfg::fileName, "HOUSE");
    config.set(cfg::baseHouse, std::uint8_t('C'));
    draw_main_screen();
    draw_title_fields();
    EXPECT_EQ(
        h.row(1), " ╔" + [] {
            std::string s;
            for (int i = 0; i < 76; ++i) s += "═";
            return s;
        }() + "╗ ");
    EXPECT_EQ(h.ch(2, 3), 0xCC);
    EXPECT_EQ(h.ch(79, 3), 0xB9);
    EXPECT_EQ(h.ch(2, 5), 0xCC);
    EXPECT_EQ(h.ch(79, 5), 0xB9);
    EXPECT_EQ(h.ch(40, 3), 0xCD);
    EXPECT_EQ(h.ch(40, 25), 0xCD);
    EXPECT_EQ(h.text(3, 2, 20), " Vantorel by Koblent");
    EXPECT_EQ(h.text(32, 2, 5), "File:");
    EXPECT_EQ(h.text(38, 2, 8), "HOUSE   ");
    EXPECT_EQ(h.text(50, 2, 5), "Base:");
    EXPECT_EQ(h.text(56, 2, 1), "C");
    EXPECT_EQ(h.text(60, 2, 9), "Thursday ");
    EXPECT_EQ(h.attr(4, 2), Palette[roleTitles]);
    EXPECT_EQ(h.attr(32, 2), Palette[roleLabels]);
    EXPECT_EQ(h.attr(38, 2), Palette[roleFields]);
    EXPECT_EQ(h.attr(56, 2), Palette[roleFields]);
    EXPECT_EQ(h.attr(2, 1), Palette[roleMainBorders]);
    EXPECT_EQ(h.attr(40, 3), Palette[roleMainBorders]);
    EXPECT_EQ(h.attr(40, 10), Palette[roleBackground]);
    EXPECT_EQ(box3d, 1);

    // The clock appears with the first idle call of the hook.
    main_idle = 1;
    main_key_hook(0);
    EXPECT_EQ(h.text(70, 2, 8), "04:15 AM");
    EXPECT_EQ(h.attr(70, 2), Palette[roleFields]);
}

TEST_F(MainScreen, TheClockIsRedrawnEveryNinetyTicks) {
    draw_main_screen();
    main_idle = 1;
    main_key_hook(0);
    EXPECT_EQ(h.text(70, 2, 8), "04:15 AM");
    h.clock.set(platform::DateTime{2026, 12, 10, 4, 16, 16, 0, 0});
    h.clock.advance_ms(4000);  // under 90 ticks: the old time stays
    main_key_hook(0);
    EXPECT_EQ(h.text(70, 2, 8), "04:15 AM");
    h.clock.advance_ms(1200);
    main_key_hook(0);
    EXPECT_EQ(h.text(70, 2, 8), "04:16 PM");
    main_idle = 0;  // not while a command runs
    h.clock.set(platform::DateTime{2026, 12, 10, 4, 17, 0, 0, 0});
    h.clock.advance_ms(10000);
    main_key_hook(0);
    EXPECT_EQ(h.text(70, 2, 8), "04:16 PM");
}

TEST_F(MainScreen, EveryPullDownShowsItsEntries) {
    draw_main_screen();
    std::vector<std::string> shots;
    snapshots = &shots;
    snapshotScreen = &h;
    struct Case {
        std::vector<KeyCode> keys;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {{'F'}, {"Load    ", "Save   Alt-F2", "Print   ", "Download", "Upload ", "Info   ", "Exit   Alt-X"}},
        {{'F', 'P'}, {" Print All ", " Print Units ", " Print Events"}},
        {{'W'}, {"Switch    F6", "Zoom      F5"}},
        {{'C'}, {"Select", "Clear All"}},
        {{'I'}, {"On    ", "Off   ", "Dim   "}},
        {{'U'},
         {"Insert        Alt-N", "Copy Events", "Move          Alt-M", "Delete        Alt-D", "Purge Old Events",
          "Edit          F10"}},
        {{'S'},
         {"Time Set ", "Base Set ", "Location Set", "Comm Port ", "Printer Setup", "Video Options", "Event Display",
          "Show Setup"}},
    };
    for (const Case& c : cases) {
        shots.clear();
        for (KeyCode k : c.keys) h.key(k);
        // F9 closes the deepest pull-down; one Esc for each level above it.
        h.key(keyF9);
        for (std::size_t i = 0; i < c.keys.size(); ++i) h.key(keyEsc);
        keyhook = snapshot_hook;
        main_idle = 1;
        command_code.fill(0);
        EXPECT_EQ(menu(main_menu, command_code.data()), 0);
        ASSERT_EQ(shots.size(), 1u) << char(c.keys[0]);
        for (const std::string& e : c.entries)
            EXPECT_NE(shots[0].find("║" + e), std::string::npos) << e << "\n" << shots[0];
        EXPECT_TRUE(allRead());
    }
    // The bar itself.
    shots.clear();
    h.keys({keyF9});
    keyhook = snapshot_hook;
    command_code.fill(0);
    menu(main_menu, command_code.data());
    ASSERT_EQ(shots.size(), 1u);
    const std::string bar = shots[0].substr(shots[0].find("\n", shots[0].find("\n", shots[0].find("\n") + 1) + 1) + 1);
    EXPECT_EQ(bar.substr(0, bar.find('\n')),
              " ║  File    Window    Choose    Instant    Update    Setup    Help    About   ║ ");
}

TEST_F(MainScreen, ChooseOffersThePairOfTheActivePane) {
    draw_main_screen();
    std::vector<std::string> shots;
    snapshots = &shots;
    snapshotScreen = &h;
    for (char view : {'e', 'u'}) {
        active_view = view;
        set_choose_entries();
        h.keys({'C', keyF9, keyEsc});
        keyhook = snapshot_hook;
        command_code.fill(0);
        menu(main_menu, command_code.data());
    }
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_NE(shots[0].find("║Freeze"), std::string::npos);
    EXPECT_NE(shots[0].find("║Un-Freeze"), std::string::npos);
    EXPECT_EQ(shots[0].find("Select"), std::string::npos);
    EXPECT_NE(shots[1].find("║Select"), std::string::npos);
    EXPECT_NE(shots[1].find("║Clear All"), std::string::npos);
}

TEST_F(MainScreen, MenuPathsAndHotKeysGiveTheirCodes) {
    draw_main_screen();
    struct Case {
        std::vector<KeyCode> keys;
        std::string code;
    };
    const Case cases[] = {
        {{'f', 'l'}, "FL"},
        {{'f', 's'}, "FS"},
        {{'f', 'p', 'p'}, "FPP"},
        {{'f', 'p', 'u'}, "FPU"},
        {{'f', 'p', 'e'}, "FPE"},
        {{'f', 'd'}, "FD"},
        {{'f', 'u'}, "FU"},
        {{'f', 'i'}, "FI"},
        {{'f', 'e'}, "FE"},
        {{'w', 's'}, "WS"},
        {{'w', 'z'}, "WZ"},
        {{'c', 's'}, "CS"},
        {{'c', 'c'}, "CC"},
        {{'i', 'o'}, "IO"},
        {{'i', 'f'}, "IF"},
        {{'i', 'd'}, "ID"},
        {{'u', 'i'}, "UI"},
        {{'u', 'c'}, "UC"},
        {{'u', 'm'}, "UM"},
        {{'u', 'd'}, "UD"},
        {{'u', 'p'}, "UP"},
        {{'u', 'e'}, "UE"},
        {{'s', 't'}, "ST"},
        {{'s', 'b'}, "SB"},
        {{'s', 'l'}, "SL"},
        {{'s', 'c'}, "SC"},
        {{'s', 'p'}, "SP"},
        {{'s', 'v'}, "SV"},
        {{'s', 'e'}, "SE"},
        {{'s', 's'}, "SS"},
        {{'h'}, "H"},
        {{'a'}, "A"},
        {{keyF5}, "WZ"},
        {{keyF6}, "WS"},
        {{keyF10}, "UE"},
        {{altkey('N')}, "UI"},
        {{altkey('D')}, "UD"},
        {{altkey('M')}, "UM"},
        {{altkey('X')}, "FE"},
        // Alt-X with the Window pull-down open leaves every level at once.
        {{'w', altkey('X')}, "FE"},
        {{keyEsc}, ""},
    };
    for (const Case& c : cases) {
        for (KeyCode k : c.keys) h.key(k);
        EXPECT_EQ(run_menu(), c.code) << c.code;
        ASSERT_TRUE(allRead()) << c.code;
    }
    active_view = 'e';
    set_choose_entries();
    h.keys({'c', 'f'});
    EXPECT_EQ(run_menu(), "CF");
    h.keys({'c', 'u'});
    EXPECT_EQ(run_menu(), "CU");
}

TEST_F(MainScreen, ThePaneHasTheKeysAgainOnceAPullDownIsClosed) {
    set_units({unit_row('A', " 1"), unit_row('A', " 2"), unit_row('A', " 3"), unit_row('A', " 4")});
    draw_main_screen();
    draw_units_pane();
    draw_events_pane();
    active_view = 'u';
    // The File pull-down opened and closed with Esc: the bar no longer has a letter
    // chosen, so both Down keys move the units pane.
    h.keys({'f', keyEsc, keyDown, keyDown, keyEsc});
    EXPECT_EQ(run_menu(), "");
    EXPECT_TRUE(allRead());
    EXPECT_EQ(unit_cursor.current, 2);
}

TEST_F(MainScreen, HelpTopics) {
    struct Case {
        const char* code;
        char view;
        const char* topic;
    };
    const Case cases[] = {{"", 'u', "NDX"},  {"F", 'u', "F"},   {"FE", 'u', "FE"}, {"FPA", 'u', "FP"},
                          {"UE", 'u', "UU"}, {"UE", 'e', "UV"}, {"SL", 'e', "SL"}};
    for (const Case& c : cases) {
        active_view = c.view;
        EXPECT_EQ(help_topic(c.code), c.topic) << c.code;
    }
}

TEST_F(MainScreen, HookKeysThatAreConsumedOrTranslated) {
    draw_main_screen();
    main_idle = 1;
    EXPECT_EQ(main_key_hook(mouseRightClick), keyF4);
    EXPECT_EQ(main_key_hook('x'), 'x');

    // Alt-R: the memory message, gone with any key.
    h.key('q');
    EXPECT_EQ(main_key_hook(altkey('R')), 0);
    EXPECT_TRUE(allRead());

    // Hot keys turn into commands only while the bar waits.
    main_idle = 0;
    EXPECT_EQ(main_key_hook(keyF5), keyF5);
    EXPECT_EQ(command_code[0], 0);
    main_idle = 1;
    EXPECT_EQ(main_key_hook(keyF5), keyLeaveMenu);
    EXPECT_STREQ(command_code.data(), "WZ");
}

TEST_F(MainScreen, MemoryFigure) {
    EXPECT_GT(memory_available(), 0);
    EXPECT_EQ(memory_text(123456), "Memory Available = 123456");
    EXPECT_EQ(memory_text(4096), "Memory Available =   4096");
    EXPECT_EQ(memory_text(std::int64_t(8) << 30), "Memory Available = 999999");
}

TEST_F(MainScreen, WindowCommandsSwitchAndZoomAndOtherCommandsChangeNothing) {
    draw_main_screen();
    active_view = 'u';
    zoomed = 0;
    dispatch_command("WS");
    EXPECT_EQ(active_view, 'e');
    EXPECT_EQ(redraw, 1);
    dispatch_command("WS");
    EXPECT_EQ(active_view, 'u');
    dispatch_command("WZ");
    EXPECT_EQ(zoomed, 1);
    dispatch_command("WZ");
    EXPECT_EQ(zoomed, 0);
    redraw = 0;
    dispatch_command("");
    dispatch_command("QQ");
    EXPECT_EQ(redraw, 0);

    set_units({unit_row('A', " 1")});
    EXPECT_EQ(file_changed, 0);
    // F10 on "<End>" opens nothing.
    unit_cursor.current = unit_cursor.count;
    dispatch_command("UE");
    EXPECT_TRUE(allRead());
}

TEST_F(MainScreen, AboutBoxClosesOnItsKeys) {
    draw_main_screen();
    std::vector<std::string> shots;
    snapshot_into(shots, h);
    // F9 answers Esc, which closes it: the screen shows the box while it waits.
    h.key(keyF9);
    about_box();
    ASSERT_EQ(shots.size(), 1u);
    for (const char* line : {"Vantorel by Koblent", "Version 2.0", "for use with the",
                             "X-10 Model CP290 Computer Interface", "- - -", "Continue"})
        EXPECT_NE(shots[0].find(line), std::string::npos) << line;
    EXPECT_EQ(wncount(), 0);
    keyhook = nullptr;
    for (KeyCode k : {KeyCode('c'), KeyCode('C'), keyEnter, keyEsc}) {
        h.key(k);
        about_box();
        EXPECT_TRUE(allRead()) << k;
        EXPECT_EQ(wncount(), 0);
    }
    // Other keys leave it open.
    h.keys({'x', keyDown, 'c'});
    about_box();
    EXPECT_TRUE(allRead());
}

// ---- File Load and File Save ----

TEST_F(MainScreen, FirstLoadTakesTheConfiguredFileWithoutAsking) {
    write_timer("HOUSE", {unit_row('A', " 1"), event_row('A', "Y")});
    config.set(cfg::fileName, "HOUSE");
    timer_file_first_time = true;
    file_load();
    EXPECT_TRUE(allRead());
    EXPECT_EQ(unit_cursor.count, 1);
    EXPECT_EQ(event_cursor.count, 1);
    EXPECT_FALSE(timer_file_first_time);
    EXPECT_EQ(wncount(), 0);

    // The next load asks, starting from eight asterisks: Esc keeps everything.
    std::vector<std::string> shots;
    snapshot_into(shots, h);
    h.key(keyF9);
    file_load();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0].find("File to Load: ********"), std::string::npos) << shots[0];
    EXPECT_EQ(current_file_stem(), "HOUSE");
    EXPECT_EQ(unit_cursor.count, 1);
}

TEST_F(MainScreen, FirstLoadWithoutANameAsks) {
    write_timer("HOUSE", {unit_row('A', " 1")});
    config.set(cfg::fileName, "");
    timer_file_first_time = true;
    h.keys({keyEnter, keyEnter});  // the prompt's eight asterisks, then the list's first file
    file_load();
    EXPECT_TRUE(allRead());
    EXPECT_EQ(current_file_stem(), "HOUSE");
    EXPECT_EQ(unit_cursor.count, 1);
}

TEST_F(MainScreen, LoadThroughThePicker) {
    write_timer("ALPHA", {unit_row('A', " 1")});
    write_timer("BETA", {unit_row('B', " 1"), unit_row('B', " 2")});
    config.set(cfg::fileName, "ALPHA");
    config.set(cfg::lastDownloadFile, "BETA");
    events_changed = 0;
    // Enter on the prompt, Down to BETA in the list, Enter.
    h.keys({keyEnter, keyDown, keyEnter});
    file_load();
    EXPECT_TRUE(allRead());
    EXPECT_EQ(current_file_stem(), "BETA");
    EXPECT_EQ(unit_cursor.count, 2);
    EXPECT_EQ(events_changed, 1) << "another document's events are not in the interface";
    EXPECT_EQ(file_changed, 0);
    EXPECT_EQ(wncount(), 0);

    // Esc in the list cancels.
    h.keys({keyEnter, keyEsc});
    file_load();
    EXPECT_EQ(current_file_stem(), "BETA");

    // A typed name goes straight through, in upper case.
    h.keys({keyCtrlY, 'a', 'l', 'p', 'h', 'a', keyEnter});
    file_load();
    EXPECT_TRUE(allRead());
    EXPECT_EQ(current_file_stem(), "ALPHA");
    EXPECT_EQ(unit_cursor.count, 1);
}

TEST_F(MainScreen, PickingFromAnotherDirectoryUsesTheProgramDirectory) {
    std::filesystem::create_directory(dir.file("SUB"));
    write_bytes(dir.file("SUB/HOUSE.TIM"), str(unit_row('C', " 3")));
    write_timer("HOUSE", {unit_row('A', " 1"), unit_row('A', " 2")});
    config.set(cfg::fileName, "X");
    h.key(keyCtrlY);
    h.text("sub/*");
    h.keys({keyEnter, keyEnter});
    file_load();
    EXPECT_TRUE(allRead());
    EXPECT_EQ(current_file_stem(), "HOUSE");
    EXPECT_EQ(unit_cursor.count, 2) << "the program directory's HOUSE.TIM";
}

// HOUSE.TIM and house.tim are two documents: the one picked from the list is the one
// loaded and saved, under the name it has on disk. A name the user types is upper case.
TEST_F(MainScreen, APickedFileIsTheFileThatWasPicked) {
    write_bytes(dir.file("HOUSE.TIM"), str(unit_row('A', " 1", "upper")));
    write_bytes(dir.file("house.tim"), str(unit_row('B', " 2", "lower")) + str(unit_row('B', " 3")));
    config.set(cfg::fileName, "X");
    // The list sorts by bytes: HOUSE before house.
    h.keys({keyEnter, keyDown, keyEnter});
    file_load();
    EXPECT_TRUE(allRead());
    EXPECT_EQ(current_file_stem(), "house");
    ASSERT_EQ(unit_cursor.count, 2);
    EXPECT_EQ(field(unit_table[0], unitf::location).substr(0, 5), "lower");

    // Saved under the name offered, unchanged: the same file.
    set_units({unit_row('C', " 4", "saved")});
    h.key(keyEnter);
    ASSERT_TRUE(file_save());
    EXPECT_EQ(read_bytes(dir.file("house.tim")), str(unit_table[0]));
    EXPECT_EQ(read_bytes(dir.file("HOUSE.TIM")), str(unit_row('A', " 1", "upper")));

    // At the next start the configured stem finds it again without asking.
    timer_file_first_time = true;
    file_load();
    EXPECT_TRUE(allRead());
    EXPECT_EQ(field(unit_table[0], unitf::location).substr(0, 5), "saved");

    // Typed: upper case, HOUSE.TIM.
    h.keys({keyCtrlY, 'h', 'o', 'u', 's', 'e', keyEnter});
    file_load();
    EXPECT_TRUE(allRead());
    EXPECT_EQ(current_file_stem(), "HOUSE");
    EXPECT_EQ(field(unit_table[0], unitf::location).substr(0, 5), "upper");
}

// A stem from VNTRL.CFG with wildcards would make the first load a directory search:
// like the other stems that name no file, it is no stem, and start-up asks.
TEST_F(MainScreen, AWildcardStemFromTheConfigurationIsAskedFor) {
    write_timer("HOUSE", {unit_row('A', " 1")});
    for (const char* stem : {"HO*", "H?USE", "*"}) {
        config.set(cfg::fileName, stem);
        apply_config();
        timer_file_first_time = true;
        std::vector<std::string> shots;
        snapshot_into(shots, h);
        h.key(keyF9);  // Esc in the prompt
        file_load();
        ASSERT_EQ(shots.size(), 1u) << stem;
        EXPECT_NE(shots[0].find("File to Load: ********"), std::string::npos) << stem << "\n" << shots[0];
        EXPECT_EQ(unit_cursor.count, 0) << stem;
        EXPECT_TRUE(allRead()) << stem;
    }
}

TEST_F(MainScreen, NothingUsableChosenCancels) {
    write_timer("ALPHA", {unit_row('A', " 1")});
    config.set(cfg::fileName, "ALPHA");
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
    };
    const Case cases[] = {
        {"Esc in the prompt", {keyEsc}},
        {"no file matches", {keyCtrlY, 'Z', '*', keyEnter}},
        {"the END line", {keyEnter, keyEnd, keyEnter}},
        {"a name no file can have", {keyCtrlY, 'A', ' ', 'B', keyEnter}},
    };
    for (const Case& c : cases) {
        events_changed = 0;
        for (KeyCode k : c.keys) h.key(k);
        EXPECT_FALSE(choose_timer_file(loadPrompt, true)) << c.name;
        EXPECT_TRUE(allRead()) << c.name;
        EXPECT_EQ(current_file_stem(), "ALPHA") << c.name;
        EXPECT_EQ(events_changed, 0) << c.name;
        EXPECT_EQ(wncount(), 0) << c.name;
    }
}

TEST_F(MainScreen, SaveAsksWithTheCurrentName) {
    config.set(cfg::fileName, "HOUSE");
    set_units({unit_row('A', " 1")});
    file_changed = 1;
    std::vector<std::string> shots;
    snapshot_into(shots, h);
    h.key(keyF9);
    EXPECT_FALSE(file_save());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0].find("Save File To: HOUSE"), std::string::npos) << shots[0];
    EXPECT_FALSE(std::filesystem::exists(dir.file("HOUSE.TIM")));

    keyhook = nullptr;
    h.key(keyEnter);
    EXPECT_TRUE(file_save());
    EXPECT_EQ(read_bytes(dir.file("HOUSE.TIM")), str(unit_table[0]));
    EXPECT_EQ(file_changed, 0);

    h.keys({keyCtrlY, 'n', 'e', 'w', keyEnter});
    EXPECT_TRUE(file_save());
    EXPECT_EQ(current_file_stem(), "NEW");
    EXPECT_TRUE(std::filesystem::exists(dir.file("NEW.TIM")));
}

TEST_F(MainScreen, AltF2SavesAtOnceAndShowsTheName) {
    draw_main_screen();
    config.set(cfg::fileName, "HOUSE");
    set_units({unit_row('A', " 1")});
    file_changed = 1;
    h.keys({keyCtrlY, 'o', 't', 'h', 'e', 'r', keyEnter});
    main_idle = 0;  // also while the record editor runs
    EXPECT_EQ(main_key_hook(keyAltF2), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("OTHER.TIM")));
    EXPECT_EQ(h.text(38, 2, 8), "OTHER   ");
}

TEST_F(MainScreen, LoadOffersToSaveAChangedFileFirst) {
    write_timer("OTHER", {unit_row('B', " 1"), unit_row('B', " 2")});
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;  // the question, then the save prompt, then the load prompt
        bool loaded, saved;
        bool saveFails = false;
    };
    const Case cases[] = {
        {"cancel", {'c'}, false, false},
        {"Esc", {keyEsc}, false, false},
        {"no", {'n', keyCtrlY, 'o', 't', 'h', 'e', 'r', keyEnter}, true, false},
        {"yes", {'y', keyEnter, keyCtrlY, 'o', 't', 'h', 'e', 'r', keyEnter}, true, true},
        {"Esc in the save prompt", {'y', keyEsc}, false, false},
        {"a save that fails", {'y', keyEnter}, false, false, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir.file("VNTRL.TIM"));
        if (c.saveFails) std::filesystem::create_directory(dir.file("VNTRL.TIM"));
        config.set(cfg::fileName, "VNTRL");
        set_units({unit_row('A', " 1", "unsaved")});
        file_changed = 1;
        for (KeyCode k : c.keys) h.key(k);
        dispatch_command("FL");
        EXPECT_TRUE(allRead()) << c.name;
        EXPECT_EQ(current_file_stem(), c.loaded ? "OTHER" : "VNTRL") << c.name;
        EXPECT_EQ(unit_cursor.count, c.loaded ? 2 : 1) << c.name;
        EXPECT_EQ(std::filesystem::is_regular_file(dir.file("VNTRL.TIM")), c.saved) << c.name;
        if (c.saved) {
            EXPECT_NE(read_bytes(dir.file("VNTRL.TIM")).find("unsaved"), std::string::npos);
        }
        EXPECT_EQ(wncount(), 0) << c.name;
    }
    // Nothing changed: no question, straight to the prompt.
    file_changed = 0;
    h.keys({keyCtrlY, 'v', 'n', 't', 'r', 'l', keyEnter});
    dispatch_command("FL");
    EXPECT_TRUE(allRead());
    EXPECT_EQ(current_file_stem(), "VNTRL");
}

// A file refused as "Invalid File" leaves the document unchanged: the exit asks nothing
// about it, and a save over it must be confirmed (No first: Enter keeps the file).
TEST_F(MainScreen, AnInvalidFileIsNotReplacedUnasked) {
    Record bad = blank_record();
    Record v1 = event_row('A', "Y");
    v1[61] = v1[62] = ' ';  // a version-1 event: converted before the damage is met
    const std::string damaged = str(v1) + str(unit_row('A', " 1")) + str(bad);
    write_bytes(dir.file("VNTRL.TIM"), damaged);
    config.set(cfg::fileName, "VNTRL");
    timer_file_first_time = true;
    file_load();
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown().back().text, "Invalid File");
    EXPECT_EQ(unit_cursor.count, 0);
    EXPECT_EQ(file_changed, 0);

    std::vector<std::string> shots;
    snapshot_into(shots, h);
    // Save, Enter on the name, and the question: F9 looks, then Enter is No.
    h.keys({keyEnter, keyF9, keyEnter});
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == keyF9) snapshots->push_back(snapshotScreen->dump());
        return k == keyF9 ? 0 : k;
    };
    EXPECT_FALSE(file_save());
    EXPECT_EQ(lastkey, keyEsc);
    EXPECT_TRUE(allRead());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0].find("Invalid File, Overwrite Anyway?"), std::string::npos) << shots[0];
    EXPECT_LT(shots[0].find("No"), shots[0].find("Yes"));
    EXPECT_EQ(read_bytes(dir.file("VNTRL.TIM")), damaged);

    // From the exit too: the save question's Yes does not write it, and the program goes on.
    keyhook = nullptr;
    set_units({unit_row('B', " 2")});
    file_changed = 1;
    h.keys({'y', keyEnter, 'n'});
    EXPECT_FALSE(shutdown());
    EXPECT_TRUE(allRead());
    EXPECT_EQ(read_bytes(dir.file("VNTRL.TIM")), damaged);

    // A deliberate Yes replaces it.
    h.keys({keyEnter, 'y'});
    EXPECT_TRUE(file_save());
    EXPECT_EQ(read_bytes(dir.file("VNTRL.TIM")), str(unit_table[0]));
    EXPECT_EQ(wncount(), 0);
}

// Two copies on one directory: a save over a file someone else wrote since this copy
// loaded or saved it asks first (No first, so Enter keeps the other copy's file).
TEST_F(MainScreen, ASaveAsksBeforeReplacingAFileChangedOnDisk) {
    const std::string theirs = str(unit_row('C', " 3", "theirs")) + str(unit_row('C', " 4", "theirs"));
    struct Case {
        const char* name;
        bool existedAtLoad;
        void (*change)(const std::string& path, const std::string& bytes);  // null: nobody else wrote
        bool asks = true;
    };
    const Case cases[] = {
        {"replaced by a save of another copy", true,
         [](const std::string& path, const std::string& bytes) {
             write_bytes(path + ".new", bytes);
             std::filesystem::rename(path + ".new", path);
         }},
        {"written in place", true, [](const std::string& path, const std::string& bytes) { write_bytes(path, bytes); }},
        {"created since a load found none", false,
         [](const std::string& path, const std::string& bytes) { write_bytes(path, bytes); }},
        {"removed since: nothing there to lose", true,
         [](const std::string& path, const std::string&) { std::filesystem::remove(path); }, false},
        {"nobody else wrote", true, nullptr, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.file("VNTRL.TIM"));
        if (c.existedAtLoad) write_timer("VNTRL", {unit_row('A', " 1", "loaded")});
        config.set(cfg::fileName, "VNTRL");
        timer_file_first_time = true;
        file_load();
        if (c.change) c.change(dir.file("VNTRL.TIM"), theirs);
        const std::string before =
            std::filesystem::exists(dir.file("VNTRL.TIM")) ? read_bytes(dir.file("VNTRL.TIM")) : "";
        set_units({unit_row('B', " 2", "mine")});
        file_changed = 1;

        std::vector<std::string> shots;
        snapshot_into(shots, h);
        keyhook = [](KeyCode k) -> KeyCode {
            if (k == keyF9) snapshots->push_back(snapshotScreen->dump());
            return k == keyF9 ? 0 : k;
        };
        if (c.asks) {
            // The name, a look at the question, and Enter: No.
            h.keys({keyEnter, keyF9, keyEnter});
            EXPECT_FALSE(file_save()) << c.name;
            EXPECT_EQ(lastkey, keyEsc) << c.name;
            EXPECT_TRUE(allRead()) << c.name;
            ASSERT_EQ(shots.size(), 1u) << c.name;
            EXPECT_NE(shots[0].find(replaceChangedQuestion), std::string::npos) << c.name << shots[0];
            EXPECT_LT(shots[0].find("No"), shots[0].find("Yes")) << c.name;
            EXPECT_EQ(read_bytes(dir.file("VNTRL.TIM")), before) << c.name;
            EXPECT_EQ(file_changed, 1) << c.name;
            // A deliberate Yes replaces it.
            h.keys({keyEnter, 'y'});
        } else {
            h.keys({keyEnter});
        }
        EXPECT_TRUE(file_save()) << c.name;
        EXPECT_TRUE(allRead()) << c.name;
        EXPECT_EQ(read_bytes(dir.file("VNTRL.TIM")), str(unit_table[0])) << c.name;
        // What this copy wrote is what it knows: the next save asks nothing.
        h.keys({keyEnter});
        EXPECT_TRUE(file_save()) << c.name;
        EXPECT_TRUE(allRead()) << c.name;
        keyhook = nullptr;
    }
}

// A second copy opening the file another running copy has open says so at load; once
// the other copy has let go, nothing is said.
TEST_F(MainScreen, ALoadSaysWhenAnotherCopyHasTheFileOpen) {
    write_timer("VNTRL", {unit_row('A', " 1")});
    config.set(cfg::fileName, "VNTRL");
    timer_file_first_time = true;
    file_load();
    EXPECT_TRUE(allRead()) << "no other copy: nothing to say";
    // The other copy: this copy's hold, taken over, stands for it while this copy loads again.
    {
        platform::SharedFileLock other(dir.file(".VNTRL.TIM.lck"));
        ASSERT_TRUE(other.held());
        std::vector<std::string> shots;
        snapshot_into(shots, h);
        keyhook = [](KeyCode k) -> KeyCode {
            if (k == keyF9) snapshots->push_back(snapshotScreen->dump());
            return k == keyF9 ? 0 : k;
        };
        h.keys({keyF9, keyEnter});
        timer_file_first_time = true;
        file_load();
        EXPECT_TRUE(allRead());
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_NE(shots[0].find(openElsewhereNote), std::string::npos) << shots[0];
        EXPECT_EQ(unit_cursor.count, 1) << "the file is loaded all the same";
        keyhook = nullptr;
    }
    timer_file_first_time = true;
    file_load();
    EXPECT_TRUE(allRead()) << "the other copy ended";
}

TEST_F(MainScreen, UploadOffersToSaveAChangedFileFirst) {
    transfer_mode = -1;  // the upload pretends, and leaves no events
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        bool uploaded, saved;
        bool saveFails = false;
    };
    const Case cases[] = {
        {"cancel", {'c'}, false, false},
        {"no", {'n'}, true, false},
        {"yes", {'y', keyEnter}, true, true},
        {"Esc in the save prompt", {'y', keyEsc}, false, false},
        {"a save that fails", {'y', keyEnter}, false, false, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir.file("VNTRL.TIM"));
        if (c.saveFails) std::filesystem::create_directory(dir.file("VNTRL.TIM"));
        config.set(cfg::fileName, "VNTRL");
        set_events({event_row('A', "Y")});
        file_changed = 1;
        for (KeyCode k : c.keys) h.key(k);
        dispatch_command("FU");
        EXPECT_TRUE(allRead()) << c.name;
        EXPECT_EQ(event_cursor.count, c.uploaded ? 0 : 1) << c.name;
        EXPECT_EQ(std::filesystem::is_regular_file(dir.file("VNTRL.TIM")), c.saved) << c.name;
    }
    // Nothing changed: no question.
    set_events({event_row('A', "Y")});
    file_changed = 0;
    dispatch_command("FU");
    EXPECT_EQ(event_cursor.count, 0);
}

// ---- File Exit ----

class Exit : public MainScreen {
  protected:
    std::string cfgPath() const { return dir.file("VNTRL.CFG"); }
};

TEST_F(Exit, NothingChangedEndsAfterSavingTheConfiguration) {
    transfer_mode = 0;
    active_view = 'e';
    zoomed = 1;
    EXPECT_TRUE(shutdown());
    EXPECT_TRUE(allRead());
    const std::string bytes = read_bytes(cfgPath());
    ASSERT_EQ(bytes.size(), configSize);
    EXPECT_EQ(std::uint8_t(bytes[0]), 0xC8);
    EXPECT_EQ(std::uint8_t(bytes[1]), 0x00);
    EXPECT_EQ(bytes[137], 'e');
    EXPECT_EQ(bytes[135], 1);
    EXPECT_EQ(exit_status, 0);
    EXPECT_TRUE(h.cursorShown());
    EXPECT_EQ(h.row(10), std::string(80, ' '));
}

TEST_F(Exit, Questions) {
    struct Case {
        const char* name;
        std::int16_t fileChanged, eventsChanged, mode;
        std::vector<KeyCode> keys;
        bool ends;
        bool saved;
    };
    const Case cases[] = {
        {"save yes", 1, 0, 0, {'y', keyEnter}, true, true},
        {"save no", 1, 0, 0, {'n'}, true, false},
        {"save cancel", 1, 0, 0, {'c'}, false, false},
        {"save Esc", 1, 0, 0, {keyEsc}, false, false},
        {"Esc in the save prompt", 1, 0, 0, {'y', keyEsc}, false, false},
        {"save no, transfer cancel", 1, 1, 0, {'n', 'c'}, false, false},
        {"save no, transfer no", 1, 1, 0, {'n', 'n'}, true, false},
        {"transfer: download not confirmed", 0, 1, 0, {'y', 'n'}, true, false},
        {"test mode asks too", 0, 1, -1, {'n'}, true, false},
        {"N mode never asks to transfer", 0, 1, 1, {}, true, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.file("VNTRL.TIM"));
        std::filesystem::remove(cfgPath());
        config.set(cfg::fileName, "VNTRL");
        set_units({unit_row('A', " 1")});
        file_changed = c.fileChanged;
        events_changed = c.eventsChanged;
        transfer_mode = c.mode;
        for (KeyCode k : c.keys) h.key(k);
        EXPECT_EQ(shutdown(), c.ends) << c.name;
        EXPECT_TRUE(allRead()) << c.name;
        EXPECT_TRUE(std::filesystem::exists(cfgPath())) << c.name << ": written before any question";
        EXPECT_EQ(std::filesystem::exists(dir.file("VNTRL.TIM")), c.saved) << c.name;
        EXPECT_EQ(wncount(), 0) << c.name;
    }
}

// Esc (or Cancel) at the save question means "not now": the transfer question must not
// follow, whatever the flags say.
TEST_F(Exit, EscAtTheSaveQuestionSkipsTheTransferQuestion) {
    transfer_mode = 0;
    config.set(cfg::fileName, "VNTRL");
    for (KeyCode answer : {keyEsc, KeyCode('c')}) {
        file_changed = events_changed = 1;
        std::vector<std::string> shots;
        snapshot_into(shots, h);
        // Were the transfer question asked, F9 would find it on the screen.
        h.keys({answer, keyF9});
        EXPECT_FALSE(shutdown());
        EXPECT_TRUE(shots.empty()) << shots[0];
        EXPECT_FALSE(allRead()) << "the F9 was never read";
        keyhook = nullptr;
        platform::keyflush();
        while (!h.scriptDone()) (void)getkey();
        EXPECT_EQ(wncount(), 0);
        EXPECT_EQ(file_changed, 1);
    }
}

// What the questions change (a save under a new name, a download) reaches VNTRL.CFG:
// otherwise the next start loads the old file and asks to transfer again.
TEST_F(Exit, TheConfigurationIsWrittenAgainAfterTheQuestions) {
    config.set(cfg::fileName, "VNTRL");
    set_units({unit_row('A', " 1")});
    file_changed = 1;
    h.keys({'y', keyCtrlY, 'n', 'e', 'w', keyEnter});
    EXPECT_TRUE(shutdown());
    EXPECT_TRUE(allRead());
    EXPECT_TRUE(std::filesystem::exists(dir.file("NEW.TIM")));
    ConfigRecord onDisk;
    ASSERT_EQ(read_config_file(cfgPath(), onDisk), ConfigStatus::ok);
    EXPECT_EQ(onDisk.get(cfg::fileName), "NEW     ");

    // Cancelled after the save: the record is on disk all the same.
    set_units({unit_row('A', " 2")});
    file_changed = 1;
    events_changed = 1;
    transfer_mode = 0;
    h.keys({'y', keyCtrlY, 'l', 'a', 't', 'e', 'r', keyEnter, 'c'});
    EXPECT_FALSE(shutdown());
    EXPECT_TRUE(allRead());
    ASSERT_EQ(read_config_file(cfgPath(), onDisk), ConfigStatus::ok);
    EXPECT_EQ(onDisk.get(cfg::fileName), "LATER   ");
}

TEST_F(Exit, TheSerialLinkIsClosed) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    setserdevice(::ptsname(master));
    ASSERT_EQ(seropen('1', -1, 600, 'N', '8', '1'), 0);
    ASSERT_EQ(serialport.isOpen, 1);
    EXPECT_TRUE(shutdown());
    EXPECT_EQ(serialport.isOpen, 0);
    setserdevice("");
    ::close(master);
}

TEST_F(Exit, AConfigurationThatCannotBeWrittenDoesNotCostTheTables) {
    std::filesystem::create_directory(cfgPath());  // nothing can replace a directory
    config.set(cfg::fileName, "VNTRL");
    set_units({unit_row('A', " 1")});
    file_changed = 1;
    std::vector<std::string> shots;
    snapshot_into(shots, h);
    // The error, then the save question (Yes) and its prompt (Enter).
    h.keys({keyF9, 'y', keyEnter});
    EXPECT_TRUE(shutdown());
    EXPECT_TRUE(allRead());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0].find("CFG File Write Error"), std::string::npos) << shots[0];
    EXPECT_EQ(read_bytes(dir.file("VNTRL.TIM")), str(unit_table[0]));
    EXPECT_EQ(exit_status, 1);

    // Cancelled: the program goes on and a later exit can still succeed.
    file_changed = 1;
    h.keys({keyEsc, 'c'});
    EXPECT_FALSE(shutdown());
    std::filesystem::remove(cfgPath());
    file_changed = 0;
    EXPECT_TRUE(shutdown());
    EXPECT_EQ(exit_status, 0);
}

TEST_F(Exit, AFailedSaveKeepsTheProgramRunning) {
    config.set(cfg::fileName, "VNTRL");
    set_units({unit_row('A', " 1")});
    file_changed = 1;
    std::filesystem::create_directory(dir.file("VNTRL.TIM"));
    h.keys({'y', keyEnter});  // Yes, and the prompt's name
    EXPECT_FALSE(shutdown());
    EXPECT_TRUE(allRead());
    EXPECT_EQ(file_changed, 1);
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown().back().text, "File Open Error: not a regular file");
}

// ---- the whole run ----

TEST_F(MainScreen, StartUpLoadsTheConfiguredFileAndTheLoopEndsAtFileExit) {
    ConfigRecord c = default_config(today_date);
    c.set(cfg::fileName, "HOUSE");
    c.set(cfg::baseHouse, std::uint8_t('D'));
    write_bytes(dir.file("VNTRL.CFG"), std::string(reinterpret_cast<const char*>(c.bytes.data()), configSize));
    write_timer("HOUSE", {unit_row('A', " 1"), unit_row('A', " 2"), event_row('A', "Y")});

    // Down in the units pane, Alt-N inserts a row there, F6 switches, Alt-X, No to the
    // save question.
    h.keys({keyDown, altkey('N'), keyF6, altkey('X'), 'n'});
    start_up();
    EXPECT_EQ(current_file_stem(), "HOUSE");
    EXPECT_EQ(unit_cursor.count, 2);
    EXPECT_GE(main_hot_slot, 0);
    EXPECT_GE(editor_hot_slot, 0);
    EXPECT_NE(main_hot_slot, editor_hot_slot);
    EXPECT_EQ(Palette[roleFreezeLabel], 0x4F);
    EXPECT_NE(fieldBefore, nullptr);
    main_loop();
    EXPECT_TRUE(allRead());
    EXPECT_EQ(unit_cursor.count, 3);
    EXPECT_EQ(active_view, 'e');
    EXPECT_EQ(file_changed, 1);
    EXPECT_EQ(read_bytes(dir.file("HOUSE.TIM")).size(), 3 * recordSize) << "No: not saved";
    const std::string cfgBytes = read_bytes(dir.file("VNTRL.CFG"));
    ASSERT_EQ(cfgBytes.size(), configSize);
    EXPECT_EQ(cfgBytes[137], 'e');
}

}  // namespace
