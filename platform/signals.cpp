#include "platform/signals.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t resumePending = 0;
volatile sig_atomic_t interruptPending = 0;
volatile sig_atomic_t endingSignal = 0;

namespace {

SignalActions actions;

void onFatalSignal(int sig) {
    const int saved = errno;
    actions.leave();
    signal(sig, SIG_DFL);
    raise(sig);
    errno = saved;
}

// A request to end that leaves time to save (the terminal closed, the system going
// down): handled on the main line at the next wait for input, where the tables are whole.
void onEnding(int sig) {
    const int saved = errno;
    if (endingSignal == 0) endingSignal = sig;
    actions.wake();
    errno = saved;
}

// SIGINT sent from outside: the way out the user takes, with its questions, not an end
// without them.
void onInterrupt(int) {
    const int saved = errno;
    interruptPending = 1;
    actions.wake();
    errno = saved;
}

void onStop(int) {
    const int saved = errno;
    actions.leave();
    raise(SIGSTOP);
    errno = saved;
}

void onContinue(int) {
    const int saved = errno;
    if (actions.resume()) {
        resumePending = 1;
        actions.wake();
    }
    errno = saved;
}

void onResize(int) {
    const int saved = errno;
    resizePending = 1;
    actions.wake();
    errno = saved;
}

// Signals whose default would end the process at once: the ones that leave no time
// restore the terminal and end as they would; the others end it in order.
constexpr int fatalSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
constexpr int endingSignals[] = {SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPWR};
// A write past the file-size limit or into a closed pipe fails with an error the
// caller reports (the save, the printer); the signal would end the program instead.
constexpr int ignoredSignals[] = {SIGPIPE, SIGXFSZ};

}  // namespace

void installsignals(const SignalActions& a) {
    actions = a;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = onFatalSignal;
    for (int sig : fatalSignals) sigaction(sig, &sa, nullptr);
    sa.sa_handler = onEnding;
    for (int sig : endingSignals) sigaction(sig, &sa, nullptr);
    sa.sa_handler = onInterrupt;
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = SIG_IGN;
    for (int sig : ignoredSignals) sigaction(sig, &sa, nullptr);
    sa.sa_handler = onStop;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = onContinue;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = onResize;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
}

void removesignals() {
    for (int sig : fatalSignals) signal(sig, SIG_DFL);
    for (int sig : endingSignals) signal(sig, SIG_DFL);
    for (int sig : ignoredSignals) signal(sig, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
}

void endbysignal(int sig) {
    signal(sig, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(sig);
    std::_Exit(128 + sig);
}

}  // namespace platform
