// The report: the layout formatter and the setup string as tables, whole reports of a
// small house compared byte for byte with golden files (continuous, and a page length
// that breaks inside both sections), and File Print's confirmations and failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "core/eventtext.h"
#include "platform/printer.h"
#include "reports/print.h"
#include "reports/report.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace {
using namespace coretest;
namespace fs = std::filesystem;

// Each case runs report_line with one layout and one or two texts. out is the text expected after
// the existing content, and items is the count returned, which counts blank fields too: "b4s2"
// gives four blanks and "Q ", two items.
TEST(ReportLine, LayoutStrings) {
    struct Case {
        std::string_view layout;
        std::vector<std::string_view> texts;
        std::string out;
        int items;
    };
    using namespace std::string_view_literals;
    // In s<n>, n is the field width, so "AB" is padded to "AB " and "ABCDE" is cut to "ABC"; s0
    // takes the whole text.
    const std::vector<Case> cases = {
        {"s3", {"AB"}, "AB ", 1},
        {"s3", {"ABCDE"}, "ABC", 1},
        {"s0", {"ABCDE"}, "ABCDE", 1},
        {"s", {"xyz"}, "xyz", 1},  // no number counts as 0
        {"b4s2", {"Q"}, "    Q ", 2},
        {"s0 b2 s0", {"a", "b"}, "a  b", 3},   // blanks between items are skipped
        {"s8", {"AB\0CD"sv}, "AB      ", 1},   // a text ends at its NUL
        {"s12", {"12"}, "12          ", 1},    // both digits are the number
        {"x s1 y s1 z", {"A", "B"}, "AB", 2},  // other characters are skipped
        {"b0s0s0", {"", "end"}, "end", 3},
    };
    for (const Case& c : cases) {
        // out starts with ">" so the check shows that report_line appends to the string rather
        // than replacing it.
        std::string out = ">";
        int items = 0;
        // Only cases with one or two texts are handled, because report_line takes its texts as a
        // braced list.
        switch (c.texts.size()) {
        case 1: items = report_line(out, c.layout, {c.texts[0]}); break;
        case 2: items = report_line(out, c.layout, {c.texts[0], c.texts[1]}); break;
        }
        EXPECT_EQ(out, ">" + c.out) << c.layout;
        EXPECT_EQ(items, c.items) << c.layout;
    }
}

// setup_bytes turns the 25-character setup field into bytes. A caret with digits becomes one byte
// holding the low 8 bits of the number, "^^" becomes a caret, a caret before a letter is dropped,
// and a zero byte ends the text; trailing blanks survive. For "^300x" the byte is 300 & 0xFF = 44,
// followed by x and the 20 blanks of padding.
TEST(ReportLine, SetupBytes) {
    struct Case {
        std::string setup;  // blank-padded to 25 below
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"^27E", std::string("\x1b"
                             "E") +
                     std::string(21, ' ')},
        {"^^", "^" + std::string(23, ' ')},
        {"AB^0CD", "AB"},  // ^0 ends the text
        {"^300x", std::string(1, char(300 & 0xFF)) + "x" + std::string(20, ' ')},
        {"^256x", ""},  // low 8 bits 0: ends at once
        {"^Ab", "Ab" + std::string(22, ' ')},
        {"^27^91", "\x1b[" + std::string(19, ' ')},
        {"", std::string(25, ' ')},
    };
    for (const Case& c : cases) {
        // Pads each setup to the field width of 25, so every setup in the cases must be at most 25
        // characters long.
        std::string setup = c.setup + std::string(25 - c.setup.size(), ' ');
        EXPECT_EQ(setup_bytes(setup), c.bytes) << c.setup;
    }
}

// A small house: units with and without groups and a group row; events frozen (with a
// blank house), with a blank time, for a group, relative to sunset and for two units.
class Report : public PaneTest {
  protected:
    // Holds PATH as it was before the test and is restored in TearDown, because spooler and the
    // refusal test replace it. An unset PATH is kept as an empty string.
    std::string savedPath;
    void SetUp() override {
        PaneTest::SetUp();
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        // Sets the current file stem to HOUSE, the name of the house files written in the
        // own-files test.
        set_current_file_stem("HOUSE");
        // The port is set in lower case, yet the report is read back as REPORT.TXT in the test
        // directory.
        config.set(cfg::printerPort, "report.txt");
        set_event_display_widths(4, 23);
        set_units({unit('A', " 1", "Porch light", "Front Porch", "O"), unit('A', " 2", "Hall lamp", "Hall", "L"),
                   unit('B', "16", "Coffee maker", "Kitchen", ""), unit('*', " L", "Living lamps", "", "")});
        EventRecord weekdays = event_row('A', "YY");
        set_field(weekdays, eventf::days, " MTWRF ");
        set_field(weekdays, eventf::hour, "06");
        set_field(weekdays, eventf::meridiem, "AM");
        EventRecord blankTime = event_row('A', " Y");
        set_field(blankTime, eventf::days, "S     S");
        set_field(blankTime, eventf::hour, "  ");
        set_field(blankTime, eventf::minute, "  ");
        set_field(blankTime, eventf::meridiem, "  ");
        set_field(blankTime, eventf::level, "OFF");
        set_field(blankTime, eventf::mode, "Random");
        EventRecord group = event_row('*', " L");
        set_field(group, eventf::hour, "11");
        set_field(group, eventf::minute, "00");
        EventRecord sun = event_row('B', "               Y");
        set_field(sun, eventf::hour, "-0");
        set_field(sun, eventf::minute, "15");
        set_field(sun, eventf::meridiem, "SS");
        set_field(sun, eventf::level, "50%");
        // Has a blank house and unit with the freeze field set; this is the frozen event named in
        // the fixture's comment.
        EventRecord frozen = event_row(' ', "");
        set_field(frozen, eventf::days, "     F ");
        set_field(frozen, eventf::freeze, "Y");
        set_events({weekdays, blankTime, group, sun, frozen});
        // Called after set_events, once every event is in place and before any test prints.
        relink_events();
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        PaneTest::TearDown();
    }
    static UnitRecord unit(char house, std::string_view number, std::string_view description, std::string_view location,
                           std::string_view groups) {
        UnitRecord u = unit_row(house, number, location);
        set_field(u, unitf::description, description);
        set_field(u, unitf::groups, groups);
        return u;
    }
    // The spooler stand-in for this test: a script that exits with the status.
    void spooler(int status) {
        const std::string bin = dir.file("bin");
        fs::create_directories(bin);
        write_bytes(bin + "/lp", "#!/bin/sh\ncat >/dev/null\nexit " + std::to_string(status) + "\n");
        fs::permissions(bin + "/lp", fs::perms::owner_all);
        setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    }
    // Golden files are read from the VANTOREL_FIXTURES directory.
    std::string golden(std::string_view name) {
        return read_bytes(std::string(VANTOREL_FIXTURES) + "/" + std::string(name));
    }
};

TEST_F(Report, WholeReportsMatchTheGoldenFiles) {
    struct Case {
        int linesPerPage;
        std::string_view setup;
        char which;
        std::string_view golden;
    };
    const std::vector<Case> cases = {
        {0, "", 'P', "report_continuous.txt"},
        {12, "^27E", 'P', "report_pages.txt"},
    };
    // Each pass answers the print question with 'y', scriptDone confirms the key was consumed, and
    // the written file is compared byte for byte with its golden file.
    for (const Case& c : cases) {
        config.set(cfg::linesPerPage, std::uint8_t(c.linesPerPage));
        config.set(cfg::setupString, c.setup);
        h.key('y');
        print_report(c.which);
        EXPECT_TRUE(h.scriptDone());
        const std::string got = read_bytes(dir.file("REPORT.TXT"));
        EXPECT_EQ(got, golden(c.golden)) << c.golden;
    }
    // Units or events alone: the same header and that section of the whole report.
    config.set(cfg::linesPerPage, 0);
    config.set(cfg::setupString, "");
    const std::string all = report_text('P'), units = report_text('U'), events = report_text('E');
    // The header ends at the first CRLF found from index 2 onwards; if that CRLF is at index 40,
    // header is 42, which includes the CRLF.
    const std::size_t header = all.find("\r\n", 2) + 2;
    // The units report carries the header and the units section, so it followed by the events
    // report minus its header must equal the whole report.
    EXPECT_EQ(units + events.substr(header), all);
    EXPECT_EQ(events.substr(0, header), all.substr(0, header));
    EXPECT_EQ(units.find("=== EVENTS ==="), std::string::npos);
}

// The screens shown while File Print waited for keys.
std::vector<std::string> screens;
// record_screen receives only the key, so it reaches the screen to dump and the list to fill
// through these globals; each test sets them and clears them at its end.
Headless* shown = nullptr;
// Records the screen for every nonzero key while shown is set, and passes the key on unchanged.
KeyCode record_screen(KeyCode k) {
    if (k && shown) screens.push_back(shown->dump());
    return k;
}

TEST_F(Report, FilePrintRefusesBeforeWritingAnything) {
    shown = &h;
    keyhook = record_screen;
    // An empty directory used as PATH, so no spooler can be found in the -1 cases.
    const std::string empty = dir.file("bin-empty");
    fs::create_directories(empty);
    const auto savedDevices = platform::parallel_devices;
    // Device paths that do not exist, so LPT1 and LPT2 report PrinterNotReady; the real list is
    // restored after the cases.
    platform::parallel_devices = {dir.file("no-lp0"), dir.file("no-lp1")};
    struct Case {
        std::string_view port;
        int spoolerStatus;  // -1: no spooler on PATH
        KeyCode answer;
        std::string_view message;  // empty: nothing shown after the question
    };
    const std::vector<Case> cases = {
        {"REPORT.TXT", -1, 'n', ""},
        {"LPT1", -1, 'y', PrinterNotReady},
        {"LPT2", -1, 'y', PrinterNotReady},
        {"PRN", -1, 'y', CantAccessPrinter},
        {"", -1, 'y', CantAccessPrinter},
        {"PRN", 1, 'y', CantAccessPrinter},
        {"LPT1", 2, 'y', CantAccessPrinter},
        {"../REPORT.TXT", -1, 'y', CantAccessPrinter},
        {"PRN", 0, 'y', ""},
    };
    for (const Case& c : cases) {
        screens.clear();
        config.set(cfg::printerPort, c.port);
        if (c.spoolerStatus < 0) setenv("PATH", empty.c_str(), 1);
        else spooler(c.spoolerStatus);
        h.key(c.answer);
        // A case with a message needs Enter to dismiss it after the answer; after 'n' or a
        // successful spool nothing follows the question.
        if (!c.message.empty()) h.key(keyEnter);
        print_report('P');
        EXPECT_TRUE(h.scriptDone()) << c.port;
        ASSERT_FALSE(screens.empty());
        EXPECT_NE(screens.front().find(PrintQuestion), std::string::npos) << c.port;
        // The message counts as shown only when it appears on a second screen, so a case passes
        // with one screen and no message, or with two screens and the right message.
        const bool told = screens.size() > 1 && screens.back().find(c.message) != std::string::npos;
        EXPECT_EQ(told, !c.message.empty()) << c.port;
        EXPECT_EQ(screens.size(), c.message.empty() ? 1u : 2u) << c.port;
        EXPECT_FALSE(fs::exists(dir.file("REPORT.TXT"))) << c.port;
        // Also checks two parent_path steps up from the test directory's path, where the
        // ../REPORT.TXT port would have written.
        EXPECT_FALSE(fs::exists(fs::path(dir.str()).parent_path().parent_path() / "REPORT.TXT"));
    }
    platform::parallel_devices = savedDevices;
    keyhook = nullptr;
    shown = nullptr;
}

// A printer file named as one of the program's own files would be replaced by the
// report, with nothing marked changed; the file is refused and left as it was.
TEST_F(Report, FilePrintNeverReplacesTheProgramsOwnFiles) {
    shown = &h;
    keyhook = record_screen;
    // Every protected file gets the same content, so each case can check that its file is
    // unchanged.
    const std::string house = "u-house-record\r\n";
    for (std::string_view name : {"HOUSE.TIM", "OTHER.TIM", "HOUSE.SAV", "VNTRL.CFG", "VNTRL.HLP"})
        write_bytes(dir.file(name), house);
    // LINKED.TXT is a symlink to HOUSE.TIM and SECOND.TXT is a hard link to VNTRL.CFG. Their cases
    // expect the target's content to be kept, so a name that reaches a program file through a link
    // is refused too.
    fs::create_symlink("HOUSE.TIM", dir.file("LINKED.TXT"));
    fs::create_hard_link(dir.file("VNTRL.CFG"), dir.file("SECOND.TXT"));
    struct Case {
        std::string_view port;
        std::string_view file;  // what must stay as it was
    };
    // Some names differ from the files only in letter case. NEW.TIM does not exist yet, but it is
    // refused all the same and must not be created.
    const std::vector<Case> cases = {
        {"HOUSE.TIM", "HOUSE.TIM"}, {"house.tim", "HOUSE.TIM"},  {"Other.Tim", "OTHER.TIM"},
        {"NEW.TIM", "NEW.TIM"},     {"HOUSE.SAV", "HOUSE.SAV"},  {"vntrl.cfg", "VNTRL.CFG"},
        {"VNTRL.HLP", "VNTRL.HLP"}, {"LINKED.TXT", "HOUSE.TIM"}, {"second.txt", "VNTRL.CFG"},
    };
    for (const Case& c : cases) {
        screens.clear();
        config.set(cfg::printerPort, c.port);
        h.keys({'y', keyEnter});
        print_report('P');
        EXPECT_TRUE(h.scriptDone()) << c.port;
        // Exactly two screens are expected: the question, then the refusal, which names the port
        // as configured followed by ProgramFileReason.
        ASSERT_EQ(screens.size(), 2u) << c.port;
        EXPECT_NE(screens.back().find(std::string(CantAccessPrinter) + ": " + std::string(c.port) +
                                      std::string(ProgramFileReason)),
                  std::string::npos)
            << c.port;
        if (c.file == "NEW.TIM") EXPECT_FALSE(fs::exists(dir.file(c.file)));
        else EXPECT_EQ(read_bytes(dir.file(c.file)), house) << c.port;
    }
    // An ordinary name still prints.
    config.set(cfg::printerPort, "REPORT.TXT");
    h.key('y');
    print_report('P');
    EXPECT_NE(read_bytes(dir.file("REPORT.TXT")).find("=== UNITS ==="), std::string::npos);
    keyhook = nullptr;
    shown = nullptr;
}

TEST_F(Report, AFileThatFailsPartWayIsReportedAndTheOldOneKept) {
    shown = &h;
    keyhook = record_screen;
    screens.clear();
    write_bytes(dir.file("REPORT.TXT"), "last week's report");
    h.keys({'y', keyEnter});
    {
        // Inside this block, writes are limited by a WriteLimit of 200, so the report fails part
        // way through; the limit ends with the block, before the checks run.
        WriteLimit limit(200);
        print_report('P');
    }
    EXPECT_TRUE(h.scriptDone());
    ASSERT_FALSE(screens.empty());
    EXPECT_NE(screens.back().find(CantAccessPrinter), std::string::npos);
    // The old report survives and the directory holds only REPORT.TXT, so no partial file is left
    // beside it.
    EXPECT_EQ(read_bytes(dir.file("REPORT.TXT")), "last week's report");
    EXPECT_EQ(dir.names().size(), 1u);
    keyhook = nullptr;
    shown = nullptr;
}

}  // namespace
