// The help viewer on small help files: the loader's conversions, titles, aliases, link
// styles and targets, the way back, pages, the link limit, loading once, and the files
// it cannot show.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/mainscreen.h"
#include "core/records.h"
#include "dialogs/fatal.h"
#include "help/help.h"
#include "help/helpfile.h"
#include "platform/files.h"
#include "support/headless.h"
#include "support/screen_shots.h"
#include "support/temp_dir.h"
#include "tui/input.h"
#include "tui/menu.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

const std::string fixtures = std::string(VANTOREL_FIXTURES) + "/";
const std::string topicsFile = fixtures + "TOPICS.HLP";
const std::string linksFile = fixtures + "LINKS.HLP";

using testsupport::shotPassOn;
using testsupport::shots;
using testsupport::shotScreen;
using testsupport::snapshot;

// Screen row y of a snapshot (UTF-8).
std::string line(const std::string& shot, int y) {
    std::size_t at = 0;
    for (int i = 1; i < y; ++i) at = shot.find('\n', at) + 1;
    return shot.substr(at, shot.find('\n', at) - at);
}
// The viewer's interior on row y, from its first column: what follows the frame's
// left edge (three bytes in UTF-8).
std::string inner(const std::string& shot, int y) { return line(shot, y).substr(3); }

class HelpTest : public ::testing::Test {
  protected:
    Headless h;
    testsupport::TempDir tmp;
    const std::filesystem::path& dir = tmp.path();
    void SetUp() override {
        shots.clear();
        shotScreen = &h;
        shotPassOn = nullptr;
        keyhook = snapshot;
        helpView.text.reset();
        helpView.source.clear();
    }
    void TearDown() override {
        keyhook = nullptr;
        shotPassOn = nullptr;
        helpView.text.reset();
        helpView.source.clear();
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The first text row of the viewer in each snapshot.
    std::vector<std::string> firstRows() const {
        std::vector<std::string> out;
        for (const std::string& s : shots) out.push_back(inner(s, 2));
        return out;
    }
};

TEST(HelpConvert, LoaderConversions) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string raw, prepared;
    } cases[] = {
        {"record after a line end, trailing line end stripped", "T\n@A\n", "\0T\n\0A"s},
        {"record at the very start", "@X", "\0\0X"s},
        {"two at signs: two separators", "a\n@@B", "\0a\n\0\0B"s},
        {"at sign after a page break", "a\f@B", "\0a\f\0B"s},
        {"at sign inside a line", "a @b", "\0a @b"s},
        {"TAB becomes a blank", "a\tb", "\0a b"s},
        {"control and 8-bit bytes become line ends",
         "a\x01z\x80\0"
         "c"s,
         "\0a\nz\n\nc"s},
        {"caret at a line start breaks the page", "a\n^b", "\0a\n\fb"s},
        {"caret elsewhere is a caret", "a^b", "\0a^b"s},
        {"non-printing end stripped, form feed too", "x\n\n\x05\f\n", "\0x"s},
        {"one line end only", "\n\n", "\0"s},
    };
    for (const Case& c : cases) EXPECT_EQ(help_convert(c.raw), c.prepared) << c.name;
}

TEST(HelpConvert, RecordsAliasesAndLookups) {
    const std::string t = help_convert("Title line\npre\n@+ABC FE\n@+NDX NDX\n@NDX\nindex\n@FD s X\n@abcp DEF\n");
    EXPECT_EQ(help_title(t), "Title line");
    EXPECT_EQ(help_alias(t, "FE"), "ABC");
    EXPECT_EQ(help_alias(t, "NDX"), "NDX");
    EXPECT_FALSE(help_alias(t, "FX"));
    ASSERT_TRUE(help_find(t, "ndx"));
    // A two-letter code finds a header written with a blank in its third place.
    ASSERT_TRUE(help_find(t, "FD"));
    EXPECT_EQ(help_topic_at(t, *help_find(t, "FD")).style(), 's');
    // Headers are compared as written: a lower-case one is never found.
    EXPECT_FALSE(help_find(t, "ABC"));
    EXPECT_EQ(help_topics(t).size(), 3u);
    EXPECT_EQ(help_title(help_convert("@NDX\nx")), "");
}

TEST(HelpConvert, PageMarkupCutsAndLinkNumbers) {
    Palette52 pal{};
    for (int i = 0; i < colourRoleCount; ++i) pal[std::size_t(i)] = std::uint8_t(100 + i);
    const std::string t =
        help_convert("T\n@ABCp X01 X02 X03\n~~yA~Bbold~Ac a~\n" + std::string(90, 'w') + "\n^~yB~A\n~yC~A");
    const HelpTopic topic = help_topic_at(t, *help_find(t, "ABC"));
    const HelpPage p1 = help_page(t, topic, topic.begin, 78, 23, 7, pal);
    // "~~" shows a tilde and then "~y" starts a link; a tilde at a line end is shown.
    EXPECT_EQ(p1.chars[0].substr(0, 9), "~Aboldc a");
    EXPECT_EQ(p1.chars[0].substr(9, 2), "~ ");
    EXPECT_EQ(p1.attrs[0][0], 7);
    EXPECT_EQ(p1.attrs[0][1], pal[roleHypertext]);
    EXPECT_EQ(p1.attrs[0][2], pal[1]);  // ~B: role 1
    EXPECT_EQ(p1.attrs[0][6], pal[0]);  // ~A: role 0
    ASSERT_EQ(p1.links.size(), 1u);
    EXPECT_EQ(p1.links[0].label, "A");
    EXPECT_EQ(p1.links[0].column, 2);
    EXPECT_FALSE(p1.cut[0]);
    EXPECT_TRUE(p1.cut[1]);
    EXPECT_EQ(p1.chars[1], std::string(78, 'w'));
    // The page after the break: its links keep their numbers in the topic.
    const HelpPage p2 = help_page(t, topic, p1.next, 78, 23, 7, pal);
    ASSERT_EQ(p2.links.size(), 2u);
    EXPECT_EQ(p2.links[0].index, 1);
    EXPECT_EQ(p2.links[1].index, 2);
    EXPECT_EQ(topic.target(p2.links[1].index), "X03");
    EXPECT_EQ(p2.chars[0].substr(0, 1), "B");
}

TEST_F(HelpTest, TitleAliasAndTheFirstLinkHighlighted) {
    h.keys({keyF9, keyEsc});
    showhelp(topicsFile, "FE");  // the alias +ABC FE
    ASSERT_EQ(shots.size(), 1u);
    const std::string& s = shots[0];
    EXPECT_NE(line(s, 1).find("Help Index"), std::string::npos) << s;
    EXPECT_EQ(s.find("preamble"), std::string::npos);
    EXPECT_EQ(inner(s, 2).substr(0, 9), "Topic ABC");
    EXPECT_EQ(inner(s, 3).substr(0, 9), "Go to DEF");
    EXPECT_TRUE(h.scriptDone());
    EXPECT_EQ(wncount(), 0);
}

TEST_F(HelpTest, LinkColoursAndFrame) {
    h.keys({keyEsc});
    // Look at the screen from inside: a hook that checks when the viewer reads Esc.
    static Headless* hh = nullptr;
    static std::vector<std::uint8_t> seen;
    hh = &h;
    seen.clear();
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == keyEsc && seen.empty())
            seen = {hh->attr(5, 3), hh->attr(15, 3), hh->attr(2, 2), hh->attr(1, 1), hh->attr(40, 1)};
        return k;
    };
    showhelp(topicsFile, "ABC");
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], Palette[roleHyptxtSelect]) << "the first link, target DEF, is highlighted";
    EXPECT_EQ(seen[1], Palette[roleHypertext]);
    EXPECT_EQ(seen[2], Palette[roleText]);
    EXPECT_EQ(seen[3], Palette[roleTextBorder]);
    EXPECT_EQ(seen[4], Palette[roleTextBorder]);
}

TEST_F(HelpTest, LinksAndTheWayBack) {
    // ABC -> DEF -> GHI; Enter on GHI does nothing (no link highlighted: its targets are
    // in lower case); a click on its "back" goes to DEF, Tab and Enter on DEF's "back" to
    // ABC, and "back" on the first topic closes the viewer.
    h.keys({keyF9, keyEnter, keyF9, keyEnter, keyF9, keyEnter, keyTab, keyF9});
    h.click(14, 3);
    h.keys({keyF9, keyTab, keyEnter, keyF9, keyTab, keyEnter});
    showhelp(topicsFile, "ABC");
    EXPECT_TRUE(h.scriptDone());
    EXPECT_EQ(wncount(), 0);
    const std::vector<std::string> rows = firstRows();
    const std::vector<std::string> topics = {"ABC", "DEF", "GHI", "GHI", "DEF", "ABC"};
    ASSERT_EQ(rows.size(), topics.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(0, 9), "Topic " + topics[i]) << i;
}

TEST_F(HelpTest, ALowerCaseTargetIsFollowedByAClick) {
    h.keys({keyF9});
    h.click(8, 3);  // "link", target def
    h.keys({keyF9, keyEsc});
    showhelp(topicsFile, "GHI");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(inner(shots[1], 2).substr(0, 9), "Topic DEF");
}

TEST_F(HelpTest, PagesAndLinksOnTheSecondPage) {
    // PgDn, PgUp, End, Home, Ctrl-PgDn, Ctrl-PgUp; then on page two Enter follows the
    // highlighted "back", the topic's second link: the first topic of the history, so
    // the viewer closes and the last key stays unread.
    h.keys({keyF9, keyPgDn, keyF9, keyPgUp, keyF9, keyEnd, keyF9, keyHome, keyF9, keyCtrlPgDn, keyF9, keyCtrlPgUp,
            keyF9, keyPgDn, keyEnter, 'q'});
    showhelp(topicsFile, "PAG");
    const std::vector<std::string> rows = firstRows();
    const std::vector<std::string> want = {"Page one", "Page two", "Page one", "Page two",
                                           "Page one", "Page two", "Page one"};
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(0, 8), want[i]) << i;
    EXPECT_EQ(inner(shots[1], 3).substr(0, 22), "Then back or nowhere. ");
    EXPECT_EQ(wncount(), 0);
    EXPECT_EQ(getkey(), 'q');

    // A link to a topic the file does not have closes the viewer without a message.
    h.keys({keyPgDn, keyTab, keyEnter, 'q'});
    showhelp(topicsFile, "PAG");
    EXPECT_EQ(getkey(), 'q');
    EXPECT_EQ(wncount(), 0);
}

TEST_F(HelpTest, OnlyTwentyLinksOnAPage) {
    // Shift-Tab from the first link wraps to the last one: the twentieth.
    h.keys({keyShiftTab, keyEnter, keyF9, keyEsc});
    showhelp(linksFile, "LNK");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(inner(shots[0], 2).substr(0, 12), "Topic twenty");
    EXPECT_NE(inner(shots[0], 2).substr(0, 16), "Topic twenty-one");

    // The twenty-first is drawn but is no link: a click on it does nothing.
    h.click(30, 4);
    h.keys({keyF9, keyEsc});
    showhelp(linksFile, "LNK");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(inner(shots[1], 4).substr(28, 3), "L21");
    EXPECT_EQ(inner(shots[1], 2).substr(0, 17), "Twenty-five links");
}

TEST_F(HelpTest, TheFileIsReadOnceInTextMode) {
    std::string crlf;
    const std::string lf = platform::read_file(topicsFile).value();
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const std::string path = write("VNTRL.HLP", crlf);
    h.keys({keyF9, keyEsc});
    showhelp(path, "DEF");
    write("VNTRL.HLP", "Other\n@DEF\nChanged\n");
    h.keys({keyF9, keyEsc});
    showhelp(path, "DEF");
    ASSERT_EQ(shots.size(), 2u);
    for (const std::string& s : shots) {
        EXPECT_EQ(inner(s, 2).substr(0, 10), "Topic DEF ") << s;
        EXPECT_EQ(inner(s, 3).substr(0, 22), "On to GHI or back.    ");
    }
}

TEST_F(HelpTest, FilesItCannotShow) {
    const std::string big = write("BIG.HLP", "Big\n@NDX\n" + std::string(65519, 'x'));
    // Only a regular file is read: a FIFO would never end, a directory holds no text.
    ASSERT_EQ(::mkfifo((dir / "FIFO.HLP").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "DIR.HLP");
    struct Case {
        std::string path, topic;
        const char* message;
    } cases[] = {
        {(dir / "NONE.HLP").string(), "NDX", "File Not Found"},
        {fixtures + "ONEBYTE.HLP", "NDX", "File Not Found"},
        {big, "NDX", "Insufficient Memory"},
        {(dir / "FIFO.HLP").string(), "NDX", "File Not Found"},
        {(dir / "DIR.HLP").string(), "NDX", "File Not Found"},
        {topicsFile, "XYZ", "Help Topic Not Found"},
    };
    for (const Case& c : cases) {
        shots.clear();
        h.keys({keyF9, keyEnter});
        showhelp(c.path, c.topic);
        ASSERT_EQ(shots.size(), 1u) << c.message;
        EXPECT_NE(shots[0].find(c.message), std::string::npos) << shots[0];
        EXPECT_TRUE(h.scriptDone());
        EXPECT_EQ(wncount(), 0);
    }

    // No memory for the viewer's window: reported, and the file is read again next time.
    const std::string path = write("VNTRL.HLP", "T\n@ABC\nFirst\n");
    h.keys({keyEsc});
    showhelp(path, "ABC");
    write("VNTRL.HLP", "T\n@ABC\nSecond\n");
    shots.clear();
    wnfailallocations(1);
    h.keys({keyF9, keyEnter});
    showhelp(path, "ABC");
    wnfailallocations(0);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0].find("Insufficient Memory"), std::string::npos) << shots[0];
    EXPECT_EQ(fatalenabled, 1);
    h.keys({keyF9, keyEsc});
    showhelp(path, "ABC");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(inner(shots[1], 2).substr(0, 6), "Second");
}

TEST_F(HelpTest, F1AsksForTheHighlightedMenuEntry) {
    platform::set_program_dir(std::string(VANTOREL_SOURCE_DIR) + "/data");
    shotPassOn = main_key_hook;
    active_view = 'u';
    set_choose_entries();
    set_today();  // as start-up does: the title clock's first tick must not see a new day
    struct Case {
        std::vector<KeyCode> keys;  // to the entry
        int levels;                 // menus open there (Esc for each)
        const char* heading;
    } cases[] = {
        {{}, 0, "Vantorel Help Index"},
        {{'f', keyHome, keyDown, keyDown, keyDown}, 1, "File Download"},
        {{'f', 'p'}, 2, "File Print"},
        {{'u', keyEnd}, 1, "Editing a unit"},
        {{'s', keyHome, keyDown}, 1, "Setup Base Set"},
    };
    for (const Case& c : cases) {
        shots.clear();
        for (KeyCode k : c.keys) h.key(k);
        h.keys({keyF1, keyF9, keyEsc});
        for (int i = 0; i <= c.levels; ++i) h.key(keyEsc);
        main_idle = 1;
        command_code.fill(0);
        wnselect(nullptr);
        menu(main_menu, command_code.data());
        main_idle = 0;
        ASSERT_EQ(shots.size(), 1u) << c.heading;
        EXPECT_NE(inner(shots[0], 2).find(c.heading), std::string::npos) << shots[0];
        EXPECT_TRUE(h.scriptDone());
        EXPECT_EQ(wncount(), 0);
    }
    platform::set_program_dir("");
}

}  // namespace
