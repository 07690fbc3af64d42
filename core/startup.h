// Start-up and shutdown: program directory, switches, the order in which the
// subsystems come up before the main screen runs, and the way out through File Exit.
#ifndef VANTOREL_CORE_STARTUP_H
#define VANTOREL_CORE_STARTUP_H

#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/cmdline.h"

// 8 detect, 7 monochrome (switch MM), 3 colour (switch MC); for the video set-up.
extern int display_kind_request;
// --device=PATH: the serial device used for this run instead of the configured COM
// port's; empty when not given.
extern std::string serial_device_override;

// The attribute found under the cursor at start; the screen is cleared in it at exit.
extern std::uint8_t exit_attribute;
// Exit status of a completed shutdown: 0, or 1 when VNTRL.CFG could not be written.
extern int exit_status;

// Points the core's message hooks at the dialogs, the link's pointer hook at the
// mouse, the serial driver at --device, and the main screen's File Exit at shutdown.
void install_hooks();

// The configuration load with its screen steps: VNTRL.CFG read (fatal when damaged)
// and applied, then the palette, output method, shadows, cursor size and mouse.
void load_configuration();

// Everything from the critical-error hook to the claimed hot-spot slots, on the
// console installed: the screen comes up, the configuration and the timer file are
// loaded and the interface is tested.
void start_up();

// File Exit: saves the configuration, offers to save the timer file and to transfer
// changed events, then restores the screen and closes the link. False when the user
// cancelled one of the questions: the program goes on as it was.
bool shutdown();

// At start-up, after the timer file is loaded: a recovery file left for the current
// stem by a run that was ended by a signal is offered (Yes takes it as the changed
// document, the timer file untouched; No removes it; Esc leaves it for the next start).
void offer_recovery();

// The program is being ended by a signal and cannot ask (the terminal was closed, the
// system shuts down): the configuration is written as File Exit would, changed tables
// go to the recovery file beside the timer file, and the text for standard error is
// returned. Runs on the main line, never inside the signal handler.
std::string emergency_save(int signal);

// start_up, the main loop, and the exit status; the console must be installed.
int run_full_screen();

// The --sun report: a heading with the sun-calculation date and the time kind, then one
// line per event in index order with its code, name and time ("none" when it does not
// occur). Reads the results of the last suntimes run.
std::string sun_report();

// The whole program run as main runs it; returns the exit status. Output goes to out,
// complaints about the command line to err (status 2), and to err with status 1 when
// there is no terminal to run on. Fatal configuration errors end the process inside,
// as they always do.
int vantorel_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

#endif
