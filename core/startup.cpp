#include "core/startup.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>

#include "calendar/sun.h"
#include "core/config.h"
#include "core/records.h"
#include "platform/clock.h"
#include "platform/files.h"

int display_kind_request = 8;
std::string serial_device_override;

void set_today() {
    today_date = today();
    const std::string_view text = datetext(today_date);
    std::fill(today_text.begin(), today_text.end(), ' ');
    std::copy_n(text.begin(), std::min(text.size(), today_text.size()), today_text.begin());
    today_weekday = std::int16_t(dayofweek(today_date));
}

std::string sun_report() {
    std::string out = "Sun times for " + std::string(sundatetext()) + " (" +
                      std::string(suntimekind()) + ")\n";
    for (int i = 0; i < SunEventCount; ++i) {
        char line[64];
        const std::string_view code = SunCodes.substr(std::size_t(i) * 3, 2);
        const std::string time =
            SunTimes[i].hour == -1 ? std::string("none") : std::string(suneventtext(i));
        std::snprintf(line, sizeof line, "%.*s %-17.*s %s\n", int(code.size()), code.data(),
                      int(SunEventNames[i].size()), SunEventNames[i].data(), time.c_str());
        out += line;
    }
    return out;
}

int vantorel_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    const CommandLine line = parse_command_line(argc, argv);
    if (!line.error.empty()) {
        err << "vantorel: " << line.error << '\n' << usage_line() << '\n';
        return 2;
    }
    if (line.help) {
        out << help_text();
        return 0;
    }
    if (line.version) {
        out << version_text() << '\n';
        return 0;
    }

    if (line.dir) {
        const std::string& d = *line.dir;
        if (!platform::is_directory(d)) {
            err << "vantorel: '" << d << "' is not a directory\n" << usage_line() << '\n';
            return 2;
        }
        platform::set_program_dir(d);
    } else {
        platform::set_program_dir(platform::executable_dir(argc > 0 ? argv[0] : ""));
    }
    transfer_mode = line.transferMode;
    display_kind_request = line.displayRequest;
    serial_device_override = line.device.value_or("");

    // --sun=DATE takes that day as today: everything that reads the clock sees it.
    std::optional<platform::ManualClock> fixedDay;
    std::optional<platform::ScopedClock> useFixedDay;
    if (line.sunDate) {
        const CalendarDate& d = *line.sunDate;
        fixedDay.emplace(platform::DateTime{fullyear(d), d.month, d.day, 0, 12, 0, 0, 0});
        useFixedDay.emplace(*fixedDay);
    }

    load_config();
    set_today();

    if (line.sun) {
        out << sun_report();
        return 0;
    }
    out << "Vantorel " << VANTOREL_VERSION
        << ": the full-screen interface comes with a later version.\n"
           "Try 'vantorel --sun' for today's sun times, or 'vantorel --help'.\n";
    return 0;
}
