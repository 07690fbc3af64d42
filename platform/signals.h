// The terminal session's signal handlers (see platform/terminal.h for what each signal
// does). The handlers only set flags and call the session's async-signal-safe actions;
// the session acts on the flags on the main line, at its next wait for input or present.
#ifndef VANTOREL_PLATFORM_SIGNALS_H
#define VANTOREL_PLATFORM_SIGNALS_H

#include <signal.h>

namespace platform {

// What the handlers may do to the terminal. Each must be async-signal-safe.
struct SignalActions {
    void (*leave)() = nullptr;   // gives the terminal back as found, if a session runs
    bool (*resume)() = nullptr;  // takes it again after a stop; false when no session runs
    void (*wake)() = nullptr;    // cuts the main line's wait for input short
};

// Set by the handlers, cleared by the main line.
extern volatile sig_atomic_t resizePending;
extern volatile sig_atomic_t resumePending;
// SIGINT sent from outside (Ctrl-C itself arrives as a key).
extern volatile sig_atomic_t interruptPending;
// The first signal that asked for an orderly end, 0 while none did.
extern volatile sig_atomic_t endingSignal;

void installsignals(const SignalActions& actions);
// Every signal back to its default.
void removesignals();
// Ends the process by sig, as if its default action had run: the orderly end's last step.
[[noreturn]] void endbysignal(int sig);

}  // namespace platform

#endif
