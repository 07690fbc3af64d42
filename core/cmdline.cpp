#include "core/cmdline.h"

#include <cctype>

namespace {

constexpr int daysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

int to_int(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

// "--name=value" or "--name": splits off the value.
struct LongOption {
    std::string_view name;
    std::optional<std::string_view> value;
};

LongOption split_long(std::string_view arg) {
    arg.remove_prefix(2);
    const auto eq = arg.find('=');
    if (eq == std::string_view::npos) return {arg, std::nullopt};
    return {arg.substr(0, eq), arg.substr(eq + 1)};
}

}  // namespace

void apply_switch(std::string_view arg, CommandLine& line) {
    std::string s;
    for (char c : arg) s += char(std::toupper(static_cast<unsigned char>(c)));
    std::string_view a = s;
    if (!a.empty() && (a[0] == '-' || a[0] == '/')) a.remove_prefix(1);
    if (a.empty()) return;
    if (a[0] == 'N') line.transferMode = 1;
    if (a.substr(0, 2) == "XX") line.transferMode = -1;
    if (a.substr(0, 2) == "MM") line.displayRequest = 7;
    if (a.substr(0, 2) == "MC") line.displayRequest = 3;
}

std::optional<CalendarDate> parse_iso_date(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    const auto y = t.substr(0, 4), m = t.substr(5, 2), d = t.substr(8, 2);
    if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
    const int year = to_int(y), month = to_int(m), day = to_int(d);
    if (year < 1000 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return CalendarDate{std::int8_t(year / 100), std::int8_t(year % 100), std::int8_t(month),
                        std::int8_t(day)};
}

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
    CommandLine line;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        const std::string_view arg = args[i];
        if (options_done || arg.substr(0, 2) != "--") {
            apply_switch(arg, line);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        LongOption opt = split_long(arg);
        auto takes_value = [&](std::optional<std::string>& into) {
            // Both --name=VALUE and --name VALUE.
            if (!opt.value && i + 1 < args.size()) opt.value = args[++i];
            if (!opt.value || opt.value->empty())
                line.error = "option '--" + std::string(opt.name) + "' needs a value";
            else
                into = std::string(*opt.value);
        };
        auto takes_none = [&](bool& flag) {
            if (opt.value) line.error = "option '--" + std::string(opt.name) + "' takes no value";
            else flag = true;
        };
        if (opt.name == "dir") {
            takes_value(line.dir);
        } else if (opt.name == "device") {
            takes_value(line.device);
        } else if (opt.name == "help") {
            takes_none(line.help);
        } else if (opt.name == "version") {
            takes_none(line.version);
        } else if (opt.name == "sun") {
            line.sun = true;
            if (opt.value) {
                line.sunDate = parse_iso_date(*opt.value);
                if (!line.sunDate)
                    line.error = "invalid date '" + std::string(*opt.value) + "' (want YYYY-MM-DD)";
            }
        } else {
            line.error = "unknown option '" + std::string(arg) + "'";
        }
    }
    return line;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse_command_line(args);
}

std::string_view usage_line() {
    return "usage: vantorel [N|XX] [MM|MC] [--dir=DIR] [--device=PATH] [--sun[=YYYY-MM-DD]] "
           "[--help] [--version]";
}

std::string help_text() {
    std::string t(usage_line());
    t += R"(

Vantorel keeps the units and timer events of an X-10 CP290 interface in a timer
file (STEM.TIM) and its settings in VNTRL.CFG, both in the program directory, and
runs full screen on a terminal of at least 80 x 25: edit the two tables, download
the events to the CP290, upload them back, set its clock and base house code and
switch units on, off or dim at once. Quit with File Exit (Alt-X).

  --sun[=YYYY-MM-DD]  print sunrise, sunset and the civil, nautical and
                      astronomical dawn and dusk for the location in VNTRL.CFG
                      (or the built-in location when there is none), taking the
                      date (default: today) as today, and end
  --dir=DIR           use DIR as the program directory instead of the
                      directory of the executable
  --device=PATH       serial device of the CP290 for this run, in place of the
                      configured COM port (COM1..COM4 are /dev/ttyS0../dev/ttyS3)
  --help              show this text
  --version           show the version

Switches (optional leading '-' or '/', any case; a later one wins):
  N    non-transfer mode: never talk to the CP290
  XX   test transfer mode: act as if the CP290 had answered
  MM   monochrome display      MC   colour display
)";
    return t;
}

std::string version_text() { return std::string("vantorel ") + VANTOREL_VERSION; }
