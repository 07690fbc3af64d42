// The command line: the four switches N, XX, MM and MC as they have always been read
// (optional '-' or '/', any case, later wins, unknown ones ignored), and GNU long
// options, which begin with "--" and so can never be taken for a switch.
#ifndef VANTOREL_CORE_CMDLINE_H
#define VANTOREL_CORE_CMDLINE_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/datetime.h"

// The batch commands: each runs without the full-screen program, prints plain lines and
// ends with one of the BatchStatus values (core/batch.h). One per run.
enum class BatchCommand { none, download, upload, setClock, status, schedule, on, off, dim };

// A house and units as given to --on, --off and --dim ("B3,5-7", "C2@40").
struct UnitTarget {
    char house = ' ';         // 'A'..'P'
    std::uint16_t units = 0;  // bit n-1 for unit n
    int percent = -1;         // --dim only: 0..100
};

struct CommandLine {
    std::int16_t transferMode = 0;      // 1 switch N, -1 switch XX
    int displayRequest = 8;             // 8 detect, 7 switch MM, 3 switch MC
    std::optional<std::string> dir;     // --dir=DIR
    std::optional<std::string> device;  // --device=PATH
    bool help = false;
    bool version = false;
    bool sun = false;                     // --sun
    std::optional<CalendarDate> sunDate;  // --sun=YYYY-MM-DD
    BatchCommand batch = BatchCommand::none;
    std::optional<std::string> stem;           // --download=STEM, --upload=STEM
    bool verify = false;                       // --verify (with --download)
    bool force = false;                        // --force (with --upload)
    std::optional<CalendarDate> scheduleDate;  // --schedule=YYYY-MM-DD
    UnitTarget target;                         // --on, --off, --dim
    std::vector<std::string> words;            // the arguments read as switches
    std::string error;                         // set: the line is wrong; print it with the usage and exit 2
};

// How an option takes its value.
enum class OptionValue : std::uint8_t {
    none,      // --name only
    required,  // --name=VALUE or --name VALUE
    optional,  // --name or --name=VALUE
    word,      // --name=VALUE, or --name VALUE when VALUE does not begin with '-'
};

// Which part of --help an option is told in.
enum class OptionSection : std::uint8_t { general, batch };

// One long option: everything parsing, the conflicts and --help know of it. A new
// option is one row of options() (core/cmdline.cpp) and nothing else here.
struct CommandOption {
    std::string_view name;  // without the "--"
    OptionValue value;
    // The batch command the option is (none: it is not one); one batch command a run.
    BatchCommand selects;
    // Given without this batch command, the line is wrong ("'--verify' goes with
    // '--download'"); none: goes with anything.
    BatchCommand goesWith;
    bool aloneWithoutBatch;  // never beside a batch command (--sun)
    // Stores the value (absent: none given) in the line; returns the error, or "".
    std::string (*apply)(CommandLine& line, std::string_view name, std::optional<std::string_view> value);
    // The option's entry in --help: the left column, and the text lines after it.
    // Empty: it is told in another option's entry (--off under --on).
    std::string_view synopsis;
    std::string_view help;
    OptionSection section;
};

// The long options in the order --help tells them.
std::span<const CommandOption> options();

CommandLine parse_command_line(const std::vector<std::string_view>& args);  // without argv[0]
CommandLine parse_command_line(int argc, const char* const* argv);

// Applies one legacy switch argument to the line (an argument matching none changes
// nothing).
void apply_switch(std::string_view arg, CommandLine& line);

// "YYYY-MM-DD" with a real calendar day; nullopt otherwise.
std::optional<CalendarDate> parse_iso_date(std::string_view text);

// "B3,5-7" (units 1..16, single or ranges), with "@LEVEL" (0..100) when a level is
// wanted; nullopt for anything else.
std::optional<UnitTarget> parse_unit_target(std::string_view text, bool wantLevel);

std::string_view usage_line();
std::string help_text();
std::string version_text();

#endif
