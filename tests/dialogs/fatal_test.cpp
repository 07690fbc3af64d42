// Fatal errors and the critical error box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogs/fatal.h"
#include "support/headless.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// Each test gets its own Headless screen. TearDown sets fatalenabled back to 1 because one test
// clears it, and while it is 0 fatalerror returns its code instead of ending the program.
class FatalTest : public ::testing::Test {
  protected:
    Headless h;
    void TearDown() override { fatalenabled = 1; }
};

// The exit status is the code itself for 5 and 99, 255 for -1, and 1 for both 0 and 256. Other
// codes print as "Error Code = " with at least two digits, so 5 shows as "05".
TEST_F(FatalTest, SecondLineByCode) {
    struct Case {
        std::int16_t code;
        const char* line;
        int status;
    } cases[] = {
        {0, "", 1},
        {1, "Out of Memory", 1},
        {-1, "Logic Error", 255},
        {5, "Error Code = 05", 5},
        {99, "Error Code = 99", 99},
        {256, "Error Code = 256", 1},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(fatal_second_line(c.code), c.line) << c.code;
        EXPECT_EQ(fatal_exit_status(c.code), c.status) << c.code;
    }
}

// With fatalenabled cleared, fatalerror returns its code and draws nothing, so the text written
// beforehand must still be at column 1, row 1.
TEST_F(FatalTest, DisabledReturnsTheCodeAndLeavesTheScreen) {
    wputs("untouched", 1, 1, 0, 7);
    fatalenabled = 0;
    EXPECT_EQ(fatalerror("wnopen2", 1), 1);
    EXPECT_EQ(h.text(1, 1, 9), "untouched");
}

// fatalscreen closes every open window and clears the screen. It writes "Fatal Error..." and the
// message on row 1 and the code's line on row 2, both in the error colour. It also shows the
// cursor again, even though setcursor(0, 0) was called before it.
TEST_F(FatalTest, ScreenClosesTheWindowAndShowsTwoLines) {
    wputs("under", 1, 1, 0, 7);
    wnopen2(30, 5, 2, 1, 1, "Box");
    setcursor(0, 0);
    fatalscreen("wnopen2", 1);
    EXPECT_EQ(currentWindow, nullptr);
    EXPECT_EQ(wncount(), 0);
    EXPECT_EQ(h.text(1, 1, 22), "Fatal Error...wnopen2 ");
    EXPECT_EQ(h.text(1, 2, 14), "Out of Memory ");
    EXPECT_EQ(h.attr(1, 1), Palette[roleErrors]);
    EXPECT_EQ(h.attr(15, 1), Palette[roleErrors]);
    EXPECT_EQ(h.attr(1, 2), Palette[roleErrors]);
    EXPECT_EQ(h.text(20, 12, 30), std::string(30, ' ')) << "the rest of the screen is cleared";
    EXPECT_TRUE(h.cursorShown());

    // Row 2 still held "Out of Memory" from the first call, so the blanks show that each call
    // clears what the previous one left.
    fatalscreen("Read Error: CFG File", 0);
    EXPECT_EQ(h.text(1, 2, 20), std::string(20, ' ')) << "code 0 has no second line";
}

// The "threadsafe" style runs the test binary again to get the child process. The expected stderr
// shows that fatalerror prints both lines there before exiting; code 0 prints only one line and
// exits with status 1.
TEST(FatalDeathTest, EndsTheProgramWithTheCodeAsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Headless h;
            fatalerror("Window Corrupt", 99);
        },
        ::testing::ExitedWithCode(99), "Fatal Error\\.\\.\\.Window Corrupt\nError Code = 99");
    EXPECT_EXIT(
        {
            Headless h;
            fatalerror("Read Error: CFG File", 0);
        },
        ::testing::ExitedWithCode(1), "Fatal Error\\.\\.\\.Read Error: CFG File");
}

// The message depends on both the error number and the device flag: 10 is "Printer Error" on a
// character device and "Disk Write Error" without the flag.
TEST_F(FatalTest, CriticalErrorMessages) {
    EXPECT_STREQ(criterrmessage(0, 0), "Write Protected Disk");
    EXPECT_STREQ(criterrmessage(2, 0), "Drive not Ready");
    EXPECT_STREQ(criterrmessage(9, platform::deviceCharacter), "Out of Paper");
    EXPECT_STREQ(criterrmessage(10, platform::deviceCharacter), "Printer Error");
    EXPECT_STREQ(criterrmessage(10, 0), "Disk Write Error");
    EXPECT_STREQ(criterrmessage(12, 0), "General Failure Error");
}

// Each case first resets lastkey, outputMode and the cursor, so the checks after criterr show what
// the box itself puts back. Keys that are not answers, such as 'x', Enter and Esc, are read and
// ignored until an answer letter comes, and upper case works too.
TEST_F(FatalTest, CriticalErrorBoxAnswers) {
    struct Case {
        std::initializer_list<KeyCode> keys;
        int answer;
    } cases[] = {
        {{'r'}, platform::deviceRetry},
        {{'R'}, platform::deviceRetry},
        {{'x', keyEnter, 'i'}, platform::deviceIgnore},
        {{keyEsc, 'c'}, platform::deviceFail},
    };
    for (const auto& c : cases) {
        lastkey = 0;
        outputMode = 0;
        setcursor(1, 0);
        h.keys(c.keys);
        EXPECT_EQ(criterr(10, platform::deviceCharacter), c.answer);
        EXPECT_TRUE(h.scriptDone());
        EXPECT_EQ(wncount(), 0);
        EXPECT_EQ(outputMode, 0) << "the output method is put back";
        EXPECT_EQ(cursorState, 1);
    }
    // This is checked after the loop because the last case answered with 'c' (Cancel), and that
    // answer is what leaves lastkey at Esc.
    EXPECT_EQ(lastkey, keyEsc) << "Cancel tells the failing call with Esc";
}

// The box reads its keys without calling keyhook, so the counter stays at 0 even though the 'i'
// was consumed.
TEST_F(FatalTest, CriticalErrorBoxKeysSkipTheKeyHook) {
    static int hookCalls;
    hookCalls = 0;
    keyhook = [](KeyCode k) -> KeyCode {
        ++hookCalls;
        return k;
    };
    h.keys({'i'});
    EXPECT_EQ(criterr(2, 0), platform::deviceIgnore);
    keyhook = nullptr;
    EXPECT_EQ(hookCalls, 0);
}

// Answering 'a' makes the child exit with critAbortStatus after writing the device message and
// "Program Aborted." to stderr.
TEST(CritDeathTest, AbortLeavesTheMessageOnAClearedScreen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Headless h;
            h.key('a');
            criterr(10, platform::deviceCharacter);
        },
        ::testing::ExitedWithCode(critAbortStatus), "Printer Error\nProgram Aborted\\.");
}

// Abort keeps the user's work before it ends, and says what it did under the message.
TEST(CritDeathTest, AbortKeepsWhatItCanFirst) {
    // The hook runs before the program ends. Its window count check proves the box has already
    // closed when it is called, and its returned text is printed after "Program Aborted.".
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Headless h;
            setcritaborthook([]() -> std::string {
                // Still inside the program: the box has gone, the screen is not yet cleared.
                if (wncount() != 0) return "the box was still open\n";
                // The second line is wider than the 80-column screen, and the expected pattern
                // matches only its start.
                return "kept in HOUSE.SAV\nand a second line that runs on past the edge of the eighty-column screen\n";
            });
            h.key('a');
            criterr(10, 0);
        },
        ::testing::ExitedWithCode(critAbortStatus),
        "Disk Write Error\nProgram Aborted\\.\nkept in HOUSE\\.SAV\nand a second line");
}

// A lambda passed to atexit cannot capture, so the fixture's screen is reached through a static
// pointer. The handler prints row 3 as the child exits, showing that the kept text sits under the
// two message lines.
TEST_F(FatalTest, AbortShowsWhatWasKeptBelowTheMessage) {
    // The screen as Abort leaves it, read in a child just before it ends.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static Headless* screen = &h;
            setcritaborthook([]() -> std::string { return "kept in HOUSE.SAV\n"; });
            std::atexit([] { std::fprintf(stderr, "row3=[%s]\n", screen->text(1, 3, 17).c_str()); });
            h.key('a');
            criterr(10, 0);
        },
        ::testing::ExitedWithCode(critAbortStatus), "row3=\\[kept in HOUSE\\.SAV\\]");
}

}  // namespace
