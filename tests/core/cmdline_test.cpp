#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cmdline.h"

namespace {

CommandLine parse(std::vector<std::string_view> args) { return parse_command_line(args); }

TEST(CommandLineSwitches, ReadAsTheyAlwaysWere) {
    struct Case {
        std::vector<std::string_view> args;
        int transfer;
        int display;
    };
    const Case cases[] = {
        {{}, 0, 8},
        {{"N"}, 1, 8},
        {{"/N"}, 1, 8},
        {{"-n"}, 1, 8},
        {{"NX"}, 1, 8},         // first character N
        {{"nonsense"}, 1, 8},   // so is this
        {{"X"}, 0, 8},
        {{"XX"}, -1, 8},
        {{"xxl"}, -1, 8},
        {{"/XX"}, -1, 8},
        {{"-/XX"}, 0, 8},       // only one prefix character is skipped
        {{"MM"}, 0, 7},
        {{"/mm", "-MC"}, 0, 3}, // the later one wins
        {{"mc", "MM"}, 0, 7},
        {{"N", "XX"}, -1, 8},
        {{"XX", "-N"}, 1, 8},
        {{"M"}, 0, 8},
        {{"MX"}, 0, 8},
        {{"", "-", "/"}, 0, 8},
        {{"-MCN"}, 0, 3},       // one argument, only its start is looked at
        {{"N", "MC", "junk"}, 1, 3},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        std::string name;
        for (auto a : c.args) name += std::string(a) + " ";
        EXPECT_EQ(line.transferMode, c.transfer) << name;
        EXPECT_EQ(line.displayRequest, c.display) << name;
        EXPECT_EQ(line.error, "") << name;
    }
}

TEST(CommandLineOptions, LongOptions) {
    CommandLine l = parse({"--dir=/tmp/x", "--device", "/dev/pts/3", "N", "--sun=2026-12-10"});
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.dir.value_or(""), "/tmp/x");
    EXPECT_EQ(l.device.value_or(""), "/dev/pts/3");
    EXPECT_EQ(l.transferMode, 1);
    EXPECT_TRUE(l.sun);
    ASSERT_TRUE(l.sunDate);
    EXPECT_EQ(*l.sunDate, (CalendarDate{20, 26, 12, 10}));

    l = parse({"--sun"});
    EXPECT_TRUE(l.sun);
    EXPECT_FALSE(l.sunDate);
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    // After "--" everything is a switch again.
    l = parse({"--", "--help", "xx"});
    EXPECT_FALSE(l.help);
    EXPECT_EQ(l.transferMode, -1);
    EXPECT_EQ(l.error, "");
}

TEST(CommandLineOptions, MistakesAreErrors) {
    const std::vector<std::vector<std::string_view>> bad = {
        {"--frobnicate"}, {"--DIR=/tmp"}, {"--dir"}, {"--dir="}, {"--device="},
        {"--help=yes"},   {"--sun=2026-13-01"}, {"--sun=2026-02-29"}, {"--sun=26-12-10"},
        {"--sun=2026-1-10"}, {"--sun="},
    };
    for (const auto& args : bad) EXPECT_NE(parse(args).error, "") << args[0];
    EXPECT_NE(usage_line().find("usage: vantorel"), std::string_view::npos);
}

TEST(CommandLineOptions, IsoDates) {
    EXPECT_EQ(parse_iso_date("2024-02-29"), (CalendarDate{20, 24, 2, 29}));
    EXPECT_EQ(parse_iso_date("2000-02-29"), (CalendarDate{20, 0, 2, 29}));
    EXPECT_FALSE(parse_iso_date("1900-02-29"));
    EXPECT_FALSE(parse_iso_date("2026-04-31"));
    EXPECT_FALSE(parse_iso_date("2026-00-10"));
    EXPECT_FALSE(parse_iso_date("2026-12-1x"));
    EXPECT_EQ(parse_iso_date("1999-12-31"), (CalendarDate{19, 99, 12, 31}));
}

}  // namespace
