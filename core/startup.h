// Start-up: program directory, switches, configuration, today's date, and what the
// program does with them while the full-screen interface is still to come.
#ifndef VANTOREL_CORE_STARTUP_H
#define VANTOREL_CORE_STARTUP_H

#include <iosfwd>
#include <string>

#include "core/cmdline.h"

// 8 detect, 7 monochrome (switch MM), 3 colour (switch MC); for the video set-up.
extern int display_kind_request;
// --device=PATH: the serial device used for this run instead of the configured COM
// port's; empty when not given.
extern std::string serial_device_override;

// today_date, today_text and today_weekday from the program's clock.
void set_today();

// The --sun report: a heading with the sun-calculation date and the time kind, then one
// line per event in index order with its code, name and time ("none" when it does not
// occur). Reads the results of the last suntimes run.
std::string sun_report();

// The whole program run as main runs it; returns the exit status. Output goes to out,
// complaints about the command line to err (status 2). Fatal configuration errors end
// the process inside, as they always do.
int vantorel_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

#endif
