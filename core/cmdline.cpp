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

std::optional<UnitTarget> parse_unit_target(std::string_view t, bool wantLevel) {
    UnitTarget target;
    if (wantLevel) {
        const auto at = t.find('@');
        if (at == std::string_view::npos) return std::nullopt;
        std::string_view level = t.substr(at + 1);
        if (!level.empty() && level.back() == '%') level.remove_suffix(1);
        if (!all_digits(level) || level.size() > 3 || to_int(level) > 100) return std::nullopt;
        target.percent = to_int(level);
        t = t.substr(0, at);
    }
    if (t.size() < 2) return std::nullopt;
    const char house = char(std::toupper(static_cast<unsigned char>(t[0])));
    if (house < 'A' || house > 'P') return std::nullopt;
    target.house = house;
    t.remove_prefix(1);
    while (true) {
        const auto comma = t.find(',');
        const std::string_view item = t.substr(0, comma);
        const auto dash = item.find('-');
        const std::string_view first = item.substr(0, dash);
        const std::string_view last = dash == std::string_view::npos ? first : item.substr(dash + 1);
        if (!all_digits(first) || !all_digits(last) || first.size() > 2 || last.size() > 2)
            return std::nullopt;
        const int from = to_int(first), to = to_int(last);
        if (from < 1 || to > 16 || from > to) return std::nullopt;
        for (int n = from; n <= to; ++n) target.units |= std::uint16_t(1u << (n - 1));
        if (comma == std::string_view::npos) break;
        t.remove_prefix(comma + 1);
    }
    return target;
}

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
    CommandLine line;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        const std::string_view arg = args[i];
        if (options_done || arg.substr(0, 2) != "--") {
            apply_switch(arg, line);
            line.words.emplace_back(arg);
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
        } else if (opt.name == "download" || opt.name == "upload" || opt.name == "set-clock" ||
                   opt.name == "status" || opt.name == "schedule" || opt.name == "on" ||
                   opt.name == "off" || opt.name == "dim") {
            if (line.batch != BatchCommand::none) {
                line.error = "one batch command at a time ('--" + std::string(opt.name) + "')";
                break;
            }
            const std::string name(opt.name);
            if (name == "download" || name == "upload") {
                line.batch = name == "download" ? BatchCommand::download : BatchCommand::upload;
                if (opt.value) line.stem = std::string(*opt.value);
                if (name == "upload" && !opt.value && i + 1 < args.size() &&
                    args[i + 1].substr(0, 1) != "-")
                    line.stem = std::string(args[++i]);
                if (line.stem && line.stem->empty()) line.error = "option '--" + name + "' needs a file name";
                if (name == "upload" && !line.stem) line.error = "option '--upload' needs a file name";
            } else if (name == "set-clock" || name == "status") {
                bool unused = false;
                takes_none(unused);
                line.batch = name == "status" ? BatchCommand::status : BatchCommand::setClock;
            } else if (name == "schedule") {
                line.batch = BatchCommand::schedule;
                if (opt.value) {
                    line.scheduleDate = parse_iso_date(*opt.value);
                    if (!line.scheduleDate)
                        line.error = "invalid date '" + std::string(*opt.value) + "' (want YYYY-MM-DD)";
                }
            } else {
                line.batch = name == "on" ? BatchCommand::on : name == "off" ? BatchCommand::off : BatchCommand::dim;
                std::optional<std::string> value;
                takes_value(value);
                if (!value) break;
                const auto target = parse_unit_target(*value, line.batch == BatchCommand::dim);
                if (!target)
                    line.error = "invalid units '" + *value + "' (want e.g. " +
                                 (line.batch == BatchCommand::dim ? "C2@40" : "B3,5-7") + ")";
                else
                    line.target = *target;
            }
        } else if (opt.name == "verify") {
            takes_none(line.verify);
        } else if (opt.name == "force") {
            takes_none(line.force);
        } else {
            line.error = "unknown option '" + std::string(arg) + "'";
        }
    }
    if (!line.error.empty()) return line;
    if (line.verify && line.batch != BatchCommand::download)
        line.error = "'--verify' goes with '--download'";
    else if (line.force && line.batch != BatchCommand::upload)
        line.error = "'--force' goes with '--upload'";
    else if (line.batch != BatchCommand::none && line.sun)
        line.error = "'--sun' and a batch command do not go together";
    if (!line.error.empty() || line.batch == BatchCommand::none) return line;
    // Beside a batch command only the display switches, which change nothing there, are
    // let by: a word that the full-screen program would pass over (or take for N or XX)
    // is most likely a file name meant for the command.
    for (const std::string& word : line.words) {
        CommandLine probe;
        apply_switch(word, probe);
        if (probe.displayRequest != 8 && probe.transferMode == 0) continue;
        line.error = "unexpected argument '" + word + "' beside a batch command" +
                     (probe.transferMode != 0 ? " (the switches N and XX are for the full-screen program)"
                                              : " (a timer file is given as --download=STEM)");
        break;
    }
    return line;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse_command_line(args);
}

std::string_view usage_line() {
    return "usage: vantorel [N|XX] [MM|MC] [--dir=DIR] [--device=PATH] [--sun[=DATE]|BATCH]";
}

std::string help_text() {
    std::string t(usage_line());
    t += R"(

Vantorel keeps the units and timer events of an X-10 CP290 interface in a timer
file (STEM.TIM) and its settings in VNTRL.CFG, both in the program directory,
and runs full screen on a terminal of at least 80 x 25: edit the two tables,
download the events to the CP290, upload them back, set its clock and base
house code and switch units on, off or dim at once. Quit with File Exit (Alt-X).

  --sun[=YYYY-MM-DD]  print sunrise, sunset and the civil, nautical and
                      astronomical dawn and dusk for the location in VNTRL.CFG
                      (or the built-in location when there is none), taking the
                      date (default: today) as today, and end
  --dir=DIR           use DIR as the program directory (default: $VANTOREL_DIR,
                      else the executable's directory when it holds VNTRL.CFG or
                      a timer file, else $XDG_DATA_HOME/vantorel, that is
                      ~/.local/share/vantorel, created on first use)
  --device=PATH       serial device of the CP290 for this run, in place of the
                      configured COM port (COM1..COM4: /dev/ttyS0..3)
  --help              show this text
  --version           show the version

Batch commands (BATCH above: one per run; no terminal needed, as from cron or
a systemd timer; each prints plain lines and ends with an exit status below;
DATE is YYYY-MM-DD):
  --download[=STEM]   download the configured timer file (or STEM.TIM) with
                      today's sun times, as File Download does, and record it
                      as a batch download in VNTRL.CFG
  --verify            with --download: read the event memory back and compare
                      it slot by slot with what was sent
  --upload=STEM       the interface's events into the new timer file STEM.TIM
                      (units from the configured timer file); --force replaces
                      an existing file
  --set-clock         set the interface's clock from the computer's
  --status            test the interface: its clock, day, base house code and
                      whether it lost power, beside the computer's
  --schedule[=YYYY-MM-DD]
                      print what a download on that date (default: today)
                      would send, slot by slot, and the rows it would skip;
                      the interface is not touched
  --on=HU, --off=HU   switch units at once: HU is a house and units, e.g.
                      B3,5-7 (house B, units 3, 5, 6 and 7)
  --dim=HU@LEVEL      dim units to a level of 0..100, e.g. C2@40
Every batch run takes daylight saving from the system's time zone for the day;
--download, --upload and --set-clock store that flag in VNTRL.CFG.

Exit status:
  0  success
  1  interface error: cannot open the port, port busy, no answer, transfer
     error, a --verify mismatch
  2  usage error
  3  file error: timer file missing or invalid, VNTRL.CFG damaged or not
     writable, --upload target exists
  4  partial: more events than the interface's 128 slots (the first 128 sent)
  5  --status: the interface answered but reports lost power (its programme
     must be downloaded again)

Switches of the full-screen program (optional leading '-' or '/', any case; a
later one wins):
  N    non-transfer mode: never talk to the CP290
  XX   test transfer mode: act as if the CP290 had answered
  MM   monochrome display      MC   colour display
)";
    return t;
}

std::string version_text() { return std::string("vantorel ") + VANTOREL_VERSION; }
