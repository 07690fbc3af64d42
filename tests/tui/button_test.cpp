// Button bars: layout, drawing, and the keys and clicks btnkey turns into codes.
#include <gtest/gtest.h>

#include <string>

#include "support/headless.h"
#include "tui/button.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "video/video.h"

namespace {

// Each test gets a fresh Headless, a three-button bar and an unframed window opened in SetUp.
class ButtonTest : public ::testing::Test {
  protected:
    Headless h;
    // Three labels of 6, 5 and 9 characters, each with one '~'.
    const char* labels[3] = {" ~One ", "~Two ", " ~Three  "};
    // The codes btnkey returns for buttons 1..3, in label order.
    KeyCode codes[3] = {'O', 'T', keyF2};
    // The columns start at 0, and btndraw fills them in. All three buttons sit on bar row 2.
    std::uint8_t columns[3] = {0, 0, 0};
    std::uint8_t rows[3] = {2, 2, 2};
    ButtonBar bar{3, 1, 0, codes, columns, rows, labels, nullptr};
    Window* win = nullptr;

    void SetUp() override {
        buttonStyle = 4;
        videoMode = kindColour;
        // The window's interior starts at absolute column 11, row 5, which is where ax and ay get
        // their offsets of 10 and 4.
        win = wnopen(11, 5, 50, 9, 0x100, 7, 7, "");  // unframed: a 40 x 5 interior
    }
    void TearDown() override {
        buttonStyle = 4;
        videoMode = kindColour;
    }
    // Absolute cell of a bar-relative position.
    int ax(int x) const { return 10 + x; }
    int ay(int y) const { return 4 + y; }
};

TEST_F(ButtonTest, SpacesButtonsEvenlyAndDrawsTheHighlight) {
    btndraw(bar, win);
    EXPECT_EQ(columns[0], 5);
    EXPECT_EQ(columns[1], 17);
    EXPECT_EQ(columns[2], 28);
    EXPECT_EQ(h.text(ax(5), ay(2), 5), " One ");
    // Column 5 is the leading blank of " One ", and column 6 is its hotkey. Button 2 starts at
    // column 17 with its hotkey cell, because its label begins with '~'.
    EXPECT_EQ(h.attr(ax(5), ay(2)), Palette[roleButtonSelect]);
    EXPECT_EQ(h.attr(ax(6), ay(2)), Palette[roleBtnSelHotkey]);
    EXPECT_EQ(h.attr(ax(17), ay(2)), Palette[roleButtonHotkey]);
    EXPECT_EQ(h.attr(ax(18), ay(2)), Palette[roleButtonText]);
    // The shadow style gives each one-row button a half-block shadow.
    EXPECT_EQ(h.ch(ax(10), ay(2)), 220);
    EXPECT_EQ(h.ch(ax(6), ay(3)), 223);
    // btndraw leaves the bar's window as the current window.
    EXPECT_EQ(win, currentWindow);
}

TEST_F(ButtonTest, MonochromeBracketsUnframedButtonsWithoutTouchingTheLabels) {
    videoMode = kindMono;
    btndraw(bar, win);
    EXPECT_EQ(h.text(ax(columns[0]), ay(2), 5), "[One]");
    // The brackets appear only on screen, and the caller's label string stays unchanged.
    EXPECT_STREQ(labels[0], " ~One ");
}

// from and to are 1-based button numbers. Tab from 3 wraps to 1, and Shift-Tab from 1 wraps to 3.
TEST_F(ButtonTest, TabAndArrowsMoveTheHighlightWithWrapping) {
    btndraw(bar, win);
    struct Case {
        KeyCode key;
        int from, to;
    } cases[] = {
        {keyTab, 3, 1}, {keyRight, 1, 2}, {keyDown, 2, 3}, {keyShiftTab, 1, 3}, {keyLeft, 3, 2}, {keyUp, 2, 1},
    };
    for (const Case& c : cases) {
        bar.current = std::uint8_t(c.from);
        KeyCode k = c.key;
        // A move returns 0 and leaves the key as it was, so the caller sees it unconsumed.
        EXPECT_EQ(btnkey(&k, bar, win), 0) << c.key;
        EXPECT_EQ(k, c.key);
        EXPECT_EQ(bar.current, c.to) << c.key;
        // Column + 3 lies inside each label. The new highlight and the old one are both checked.
        EXPECT_EQ(h.attr(ax(columns[c.to - 1] + 3), ay(2)), Palette[roleButtonSelect]);
        EXPECT_EQ(h.attr(ax(columns[c.from - 1] + 3), ay(2)), Palette[roleButtonText]);
    }
}

// According to the table, mode 0 matches only Enter and the codes themselves. Mode 1 matches plain
// letters in either case but not Alt letters. Mode 2 matches only Alt letters. Mode 3 matches an
// Alt letter given in lower case.
TEST_F(ButtonTest, EnterLettersAndAltLettersBecomeCodes) {
    btndraw(bar, win);
    struct Case {
        int matchMode;
        KeyCode key;
        KeyCode result;
    } cases[] = {
        {0, keyEnter, 'T'},  // button 2 highlighted
        {0, 't', 0},         // codes only
        {1, 't', 'T'},      {1, 'T', 'T'},         {1, altkey('T'), 0}, {2, altkey('T'), 'T'},
        {2, 't', 0},        {3, altkey('o'), 'O'}, {0, keyF2, keyF2},
    };
    for (const Case& c : cases) {
        bar.current = 2;
        bar.matchMode = std::uint8_t(c.matchMode);
        KeyCode k = c.key;
        EXPECT_EQ(btnkey(&k, bar, win), c.result) << c.matchMode << " " << c.key;
        // On a miss, the key's value is not checked.
        if (c.result) {
            EXPECT_EQ(k, c.result);
        }
    }
}

// Button 2 starts at column 17 and its label is five bytes long, so columns 17..21 hit. Columns 16
// and 22 miss, and so does row 1.
TEST_F(ButtonTest, ClicksHitTheLabelIncludingItsTildeCell) {
    btndraw(bar, win);
    struct Case {
        int x, y;
        KeyCode result;
    } cases[] = {
        {17, 2, 'T'}, {21, 2, 'T'},  // "~Two " is five bytes: the fifth cell still counts
        {22, 2, 0},   {16, 2, 0},   {18, 1, 0}, {28, 2, keyF2},
    };
    for (const Case& c : cases) {
        h.click(ax(c.x), ay(c.y));
        // getkey turns the queued press and release into mouseLeftClick, and the click's cell is
        // what btnkey hit-tests.
        KeyCode k = getkey();
        EXPECT_EQ(k, mouseLeftClick);
        EXPECT_EQ(btnkey(&k, bar, win), c.result) << c.x << "," << c.y;
    }
}

TEST_F(ButtonTest, ExcludedKeysAreLeftAlone) {
    // The excluded list ends with 0.
    const KeyCode excluded[] = {keyRight, 0};
    bar.excluded = excluded;
    btndraw(bar, win);
    KeyCode k = keyRight;
    EXPECT_EQ(btnkey(&k, bar, win), 0);
    EXPECT_EQ(k, keyRight);
    // The highlight stays on button 1, where it was before the excluded key.
    EXPECT_EQ(bar.current, 1);
}

TEST_F(ButtonTest, BarWithoutHighlightShowsAMatchWithoutKeepingIt) {
    // With current 0, no button is highlighted.
    bar.current = 0;
    btndraw(bar, win);
    KeyCode k = keyTab;
    EXPECT_EQ(btnkey(&k, bar, win), 0);
    EXPECT_EQ(bar.current, 0);
    k = keyF2;
    EXPECT_EQ(btnkey(&k, bar, win), keyF2);
    EXPECT_EQ(bar.current, 0);
    // F2 shows button 3 highlighted on screen, yet current stays 0.
    EXPECT_EQ(h.attr(ax(columns[2]), ay(2)), Palette[roleButtonSelect]);
}

TEST_F(ButtonTest, FramedButtonsAndASleepingWindow) {
    buttonStyle = 1;  // single frame, no shadow
    bar.current = 0;
    btndraw(bar, win);
    // Framed: the label's own width plus one, boxed around.
    int c = columns[0];
    // The frame's corners are one column left of the label on row 1 and five columns right of its
    // start on row 3.
    EXPECT_EQ(h.ch(ax(c - 1), ay(1)), 218);
    EXPECT_EQ(h.ch(ax(c + 5), ay(3)), 217);
    // A click on the frame still hits.
    h.click(ax(c - 1), ay(1));
    KeyCode k = getkey();
    EXPECT_EQ(btnkey(&k, bar, win), 'O');

    // A sleeping window is woken for the call and put back to sleep.
    wnsleep(win, nullptr);
    k = 'O';
    EXPECT_EQ(btnkey(&k, bar, win), 'O');
    EXPECT_EQ(win->awake, 0);
    EXPECT_EQ(currentWindow, nullptr);
    // The window is woken again, so the test ends with it awake as it was in SetUp.
    wnawake(win, 0, 0);
}

}  // namespace
