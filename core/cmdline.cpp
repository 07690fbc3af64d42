/*
 * Turns the program's arguments into a CommandLine. Arguments not starting with "--", and all
 * arguments after a bare "--", are read as the legacy switches and kept as words. Long options are
 * looked up in one table of CommandOption rows, each saying how the option takes its value, which
 * batch command it selects or needs, and which setter stores it. parse_command_line finds the row,
 * lets read_value take the value (possibly from the next argument), then calls the setter; the
 * first error stops everything. Afterwards, clashes between options are checked and, beside a
 * batch command, stray words are refused. The same table feeds the --help text.
 */
#include "core/cmdline.h"

#include <array>
#include <cctype>
#include <iterator>

namespace {

// Gregorian rule: 1900 is not leap, 2000 is. month must already be 1..12, since days[month - 1] is
// read unchecked; parse_iso_date tests the month before calling this.
constexpr int daysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// False for an empty string, so an empty field such as the level in "C2@" or the item between the
// commas of "B3,,5" is refused here.
bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// No sign and no overflow check: callers pass only all-digit fields of at most four characters, so
// the result stays small.
int to_int(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

// "--name=value" or "--name": splits off the value.
struct LongOption {
    std::string_view name;
    // Present only when the argument held '='; "--download=" gives an empty value, not an absent
    // one, which set_stem then refuses.
    std::optional<std::string_view> value;
};

// Splits at the first '=' only, so "--dir=a=b" gives name "dir" and value "a=b". The caller has
// already checked the "--" prefix.
LongOption split_long(std::string_view arg) {
    arg.remove_prefix(2);
    const auto eq = arg.find('=');
    if (eq == std::string_view::npos) return {arg, std::nullopt};
    return {arg.substr(0, eq), arg.substr(eq + 1)};
}

}  // namespace

// Works on an upper-cased copy and strips one leading '-' or '/', so "-xx", "/Xx" and "XX" are the
// same switch. The tests are prefixes, not whole words: any argument starting with N, such as
// "notes", sets non-transfer mode, and "MMX" counts as MM. Each call overwrites the field, which
// is how a later switch wins.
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

// Example: "2024-02-29" passes and is stored as century 20, year 24, month 2, day 29, while
// "2023-02-29" fails the day test. Refusing years below 1000 keeps the century in 10..99, within
// int8_t.
std::optional<CalendarDate> parse_iso_date(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    const auto y = t.substr(0, 4), m = t.substr(5, 2), d = t.substr(8, 2);
    if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
    const int year = to_int(y), month = to_int(m), day = to_int(d);
    // The month is range-checked before daysInMonth is reached, because || stops at the first true
    // test.
    if (year < 1000 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    return CalendarDate{std::int8_t(year / 100), std::int8_t(year % 100), std::int8_t(month), std::int8_t(day)};
}

// With wantLevel, the level after the first '@' is split off first; an optional '%' is dropped, so
// "100%" gives 100. Without wantLevel, an '@' fails the digit test below and the whole text is
// refused.
std::optional<UnitTarget> parse_unit_target(std::string_view t, bool wantLevel) {
    UnitTarget target;
    if (wantLevel) {
        const auto at = t.find('@');
        if (at == std::string_view::npos) return std::nullopt;
        std::string_view level = t.substr(at + 1);
        if (!level.empty() && level.back() == '%') level.remove_suffix(1);
        // The size limit keeps to_int within three digits; "0040" is refused by size even though
        // its value is 40.
        if (!all_digits(level) || level.size() > 3 || to_int(level) > 100) return std::nullopt;
        target.percent = to_int(level);
        t = t.substr(0, at);
    }
    // Needs at least a house letter and one unit digit.
    if (t.size() < 2) return std::nullopt;
    const char house = char(std::toupper(static_cast<unsigned char>(t[0])));
    if (house < 'A' || house > 'P') return std::nullopt;
    target.house = house;
    t.remove_prefix(1);
    // Each comma-separated item is a unit or an inclusive range, ORed into the mask, so
    // overlapping items are harmless. "B3,5-7" sets bits 2, 4, 5 and 6, giving mask 0x0074. A
    // trailing or doubled comma leaves an empty item, which fails.
    while (true) {
        const auto comma = t.find(',');
        const std::string_view item = t.substr(0, comma);
        const auto dash = item.find('-');
        const std::string_view first = item.substr(0, dash);
        const std::string_view last = dash == std::string_view::npos ? first : item.substr(dash + 1);
        if (!all_digits(first) || !all_digits(last) || first.size() > 2 || last.size() > 2) return std::nullopt;
        const int from = to_int(first), to = to_int(last);
        // Also refuses unit 0 and reversed ranges such as "7-5"; "3-4-5" has already failed the
        // digit test, because its last part is "4-5".
        if (from < 1 || to > 16 || from > to) return std::nullopt;
        for (int n = from; n <= to; ++n) target.units |= std::uint16_t(1u << (n - 1));
        if (comma == std::string_view::npos) break;
        t.remove_prefix(comma + 1);
    }
    return target;
}

namespace {

std::string invalid_date(std::string_view text) { return "invalid date '" + std::string(text) + "' (want YYYY-MM-DD)"; }

// value is dereferenced without a test because read_value has already refused a required option
// with no value or an empty one; set_device and set_target rely on the same.
std::string set_dir(CommandLine& line, std::string_view, std::optional<std::string_view> value) {
    line.dir = std::string(*value);
    return {};
}

std::string set_device(CommandLine& line, std::string_view, std::optional<std::string_view> value) {
    line.device = std::string(*value);
    return {};
}

std::string set_help(CommandLine& line, std::string_view, std::optional<std::string_view>) {
    line.help = true;
    return {};
}

std::string set_version(CommandLine& line, std::string_view, std::optional<std::string_view>) {
    line.version = true;
    return {};
}

std::string set_verify(CommandLine& line, std::string_view, std::optional<std::string_view>) {
    line.verify = true;
    return {};
}

std::string set_force(CommandLine& line, std::string_view, std::optional<std::string_view>) {
    line.force = true;
    return {};
}

std::string set_nothing(CommandLine&, std::string_view, std::optional<std::string_view>) { return {}; }

// A bare --sun leaves sunDate empty, which means today. A bad date returns an error while sun
// stays true.
std::string set_sun(CommandLine& line, std::string_view, std::optional<std::string_view> value) {
    line.sun = true;
    if (!value) return {};
    line.sunDate = parse_iso_date(*value);
    return line.sunDate ? std::string() : invalid_date(*value);
}

// --schedule without '=' keeps scheduleDate empty, meaning today.
std::string set_schedule_date(CommandLine& line, std::string_view, std::optional<std::string_view> value) {
    if (!value) return {};
    line.scheduleDate = parse_iso_date(*value);
    return line.scheduleDate ? std::string() : invalid_date(*value);
}

// --download names its file only with '=' (a word after it is taken for a stray file
// name); --upload must name one.
std::string set_stem(CommandLine& line, std::string_view name, std::optional<std::string_view> value) {
    if (value) line.stem = std::string(*value);
    // Relies on parse_command_line setting line.batch before calling this setter. A missing stem
    // is an error only for --upload; for --download it means the configured timer file. An empty
    // stem from "--download=" is refused for both.
    if ((line.stem && line.stem->empty()) || (line.batch == BatchCommand::upload && !line.stem))
        return "option '--" + std::string(name) + "' needs a file name";
    return {};
}

std::string set_target(CommandLine& line, std::string_view, std::optional<std::string_view> value) {
    // line.batch, already set by the parse loop, decides whether "@LEVEL" is required and which
    // example the error message shows.
    const bool dim = line.batch == BatchCommand::dim;
    const auto target = parse_unit_target(*value, dim);
    if (!target) return "invalid units '" + std::string(*value) + "' (want e.g. " + (dim ? "C2@40" : "B3,5-7") + ")";
    line.target = *target;
    return {};
}

using enum OptionValue;
using enum OptionSection;
constexpr BatchCommand noCommand = BatchCommand::none;

// Row order is the order --help shows. Rows with an empty synopsis (--force, --off) are parsed
// like any other but told under another row's entry.
constexpr CommandOption optionTable[] = {
    {"sun", optional, noCommand, noCommand, true, set_sun, "--sun[=YYYY-MM-DD]",
     "print sunrise, sunset and the civil, nautical and\n"
     "astronomical dawn and dusk for the location in VNTRL.CFG\n"
     "(or the built-in location when there is none), taking the\n"
     "date (default: today) as today, and end",
     general},
    {"dir", required, noCommand, noCommand, false, set_dir, "--dir=DIR",
     "use DIR as the program directory (default: $VANTOREL_DIR,\n"
     "else the executable's directory when it holds VNTRL.CFG or\n"
     "a timer file, else $XDG_DATA_HOME/vantorel, that is\n"
     "~/.local/share/vantorel, created on first use)",
     general},
    {"device", required, noCommand, noCommand, false, set_device, "--device=PATH",
     "serial device of the CP290 for this run, in place of the\n"
     "configured COM port (COM1..COM4: /dev/ttyS0..3)",
     general},
    {"help", none, noCommand, noCommand, false, set_help, "--help", "show this text", general},
    {"version", none, noCommand, noCommand, false, set_version, "--version", "show the version", general},
    {"download", optional, BatchCommand::download, noCommand, false, set_stem, "--download[=STEM]",
     "download the configured timer file (or STEM.TIM) with\n"
     "today's sun times, as File Download does, and record it\n"
     "as a batch download in VNTRL.CFG",
     batch},
    {"verify", none, noCommand, BatchCommand::download, false, set_verify, "--verify",
     "with --download: read the event memory back and compare\n"
     "it slot by slot with what was sent",
     batch},
    {"upload", word, BatchCommand::upload, noCommand, false, set_stem, "--upload=STEM",
     "the interface's events into the new timer file STEM.TIM\n"
     "(units from the configured timer file); --force replaces\n"
     "an existing file",
     batch},
    {"force", none, noCommand, BatchCommand::upload, false, set_force, "", "", batch},
    {"set-clock", none, BatchCommand::setClock, noCommand, false, set_nothing, "--set-clock",
     "set the interface's clock from the computer's", batch},
    {"status", none, BatchCommand::status, noCommand, false, set_nothing, "--status",
     "test the interface: its clock, day, base house code and\n"
     "whether it lost power, beside the computer's",
     batch},
    {"schedule", optional, BatchCommand::schedule, noCommand, false, set_schedule_date, "--schedule[=YYYY-MM-DD]",
     "print what a download on that date (default: today)\n"
     "would send, slot by slot, and the rows it would skip;\n"
     "the interface is not touched",
     batch},
    {"on", required, BatchCommand::on, noCommand, false, set_target, "--on=HU, --off=HU",
     "switch units at once: HU is a house and units, e.g.\n"
     "B3,5-7 (house B, units 3, 5, 6 and 7)",
     batch},
    {"off", required, BatchCommand::off, noCommand, false, set_target, "", "", batch},
    {"dim", required, BatchCommand::dim, noCommand, false, set_target, "--dim=HU@LEVEL",
     "dim units to a level of 0..100, e.g. C2@40", batch},
};
// Sizes the per-row given flags in parse_command_line.
constexpr std::size_t optionCount = std::size(optionTable);

// Linear, exact and case-sensitive match on the name without "--".
const CommandOption* find_option(std::string_view name) {
    for (const CommandOption& o : optionTable)
        if (o.name == name) return &o;
    return nullptr;
}

// Takes the first row that selects the command; it names the option in "goes with" messages, e.g.
// "download" for --verify.
std::string_view option_selecting(BatchCommand command) {
    for (const CommandOption& o : optionTable)
        if (o.selects == command) return o.name;
    return {};
}

// The value of an option at args[i], taking the next argument where its kind allows;
// the error, or "".
std::string read_value(const CommandOption& o, const std::vector<std::string_view>& args, std::size_t& i,
                       std::optional<std::string_view>& value) {
    // next: the option had no '=' and a following argument exists that could be taken.
    const bool next = !value && i + 1 < args.size();
    switch (o.value) {
    case OptionValue::none:
        if (value) return "option '--" + std::string(o.name) + "' takes no value";
        break;
    case OptionValue::required:
        // A required option takes the next argument whatever it begins with; ++i makes the main
        // loop skip that argument.
        if (next) value = args[++i];
        if (!value || value->empty()) return "option '--" + std::string(o.name) + "' needs a value";
        break;
    // An optional value never comes from the next argument: in "--schedule 2024-03-01" the date
    // becomes a word and is refused as a stray argument.
    case OptionValue::optional: break;
    case OptionValue::word:
        // The next argument is taken only if it does not begin with '-', so "--upload --force"
        // leaves no stem, and set_stem reports that --upload needs a file name.
        if (next && args[i + 1].substr(0, 1) != "-") value = args[++i];
        break;
    }
    return {};
}

// The options given that contradict the line as a whole; the error, or "".
std::string conflicts(const CommandLine& line, const std::array<bool, optionCount>& given) {
    // Every goes-with test runs before any alone test, and only the first clash found is returned.
    for (std::size_t k = 0; k < optionCount; ++k) {
        const CommandOption& o = optionTable[k];
        if (given[k] && o.goesWith != BatchCommand::none && line.batch != o.goesWith)
            return "'--" + std::string(o.name) + "' goes with '--" + std::string(option_selecting(o.goesWith)) + "'";
    }
    for (std::size_t k = 0; k < optionCount; ++k) {
        const CommandOption& o = optionTable[k];
        if (given[k] && o.aloneWithoutBatch && line.batch != BatchCommand::none)
            return "'--" + std::string(o.name) + "' and a batch command do not go together";
    }
    return {};
}

}  // namespace

std::span<const CommandOption> options() { return optionTable; }

// Each long option goes through a fixed order: find the row, claim its batch command, mark it
// given, take its value, then call its setter. Setters that read line.batch depend on the claim
// coming first. Repeating a non-batch option runs its setter again, so the later value wins.
CommandLine parse_command_line(const std::vector<std::string_view>& args) {
    CommandLine line;
    std::array<bool, optionCount> given{};
    bool options_done = false;
    for (std::size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        const std::string_view arg = args[i];
        // After a bare "--", even arguments beginning with "--" are treated as switches and words.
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
        const CommandOption* o = find_option(opt.name);
        if (!o) {
            line.error = "unknown option '" + std::string(arg) + "'";
            break;
        }
        if (o->selects != BatchCommand::none) {
            // A second batch option is an error, even a repeat of the same one.
            if (line.batch != BatchCommand::none) {
                line.error = "one batch command at a time ('--" + std::string(opt.name) + "')";
                break;
            }
            line.batch = o->selects;
        }
        // The row's index comes from its pointer offset into optionTable.
        given[std::size_t(o - optionTable)] = true;
        line.error = read_value(*o, args, i, opt.value);
        // The setter runs only when the value was read without error.
        if (line.error.empty()) line.error = o->apply(line, o->name, opt.value);
    }
    if (line.error.empty()) line.error = conflicts(line, given);
    // Without a batch command, every word is accepted; apply_switch ignores what it does not know.
    if (!line.error.empty() || line.batch == BatchCommand::none) return line;
    // Beside a batch command only the display switches, which change nothing there, are
    // let by: a word that the full-screen program would pass over (or take for N or XX)
    // is most likely a file name meant for the command.
    for (const std::string& word : line.words) {
        // Each word is applied to a fresh line to learn what it is; only a display switch (MM or
        // MC) that sets no transfer mode passes. "--status notes" fails with the N/XX hint,
        // because "NOTES" begins with N, and "--download house" fails with the --download=STEM
        // hint.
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
    // Skips argv[0]. The views only need to last through the call, because every text the result
    // keeps is copied into its own std::string.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse_command_line(args);
}

std::string_view usage_line() {
    return "usage: vantorel [N|XX] [MM|MC] [--dir=DIR] [--device=PATH] [--sun[=DATE]|BATCH]";
}

namespace {

// The entries of one section: the synopsis in a column of 18 after two blanks (a longer
// one stands on a line of its own), the help lines beside and under it.
std::string option_entries(OptionSection section) {
    // Two blanks plus an 18-character synopsis column.
    constexpr std::size_t column = 22;
    std::string t;
    for (const CommandOption& o : optionTable) {
        // A row with an empty synopsis is told in another row's entry.
        if (o.section != section || o.synopsis.empty()) continue;
        std::string lead = "  " + std::string(o.synopsis) + "  ";
        // Example: "--sun[=YYYY-MM-DD]" has 18 characters, so its lead is exactly 22 and the help
        // starts beside it. "--schedule[=YYYY-MM-DD]" has 23, so it stands on its own line and
        // every help line below it is indented 22.
        if (lead.size() > column) {
            t += lead.substr(0, lead.size() - 2) + '\n';
            lead.clear();
        }
        lead.resize(column, ' ');
        std::string_view help = o.help;
        while (!help.empty()) {
            const auto end = help.find('\n');
            t += lead + std::string(help.substr(0, end)) + '\n';
            lead.assign(column, ' ');
            // The last help line has no '\n'; find gives npos, substr takes the rest, and the
            // emptied help ends the loop.
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
        }
    }
    return t;
}

}  // namespace

// Assembled as the usage line, the general rows, the batch rows, then fixed text on exit statuses
// and switches, so the option entries always follow the table.
std::string help_text() {
    std::string t(usage_line());
    t += R"(

Vantorel keeps the units and timer events of an X-10 CP290 interface in a timer
file (STEM.TIM) and its settings in VNTRL.CFG, both in the program directory,
and runs full screen on a terminal of at least 80 x 25: edit the two tables,
download the events to the CP290, upload them back, set its clock and base
house code and switch units on, off or dim at once. Quit with File Exit (Alt-X).

)";
    t += option_entries(OptionSection::general);
    t += R"(
Batch commands (BATCH above: one per run; no terminal needed, as from cron or
a systemd timer; each prints plain lines and ends with an exit status below;
DATE is YYYY-MM-DD):
)";
    t += option_entries(OptionSection::batch);
    t += R"(Every batch run takes daylight saving from the system's time zone for the day;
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
