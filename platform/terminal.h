// The terminal backend: presents the text screen through ncursesw and decodes the
// terminal's input bytes (keys, SGR mouse). It restores the terminal on every way out:
// normal exit, restore() from the fatal path, the signals that end a process, and
// crashes; Ctrl-Z suspends cleanly and a resize repaints (or asks for 80 x 25 when
// smaller).
//
// Signals while the session runs:
// - SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPWR: an orderly
//   end at the next wait for input: the ending hook saves what it can, the terminal is
//   given back, the hook's text goes to standard error, and the process ends by the
//   same signal;
// - SIGINT (and Ctrl-C, which is read as a key): the key Alt-X, the File Exit questions;
// - SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP: the terminal
//   given back at once, then the signal's own end;
// - SIGPIPE, SIGXFSZ: ignored, so the write that caused them fails and is reported.
#ifndef VANTOREL_PLATFORM_TERMINAL_H
#define VANTOREL_PLATFORM_TERMINAL_H

#include <cstdint>
#include <string>

namespace platform {

struct TerminalStats {
    std::uint64_t cellsSent = 0;  // cells that differed from the last present and went to curses
    std::uint64_t presents = 0;
};

// Starts the terminal session on the terminal of inFd/outFd (standard input and output
// by default) and installs it as the console. False when there is no usable terminal
// (none, one terminfo does not know, one that cannot place the cursor such as
// TERM=dumb); the message for the user is then in terminalerror(), and nothing was
// sent to the terminal. Does nothing while running.
bool terminalstart(int inFd = 0, int outFd = 1);
// Ends the session and gives the terminal back (also done at exit and by restore()).
void terminalstop();
// Run on the main line when a signal asked the program to end; returns the text for
// standard error. Nothing may wait for input in it.
using EndingHook = std::string (*)(int signal);
void setendinghook(EndingHook hook);
bool terminalactive();
const char* terminalerror();
const TerminalStats& terminalstats();

}  // namespace platform

#endif
