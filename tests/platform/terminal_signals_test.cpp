// Signals during a terminal session: every one that ends the process gives the terminal
// back; the ones that leave time end in order through the program's ending hook, on the
// main line; Ctrl-C and SIGINT are the File Exit key; a file-size limit or a closed pipe
// is an error for the write that met it, not an end.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/keycodes.h"
#include "platform/terminal.h"
#include "platform/termpty.h"

namespace {

std::string endingHookText(int sig) { return "ending hook ran for " + std::to_string(sig) + "\n"; }

class TerminalSignals : public testing::Test {
  protected:
    void SetUp() override {
        setenv("TERM", "xterm-256color", 1);
        ASSERT_TRUE(pty.open(25, 80));
    }
    void TearDown() override {
        platform::setendinghook(nullptr);
        platform::terminalstop();
        pty.close();
    }
    // In the child of a death test: the session up, a frame shown, no core files.
    void start_child() {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        platform::screenBuffer = platform::TextScreen{};
        if (!platform::terminalstart(pty.slave, pty.slave)) std::_Exit(90);
        platform::flushscreen();
    }
    // What the session left on the terminal: shell modes and the mouse turned off.
    void expect_given_back(const char* what) {
        EXPECT_TRUE(pty.slaveInShellMode()) << what;
        EXPECT_NE(pty.drain(200).find("\x1b[?1000l"), std::string::npos) << what;
    }
    // In the child of a death test: starts the session in a background process group of
    // the terminal, so that it stops at its first change of the terminal's modes; sends
    // sig while it is stopped, then brings it to the foreground to go on. After the start
    // it waits for input with endingHookText as its ending hook. Returns how it ended
    // as a shell reports it (128 + signal, or its exit status).
    int end_of_a_start_held_by(int sig) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        if (setsid() < 0 || ioctl(pty.slave, TIOCSCTTY, 0) != 0) return 92;
        const pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            platform::screenBuffer = platform::TextScreen{};
            if (!platform::terminalstart(pty.slave, pty.slave)) std::_Exit(90);
            platform::setendinghook(endingHookText);
            platform::console().waitInput(3000);
            std::_Exit(91);
        }
        setpgid(child, child);
        int st = 0;
        if (waitpid(child, &st, WUNTRACED) != child || !WIFSTOPPED(st)) return 93;
        kill(child, sig);
        tcsetpgrp(pty.slave, child);
        kill(child, SIGCONT);
        if (waitpid(child, &st, 0) != child) return 94;
        return WIFSIGNALED(st) ? 128 + WTERMSIG(st) : WEXITSTATUS(st);
    }
    platform::PseudoTerminal pty;
};

TEST_F(TerminalSignals, EndingSignalsSaveOnTheMainLineThenGiveTheTerminalBack) {
    for (int sig : {SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM}) {
        const std::string said = "ending hook ran for " + std::to_string(sig);
        // The hook's text follows what the main line did after the signal came: the
        // save runs at the next wait for input, never inside the handler.
        EXPECT_EXIT(
            {
                start_child();
                platform::setendinghook(endingHookText);
                std::raise(sig);
                std::fputs("main line goes on\n", stderr);
                platform::console().waitInput(5000);
                std::_Exit(91);
            },
            testing::KilledBySignal(sig), "main line goes on\n" + said);
        expect_given_back(said.c_str());
    }
}

// A signal that comes while the session is still being set up is not lost: SIGTERM then
// ends the program in order at its first wait for input, as it would a moment later.
// The set-up is held at its first change of the terminal's modes by running it in a
// background process group of the terminal (SIGTTOU stops it there); the signal is sent
// while it is stopped, and it is brought to the foreground to go on.
TEST_F(TerminalSignals, AnEndingSignalDuringTheSetUpIsNotLost) {
    EXPECT_EXIT(std::_Exit(end_of_a_start_held_by(SIGTERM)), testing::ExitedWithCode(128 + SIGTERM),
                "ending hook ran for " + std::to_string(SIGTERM));
    expect_given_back("SIGTERM during the set-up");
}

TEST_F(TerminalSignals, SignalsThatLeaveNoTimeStillGiveTheTerminalBack) {
    for (int sig : {SIGQUIT, SIGABRT, SIGSEGV}) {
        EXPECT_EXIT(
            {
                start_child();
                std::raise(sig);
                std::_Exit(91);
            },
            testing::KilledBySignal(sig), "");
        expect_given_back(strsignal(sig));
    }
}

TEST_F(TerminalSignals, FileSizeLimitAndClosedPipeAreNoEnd) {
    for (int sig : {SIGXFSZ, SIGPIPE}) {
        EXPECT_EXIT(
            {
                start_child();
                std::raise(sig);
                platform::terminalstop();
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "");
        expect_given_back(strsignal(sig));
    }
}

TEST_F(TerminalSignals, CtrlCAndSigintAreTheExitKey) {
    platform::screenBuffer = platform::TextScreen{};
    ASSERT_TRUE(platform::terminalstart(pty.slave, pty.slave)) << platform::terminalerror();
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(t.c_cc[VINTR], _POSIX_VDISABLE) << "Ctrl-C must reach the program as a byte";

    // Typed: the line discipline passes it on and it decodes as Alt-X.
    pty.type("\x03");
    platform::InputEvent ev;
    ASSERT_TRUE(platform::console().waitInput(2000));
    ASSERT_TRUE(platform::console().nextEvent(ev));
    EXPECT_EQ(ev.kind, platform::InputEvent::key);
    EXPECT_EQ(ev.code, altkey('X'));

    // Sent: the same key, once, and the program runs on.
    std::raise(SIGINT);
    ASSERT_TRUE(platform::console().waitInput(2000));
    ASSERT_TRUE(platform::console().nextEvent(ev));
    EXPECT_EQ(ev.code, altkey('X'));
    EXPECT_FALSE(platform::console().nextEvent(ev));
    EXPECT_TRUE(platform::terminalactive());
}

}  // namespace
