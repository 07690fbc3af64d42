/*
 * Settles the program directory from --dir or else from argv0, saying any failure in one line on
 * err, and makes a command-line date the day the clock reports.
 */
#include "core/prelude.h"

#include <ostream>

#include "core/cmdline.h"
#include "platform/datadir.h"
#include "platform/files.h"

ProgramDirOutcome choose_program_dir(const std::optional<std::string>& dir, std::string_view argv0, std::ostream& err) {
    if (dir) {
        if (!platform::is_directory(*dir)) {
            err << "vantorel: '" << *dir << "' is not a directory\n" << usage_line() << '\n';
            return ProgramDirOutcome::notADirectory;
        }
        platform::set_program_dir(*dir);
        return ProgramDirOutcome::chosen;
    }
    const platform::ProgramDirChoice found = platform::find_program_dir(argv0);
    if (!found.error.empty()) {
        err << "vantorel: " << found.error << '\n';
        return ProgramDirOutcome::notFound;
    }
    platform::set_program_dir(found.dir);
    return ProgramDirOutcome::chosen;
}

DayOverride::DayOverride(const std::optional<CalendarDate>& day) {
    if (!day) return;
    clock_.emplace(platform::DateTime{fullyear(*day), day->month, day->day, 0, 12, 0, 0, 0});
    // clock_ is declared before scope_, so the scope is destroyed before the clock it was given.
    scope_.emplace(*clock_);
}
