#include "reports/print.h"

#include "core/config.h"
#include "dialogs/message.h"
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

void print_report(char which) {
    if (!askyesno(PrintQuestion, 1, 0)) return;
    const std::string name = printer_name();
    if (!platform::printer_ready(name)) {
        showmsg(PrinterNotReady, Palette[roleErrors]);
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
