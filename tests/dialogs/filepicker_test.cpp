/*
 * Tests pickfile, which takes a path holding a name or a wildcard pattern plus an extension, shows
 * a list of matching files when the pattern has wildcards, and rewrites the path with the file
 * chosen. The list window is already closed when pickfile returns, so a key hook stores the screen
 * the first time a key is read, and list_lines cuts the list's interior rows out of that dump.
 * Each test queues its keys before the call and then checks the path, lastkey and that no window
 * is left open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/filepicker.h"
#include "support/headless.h"
#include "support/temp_dir.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

namespace fs = std::filesystem;

// The list window is gone when pickfile returns; the key hook sees the screen while the
// list waits for its first key.
Headless* screen = nullptr;
// Stays empty until the hook first runs, so an empty value after pickfile means no list was ever
// shown.
std::string seen;
// Only the first call stores a dump, because later keys move the highlight and the tests want the
// list as first drawn. The key is returned unchanged so the picker still gets it.
KeyCode snapshot(KeyCode code) {
    if (seen.empty()) seen = screen->dump();
    return code;
}

class FilePicker : public ::testing::Test {
  protected:
    Headless h;
    testsupport::TempDir tmp;
    // This reference is valid because tmp is declared before it and is therefore constructed
    // first.
    const fs::path& dir = tmp.path();

    // The hook and the screen pointer are file-scope globals, so each test points them at its own
    // Headless and clears the previous test's dump.
    void SetUp() override {
        screen = &h;
        seen.clear();
        keyhook = snapshot;
    }
    void TearDown() override { keyhook = nullptr; }
    std::string base() const { return tmp.str(); }
    void touch(const std::string& name) const { std::ofstream(dir / name) << "x"; }
    // The lines of the list window as the user saw them (interior only).
    std::vector<std::string> list_lines() const {
        std::vector<std::string> lines, out;
        std::size_t from = 0;
        while (from < seen.size()) {
            std::size_t nl = seen.find('\n', from);
            if (nl == std::string::npos) nl = seen.size();
            lines.push_back(seen.substr(from, nl - from));
            from = nl + 1;
        }
        bool inside = false;
        for (const std::string& l : lines) {
            if (l.find("Select File") != std::string::npos) {
                inside = true;
                continue;
            }
            if (!inside) continue;
            // The frame bar "║" is several bytes long in UTF-8, which is why the start of the
            // interior is found with its string size rather than by adding 1.
            const std::size_t left = l.find("║");
            if (left == std::string::npos) break;
            const std::size_t start = left + std::string("║").size();
            out.push_back(l.substr(start, l.find("║", start) - start));
        }
        return out;
    }
};

// Without wildcards pickfile reads no key: it swaps ".BAK" for the given extension or appends it
// when there is none, and sets lastkey to Enter.
TEST_F(FilePicker, APlainNameComesBackAtOnceWithTheExtension) {
    for (std::string typed : {"HOUSE", "HOUSE.BAK", "HOUSE.TIM"}) {
        std::string path = base() + typed;
        lastkey = 0;
        ASSERT_TRUE(pickfile(path, ".TIM", 1, 20, 0));
        EXPECT_EQ(path, base() + "HOUSE.TIM");
        EXPECT_EQ(lastkey, keyEnter);
        EXPECT_EQ(wncount(), 0);
        EXPECT_TRUE(seen.empty());  // no list was shown
    }
}

// Names are listed without their extension and in byte order, so "house" comes after the
// upper-case names. ".HID.TIM", NOTES.TXT, the SUB.TIM directory and LONGNAME9.TIM (a
// nine-character stem) are all left out.
TEST_F(FilePicker, AStarListsTheTimerFilesByNameSorted) {
    for (auto n : {"VNTRL.TIM", "BARN.TIM", "house.tim", "NOTES.TXT", "LONGNAME9.TIM", ".HID.TIM"}) touch(n);
    fs::create_directory(dir / "SUB.TIM");  // directories are not asked for
    std::string path = base() + "*";
    h.keys({keyDown, keyEnter});
    ASSERT_TRUE(pickfile(path, ".TIM", 1, 20, 0));
    EXPECT_EQ(list_lines(),
              (std::vector<std::string>{"   BARN        ", "   VNTRL       ", "   house       ", "   ** END **   "}))
        << seen;
    EXPECT_EQ(path, base() + "VNTRL.TIM");
    EXPECT_EQ(lastkey, keyEnter);
    h.keys({keyDown, keyDown, keyEnter});
    path = base() + "*";
    ASSERT_TRUE(pickfile(path, ".TIM", 1, 20, 0));
    EXPECT_EQ(path, base() + "house.tim");  // the name as it is on disk
    EXPECT_EQ(wncount(), 0);
}

// Esc returns the highlighted entry with lastkey set to Esc. The "** END **" line returns twelve
// blanks in place of a name, and 'x' moves nothing, so A.TIM, the first match of "?.TIM", is
// picked.
TEST_F(FilePicker, HowTheListEnds) {
    for (auto n : {"A.TIM", "B.TIM"}) touch(n);
    struct Case {
        std::vector<KeyCode> keys;
        std::string name;
        KeyCode last;
    } cases[] = {
        {{keyDown, keyEsc}, "B.TIM", keyEsc},                            // Esc: the entry that was current
        {{keyDown, keyDown, keyEnter}, std::string(12, ' '), keyEnter},  // "** END **"
        {{'x', keyEnter}, "A.TIM", keyEnter},                            // other keys move nothing
    };
    for (const Case& c : cases) {
        std::string path = base() + "?.TIM";
        for (KeyCode k : c.keys) h.key(k);
        ASSERT_TRUE(pickfile(path, ".TIM", 1, 20, 0));
        EXPECT_EQ(path, base() + c.name);
        EXPECT_EQ(lastkey, c.last);
        EXPECT_TRUE(h.scriptDone());
        EXPECT_EQ(wncount(), 0);
    }
}

TEST_F(FilePicker, NoMatchGivesAnEmptyPath) {
    touch("HOUSE.TXT");
    std::string path = base() + "********";
    ASSERT_TRUE(pickfile(path, ".TIM", 1, 20, 0));
    EXPECT_EQ(path, "");
    EXPECT_EQ(wncount(), 0);
}

// The given extension replaces the wildcard one, so HOUSE.BAK and HOUSE2.TIM are never listed.
TEST_F(FilePicker, AWildcardInTheExtensionStillUsesTheGivenOne) {
    for (auto n : {"HOUSE.TIM", "HOUSE.BAK", "HOUSE2.TIM"}) touch(n);
    std::string path = base() + "HOUSE.*";
    h.key(keyEnter);
    ASSERT_TRUE(pickfile(path, ".TIM", 1, 20, 0));
    EXPECT_EQ(list_lines(), (std::vector<std::string>{"   HOUSE       ", "   ** END **   "}));
    EXPECT_EQ(path, base() + "HOUSE.TIM");
}

// With 300 files, 249 Downs reach the 250th file, whose nine-character name comes back. The 250th
// Down lands on the end line, which shows that only 250 files are listed; the window keeps 20
// interior rows either way.
TEST_F(FilePicker, AtMost250FilesAreListedAndTheWindowIsCapped) {
    for (int i = 0; i < 300; ++i) touch("F" + std::to_string(1000 + i) + ".TIM");
    for (int downs : {249, 250}) {
        std::string path = base() + "*";
        for (int i = 0; i < downs; ++i) h.key(keyDown);
        h.key(keyEnter);
        seen.clear();
        ASSERT_TRUE(pickfile(path, ".TIM", 1, 20, 0));
        EXPECT_EQ(list_lines().size(), 20u);
        const std::string name = path.substr(base().size());
        if (downs == 250) EXPECT_EQ(name, std::string(12, ' '));  // the end line
        else EXPECT_EQ(name.size(), 9u) << name;                  // F1xxx.TIM
    }
}

// With pickFileDirectories set and an empty extension, entries show their extension and
// directories are marked D. The first Enter opens SUB and the second picks INNER.TIM, so the path
// gains "SUB/".
TEST_F(FilePicker, FullModeShowsExtensionsAndEntersDirectories) {
    touch("TOP.TIM");
    fs::create_directory(dir / "SUB");
    std::ofstream(dir / "SUB" / "INNER.TIM") << "x";
    std::string path = base() + "*.*";
    h.keys({keyEnter, keyEnter});  // into SUB, then its first entry
    ASSERT_TRUE(pickfile(path, "", 1, 20, pickFileDirectories));
    EXPECT_EQ(list_lines(), (std::vector<std::string>{" SUB         D ", " TOP     .TIM  ", "   ** END **   "}));
    EXPECT_EQ(path, base() + "SUB/INNER.TIM");
}

}  // namespace
