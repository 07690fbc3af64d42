// The command line: the four switches N, XX, MM and MC as they have always been read
// (optional '-' or '/', any case, later wins, unknown ones ignored), and GNU long
// options, which begin with "--" and so can never be taken for a switch.
#ifndef VANTOREL_CORE_CMDLINE_H
#define VANTOREL_CORE_CMDLINE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/datetime.h"

struct CommandLine {
    std::int16_t transferMode = 0;  // 1 switch N, -1 switch XX
    int displayRequest = 8;         // 8 detect, 7 switch MM, 3 switch MC
    std::optional<std::string> dir;     // --dir=DIR
    std::optional<std::string> device;  // --device=PATH
    bool help = false;
    bool version = false;
    bool sun = false;                    // --sun
    std::optional<CalendarDate> sunDate; // --sun=YYYY-MM-DD
    std::string error;  // set: the line is wrong; print it with the usage and exit 2
};

CommandLine parse_command_line(const std::vector<std::string_view>& args);  // without argv[0]
CommandLine parse_command_line(int argc, const char* const* argv);

// Applies one legacy switch argument to the line (an argument matching none changes
// nothing).
void apply_switch(std::string_view arg, CommandLine& line);

// "YYYY-MM-DD" with a real calendar day; nullopt otherwise.
std::optional<CalendarDate> parse_iso_date(std::string_view text);

std::string_view usage_line();
std::string help_text();
std::string version_text();

#endif
