// The headless console plays a script in the order it was written: clicks and keys
// mixed, with no pause between them, reach the program as they were scripted, and a
// pause still holds back what follows it.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/typeahead.h"
#include "support/headless.h"
#include "tui/input.h"

namespace {

TEST(HeadlessScript, ClicksAndKeysArriveInScriptOrder) {
    Headless h;
    h.click(3, 4);
    h.text("ab");
    h.click(5, 6, platform::mouseRight);
    h.click(7, 8);
    h.click(9, 10);  // a second click right after the first is a click of its own
    h.key(keyEsc);
    struct Step {
        KeyCode code;
        int column = 0, row = 0;  // where a click was made
    } steps[] = {{mouseLeftClick, 3, 4},  {'a'},   {'b'}, {mouseRightClick, 5, 6}, {mouseLeftClick, 7, 8},
                 {mouseLeftClick, 9, 10}, {keyEsc}};
    for (const Step& s : steps) {
        ASSERT_EQ(getkey(), s.code) << "script step " << (&s - steps);
        if (s.column == 0) continue;
        EXPECT_EQ(mouseColumn, s.column);
        EXPECT_EQ(mouseRow, s.row);
    }
    EXPECT_TRUE(h.scriptDone());
}

TEST(HeadlessScript, EachScriptedClickIsCountedOnce) {
    Headless h;
    h.click(2, 2);
    h.click(4, 4);
    h.key('k');
    int x = 0, y = 0;
    EXPECT_TRUE(platform::clickfirst());
    EXPECT_EQ(platform::mousereleases(platform::mouseLeft, x, y), 1);
    EXPECT_EQ(x, 8);
    EXPECT_TRUE(platform::clickfirst()) << "the second click still comes before the key";
    EXPECT_EQ(platform::mousereleases(platform::mouseLeft, x, y), 1);
    EXPECT_EQ(x, 3 * 8);
    EXPECT_FALSE(platform::clickfirst());
    EXPECT_EQ(platform::keyread(), 'k');
}

// Held back behind a click is not typed blind: it was typed before the work began.
TEST(HeadlessScript, KeysAfterAClickSurviveWorkThatBeginsBeforeTheClickIsRead) {
    Headless h;
    h.click(2, 2);
    h.key('k');
    platform::blindbegin();
    EXPECT_EQ(getkey(), mouseLeftClick);
    EXPECT_EQ(getkey(), 'k');
}

TEST(HeadlessScript, APauseStillHoldsBackWhatFollows) {
    Headless h;
    h.click(2, 2);
    h.pause(500);
    h.key('z');
    const auto start = h.clock.monotonic_ms();
    EXPECT_EQ(getkey(), mouseLeftClick);
    EXPECT_FALSE(platform::keywaiting()) << "the key is not typed yet";
    EXPECT_EQ(getkey(), 'z');
    EXPECT_GE(h.clock.monotonic_ms() - start, 500);
}

}  // namespace
