// Output to the text screen: the three output modes and their clipping, hot labels,
// fields, lines, frames with 3-D colours, shadows and the cursor.
#include <gtest/gtest.h>

#include <string>

#include "support/headless.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// Counts how often c occurs in the bytes of screen row y.
int countChar(const Headless& h, int y, char c) {
    const std::string r = h.rowBytes(y);
    return int(std::count(r.begin(), r.end(), c));
}

// An 80-character line on row 25: modes 0 and 1 leave the last cell unwritten, while mode 2 fills
// it. No mode scrolls the screen, and the console attribute is back at normalAttr afterwards.
TEST(Wputs, LastRowOfTheWindowKeepsItsLastCellInCursorModes) {
    struct Case {
        int mode;
        int written;
    } cases[] = {{0, 79}, {1, 79}, {2, 80}};
    for (const Case& c : cases) {
        Headless h;
        outputMode = std::uint16_t(c.mode);
        wputs(std::string(80, 'x'), 1, 25, 80, 0x1E);
        EXPECT_EQ(countChar(h, 25, 'x'), c.written) << "mode " << c.mode;
        EXPECT_EQ(countChar(h, 24, 'x'), 0) << "nothing scrolled, mode " << c.mode;
        EXPECT_EQ(h.attr(1, 25), 0x1E);
        EXPECT_EQ(screenState.consoleAttr, normalAttr);
    }
}

// The high byte of y counts extra lines: 0x0203 is row 3 plus 2 more. The text is split into
// width-3 pieces, one per row, so row 6 stays blank.
TEST(Wputs, HighByteOfYWritesFurtherLines) {
    for (int mode : {0, 2}) {
        Headless h;
        outputMode = std::uint16_t(mode);
        wputs("abcdefghi", 5, 0x0203, 3, 0x07);
        EXPECT_EQ(h.text(5, 3, 3), "abc") << mode;
        EXPECT_EQ(h.text(5, 4, 3), "def") << mode;
        EXPECT_EQ(h.text(5, 5, 3), "ghi") << mode;
        EXPECT_EQ(h.text(5, 6, 3), "   ") << mode;
        EXPECT_EQ(h.text(8, 3, 1), " ") << "each line takes only its own length";
    }
}

// An unframed 10 x 4 window covering (11, 6) to (20, 9).
TEST(Wputs, DirectModeWrapsOnNewlineAndScrollsTheInterior) {
    Headless h;
    wnopen(11, 6, 20, 9, 0, 0x07, 0x17, "");  // 10 x 4, unframed
    wputs("top", 1, 1, 0, 0x17);
    // Width 0 writes the text as it comes, and '\n' moves to the first column of the next interior
    // row.
    wputs("ab\ncd", 1, 3, 0, 0x17);
    EXPECT_EQ(h.text(11, 8, 3), "ab ");
    EXPECT_EQ(h.text(11, 9, 3), "cd ");
    // Past the interior's right edge the text goes on at the next row's first column...
    wputs("0123456789XY", 1, 4, 0, 0x17);
    // ...and at the bottom the interior scrolls up one line.
    EXPECT_EQ(h.text(11, 5, 10), "          ") << "nothing outside the window moves";
    EXPECT_EQ(h.text(11, 6, 3), "   ") << "the top line scrolled away";
    EXPECT_EQ(h.text(11, 8, 10), "0123456789");
    EXPECT_EQ(h.text(11, 9, 10), "XY        ");
    EXPECT_EQ(h.attr(15, 9), 0x17) << "the new line is blank in the text's attribute";
    // The cursor ends just after "XY", at interior column 3 of row 4.
    EXPECT_EQ(wherex(), 3);
    EXPECT_EQ(wherey(), 4);
}

// Mode 0 in the same 10-column window: the 11th character wraps to the second row instead of
// spilling past column 20, and the cursor ends after 'c' at (4, 2).
TEST(Wputs, CursorModeWrapsAtTheWindowEdge) {
    Headless h;
    outputMode = 0;
    wnopen(11, 6, 20, 9, 0, 0x07, 0x17, "");
    wputs("0123456789abc", 1, 1, 0, 0x70);
    EXPECT_EQ(h.text(11, 6, 10), "0123456789");
    EXPECT_EQ(h.text(11, 7, 3), "abc");
    EXPECT_EQ(h.text(21, 6, 1), " ");
    EXPECT_EQ(wherex(), 4);
    EXPECT_EQ(wherey(), 2);
}

// Coordinates (0, 0) write at the cursor, so the second call carries on where the first ended.
TEST(Wputs, ZeroCoordinatesMeanTheCursor) {
    Headless h;
    wgotoxy(7, 4);
    wputs("ab", 0, 0, 0, 0x07);
    wputs("cd", 0, 0, 0, 0x07);
    EXPECT_EQ(h.text(7, 4, 4), "abcd");
}

// '~' takes no cell and marks the next letter as hot. When both attributes are equal, the hot
// letter gets the intensity bit instead: 0x70 becomes 0x78.
TEST(Wputhot, HotLetterTakesTheHotAttribute) {
    Headless h;
    wputhot("~OK", 1, 1, 0x70, 0x70);
    EXPECT_EQ(h.text(1, 1, 3), "OK ");
    EXPECT_EQ(h.attr(1, 1), 0x78) << "same attributes: the intensity bit marks the letter";
    EXPECT_EQ(h.attr(2, 1), 0x70);
    wputhot(" E~xit ", 1, 2, 0x17, 0x1F);
    EXPECT_EQ(h.text(1, 2, 7), " Exit  ");
    EXPECT_EQ(h.attr(2, 2), 0x17);
    EXPECT_EQ(h.attr(3, 2), 0x1F);
    EXPECT_EQ(h.attr(4, 2), 0x17);
    EXPECT_EQ(h.attr(6, 2), 0x17);
    wputhot("plain", 1, 3, 0x07, 0x0F);
    EXPECT_EQ(h.text(1, 3, 5), "plain");
}

// fieldLeft strips leading spaces. The text is cut to the width, and the cursor is placed in
// screen terms at 2 + cursorX. For "abc" right-justified in 8 cells from column 3, that is column
// 11, just past the field.
TEST(Wfield, JustifiesPadsAndPlacesTheCursor) {
    struct Case {
        const char* text;
        int width, flags;
        const char* shown;
        int cursorX;
    } cases[] = {
        {"abc", 8, 0, "abc     ", 4},           {"abc", 8, fieldRight, "     abc", 9},
        {"abc", 8, fieldCentre, "  abc   ", 6}, {"  abc", 8, fieldLeft, "abc     ", 4},
        {"abcdefghij", 4, 0, "abcd", 5},        {"", 4, 0, "    ", 2},
    };
    for (const Case& c : cases) {
        Headless h;
        wfield(c.text, 3, 2, c.width, c.flags, 0x1F);
        EXPECT_EQ(h.text(3, 2, c.width), c.shown) << c.text;
        EXPECT_EQ(h.text(3 + c.width, 2, 1), " ") << "nothing past the field";
        EXPECT_EQ(wherex(), 2 + c.cursorX) << c.text;
        EXPECT_EQ(h.attr(3 + c.width - 1, 2), 0x1F);
    }
    Headless h;
    wfield("x", 1, 1, 0, 0, 0x07);
    EXPECT_EQ(h.text(1, 1, 80), "x" + std::string(79, ' ')) << "width 0 is the interior's width";
}

// keyhook is a plain function pointer, so the lambda cannot capture. It reaches the locals through
// static pointers and, when called with 0 during the wait, checks that "Saved" is on screen.
TEST(Wfield, BeepAndWaitShowsTheMessageUntilAKey) {
    Headless h;
    normalAttr = 0x07;
    bool seen = false;
    static bool* seenPtr = &seen;
    static Headless* hp = &h;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == 0 && hp->text(1, 3, 5) == "Saved") *seenPtr = true;
        return k;
    };
    h.pause(100);
    h.key('q');
    wfield("Saved", 1, 3, 10, fieldBeep | fieldWaitKey, 0x4F);
    EXPECT_TRUE(seen) << "the message stands while the key is awaited";
    EXPECT_EQ(h.con.bells, 1);
    EXPECT_EQ(lastkey, 'q');
    // Once the key arrives, the field is blanked in normalAttr, and the key stays in lastkey.
    EXPECT_EQ(h.text(1, 3, 10), std::string(10, ' '));
    EXPECT_EQ(h.attr(1, 3), 0x07);
}

// The style value picks the character: 0 draws ─ across, 1 draws │ down, 2 draws double lines, and
// any other value is drawn as itself. lineLeft and lineUp count back from the start, so 3 left
// from x = 5 covers 3..5.
TEST(Wline, DirectionsAndReversedCounts) {
    Headless h;
    wline(5, 1, 3, lineRight, 0, 0x07);
    EXPECT_EQ(h.text(5, 1, 3), "───");
    wline(5, 2, 3, lineLeft, 2, 0x07);
    EXPECT_EQ(h.text(3, 2, 3), "═══");
    wline(1, 5, 3, lineUp, 1, 0x07);
    EXPECT_EQ(h.text(1, 3, 1) + h.text(1, 4, 1) + h.text(1, 5, 1), "│││");
    // A negative count reverses the direction: lineDown with -2 covers rows 4 and 5.
    wline(10, 5, -2, lineDown, '*', 0x07);  // negative: upwards
    EXPECT_EQ(h.text(10, 4, 1) + h.text(10, 5, 1), "**");
    EXPECT_EQ(h.text(10, 6, 1), " ");
    wline(20, 10, 3, lineDown, 2, 0x07);
    EXPECT_EQ(h.text(20, 12, 1), "║");
}

// Frame 1 is single, 0 is double, and any other value draws that character all round.
TEST(Wbox, FramesAndTheirThreeDColours) {
    Headless h;
    wbox(2, 2, 6, 4, 1, 0x17);
    EXPECT_EQ(h.text(2, 2, 5), "┌───┐");
    EXPECT_EQ(h.text(2, 3, 5), "│   │");
    EXPECT_EQ(h.text(2, 4, 5), "└───┘");
    wbox(10, 2, 13, 4, 0, 0x17);
    EXPECT_EQ(h.text(10, 2, 4), "╔══╗");
    EXPECT_EQ(h.text(10, 4, 4), "╚══╝");
    wbox(20, 2, 22, 4, '#', 0x17);
    EXPECT_EQ(h.text(20, 2, 3) + h.text(20, 3, 3) + h.text(20, 4, 3),
              "###"
              "# #"
              "###");
    // The 3-D colours keep the box's 0x10 background and take the foreground from the role.
    const std::uint8_t top = std::uint8_t(0x10 | (Palette[roleThreeDTop] & 0x0F));
    const std::uint8_t bottom = std::uint8_t(0x10 | (Palette[roleThreeDBottom] & 0x0F));
    struct Case {
        int box3d, frame;
        bool coloured;
    } cases[] = {{0, 1, false}, {0, 2, false},   {1, 1, true},  {1, 2, false},
                 {2, 2, true},  {2, '#', false}, {3, '#', true}};
    for (const Case& c : cases) {
        Headless fresh;
        box3d = std::uint8_t(c.box3d);
        wbox(2, 2, 6, 4, c.frame, 0x17);
        const std::uint8_t wantTop = c.coloured ? top : 0x17, wantBottom = c.coloured ? bottom : 0x17;
        // The left edge, top-left corner, top middle and top-right corner take the top colour.
        for (auto [x, y] : {std::pair{2, 3}, {2, 2}, {4, 2}, {6, 2}})
            EXPECT_EQ(fresh.attr(x, y), wantTop) << c.box3d << "/" << c.frame << " at " << x << "," << y;
        // The right edge, bottom-right corner, bottom middle and bottom-left corner take the
        // bottom colour.
        for (auto [x, y] : {std::pair{6, 3}, {6, 4}, {4, 4}, {2, 4}})
            EXPECT_EQ(fresh.attr(x, y), wantBottom) << c.box3d << "/" << c.frame << " at " << x << "," << y;
    }
}

// Shadow of the box (2, 2)-(10, 5): column 11 for rows 3..5 and row 6 for columns 3..11. Only
// attributes change, so the characters beneath still show.
TEST(Wshadow, MultiRowShadowKeepsTheTextUnderIt) {
    Headless h;
    wputs(std::string(80, 'a'), 1, 5, 80, 0x1E);
    wputs(std::string(80, 'b'), 1, 6, 80, 0x1E);
    wshadow(2, 2, 10, 5);
    const std::uint8_t S = Palette[roleShadows];
    EXPECT_EQ(h.attr(11, 2), 0x07) << "the shadow starts one row down";
    for (int y = 3; y <= 5; ++y) EXPECT_EQ(h.attr(11, y), S) << y;
    EXPECT_EQ(h.text(11, 5, 1), "a");
    for (int x = 3; x <= 11; ++x) EXPECT_EQ(h.attr(x, 6), S) << x;
    EXPECT_EQ(h.attr(2, 6), 0x1E) << "and one column in";
    EXPECT_EQ(h.attr(12, 6), 0x1E);
    EXPECT_EQ(h.text(3, 6, 9), std::string(9, 'b'));
}

// A one-row box gets half blocks instead: 220 to its right and 223 along the row below, offset one
// column. They keep the cell's 0x30 background with the roleButtonShadow foreground.
TEST(Wshadow, OneRowShadowIsHalfBlocks) {
    Headless h;
    scrfill(' ', 0x30);
    wshadow(5, 3, 12, 3);
    const std::uint8_t S = std::uint8_t(0x30 | (Palette[roleButtonShadow] & 0x0F));
    EXPECT_EQ(h.ch(13, 3), 220);
    EXPECT_EQ(h.attr(13, 3), S);
    for (int x = 6; x <= 13; ++x) {
        EXPECT_EQ(h.ch(x, 4), 223) << x;
        EXPECT_EQ(h.attr(x, 4), S) << x;
    }
    EXPECT_EQ(h.ch(5, 4), ' ');
}

// Boxes reaching column 80 or row 25 leave no room for a shadow, so the screen stays untouched.
TEST(Wshadow, NothingWithoutRoomInTheWindow) {
    Headless h;
    const std::string before = h.dump();
    wshadow(70, 3, 80, 6);
    wshadow(3, 20, 9, 25);
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(h.attr(x, y), 0x07) << x << "," << y;
    EXPECT_EQ(h.dump(), before);
}

// The start row follows from the end row, largeCursor and the shape: with end 7, normal is 6, or 3
// when large, and insert is 3, or 0 when large. Block is 0. End 13 gives a normal start of 12.
TEST(Setcursor, ShapesStatesAndLeftAlone) {
    struct Case {
        int large, shape, end;
        int start;
    } cases[] = {{0, cursorNormal, 7, 6}, {1, cursorNormal, 7, 3}, {0, cursorInsert, 7, 3},
                 {1, cursorInsert, 7, 0}, {0, cursorBlock, 7, 0},  {0, cursorNormal, 13, 12}};
    for (const Case& c : cases) {
        Headless h;
        largeCursor = std::uint8_t(c.large);
        // Only the end row in the low byte is taken from the preset, so the 0x06 start byte must
        // be recomputed.
        cursorShape = std::uint16_t(0x0600 | c.end);
        setcursor(1, c.shape);
        EXPECT_EQ(cursorShape, (c.start << 8) | c.end) << c.large << " " << c.shape;
    }
    Headless h;
    setcursor(0, 0);
    EXPECT_FALSE(h.cursorShown());
    EXPECT_EQ(cursorState, 0);
    setcursor(1, 0x0107);
    EXPECT_TRUE(h.cursorShown());
    EXPECT_EQ(cursorShape, 0x0107);
    // With cursorState set to 2, later calls neither hide the cursor nor change its shape.
    cursorState = 2;
    setcursor(0, 0x0007);
    EXPECT_TRUE(h.cursorShown()) << "state 2 leaves the cursor alone";
    EXPECT_EQ(cursorShape, 0x0107);
}

TEST(Screen, FillClearAndReadBack) {
    Headless h;
    scrfill(177, 0x71);
    EXPECT_EQ(h.ch(80, 25), 177);
    wnopen(5, 5, 14, 8, 1, 0x1F, 0x1E, "");
    textattr(0x1E);
    // Clears only the interior, in the attribute set by textattr. The frame and the filled screen
    // outside it remain, and the cursor returns to column 1.
    wclear();
    EXPECT_EQ(h.text(6, 6, 8), std::string(8, ' '));
    EXPECT_EQ(h.attr(6, 6), 0x1E);
    EXPECT_EQ(h.ch(14, 8), 217) << "the frame stays";
    EXPECT_EQ(h.ch(15, 6), 177);
    EXPECT_EQ(wherex(), 1);
    wputc('Q', 3, 2, 0x4F);
    wgotoxy(3, 2);
    std::uint8_t a = 0;
    // wreadca reads back the character and the attribute at the cursor.
    EXPECT_EQ(wreadca(&a), 'Q');
    EXPECT_EQ(a, 0x4F);
}

// Column 81, row 26 and column 0x80 all lie off the screen, so the dump stays blank.
TEST(Screen, WritesOutsideTheScreenAreDropped) {
    Headless h;
    wputc('x', 81, 1, 0x07);
    wputc('x', 1, 26, 0x07);
    wputc('x', 0x80, 3, 0x07);
    std::string blank;
    for (int y = 0; y < 25; ++y) blank += std::string(80, ' ') + "\n";
    EXPECT_EQ(h.dump(), blank);
}

}  // namespace
