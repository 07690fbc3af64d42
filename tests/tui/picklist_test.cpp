// Pick lists and the vertical scroll bar, on the headless screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/headless.h"
#include "tui/input.h"
#include "tui/picklist.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// Each test gets one Headless screen plus a PickList whose records live in the items vector, which
// must outlive every picklist call.
class PickTest : public ::testing::Test {
  protected:
    Headless h;
    std::vector<char> items;
    PickList list;

    // count records "Item NN" of 8 bytes in a centred, double-framed list with a bar.
    void make(int count, int height, int windowMode = 3) {
        // One spare byte after count 8-byte records. An empty list still gets a valid data
        // pointer.
        items.assign(std::size_t(count) * 8 + 1, ' ');
        for (int i = 0; i < count; ++i) {
            char buf[9];
            // buf holds 9 bytes for snprintf's terminator, but only the first 8 are copied. i %
            // 100 keeps the number at two digits.
            std::snprintf(buf, sizeof buf, "Item %02d ", i % 100);
            std::copy(buf, buf + 8, items.begin() + i * 8);
        }
        // Starts from a default record so current, top, window and drawLine from an earlier make
        // in the same test do not carry over.
        list = PickList{};
        list.items = items.data();
        list.count = std::int16_t(count);
        list.itemSize = 8;
        list.width = 12;
        list.height = std::uint8_t(height);
        list.frameFlags = 0x802;
        list.placement = 1;
        list.windowMode = std::uint8_t(windowMode);
        list.title = "List";
    }
    // The interior's first cell, absolute.
    int left() const { return wninterior(list.window).left; }
    int top() const { return wninterior(list.window).top; }
    // Rows are 1-based within the interior, and each line read is as wide as the list.
    std::string line(int row) const { return h.text(left(), top() + row - 1, list.width); }
    // Clearing the pointer keeps the record from naming a window that is already closed.
    void close() {
        wnclose(list.window, nullptr);
        list.window = nullptr;
    }
};

TEST_F(PickTest, EmptyListShowsTheEndLineHighlighted) {
    make(0, 4);
    // picklist looks at lastkey on entry, as the next test shows, so a stale Enter or Esc would
    // end it early.
    lastkey = 0;
    EXPECT_EQ(picklist(list, pickSelect | pickDrawOnly), 0);
    // With no records, only the end line is shown, and it carries the bar colour as the current
    // line.
    EXPECT_EQ(line(1), " ** END **  ");
    EXPECT_EQ(h.attr(left(), top()), Palette[rolePicklistBar]);
    EXPECT_EQ(line(2), std::string(12, ' '));
    h.key(keyEnter);
    lastkey = 0;
    // A real wait: the queued Enter ends it, it returns 0, and keyEnter is left in lastkey.
    EXPECT_EQ(picklist(list, pickSelect), 0);
    EXPECT_EQ(lastkey, keyEnter);
    close();
}

// Esc already in lastkey makes picklist return without opening its window, so no window is
// counted.
TEST_F(PickTest, EnterOrEscAlreadyInLastkeyEndsBeforeDrawing) {
    make(5, 4, 2);
    lastkey = keyEsc;
    EXPECT_EQ(picklist(list, pickSelect), 0);
    EXPECT_EQ(list.window, nullptr);
    EXPECT_EQ(wncount(), 0);
}

TEST_F(PickTest, MovementKeysAndClamping) {
    struct Case {
        const char* name;
        int count, height, flags;
        std::initializer_list<KeyCode> keys;
        int top, current;
    } cases[] = {
        {"down within the page", 10, 4, 1, {keyDown, keyDown}, 0, 2},
        {"down past the page scrolls", 10, 4, 1, {keyDown, keyDown, keyDown, keyDown}, 1, 4},
        {"end of page", 10, 4, 1, {keyEnd}, 0, 3},
        {"ctrl-end with no end line", 10, 4, 5, {keyCtrlEnd}, 6, 9},
        {"end on the last page, no end line", 10, 4, 5, {keyPgDn, keyPgDn, keyPgDn, keyEnd}, 9, 9},
        {"ctrl-end reaches the end line", 10, 4, 1, {keyCtrlEnd, keyDown}, 7, 10},
        {"pgdn on the last page", 10, 4, 1, {keyPgDn, keyPgDn, keyPgDn}, 10, 10},
        {"pgdn on the last page, no end line", 10, 4, 5, {keyPgDn, keyPgDn, keyPgDn}, 9, 9},
        {"home goes to the page's top", 10, 4, 1, {keyPgDn, keyDown, keyHome}, 4, 4},
        {"ctrl-home", 10, 4, 1, {keyPgDn, keyDown, keyCtrlHome}, 0, 0},
        {"up at the top stays", 10, 4, 1, {keyUp, keyPgUp}, 0, 0},
        {"viewer keeps current on the top line", 10, 4, 0, {keyDown, keyDown}, 2, 2},
        {"viewer end shows the last page", 10, 4, 0, {keyEnd}, 6, 9},
    };
    for (const Case& c : cases) {
        // Each case has its own Headless with its own queued keys. The trailing Esc ends the wait,
        // so picklist returns current.
        Headless fresh;
        make(c.count, c.height, 2);
        fresh.keys(c.keys);
        fresh.key(keyEsc);
        lastkey = 0;
        int r = picklist(list, c.flags);
        EXPECT_EQ(r, c.current) << c.name;
        EXPECT_EQ(list.current, c.current) << c.name;
        EXPECT_EQ(list.top, c.top) << c.name;
        EXPECT_EQ(lastkey, keyEsc) << c.name;
        EXPECT_EQ(wncount(), 0) << c.name;
    }
}

// After two PgDns, a third on the last page makes record 9 the top line, with blank rows beneath
// it.
TEST_F(PickTest, PgDnOnTheLastPageLeavesBlankLinesBelow) {
    make(10, 4);
    h.keys({keyPgDn, keyPgDn, keyPgDn, keyEsc});
    lastkey = 0;
    picklist(list, pickSelect | pickNoEnd);
    EXPECT_EQ(line(1), "Item 09     ");
    EXPECT_EQ(h.attr(left(), top()), Palette[rolePicklistBar]);
    EXPECT_EQ(line(2), std::string(12, ' '));
    close();
}

// Counts the lines a list draws; draws them the usual way too.
std::vector<int> drawn;
// A drawLine hook: it records the index, then writes the text with the bar colour on the current
// record and the text colour elsewhere.
void countingDraw(int index, int row, const char* text, PickList* l) {
    drawn.push_back(index);
    wputs(text, 1, row, l->width, index == l->current ? Palette[rolePicklistBar] : Palette[rolePicklistText]);
}

TEST_F(PickTest, MovingWithinThePageRedrawsTwoLines) {
    make(10, 4);
    list.drawLine = countingDraw;
    drawn.clear();
    lastkey = 0;
    // Draw-only calls apply the key in lastkey, as the panes use them.
    picklist(list, pickSelect | pickDrawOnly);
    // The first draw paints every line of the height-4 page.
    EXPECT_EQ(drawn.size(), 4u);
    drawn.clear();
    lastkey = keyDown;
    picklist(list, pickSelect | pickDrawOnly);
    EXPECT_EQ(drawn, (std::vector<int>{0, 1}));
    EXPECT_EQ(line(2), "Item 01     ");
    EXPECT_EQ(h.attr(left(), top() + 1), Palette[rolePicklistBar]);
    EXPECT_EQ(h.attr(left(), top()), Palette[rolePicklistText]);
    drawn.clear();
    lastkey = keyPgDn;
    picklist(list, pickSelect | pickDrawOnly);
    EXPECT_EQ(drawn.size(), 4u) << "a new top redraws every line";
    close();
}

TEST_F(PickTest, ScrollBarThumbFollowsTheCurrentRecord) {
    make(40, 16);
    const int N = 40;
    for (int current : {0, 7, 20, 39, 40}) {
        list.current = std::int16_t(current);
        // Keeps current on the page: with 16 lines, top is at least current - 15.
        list.top = std::int16_t(std::max(0, current - 15));
        lastkey = 0;
        // pickRedraw forces the full window, scroll bar included, to be drawn again for each new
        // current.
        picklist(list, pickSelect | pickRedraw | pickDrawOnly);
        const int x = wninterior(list.window).right + 1;
        const int g = wninterior(list.window).top + 1;  // track starts under the up arrow
        const int want = (13 * current + N / 2) / N;
        EXPECT_EQ(h.ch(x, g - 1), 30);
        EXPECT_EQ(h.ch(x, g + 14), 31);
        EXPECT_EQ(h.ch(x, g + want), 254) << current;
        EXPECT_EQ(h.attr(x, g + want), Palette[roleScrollBarPtr]);
        int thumbs = 0;
        for (int y = g; y <= g + 13; ++y) thumbs += h.ch(x, y) == 254;
        EXPECT_EQ(thumbs, 1) << current;
    }
    close();
}

TEST_F(PickTest, ClicksMoveThenChoose) {
    make(10, 4);
    lastkey = 0;
    picklist(list, pickSelect | pickDrawOnly);
    // The first click moves the highlight to record 2, and the second on the same line chooses it,
    // returning 2 with Enter.
    const int x = left() + 2, y = top() + 2;  // the third line: record 2
    h.click(x, y);
    h.click(x, y);
    lastkey = 0;
    EXPECT_EQ(picklist(list, pickSelect), 2);
    EXPECT_EQ(lastkey, keyEnter);

    // Frame rows scroll; a click outside the window is Esc with mouse mode 'Y'.
    h.click(x, top() - 1);
    // The click on the top frame row scrolls current from 2 to 1, then the click at (1, 1) ends
    // the list with Esc.
    h.click(1, 1);
    lastkey = 0;
    EXPECT_EQ(picklist(list, pickSelect), 1);
    EXPECT_EQ(lastkey, keyEsc);
    close();
}

TEST_F(PickTest, ScrollBarClicksAndAutoRepeat) {
    make(40, 10);
    lastkey = 0;
    picklist(list, pickSelect | pickDrawOnly);
    const int x = wninterior(list.window).right + 1;
    const int upArrow = top(), downArrow = wninterior(list.window).bottom;
    // A click on the track below the thumb pages down.
    h.click(x, downArrow - 1);
    h.key(keyEsc);
    lastkey = 0;
    picklist(list, pickSelect);
    EXPECT_EQ(list.current, 10);

    // Holding the button on the down arrow repeats after about half a second.
    h.press(x, downArrow);
    h.pause(2000);
    h.release(x, downArrow);
    h.key(keyEsc);
    lastkey = 0;
    picklist(list, pickSelect);
    // The lower bound is 10 plus at least ten repeats. The upper bound allows one step for the
    // press and at most 19 a second over the 2-second hold.
    EXPECT_GT(list.current, 20) << "repeated about nine times a second for two seconds";
    EXPECT_LT(list.current, 10 + 1 + 2 * 19);

    // One click on the up arrow moves one record up.
    h.click(x, upArrow);
    h.key(keyEsc);
    int before = list.current;
    lastkey = 0;
    picklist(list, pickSelect);
    EXPECT_EQ(list.current, before - 1);
    close();
}

TEST_F(PickTest, DraggingTheThumbMovesTheHighlightProportionally) {
    make(40, 16);
    lastkey = 0;
    picklist(list, pickSelect | pickDrawOnly);
    const int x = wninterior(list.window).right + 1;
    const int g = top() + 1;
    h.press(x, g);  // the thumb sits at the top of the track
    h.pause(100);
    h.move(x, g + 13);
    h.pause(100);
    h.release(x, g + 13);
    h.key(keyEsc);
    lastkey = 0;
    picklist(list, pickSelect);
    EXPECT_EQ(list.current, 40) << "the bottom of the track is the end line";
    EXPECT_EQ(h.ch(x, g + 13), 254);
    close();
}

// Counts the keys the other hot-spot handler sees.
int otherSlotCalls = 0;

// The registered handler stands for another slot. While the list waits, maskBits 255 is put in
// hotmask, so the handler sees neither key. With mask 0 it sees Down and Enter, which makes 2.
// hotmask is 0 again afterwards.
TEST_F(PickTest, ItsKeyMaskKeepsOtherHotSpotSlotsQuiet) {
    hotreg(nullptr, nullptr, [](KeyCode k) -> KeyCode {
        if (k) ++otherSlotCalls;
        return k;
    });
    for (std::uint8_t mask : {std::uint8_t(255), std::uint8_t(0)}) {
        make(10, 4, 2);
        list.maskBits = mask;
        otherSlotCalls = 0;
        hotmask = 0;
        h.keys({keyDown, keyEnter});
        lastkey = 0;
        EXPECT_EQ(picklist(list, pickSelect), 1);
        EXPECT_EQ(otherSlotCalls, mask == 255 ? 0 : 2) << int(mask);
        EXPECT_EQ(hotmask, 0) << "the mask is the list's only while it waits";
    }
}

TEST_F(PickTest, OpeningItsWindowLeavesThePaletteAsItWas) {
    // Gives each box role its own value, so any swap to the list's colours that is not put back
    // shows as a changed entry.
    Palette[roleBoxBkground] = 0x17;
    Palette[roleBoxBorder] = 0x1F;
    Palette[roleBoxTitle] = 0x1E;
    Palette[rolePicklistText] = 0x30;
    Palette[rolePicklistBorder] = 0x3F;
    make(5, 4);
    lastkey = 0;
    picklist(list, pickSelect | pickDrawOnly);
    EXPECT_EQ(Palette[roleBoxBkground], 0x17);
    EXPECT_EQ(Palette[roleBoxBorder], 0x1F);
    EXPECT_EQ(Palette[roleBoxTitle], 0x1E);
    // The window itself was made in the list's colours.
    EXPECT_EQ(h.attr(left() - 1, top() + 1), 0x3F);
    // left() + 11 is the last interior cell of the 12-wide list, in the picklist text colour.
    EXPECT_EQ(h.attr(left() + 11, top() + 1), 0x30);
    close();
}

TEST_F(PickTest, AListTallerThanTheScreenShowsWhatFitsAndScrolls) {
    // Asks for 26 lines on a 25-row screen. The height shrinks to 23, or 22 when a shadow needs a
    // row. With pickNoEnd, ctrl-end reaches record 25, so top is 25 - 23 + 1 = 3 without a shadow,
    // or 4 with one.
    for (int shadow : {0, 1}) {
        Headless fresh;
        shadowSetting = std::uint8_t(shadow);
        make(26, 26, 2);  // as many lines as items: the 26 group letters
        fresh.keys({keyCtrlEnd, keyEnter});
        lastkey = 0;
        EXPECT_EQ(picklist(list, pickSelect | pickRedraw | pickNoEnd), 25);
        EXPECT_EQ(list.height, 23 - shadow);
        EXPECT_EQ(list.top, 25 - list.height + 1);
        EXPECT_EQ(wncount(), 0);
    }
}

}  // namespace
