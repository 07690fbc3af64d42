// What both faces of the program do first, before either takes the terminal or the
// serial port: the program directory, the day taken as today (the
// configuration's path is config_path of core/config). Written once so that the full-screen program and the batch
// commands cannot come to disagree about where their files are or what day it is.
#ifndef VANTOREL_CORE_PRELUDE_H
#define VANTOREL_CORE_PRELUDE_H

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/datetime.h"
#include "platform/clock.h"

enum class ProgramDirOutcome { chosen, notADirectory, notFound };

// Sets the program directory from dir (--dir) or, without it, by the directory rule of
// platform/datadir.h from argv0. A failure is said on err in one line (with the usage
// line for a --dir that is no directory); the face picks its own exit status for it.
ProgramDirOutcome choose_program_dir(const std::optional<std::string>& dir, std::string_view argv0, std::ostream& err);

// A date given on the command line (--sun=DATE, --schedule=DATE) taken as today, at
// noon, for everything that reads the clock while this lives; without one the system
// clock stays.
class DayOverride {
  public:
    explicit DayOverride(const std::optional<CalendarDate>& day);
    DayOverride(const DayOverride&) = delete;
    DayOverride& operator=(const DayOverride&) = delete;

  private:
    std::optional<platform::ManualClock> clock_;
    std::optional<platform::ScopedClock> scope_;
};

#endif
