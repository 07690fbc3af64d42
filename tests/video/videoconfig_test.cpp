// The colour editor on the headless screen: its layout, the keys and clicks that pick
// a role and change its attribute, the method and cursor size, the alternate palette,
// and what Esc and F2 leave behind, in the palette and in the configuration record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/records.h"
#include "support/headless.h"
#include "support/screen_shots.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "video/roles.h"
#include "video/videoconfig.h"

namespace {

// The editor's window is at (2, 1) with a frame: window cell (x, y) is screen cell
// (x + 2, y + 1).
constexpr int sx(int x) { return x + 2; }
constexpr int sy(int y) { return y + 1; }

// The editor works on record in place and exchanges it with alternate. SetUp and TearDown also
// reset outputMode and largeCursor, the globals that 'M' and 'S' change, so each test sees the
// same method and cursor size.
class ColourEditor : public ::testing::Test {
  protected:
    Headless h;
    Palette52 record = defaultColourPalette;
    Palette52 alternate = monochromePalette;

    void SetUp() override {
        Palette = record;
        outputMode = 2;
        largeCursor = 0;
    }
    void TearDown() override {
        outputMode = 2;
        largeCursor = 0;
    }
    // A null alternate pointer is how the editor is asked to run without the Alternate button.
    void run(bool withAlternate = true) { videoconfig(record.data(), withAlternate ? alternate.data() : nullptr); }
    // The one role whose attribute differs between two palettes, -1 for none or several.
    static int changed_role(const Palette52& a, const Palette52& b) {
        // Example: palettes that differ only at role 7 give 7. Palettes that differ at roles 7 and
        // 9 return -1 on reaching 9, and equal palettes give -1 because found never moves.
        int found = -1;
        for (int r = 0; r < colourRoleCount; ++r) {
            if (a[std::size_t(r)] == b[std::size_t(r)]) continue;
            if (found >= 0) return -1;
            found = r;
        }
        return found;
    }
};

using testsupport::shots;
using testsupport::shotScreen;
using testsupport::snapshot;

// The hook lambda cannot capture, so everything it collects lives in statics that the test resets
// before running.
TEST_F(ColourEditor, DrawsEveryRoleInItsOwnColourWithTheMarkerAndSettings) {
    static Headless* screen;
    static std::vector<std::uint8_t> nameAttrs;
    static std::string names, title, settings, buttons, actions;
    static std::uint8_t markerAttr, markerCh[2];
    screen = &h;
    nameAttrs.clear();
    // The hook reads the screen while the editor is still open, the only time its layout can be
    // seen, and passes 0 on instead of F9.
    keyhook = [](KeyCode k) -> KeyCode {
        if (k != keyF9) return k;
        // Each role's name is looked up through rolecolumn and rolerow, which give window cells
        // and are shifted here to screen cells.
        for (int r = 0; r < colourRoleCount; ++r) nameAttrs.push_back(screen->attr(sx(rolecolumn(r)), sy(rolerow(r))));
        names = screen->text(sx(4), sy(5), 12) + "|" + screen->text(sx(23), sy(5), 12) + "|" +
                screen->text(sx(42), sy(16), 12) + "|" + screen->text(sx(61), sy(17), 13);
        title = screen->row(sy(1));
        settings = screen->text(sx(15), sy(3), 20) + "|" + screen->text(sx(47), sy(3), 20);
        buttons = screen->row(21);
        actions = screen->row(23);
        markerCh[0] = screen->ch(sx(2), sy(5));
        markerCh[1] = screen->ch(sx(3), sy(5));
        markerAttr = screen->attr(sx(2), sy(5));
        return 0;
    };
    h.keys({keyF9, keyEsc});
    run();
    EXPECT_NE(title.find("Video Configuration Options"), std::string::npos) << title;
    EXPECT_EQ(names, "Background  |Box Field   |Picklist Bar|Hyptxt Select");
    ASSERT_EQ(nameAttrs.size(), std::size_t(colourRoleCount));
    // Each name must be drawn in its own role's attribute taken from the record, not from any
    // fixed colour.
    for (int r = 0; r < colourRoleCount; ++r) EXPECT_EQ(nameAttrs[std::size_t(r)], record[std::size_t(r)]) << r;
    // The marker is the two cells left of role 0's name. It is drawn in the Box Message attribute.
    EXPECT_EQ(markerCh[0], 0xCD);
    EXPECT_EQ(markerCh[1], 0x10);
    EXPECT_EQ(markerAttr, Palette[roleBoxMessage]);
    EXPECT_EQ(settings, " Video Mode:  FAST  | Cursor Size: NORMAL");
    for (const char* b : {"Foregrnd", "Backgrnd", "Intensity", "Blink", "Mode", "Cursor"})
        EXPECT_NE(buttons.find(b), std::string::npos) << b;
    for (const char* b : {"Update: F2", "Redraw: F4", "Alternate", "Cancel: Esc"})
        EXPECT_NE(actions.find(b), std::string::npos) << b;
    // The checks after the run show what the editor must undo however it is left: its window, the
    // hidden cursor and the hot-spot slots it took.
    EXPECT_EQ(wncount(), 0) << "the window is closed on the way out";
    EXPECT_TRUE(h.cursorShown());
    for (const HotSlot& s : hotslots) EXPECT_EQ(s.state, 0) << "both slots are given back";
}

TEST_F(ColourEditor, ForegroundWrapsAndKeepsIntensity) {
    // Labels (role 3) is 0x1E: foreground 6 with the intensity bit, on blue.
    ASSERT_EQ(record[roleLabels], 0x1E);
    // Foreground is the low three bits and counts up modulo 8, while the intensity bit 0x08 and
    // the background stay. So 0x1E goes to 0x1F on one press and wraps to 0x18 on the second.
    const std::uint8_t expected[] = {0x1F, 0x18, 0x19, 0x1A};  // foreground 7, 0, 1, 2
    for (int presses = 1; presses <= 4; ++presses) {
        record = defaultColourPalette;
        Palette = record;
        // Three Downs move the selection from role 0 to role 3, Labels.
        h.keys({keyDown, keyDown, keyDown});
        for (int i = 0; i < presses; ++i) h.key('F');
        h.key(keyF2);
        run();
        EXPECT_EQ(record[roleLabels], expected[presses - 1]) << presses << " presses";
        EXPECT_EQ(Palette[roleLabels], expected[presses - 1]) << "the live palette keeps it too";
    }
}

// Roles stand in four columns of thirteen: 0-12, 13-25, 26-38 and 39-51. Up and Down wrap over all
// 52, and Left stops at the first column. In the Left case two Ups reach 50, then Left goes 50,
// 37, 24, 11 and stays at 11.
TEST_F(ColourEditor, AttributeKeysAndTheRoleTheyReach) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        int role;
        std::uint8_t attr;
    } cases[] = {
        {"Up on 0 selects 51", {keyUp, 'b'}, 51, 0x3F},
        {"Right on 45 selects 0", {keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyRight, 'i'}, 0, 0x0F},
        {"Left on 5 stays", {keyDown, keyDown, keyDown, keyDown, keyDown, keyLeft, 'k'}, 5, 0xEF},
        {"Left goes a column back, never past the first",
         {keyUp, keyUp, keyLeft, keyLeft, keyLeft, keyLeft, 'F'},
         11,
         0x38},
        {"Right, Right on 0 selects 26", {keyRight, keyRight, 'B'}, 26, 0x00},
        {"Down past 51 wraps to 0", {keyUp, keyDown, 'F'}, 0, 0x00},
        {"Alt-letter through the buttons", {keyDown, altkey('b')}, 1, 0x27},
    };
    for (const Case& c : cases) {
        record = defaultColourPalette;
        Palette = record;
        for (KeyCode k : c.keys) h.key(k);
        h.key(keyF2);
        run();
        // Exactly one role may differ, so the keys must also not have touched any other role on
        // their way.
        EXPECT_EQ(changed_role(record, defaultColourPalette), c.role) << c.name;
        EXPECT_EQ(record[std::size_t(c.role)], c.attr) << c.name;
        // The script must be used up to its F2, which shows that no key was lost or left unread.
        EXPECT_TRUE(h.scriptDone()) << c.name;
    }
}

// Each click lands on a role's name or its marker. A click on the Foregrnd button then changes
// that role, which shows which role the click selected.
TEST_F(ColourEditor, ClicksPickRolesAndPressButtons) {
    struct Case {
        int x, y;  // window cell
        int role;
    } cases[] = {
        {2, 5, 0}, {18, 17, 12}, {21, 5, 13}, {37, 9, 17}, {40, 13, 34}, {56, 5, 26}, {59, 17, 51}, {75, 6, 40},
    };
    for (const Case& c : cases) {
        record = defaultColourPalette;
        Palette = record;
        h.click(sx(c.x), sy(c.y));
        h.click(7, 21);  // the Foregrnd button, on the screen's row 21
        h.key(keyF2);
        run();
        EXPECT_EQ(changed_role(record, defaultColourPalette), c.role) << c.x << "," << c.y;
    }
    // Between the columns, on the title line or below the frames nothing is selected.
    for (const auto& [x, y] : {std::pair{19, 6}, std::pair{30, 3}, std::pair{30, 18}, std::pair{30, 4}}) {
        record = defaultColourPalette;
        Palette = record;
        // Two Downs select role 2 beforehand, so a click that selects nothing leaves 'F' acting on
        // role 2.
        h.keys({keyDown, keyDown});
        h.click(sx(x), sy(y));
        h.key('F');
        h.key(keyF2);
        run();
        EXPECT_EQ(changed_role(record, defaultColourPalette), 2) << x << "," << y;
    }
}

TEST_F(ColourEditor, MethodAndCursorSize) {
    shots.clear();
    shotScreen = &h;
    keyhook = snapshot;
    // 'm' and 'M' both step the method, FAST to BIAS to DIRECT and back to FAST, and 's' switches
    // the cursor size. Each F9 takes one snapshot.
    h.keys({'m', keyF9, 'M', keyF9, 'M', keyF9, 's', keyF9, keyF2});
    run();
    ASSERT_EQ(shots.size(), 4u);
    const auto settings = [](const std::string& shot) { return shot.substr(shot.find("Video Mode:"), 46); };
    EXPECT_NE(settings(shots[0]).find("Video Mode:  BIAS "), std::string::npos) << settings(shots[0]);
    EXPECT_NE(settings(shots[1]).find("Video Mode: DIRECT"), std::string::npos) << settings(shots[1]);
    EXPECT_NE(settings(shots[2]).find("Video Mode:  FAST "), std::string::npos) << settings(shots[2]);
    EXPECT_NE(shots[3].find("Cursor Size: LARGE"), std::string::npos);
    // The method is back at 2 after the full cycle, so only the cursor size changed overall.
    EXPECT_EQ(outputMode, 2);
    EXPECT_EQ(largeCursor, 1) << "F2 keeps the cursor size";

    // This run starts from the large cursor the first run kept. Esc must bring both settings back
    // to where this run found them.
    h.keys({'M', 'S', keyEsc});
    run();
    EXPECT_EQ(outputMode, 2) << "Esc gives the method back";
    EXPECT_EQ(largeCursor, 1) << "and the cursor size";
}

TEST_F(ColourEditor, EscRestoresTheColoursAndF2KeepsThem) {
    h.keys({'F', 'B', keyDown, 'K', keyEsc});
    run();
    EXPECT_EQ(record, defaultColourPalette);
    EXPECT_EQ(Palette, defaultColourPalette) << "Esc drops the edits from the live palette";

    // 'u' ends the editor as F2 does, keeping the edits made to role 0 and then, after Down, to
    // role 1.
    h.keys({'F', 'B', keyDown, 'K', 'u'});
    run();
    Palette52 want = defaultColourPalette;
    want[roleBackground] = 0x10;
    want[roleMainBorders] = 0x97;
    EXPECT_EQ(record, want);
    EXPECT_EQ(Palette, want);
}

TEST_F(ColourEditor, AlternatePaletteIsExchangedEvenWhenLeftWithEsc) {
    // 'F' edits the record, then 'a' exchanges the palettes before Esc. The alternate receives the
    // record as it stood before the edit.
    h.keys({'F', 'a', keyEsc});
    run();
    EXPECT_EQ(record, monochromePalette) << "the record's palette is the old alternate";
    EXPECT_EQ(alternate, defaultColourPalette) << "the edit made before the exchange is dropped";
    EXPECT_EQ(Palette, monochromePalette);

    // Without an alternate palette there is no such button and 'A' does nothing.
    record = defaultColourPalette;
    Palette = record;
    shots.clear();
    shotScreen = &h;
    keyhook = snapshot;
    // One snapshot without the alternate palette shows that the button is absent, and F2 shows
    // that 'A' changed nothing.
    h.keys({keyF9, 'A', keyF2});
    run(false);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].find("Alternate"), std::string::npos);
    EXPECT_EQ(record, defaultColourPalette);
}

TEST_F(ColourEditor, RedrawShowsEditedFramesAndNamesFollowTheMarker) {
    static Headless* screen;
    static std::vector<std::uint8_t> frame;
    static std::vector<std::uint8_t> markerOld;
    screen = &h;
    frame.clear();
    markerOld.clear();
    // The hook records the frame cell at window (1, 4) and the marker cell of role 0's row on each
    // F9.
    keyhook = [](KeyCode k) -> KeyCode {
        if (k != keyF9) return k;
        frame.push_back(screen->attr(sx(1), sy(4)));
        markerOld.push_back(screen->ch(sx(2), sy(5)));
        return 0;
    };
    // Box Border (role 10) gets a new background; the frames change on Redraw only.
    h.keys({keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, 'B', keyF9, keyF4,
            keyF9, keyEsc});
    run();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[0], 0x3F);
    EXPECT_EQ(frame[1], 0x4F) << "redrawn in the edited Box Border colour";
    EXPECT_EQ(markerOld[0], ' ') << "the marker left role 0";
}

// The same editor reached through videooptions, which reads and writes the configuration record
// instead of a bare palette.
class VideoOptions : public ColourEditor {
  protected:
    void SetUp() override {
        ColourEditor::SetUp();
        config = default_config(CalendarDate{20, 26, 12, 10});
        Palette = config.get(cfg::palette);
        // redraw is cleared so that the value videooptions leaves in it can be checked.
        redraw = 0;
    }
};

TEST_F(VideoOptions, F2WritesTheRecordFields) {
    // A slot already marked -1 and a zero hotmask let the test see that videooptions puts the
    // hot-spot table back exactly.
    const int mainSlot = hotreg(nullptr, nullptr, nullptr);
    hotslots[std::size_t(mainSlot)].state = -1;
    hotmask = 0;
    // shadowSetting is 0 so that the shadows field F2 writes can be checked against it. It is set
    // to 1 again at the end.
    shadowSetting = 0;
    static std::string shown;
    static Headless* screen;
    screen = &h;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == keyF9) {
            shown = screen->dump();
            return 0;
        }
        return k;
    };
    // 'M' steps the method from 2 to 0 and 'S' switches to the large cursor. The thirty-eight
    // Downs land on the Freeze Label role, the one the expected palette changes.
    h.keys({keyF9, 'M', 'S'});
    for (int i = 0; i < 38; ++i) h.key(keyDown);
    h.keys({'F', keyF2});
    const Palette52 before = config.get(cfg::palette);
    const Palette52 beforeAlternate = config.get(cfg::altPalette);
    videooptions();
    EXPECT_NE(shown.find("Freeze Label"), std::string::npos);
    EXPECT_EQ(shown.find("Pick Inactv Bdr"), std::string::npos);
    EXPECT_EQ(config.get(cfg::outputMethod), 0);
    EXPECT_EQ(config.get(cfg::cursorSize), 1);
    EXPECT_EQ(config.get(cfg::shadows), 0);
    Palette52 want = before;
    const std::uint8_t freeze = before[roleFreezeLabel];
    // Only the foreground bits move up by one, modulo 8. For example 0x1E would become 0x1F and
    // 0x17 would become 0x10.
    want[roleFreezeLabel] = std::uint8_t((freeze & 0xF8) | ((freeze + 1) & 7));
    EXPECT_EQ(config.get(cfg::palette), want);
    EXPECT_EQ(config.get(cfg::altPalette), beforeAlternate) << "no exchange asked";
    EXPECT_EQ(Palette, want);
    EXPECT_EQ(redraw, 9) << "the main screen is rebuilt in the new colours";
    EXPECT_EQ(hotslots[std::size_t(mainSlot)].state, -1) << "the hot-spot table comes back as it was";
    EXPECT_EQ(hotslots[std::size_t(mainSlot) + 1].state, 0);
    EXPECT_EQ(hotmask, 0);
    shadowSetting = 1;
}

TEST_F(VideoOptions, EscLeavesTheRecordAsItWas) {
    config.set(cfg::altPalette, monochromePalette);
    const ConfigRecord before = config;
    // Method, cursor size and two colour edits are all undone by Esc. The 'A' exchange between
    // them is not.
    h.keys({'M', 'S', 'F', 'B', 'A', 'F', keyEsc});
    videooptions();
    // Only the exchange stays, as it does whichever way the screen is left.
    ConfigRecord want = before;
    want.set(cfg::palette, before.get(cfg::altPalette));
    want.set(cfg::altPalette, before.get(cfg::palette));
    EXPECT_EQ(config.bytes, want.bytes);
    EXPECT_EQ(outputMode, 2);
    EXPECT_EQ(largeCursor, 0);
}

}  // namespace
