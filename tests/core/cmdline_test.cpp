/*
 * Tests parse_command_line and its helpers against fixed tables of arguments. The tests cover the
 * single-letter switches, the long options with their values, the batch commands with the options
 * that must or must not go with them, and the exact wording of each error. They also cover ISO
 * dates and the house/unit targets, and check that the help text matches a stored file and names
 * every option that the man page also names. Each test reads fields of the returned CommandLine,
 * and an empty error string means the parse succeeded.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/cmdline.h"

namespace {

// Takes the vector by value so that a braced list of string literals can be passed straight in.
CommandLine parse(std::vector<std::string_view> args) { return parse_command_line(args); }

TEST(CommandLineSwitches, ReadAsTheyAlwaysWere) {
    struct Case {
        std::vector<std::string_view> args;
        int transfer;
        int display;
    };
    // Each row gives transferMode and displayRequest. No arguments give 0 and 8. A leading N gives
    // 1, XX gives -1, and a lone X gives 0. MM gives 7, MC gives 3, and a lone M or MX leaves 8.
    // The two settings are independent, so "N MC junk" gives 1 and 3.
    const Case cases[] = {
        {{}, 0, 8},
        {{"N"}, 1, 8},
        {{"/N"}, 1, 8},
        {{"-n"}, 1, 8},
        {{"NX"}, 1, 8},        // first character N
        {{"nonsense"}, 1, 8},  // so is this
        {{"X"}, 0, 8},
        {{"XX"}, -1, 8},
        {{"xxl"}, -1, 8},
        {{"/XX"}, -1, 8},
        {{"-/XX"}, 0, 8},  // only one prefix character is skipped
        {{"MM"}, 0, 7},
        {{"/mm", "-MC"}, 0, 3},  // the later one wins
        {{"mc", "MM"}, 0, 7},
        {{"N", "XX"}, -1, 8},
        {{"XX", "-N"}, 1, 8},
        {{"M"}, 0, 8},
        {{"MX"}, 0, 8},
        {{"", "-", "/"}, 0, 8},
        {{"-MCN"}, 0, 3},  // one argument, only its start is looked at
        {{"N", "MC", "junk"}, 1, 3},
    };
    // The arguments are joined with spaces only to label a failing row.
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        std::string name;
        for (auto a : c.args) name += std::string(a) + " ";
        EXPECT_EQ(line.transferMode, c.transfer) << name;
        EXPECT_EQ(line.displayRequest, c.display) << name;
        // None of these inputs is an error, not even "junk", an empty string or a bare prefix.
        EXPECT_EQ(line.error, "") << name;
    }
}

TEST(CommandLineOptions, LongOptions) {
    // --dir takes its value after '=', while --device takes the next argument. A plain switch can
    // stand between long options.
    CommandLine l = parse({"--dir=/tmp/x", "--device", "/dev/pts/3", "N", "--sun=2026-12-10"});
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.dir.value_or(""), "/tmp/x");
    EXPECT_EQ(l.device.value_or(""), "/dev/pts/3");
    EXPECT_EQ(l.transferMode, 1);
    EXPECT_TRUE(l.sun);
    ASSERT_TRUE(l.sunDate);
    // A CalendarDate keeps century and year within the century apart, so 2026-12-10 becomes {20,
    // 26, 12, 10}.
    EXPECT_EQ(*l.sunDate, (CalendarDate{20, 26, 12, 10}));

    // The value of --sun is optional: without one, the flag is set and the date stays empty.
    l = parse({"--sun"});
    EXPECT_TRUE(l.sun);
    EXPECT_FALSE(l.sunDate);
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    // After "--" everything is a switch again.
    l = parse({"--", "--help", "xx"});
    EXPECT_FALSE(l.help);
    // The -1 comes from "xx". Once one '-' is skipped, "--help" is read as the switch "-help",
    // which matches nothing.
    EXPECT_EQ(l.transferMode, -1);
    EXPECT_EQ(l.error, "");
}

TEST(CommandLineOptions, MistakesAreErrors) {
    // These are refused: names in the wrong case, a required value that is missing or empty, a
    // value on a flag, and a date that is not exactly four-two-two digits or does not exist.
    // 2026-02-29 is refused because 2026 is not a leap year.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--frobnicate"},     {"--DIR=/tmp"},       {"--dir"},
        {"--dir="},           {"--device="},        {"--help=yes"},
        {"--sun=2026-13-01"}, {"--sun=2026-02-29"}, {"--sun=26-12-10"},
        {"--sun=2026-1-10"},  {"--sun="},
    };
    for (const auto& args : bad) EXPECT_NE(parse(args).error, "") << args[0];
    // The usage line must carry the program's name after "usage: ".
    EXPECT_NE(usage_line().find("usage: vantorel"), std::string_view::npos);
}

TEST(CommandLineOptions, IsoDates) {
    // The leap-year rules are exercised here. 2024 and 2000 have 29 February but 1900 does not,
    // and year 2000 is stored as {20, 0}.
    EXPECT_EQ(parse_iso_date("2024-02-29"), (CalendarDate{20, 24, 2, 29}));
    EXPECT_EQ(parse_iso_date("2000-02-29"), (CalendarDate{20, 0, 2, 29}));
    EXPECT_FALSE(parse_iso_date("1900-02-29"));
    EXPECT_FALSE(parse_iso_date("2026-04-31"));
    EXPECT_FALSE(parse_iso_date("2026-00-10"));
    EXPECT_FALSE(parse_iso_date("2026-12-1x"));
    EXPECT_EQ(parse_iso_date("1999-12-31"), (CalendarDate{19, 99, 12, 31}));
}

TEST(CommandLineBatch, CommandsAndTheirValues) {
    CommandLine l = parse({"--download", "--verify", "--device=/dev/pts/4"});
    EXPECT_EQ(l.error, "");
    // --download without a value selects the command and leaves stem empty.
    EXPECT_EQ(l.batch, BatchCommand::download);
    EXPECT_FALSE(l.stem);
    EXPECT_TRUE(l.verify);
    l = parse({"--download=HOUSE"});
    EXPECT_EQ(l.stem.value_or(""), "HOUSE");
    // --upload takes its file name from the next argument, unlike --download, which needs '='.
    l = parse({"--upload", "BACKUP", "--force"});
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.batch, BatchCommand::upload);
    EXPECT_EQ(l.stem.value_or(""), "BACKUP");
    EXPECT_TRUE(l.force);
    EXPECT_EQ(parse({"--set-clock"}).batch, BatchCommand::setClock);
    EXPECT_EQ(parse({"--status"}).batch, BatchCommand::status);
    l = parse({"--schedule=2026-06-21"});
    EXPECT_EQ(l.batch, BatchCommand::schedule);
    EXPECT_EQ(l.scheduleDate, (CalendarDate{20, 26, 6, 21}));
    EXPECT_FALSE(parse({"--schedule"}).scheduleDate);
    // The house letter is upper-cased, and unit 16 sets bit 15, giving 0x8000.
    l = parse({"--off", "p16"});
    EXPECT_EQ(l.batch, BatchCommand::off);
    EXPECT_EQ(l.target.house, 'P');
    EXPECT_EQ(l.target.units, 0x8000);
    // The full-screen switches MM and MC are harmless beside a batch command.
    EXPECT_EQ(parse({"MC", "--status", "/mm"}).error, "");
}

TEST(CommandLineBatch, MistakesAreUsageErrors) {
    // These rows cover: more than one batch command, --verify or --force without their own
    // command, empty or missing names, values on flag-like commands, impossible dates, invalid
    // unit targets, and stray switches or words beside a batch command.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--download", "--status"},  // one command a run
        {"--on=A1", "--off=A1"},
        {"--verify"},  // without --download
        {"--upload=X", "--verify"},
        {"--force", "--download"},
        {"--upload"},  // needs a name
        {"--upload="},
        {"--download="},
        {"--status=now"},
        {"--set-clock=1"},
        {"--schedule=2026-02-30"},
        {"--download", "N"},  // non-transfer mode and a download contradict
        {"--status", "XX"},
        {"--download", "HOUSE"},  // a file name without '='
        {"--set-clock", "now"},
        {"--schedule", "-MX"},
        {"--sun", "--schedule"},
        {"--on"},
        {"--on=Q1"},
        {"--dim=A1"},  // no level
    };
    for (const auto& args : bad) {
        std::string name;
        for (auto a : args) name += std::string(a) + " ";
        EXPECT_NE(parse(args).error, "") << name;
    }
}

// The words of each mistake are what a user reads: they stay as they were.
TEST(CommandLineOptions, EachMistakeSaysWhatIsWrong) {
    struct Case {
        std::vector<std::string_view> args;
        std::string_view error;
    };
    // Note the contrast: after --upload, an argument starting with '-' is not taken as the name,
    // yet --on takes "--dir" as its units text and fails there.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--DIR=/tmp"}, "unknown option '--DIR=/tmp'"},
        {{"--dir"}, "option '--dir' needs a value"},
        {{"--device="}, "option '--device' needs a value"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"--status=now"}, "option '--status' takes no value"},
        {{"--sun=2026-13-01"}, "invalid date '2026-13-01' (want YYYY-MM-DD)"},
        {{"--schedule=2026-02-30"}, "invalid date '2026-02-30' (want YYYY-MM-DD)"},
        {{"--download", "--status"}, "one batch command at a time ('--status')"},
        {{"--download", "--download"}, "one batch command at a time ('--download')"},
        {{"--upload"}, "option '--upload' needs a file name"},
        {{"--upload", "-x"}, "option '--upload' needs a file name"},
        {{"--upload", ""}, "option '--upload' needs a file name"},
        {{"--download="}, "option '--download' needs a file name"},
        {{"--on"}, "option '--on' needs a value"},
        {{"--on", "--dir"}, "invalid units '--dir' (want e.g. B3,5-7)"},
        {{"--dim=A1"}, "invalid units 'A1' (want e.g. C2@40)"},
        {{"--verify"}, "'--verify' goes with '--download'"},
        {{"--force", "--download"}, "'--force' goes with '--upload'"},
        {{"--verify", "--force"}, "'--verify' goes with '--download'"},
        {{"--sun", "--schedule"}, "'--sun' and a batch command do not go together"},
        // A contradiction of two options is told before one with the batch command.
        {{"--sun", "--download", "--force"}, "'--force' goes with '--upload'"},
        {{"--verify", "--sun", "--download"}, "'--sun' and a batch command do not go together"},
        {{"--download", "HOUSE"},
         "unexpected argument 'HOUSE' beside a batch command (a timer file is given as --download=STEM)"},
        {{"--status", "XX"},
         "unexpected argument 'XX' beside a batch command (the switches N and XX are for the full-screen "
         "program)"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (auto a : c.args) name += std::string(a) + " ";
        EXPECT_EQ(parse(c.args).error, c.error) << name;
    }
}

// Every option of the table takes its value the way its row says, whatever it is.
TEST(CommandLineOptions, EveryOptionTakesItsValueAsItsRowSays) {
    // The rule is checked against every row of options(), so a new row is covered without editing
    // this test.
    for (const CommandOption& o : options()) {
        const std::string dashed = "--" + std::string(o.name);
        // Any value "x" is appended. A valueless option must refuse it with the exact message,
        // while others may fail for another reason, such as a bad date or bad units, but not this
        // one.
        const std::string withValue = dashed + "=x";
        const std::string error = parse({withValue}).error;
        if (o.value == OptionValue::none) {
            EXPECT_EQ(error, "option '" + dashed + "' takes no value") << o.name;
        } else {
            EXPECT_EQ(error.find("takes no value"), std::string::npos) << o.name;
        }
        if (o.value == OptionValue::required) {
            // Only rows marked required are held to this message. --upload reports "needs a file
            // name" instead, as the error table shows.
            EXPECT_EQ(parse({dashed}).error, "option '" + dashed + "' needs a value") << o.name;
        }
        // A batch command beside another one is refused, whichever comes second.
        if (o.selects != BatchCommand::none) {
            // --status comes first, so the error must name the option that comes second.
            EXPECT_EQ(parse({"--status", withValue}).error, "one batch command at a time ('" + dashed + "')") << o.name;
        }
    }
}

// Reads the whole file as bytes. A missing file yields an empty string, which is why callers
// assert that the result is not empty.
std::string file_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(CommandLineHelp, TheTextIsAsItWas) {
    const std::string golden = file_text(std::string(VANTOREL_FIXTURES) + "/vantorel-help.txt");
    ASSERT_FALSE(golden.empty());
    // The whole help text must match the stored file byte for byte.
    EXPECT_EQ(help_text(), golden);
}

// An option added to the table reaches --help and must reach the man page too.
TEST(CommandLineHelp, EveryOptionIsInTheHelpAndTheManPage) {
    const std::string help = help_text();
    const std::string man = file_text(std::string(VANTOREL_SOURCE_DIR) + "/man/vantorel.1");
    ASSERT_FALSE(man.empty());
    std::set<std::string_view> names;
    for (const CommandOption& o : options()) {
        // insert reports false when the name is already in the set, which catches a duplicate row.
        EXPECT_TRUE(names.insert(o.name).second) << "twice in the table: " << o.name;
        const std::string dashed = "--" + std::string(o.name);
        EXPECT_NE(help.find(dashed), std::string::npos) << o.name;
        std::string roff;
        // The man page writes each hyphen as roff's "\-", so "--dir" is searched for as "\-\-dir".
        for (char c : dashed) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.find(roff), std::string::npos) << o.name;
    }
}

TEST(CommandLineBatch, HouseAndUnits) {
    struct Case {
        std::string_view text;
        bool level;
        bool ok;
        char house;
        std::uint16_t units;
        int percent;
    };
    // Unit n sets bit n-1. For example, B3,5-7 sets bits 2, 4, 5 and 6, which is 4+16+32+64 = 116
    // = 0b1110100. Without a level, percent is -1. A level may end in '%' and must be in 0..100.
    // Zero, 17, reversed ranges, dangling commas or hyphens, spaces, leading zeros and house Q are
    // refused.
    const Case cases[] = {
        {"B3,5-7", false, true, 'B', 0b1110100, -1},
        {"a1", false, true, 'A', 1, -1},
        {"P1-16", false, true, 'P', 0xFFFF, -1},
        {"C16,1", false, true, 'C', 0x8001, -1},
        {"C2@40", true, true, 'C', 2, 40},
        {"C2@40%", true, true, 'C', 2, 40},
        {"D1-2@0", true, true, 'D', 3, 0},
        {"D1@100", true, true, 'D', 1, 100},
        {"D1@101", true, false, ' ', 0, 0},
        {"D1@", true, false, ' ', 0, 0},
        {"C2@40", false, false, ' ', 0, 0},  // a level only where one is wanted
        {"B", false, false, ' ', 0, 0},
        {"B0", false, false, ' ', 0, 0},
        {"B17", false, false, ' ', 0, 0},
        {"B7-5", false, false, ' ', 0, 0},
        {"B3,", false, false, ' ', 0, 0},
        {"B,3", false, false, ' ', 0, 0},
        {"B3-", false, false, ' ', 0, 0},
        {"Q3", false, false, ' ', 0, 0},
        {"B 3", false, false, ' ', 0, 0},
        {"B003", false, false, ' ', 0, 0},
    };
    for (const Case& c : cases) {
        // The second argument says a "@level" is wanted. "C2@40" fails when it is false, and
        // --dim=A1 fails for lacking one.
        const auto t = parse_unit_target(c.text, c.level);
        ASSERT_EQ(bool(t), c.ok) << c.text;
        // For refused rows the remaining columns are not compared.
        if (!t) continue;
        EXPECT_EQ(t->house, c.house) << c.text;
        EXPECT_EQ(t->units, c.units) << c.text;
        EXPECT_EQ(t->percent, c.percent) << c.text;
    }
}

}  // namespace
