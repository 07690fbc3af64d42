// The menu bar and its pull-downs, driven by scripted keys and clicks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialogs/fatal.h"
#include "support/headless.h"
#include "tui/input.h"
#include "tui/menu.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// A zero-terminated list of keys the bar does not act on, although keyhook still sees them; Down
// here is why it does not open a pull-down.
const KeyCode barExcluded[] = {keyUp,   keyDown, keyHome,     keyEnd,      keyCtrlHome, keyCtrlEnd,
                               keyPgUp, keyPgDn, keyCtrlPgUp, keyCtrlPgDn, 1000,        0};

// The program's tree, trimmed to what the tests walk.
struct Tree {
    // Every pull-down shares pullRows. menu fills barColumns while it runs and zeroes it on
    // return.
    const char* barLabels[8] = {"~File", "~Window", "~Choose", "~Instant", "~Update", "~Setup", "~Help", "~About"};
    const char* fileLabels[7] = {"~Load    ", "~Save   Alt-F2", "~Print   ",    "~Download",
                                 "~Upload ",  "~Info   ",       "~Exit   Alt-X"};
    const char* printLabels[3] = {" ~Print All ", " Print ~Units ", " Print ~Events"};
    const char* windowLabels[2] = {"~Switch    F6", "~Zoom      F5"};
    const char* chooseLabels[2] = {"~Select", "~Clear All"};
    std::uint8_t barColumns[8] = {0};
    std::uint8_t pullRows[16] = {0};

    Menu print{.count = 3,
               .orientation = 'v',
               .altMode = 'P',
               .mouseMode = 'Y',
               .labels = printLabels,
               .rows = pullRows,
               .maskBits = 4,
               .frameType = 2,
               .windowMode = 2};
    Menu* fileSubs[7] = {nullptr, nullptr, &print, nullptr, nullptr, nullptr, nullptr};
    Menu file{.count = 7,
              .orientation = 'v',
              .altMode = 'P',
              .mouseMode = 'Y',
              .labels = fileLabels,
              .rows = pullRows,
              .maskBits = 4,
              .submenus = fileSubs,
              .frameType = 2,
              .windowMode = 2};
    Menu window{.count = 2,
                .orientation = 'v',
                .altMode = 'P',
                .mouseMode = 'Y',
                .labels = windowLabels,
                .rows = pullRows,
                .maskBits = 4,
                .frameType = 2,
                .windowMode = 2};
    Menu choose{.count = 2,
                .orientation = 'v',
                .altMode = 'P',
                .mouseMode = 'Y',
                .labels = chooseLabels,
                .rows = pullRows,
                .maskBits = 4,
                .frameType = 2,
                .windowMode = 2};
    Menu* barSubs[8] = {&file, &window, &choose, nullptr, nullptr, nullptr, nullptr, nullptr};
    // The bar runs along row 4 from column 3 to 78. Bar items with no submenu are leaves chosen
    // directly.
    Menu bar{.count = 8,
             .orientation = 'H',
             .altMode = 'Y',
             .mouseMode = 'Y',
             .labels = barLabels,
             .columns = barColumns,
             .excluded = barExcluded,
             .submenus = barSubs,
             .x = 3,
             .y = 4,
             .right = 78,
             .bottom = 4};

    // menu writes one hot letter per level chosen. run zeroes the buffer first, because a letter
    // already in codes[0] is taken as the first key.
    char codes[4] = {0, 0, 0, 0};
    // Returns the 1-based index of the bar item finally chosen, such as 1 for File or 8 for About,
    // or 0 when Esc leaves the bar.
    int run() {
        std::memset(codes, 0, sizeof codes);
        return menu(bar, codes);
    }
    std::string code() const { return std::string(codes); }
};

class MenuTest : public ::testing::Test {
  protected:
    Headless h;
    Tree t;
};

// windowMode 1 keeps the bar's window open after menu returns, so the test closes it itself. Each
// label starts four columns past the end of the one before: "File" at 5 plus 4 letters plus 4 puts
// "Window" at 13.
TEST_F(MenuTest, BarSpreadsItsLabelsAndHighlightsTheCurrentOne) {
    t.bar.windowMode = 1;  // keep the bar on screen to look at it
    h.key(keyEsc);
    EXPECT_EQ(t.run(), 0);
    EXPECT_EQ(lastkey, keyEsc);
    const struct {
        int column;
        const char* text;
    } items[] = {{5, "File"},    {13, "Window"}, {23, "Choose"}, {33, "Instant"},
                 {44, "Update"}, {54, "Setup"},  {63, "Help"},   {71, "About"}};
    for (const auto& it : items) EXPECT_EQ(h.text(it.column, 4, int(std::strlen(it.text))), it.text) << it.text;
    // The hot letter takes the hotkey role and the rest of the label the plain role. The current
    // item, File, uses the bar roles, while the others use the item roles.
    EXPECT_EQ(h.attr(5, 4), Palette[roleMenuBarHotkey]);
    EXPECT_EQ(h.attr(6, 4), Palette[roleMenuBar]);
    EXPECT_EQ(h.attr(13, 4), Palette[roleMenuHotkey]);
    EXPECT_EQ(h.attr(14, 4), Palette[roleMenuItem]);
    EXPECT_EQ(t.barColumns[0], 0) << "computed columns are reset on return";
    wnclose(t.bar.window, nullptr);
}

struct Walk {
    const char* name;
    std::initializer_list<KeyCode> keys;
    int result;
    const char* code;
};

// Each walk gets its own fixture and tree, so remembered items do not carry over. It must end with
// no windows open and every scripted key used. For example, 'W', Left, Left goes Window, File,
// then wraps to About, and Enter gives 8 and "A".
TEST_F(MenuTest, WalksTheTreeToACommandCode) {
    const Walk walks[] = {
        {"hot letters", {'f', 'e'}, 1, "FE"},
        {"third level", {'F', 'P', 'u'}, 1, "FPU"},
        {"alt letter in the bar", {altkey('w'), 'Z'}, 2, "WZ"},
        {"enter opens from the bar", {keyRight, keyEnter, keyDown, keyEnter}, 2, "WZ"},
        {"right moves to the next pull-down", {'F', keyRight, 'S'}, 2, "WS"},
        {"left wraps to the last bar item", {'W', keyLeft, keyLeft, keyEnter}, 8, "A"},
        {"esc in a pull-down keeps the bar", {'F', keyEsc, 'W', 'z'}, 2, "WZ"},
        {"up from the first item wraps", {'F', keyUp, keyEnter}, 1, "FE"},
        {"down from the last item wraps", {'F', keyUp, keyDown, keyEnter}, 1, "FL"},
        {"alt letter leaves a pull-down", {'F', altkey('W'), 'S'}, 2, "WS"},
        {"leaf in the bar", {'h'}, 7, "H"},
    };
    for (const Walk& w : walks) {
        Headless fresh;
        Tree tree;
        fresh.keys(w.keys);
        EXPECT_EQ(tree.run(), w.result) << w.name;
        EXPECT_EQ(tree.code(), w.code) << w.name;
        EXPECT_EQ(wncount(), 0) << w.name;
        EXPECT_TRUE(fresh.scriptDone()) << w.name;
    }
}

// With no exclusion list, Down opens Window's pull-down from the bar. The second Down then moves
// to Zoom.
TEST_F(MenuTest, DownOpensFromABarThatDoesNotExcludeIt) {
    t.bar.excluded = nullptr;
    h.keys({keyRight, keyDown, keyDown, keyEnter});
    EXPECT_EQ(t.run(), 2);
    EXPECT_EQ(t.code(), "WZ");
}

// The first Esc closes File's pull-down and the second leaves the bar. The result is 0, no code is
// written and the bar's current item is 0.
TEST_F(MenuTest, EscInTheBarReturnsZero) {
    h.keys({'F', keyEsc, keyEsc});
    EXPECT_EQ(t.run(), 0);
    EXPECT_EQ(lastkey, keyEsc);
    EXPECT_EQ(t.code(), "");
    EXPECT_EQ(t.bar.current, 0);
}

// The hook swallows F9 and samples the open pull-down. Its frame starts at column 13, under
// "Window", one row below the bar, with items from row 6 at column 14. Zoom, chosen by Down,
// carries the bar's attribute.
TEST_F(MenuTest, PullDownOpensUnderItsItemAndRemembersItsItem) {
    // F9 is not a menu key: the hook looks at the screen while the pull-down is open.
    static Headless* hp;
    static std::string frame, item1, item2;
    static std::uint8_t item2Attr;
    hp = &h;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k != keyF9) return k;
        frame = hp->text(13, 5, 1);
        item1 = hp->text(14, 6, 12);
        item2 = hp->text(14, 7, 12);
        item2Attr = hp->attr(15, 7);
        return 0;
    };
    h.keys({'W', keyDown, keyF9, keyEsc, keyEsc});
    EXPECT_EQ(t.run(), 0);
    keyhook = nullptr;
    EXPECT_EQ(frame, "\u2554");  // double frame's top-left corner under "Window"
    EXPECT_EQ(item1, "Switch    F6");
    EXPECT_EQ(item2, "Zoom      F5");
    EXPECT_EQ(item2Attr, Palette[roleMenuBar]);
    EXPECT_EQ(t.window.current, 1) << "the pull-down reopens on the item last used";
    // The pull-down reopens on Zoom, so Enter alone chooses it.
    h.keys({'W', keyEnter});
    EXPECT_EQ(t.run(), 2);
    EXPECT_EQ(t.code(), "WZ");
}

TEST_F(MenuTest, ClickOnAnotherBarItemSwitchesPullDowns) {
    h.key('F');
    // Clicking "Window" on the bar closes File's pull-down and opens Window's, where 's' chooses
    // Switch.
    h.click(13, 4);  // "Window" on the bar while File is open
    h.key('s');
    EXPECT_EQ(t.run(), 2);
    EXPECT_EQ(t.code(), "WS");
}

TEST_F(MenuTest, ClickOnAPullDownItemChoosesIt) {
    h.key('F');
    // File's pull-down: frame at (5,5), items from row 6; "Exit" is item 7, row 12.
    h.click(6, 12);  // first click moves the bar there, the pending click then chooses it
    EXPECT_EQ(t.run(), 1);
    EXPECT_EQ(t.code(), "FE");
}

// keyLeaveMenu closes every open level and leaves only the bar letter in codes.
TEST_F(MenuTest, KeyHookEndsEveryLevelWith800) {
    keyhook = [](KeyCode k) -> KeyCode { return k == keyF10 ? keyLeaveMenu : k; };
    h.keys({'F', keyDown, keyF10});
    t.run();
    keyhook = nullptr;
    EXPECT_EQ(lastkey, keyLeaveMenu);
    EXPECT_EQ(wncount(), 0);
    EXPECT_EQ(t.codes[0], 'F');
    EXPECT_EQ(t.codes[1], 0);
}

TEST_F(MenuTest, ExcludedKeysReachTheHookButNotTheBar) {
    static int ups;
    ups = 0;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == keyUp) ++ups;
        return k;
    };
    // Up reaches the hook once, yet the bar does not move, and the excluded Down does not open
    // File.
    h.keys({keyUp, keyDown, keyEsc});
    EXPECT_EQ(t.run(), 0);
    keyhook = nullptr;
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(t.bar.current, 0) << "Down is excluded, so it did not open File";
}

// The empty label is a gap that movement skips. Down from One lands on Three, so Enter gives 3 and
// its hot letter 'T'.
TEST_F(MenuTest, GapsAreSkippedAndCannotCatchEnter) {
    const char* labels[4] = {"~One", "", "~Three", "Four"};
    std::uint8_t rows[4] = {0};
    Menu m{.count = 4,
           .orientation = 'V',
           .altMode = 'Y',
           .mouseMode = 'Y',
           .labels = labels,
           .rows = rows,
           .x = 10,
           .y = 5,
           .frameType = 2,
           .windowMode = 2};
    char codes[2] = {0, 0};
    h.keys({keyDown, keyEnter});
    EXPECT_EQ(menu(m, codes), 3);
    EXPECT_EQ(codes[0], 'T');
    codes[0] = 0;  // the code left there would be taken as the first key
    // The menu keeps Three as its current item, so Down now lands on Four. Four has no '~', so its
    // code is 13.
    h.keys({keyDown, keyEnter});
    EXPECT_EQ(menu(m, codes), 4);
    EXPECT_EQ(codes[0], 13) << "an item without '~' reports 13";
}

TEST_F(MenuTest, PreloadedKeyAndUnopenableWindow) {
    // The preloaded 'F' opens File without a key, and the scripted 'e' then picks Exit.
    char codes[4] = {'F', 0, 0, 0};
    h.key('e');  // Exit, in the pull-down the preloaded F opened
    EXPECT_EQ(menu(t.bar, codes), 1);
    EXPECT_EQ(std::string(codes), "FE");

    // fatalenabled is cleared around the call and set back after it. With window allocation made
    // to fail, menu returns -9.
    fatalenabled = 0;
    wnfailallocations(1);
    std::memset(codes, 0, sizeof codes);
    EXPECT_EQ(menu(t.bar, codes), -9);
    fatalenabled = 1;
}

}  // namespace
