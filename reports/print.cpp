#include "reports/print.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/config.h"
#include "core/timerfile.h"
#include "dialogs/message.h"
#include "help/help.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "reports/report.h"
#include "tui/screen.h"
#include "tui/window.h"

std::string printer_name() {
    std::string_view port = config.get(cfg::printerPort);
    if (port.empty() || port[0] == ' ') return {};
    while (!port.empty() && port.back() == ' ') port.remove_suffix(1);
    return std::string(port);
}

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

bool is_program_file(std::string_view name) {
    const std::string n = upper(name);
    // Any .TIM or .SAV name may be a document or its recovery file, whether or not it
    // exists yet: a report written there now would be loaded as one later.
    if (ends_with(n, timerFileExtension) || ends_with(n, recoveryExtension)) return true;
    if (n == configFileName || n == helpFileName) return true;
    // Another name for one of them (a link, a second hard link) is the same file.
    const std::string& dir = platform::program_dir();
    const std::string path = platform::resolve_name_nocase(dir, name);
    if (!platform::file_identity(path)) return false;
    constexpr std::array patterns{std::string_view("*.TIM"), std::string_view("*.SAV"), configFileName, helpFileName};
    for (std::string_view pattern : patterns)
        for (const platform::DirEntry& e : platform::find_files(dir, pattern))
            if (platform::same_file(path, dir + e.name)) return true;
    return false;
}

void print_report(char which) {
    if (!askyesno(PrintQuestion, 1, 0)) return;
    const std::string name = printer_name();
    if (!platform::printer_ready(name)) {
        showmsg(PrinterNotReady, Palette[roleErrors]);
        return;
    }
    const std::string spooled = upper(name);
    const bool byName = !(spooled.empty() || spooled == "PRN" || spooled == "LPT1" || spooled == "LPT2");
    if (byName && is_program_file(name)) {
        // The report would replace the timer file, the settings or the help, and
        // nothing would ask: the tables are not changed by printing.
        showmsg(std::string(CantAccessPrinter) + ": " + name + std::string(ProgramFileReason), Palette[roleErrors]);
        return;
    }
    const auto target = platform::printer_target(name);
    if (!target) {
        showmsg(CantAccessPrinter, Palette[roleErrors]);
        return;
    }
    Window* const before = currentWindow;
    Window* const wait = waitmsg(-1, " Printing... ");
    // The report is made whole before anything is sent, so that a failure can be told
    // apart from a printed report: a file is then left as it was, and a spooler that
    // fails is reported instead of passing for a printed job.
    const int err = platform::print_bytes(*target, report_text(which));
    if (wait) wnclose(wait, before);
    if (err != 0) showmsg(CantAccessPrinter, Palette[roleErrors]);
}
