// Windows: placement of dialog boxes, save-under, the stack, sleeping and waking, and
// the checks that end the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/fatal.h"
#include "support/headless.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// A screen where every cell differs, so that any misplaced restore shows.
void pattern() {
    // Characters cycle every 26 cells and attributes every 127. Since the two only line up again
    // after 3302 cells, each of the 2000 cells holds a distinct pair.
    for (int i = 0; i < 80 * 25; ++i)
        platform::screenBuffer.cells[std::size_t(i)] =
            platform::Cell{std::uint8_t('A' + i % 26), std::uint8_t(i % 127)};
}

// A copy of every cell, for exact comparison before and after.
std::vector<platform::Cell> grid() {
    return {platform::screenBuffer.cells.begin(), platform::screenBuffer.cells.end()};
}

// A 40 x 5 interior with a double frame, centred on the screen: corners at (19, 9) and (60, 15).
// The shadow takes column 61 and row 16, and column 62 is untouched.
TEST(Wnopen2, CentredDialogBoxGeometry) {
    Headless h;
    Window* w = wnopen2(40, 5, 2, 1, 1, "Title");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(currentWindow, w);
    EXPECT_EQ(h.ch(19, 9), 201);
    EXPECT_EQ(h.ch(60, 9), 187);
    EXPECT_EQ(h.ch(19, 15), 200);
    EXPECT_EQ(h.ch(60, 15), 188);
    EXPECT_EQ(h.attr(19, 9), Palette[roleBoxBorder]);
    EXPECT_EQ(h.text(37, 9, 5), "Title");
    EXPECT_EQ(h.attr(37, 9), Palette[roleBoxTitle]);
    EXPECT_EQ(h.text(20, 10, 40), std::string(40, ' '));
    EXPECT_EQ(h.attr(20, 10), Palette[roleBoxBkground]);
    EXPECT_EQ(h.attr(59, 14), Palette[roleBoxBkground]);
    for (int y = 10; y <= 16; ++y) EXPECT_EQ(h.attr(61, y), Palette[roleShadows]) << y;
    for (int x = 20; x <= 61; ++x) EXPECT_EQ(h.attr(x, 16), Palette[roleShadows]) << x;
    EXPECT_EQ(h.attr(62, 12), 0x07);
    EXPECT_EQ(w->mode, 2);
    // Interior (1, 1) is the cell inside the top-left corner.
    wputs("x", 1, 1, 1, 0x30);
    EXPECT_EQ(h.text(20, 10, 1), "x");
}

// Placed at the cursor, the 22-column framed window would run off the screen, so it moves left
// until its shadow column is column 80.
TEST(Wnopen2, WindowPastTheRightEdgeMovesLeft) {
    Headless h;
    wgotoxy(70, 3);
    Window* w = wnopen2(20, 3, 1, 0, 1, "");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x2 + 1, 80) << "the shadow column is the screen's last";
    EXPECT_EQ(w->x2 - w->x1 + 1, 22);
    EXPECT_EQ(w->y1, 3);
    shadowSetting = 0;
    // Makes the whole screen current, so the next wgotoxy uses screen coordinates.
    wnselect(nullptr);
    wgotoxy(70, 23);
    // Without a shadow, the frame itself may reach column 80 and row 25.
    Window* v = wnopen2(20, 3, 1, 0, 0, "");
    EXPECT_EQ(v->x2, 80);
    EXPECT_EQ(v->y2, 25);
}

// wnclose's second argument becomes the current window. Each close must put back exactly what its
// save buffer held, even after scrfill painted over the full-screen window.
TEST(Windows, CloseInReverseOrderRestoresTheScreenExactly) {
    Headless h;
    pattern();
    const auto before = grid();
    Window* a = wnopen(5, 3, 40, 12, 2 | wnSave, 0x1F, 0x17, "A");
    wputs("inside a", 1, 1, 0, 0x17);
    Window* b = wnopen2(30, 8, 1, 1, 1, "B");
    wputs("inside b", 1, 1, 0, 0x30);
    const auto underC = grid();
    Window* c = wnopen(1, 1, 80, 25, wnSave, 0x07, 0x07, "");  // unframed, whole screen
    scrfill(' ', 0x07);
    wnclose(c, b);
    EXPECT_TRUE(grid() == underC) << "c gave the whole screen back";
    wnclose(b, a);
    EXPECT_EQ(currentWindow, a);
    wnclose(a, nullptr);
    EXPECT_EQ(currentWindow, nullptr);
    EXPECT_TRUE(grid() == before);
    EXPECT_EQ(topWindow, nullptr);
    EXPECT_EQ(wncount(), 0);
}

// Sleeping takes the window off the screen and out of the stack, keeping its image, and sleeping
// it a second time returns 0. Waking with (0, 0) restores it in place, with its cursor.
TEST(Windows, SleepAndAwakeKeepTheImage) {
    Headless h;
    pattern();
    const auto before = grid();
    Window* w = wnopen(10, 5, 30, 10, 2 | wnSave, 0x1F, 0x17, "Sleepy");
    wputs("written while awake", 1, 2, 0, 0x1E);
    wgotoxy(4, 3);
    const auto awakeImage = grid();
    wnsleep(w, nullptr);
    EXPECT_TRUE(grid() == before) << "asleep, the window is gone from the screen";
    EXPECT_EQ(w->awake, 0);
    EXPECT_EQ(topWindow, nullptr);
    EXPECT_EQ(currentWindow, nullptr);
    EXPECT_EQ(wnsleep(w, nullptr), 0) << "sleeping twice does nothing";
    wnawake(w, 0, 0);
    EXPECT_TRUE(grid() == awakeImage);
    EXPECT_EQ(currentWindow, w);
    EXPECT_EQ(topWindow, w);
    EXPECT_EQ(wherex(), 4) << "the cursor comes back with the window";
    EXPECT_EQ(wherey(), 3);
    // Woken elsewhere, the whole image moves and the old place is uncovered.
    wnsleep(w, w);
    // Woken at (40, 12), the 21 x 6 window spans 40..60 and 12..17, and the old area shows the
    // pattern again. before[4 * 80 + 9] is cell (10, 5) in 0-based row-major order.
    wnawake(w, 40, 12);
    EXPECT_EQ(w->x1, 40);
    EXPECT_EQ(w->x2, 60);
    EXPECT_EQ(w->y2, 17);
    EXPECT_EQ(h.text(41, 14, 19), "written while awake");
    EXPECT_EQ(h.ch(40, 12), 201);
    EXPECT_EQ(h.attr(61, 15), Palette[roleShadows]);
    EXPECT_EQ(h.ch(10, 5), before[4 * 80 + 9].ch);
    wnclose(w, nullptr);
    EXPECT_TRUE(grid() == before);
    // Without a save buffer there is nothing to keep the image in: no sleep.
    Window* plain = wnopen(10, 5, 30, 10, 2, 0x1F, 0x17, "");
    EXPECT_EQ(wnsleep(plain, nullptr), 0);
    EXPECT_EQ(plain->awake, 1);
    EXPECT_EQ(currentWindow, plain);
    EXPECT_EQ(wnawake(plain, 1, 1), 0);
    EXPECT_EQ(plain->x1, 10) << "waking an awake window does nothing";
    wnclose(plain, nullptr);
}

// Closing b from the middle relinks c to a. Closing c with itself as next leaves no current
// window.
TEST(Windows, ClosingAWindowInTheMiddleOfTheStack) {
    Headless h;
    Window* a = wnopen(1, 1, 10, 5, 1 | wnSave, 0x07, 0x07, "");
    Window* b = wnopen(11, 1, 20, 5, 1 | wnSave, 0x07, 0x07, "");
    Window* c = wnopen(21, 1, 30, 5, 1 | wnSave, 0x07, 0x07, "");
    ASSERT_EQ(topWindow, c);
    wnclose(b, c);
    EXPECT_EQ(topWindow, c);
    EXPECT_EQ(c->link, a);
    EXPECT_EQ(currentWindow, c);
    wnclose(c, c);
    EXPECT_EQ(currentWindow, nullptr) << "closing with itself as next leaves the whole screen current";
    EXPECT_EQ(topWindow, a);
    wnclose(a, nullptr);
    EXPECT_EQ(topWindow, nullptr);
}

// With wnRelative, coordinates count from the parent's interior at (11, 6), so the child's frame
// starts at (13, 7) and its interior at (14, 8).
TEST(Windows, RelativeWindowsSitInTheParentsInterior) {
    Headless h;
    Window* parent = wnopen(10, 5, 50, 20, 2 | wnSave, 0x07, 0x07, "");
    Window* child = wnopen(3, 2, 12, 6, 1 | wnRelative | wnSave, 0x0F, 0x70, "");
    EXPECT_EQ(child->mode, 1);
    EXPECT_EQ(child->link, parent);
    EXPECT_EQ(h.ch(13, 7), 218) << "parent interior starts at (11, 6)";
    wputs("c", 1, 1, 1, 0x70);
    EXPECT_EQ(h.text(14, 8, 1), "c");
    const WindowRect r = wninterior(child);
    EXPECT_EQ(r.left, 14);
    EXPECT_EQ(r.top, 8);
    // The frame is redrawn in place in the new attributes, with "T" on row 11, the child's bottom
    // frame row.
    wnframe(child, "T", 0x4F, 0x4E, 1);
    EXPECT_EQ(h.attr(13, 7), 0x4F) << "redrawn where it stands";
    EXPECT_EQ(h.text(17, 11, 1), "T");
    EXPECT_EQ(currentWindow, child);
    wnclose(child, parent);
    EXPECT_EQ(h.ch(13, 7), ' ');
    wnclose(parent, nullptr);
}

// wnselect restores each window's own cursor and its normal attribute in normalAttr.
TEST(Windows, SelectingKeepsEachWindowsCursorAndAttribute) {
    Headless h;
    Window* a = wnopen(1, 1, 20, 10, 1, 0x07, 0x1E, "");
    wgotoxy(5, 6);
    Window* b = wnopen(30, 1, 50, 10, 1, 0x07, 0x4F, "");
    wgotoxy(2, 3);
    wnselect(a);
    EXPECT_EQ(wherex(), 5);
    EXPECT_EQ(wherey(), 6);
    EXPECT_EQ(normalAttr, 0x1E);
    wnselect(b);
    EXPECT_EQ(wherex(), 2);
    EXPECT_EQ(normalAttr, 0x4F);
}

// The bottom row y2 = 0 lies above y1, and x2 = 81 lies past the screen. Selecting either record
// exits with code 99.
TEST(Windows, CorruptRecordEndsTheProgram) {
    Headless h;
    Window bad;
    bad.x1 = 1;
    bad.y1 = 1;
    bad.x2 = 10;
    bad.y2 = 0;
    fatalenabled = 0;  // the check turns the switch on itself
    EXPECT_EXIT(wnselect(&bad), testing::ExitedWithCode(99), "Window Corrupt");
    bad.y2 = 5;
    bad.x2 = 81;
    EXPECT_EXIT(wnselect(&bad), testing::ExitedWithCode(99), "Window Corrupt");
    // Restores the default so later tests see the switch on.
    fatalenabled = 1;
}

// Code that runs before a face installed the fatal screen must still never go on with
// a window it could not open: the windows' own default ends the program.
TEST(Windows, WithoutAFatalHookAFailedWindowEndsTheProgram) {
    // The hook is cleared inside the death test's child, so only that process loses it. There, a
    // failed allocation ends the program with code 1.
    Headless h;
    fatalenabled = 0;
    EXPECT_EXIT(
        {
            setwindowfatalhook(nullptr);
            wnfailallocation(0);
            wnopen2(20, 5, 2, 1, 1, "");
        },
        testing::ExitedWithCode(1), "Fatal Error\\.\\.\\.wnopen");
    fatalenabled = 1;
}

// Per the loop's comment, skip 0 fails the window record and skip 1 fails the save buffer. Either
// way wnopen2 returns null, with nothing counted, drawn or made current.
TEST(Windows, OutOfMemoryWithTheFatalSwitchOffReturnsNull) {
    Headless h;
    pattern();
    const auto before = grid();
    fatalenabled = 0;
    for (int skip : {0, 1}) {  // the record fails, then the save buffer
        wnfailallocation(skip);
        EXPECT_EQ(wnopen2(20, 5, 2, 1, 1, ""), nullptr) << skip;
        EXPECT_EQ(wncount(), 0) << "nothing left allocated, skip " << skip;
        EXPECT_TRUE(grid() == before) << "nothing drawn, skip " << skip;
        EXPECT_EQ(currentWindow, nullptr);
    }
    // Waking a sleeping window needs a buffer too.
    Window* w = wnopen(2, 2, 10, 5, 1 | wnSave, 0x07, 0x07, "");
    wnsleep(w, nullptr);
    const auto asleep = grid();
    wnfailallocation(0);
    // Waking needs a buffer as well: it returns 0, and the window stays asleep with the screen
    // unchanged.
    EXPECT_EQ(wnawake(w, 0, 0), 0);
    EXPECT_EQ(w->awake, 0);
    EXPECT_TRUE(grid() == asleep);
    fatalenabled = 1;
    // With the fatal switch back on, the same failure ends the program with "Out of Memory" and
    // code 1.
    EXPECT_EXIT(
        {
            wnfailallocation(0);
            wnopen2(20, 5, 2, 1, 1, "");
        },
        testing::ExitedWithCode(1), "Out of Memory");
}

}  // namespace
