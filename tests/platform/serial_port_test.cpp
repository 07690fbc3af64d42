// The tty opener gives a port back as it found it, on every way the program lets go of
// it, and never takes the terminal the program itself runs on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/serial_port.h"

namespace {

constexpr platform::SerialSettings cp290Line{600, 'N', '8', '1'};

// A pseudo-terminal pair. The slave starts as a login leaves a terminal (cooked, echo,
// signals, 38400 baud, CR/NL translation), which is nothing like the interface's raw
// 600 baud; the test keeps a descriptor of its own on the slave to look at it.
class Pty {
  public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        if (const char* name = ::ptsname(master_)) path_ = name;
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0) return;
        t.c_iflag = ICRNL | IXON | IMAXBEL | IUTF8;
        t.c_oflag = OPOST | ONLCR;
        t.c_cflag = CS8 | CREAD;
        t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 3;
        ::cfsetispeed(&t, B38400);
        ::cfsetospeed(&t, B38400);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ~Pty() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return slave_ >= 0; }
    const std::string& path() const { return path_; }
    int slave() const { return slave_; }
    std::string modes() const {
        termios t{};
        if (::tcgetattr(slave_, &t) != 0) return "unreadable";
        char buf[160];
        std::snprintf(buf, sizeof buf, "i=%o o=%o c=%o l=%o speed=%u/%u min=%d time=%d", unsigned(t.c_iflag),
                      unsigned(t.c_oflag), unsigned(t.c_cflag), unsigned(t.c_lflag), unsigned(cfgetispeed(&t)),
                      unsigned(cfgetospeed(&t)), t.c_cc[VMIN], t.c_cc[VTIME]);
        std::string s = buf;
        for (int i = 0; i < NCCS; ++i) s += ' ' + std::to_string(int(t.c_cc[i]));
        return s;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Runs body in a child process and returns its wait status.
template <class Body>
int in_child(Body body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);  // the crashes below leave no core file
        body();
        std::_Exit(0);
    }
    int status = -1;
    if (pid > 0) ::waitpid(pid, &status, 0);
    return status;
}

TEST(SerialPort, TheLineIsGivenBackWhenTheDeviceIsLetGo) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const std::string before = pty.modes();
    int error = -1;
    auto dev = platform::open_serial_tty(pty.path(), cp290Line, error);
    ASSERT_NE(dev, nullptr) << std::strerror(error);
    EXPECT_NE(pty.modes(), before) << "the interface's line is raw at 600 baud";
    dev.reset();
    EXPECT_EQ(pty.modes(), before);

    // A second use of the port finds it as the first found it too.
    dev = platform::open_serial_tty(pty.path(), cp290Line, error);
    ASSERT_NE(dev, nullptr);
    dev.reset();
    EXPECT_EQ(pty.modes(), before);
}

// The ways a process ends while it holds the port, the device never let go by its
// owner: a fatal error's exit, the signals of a batch run that nobody handles, a crash,
// and a crash where an earlier handler (the terminal session's) must still run.
TEST(SerialPort, TheLineIsGivenBackWhenTheProcessEnds) {
    struct Case {
        const char* name;
        void (*end)();
        bool signalled;
        int code;  // the signal, or the exit status
    } cases[] = {
        {"exit", [] { std::exit(3); }, false, 3},          {"SIGTERM", [] { ::raise(SIGTERM); }, true, SIGTERM},
        {"SIGHUP", [] { ::raise(SIGHUP); }, true, SIGHUP}, {"SIGINT", [] { ::raise(SIGINT); }, true, SIGINT},
        {"abort", [] { std::abort(); }, true, SIGABRT},    {"SIGSEGV", [] { ::raise(SIGSEGV); }, true, SIGSEGV},
    };
    for (const Case& c : cases) {
        Pty pty;
        ASSERT_TRUE(pty.ok());
        const std::string before = pty.modes();
        const int status = in_child([&] {
            // As a batch run finds them (a shell may have left them ignored here).
            if (c.signalled) ::signal(c.code, SIG_DFL);
            int error = 0;
            auto dev = platform::open_serial_tty(pty.path(), cp290Line, error);
            if (!dev) std::_Exit(90);
            // Nobody's destructor runs on these ways out; kept where the leak checker
            // sees it is still held, as a program ending with the port open holds it.
            [[maybe_unused]] static platform::SerialDevice* held = nullptr;
            held = dev.release();
            c.end();
            std::_Exit(91);
        });
        if (c.signalled) {
            ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
            EXPECT_EQ(WTERMSIG(status), c.code) << c.name;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << c.name;
            EXPECT_EQ(WEXITSTATUS(status), c.code) << c.name;
        }
        EXPECT_EQ(pty.modes(), before) << c.name;
    }
}

TEST(SerialPort, AHandlerThatWasThereBeforeStillRuns) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const std::string before = pty.modes();
    const int status = in_child([&] {
        struct sigaction earlier {};
        earlier.sa_handler = [](int) { std::_Exit(7); };
        sigemptyset(&earlier.sa_mask);
        ::sigaction(SIGABRT, &earlier, nullptr);
        int error = 0;
        auto dev = platform::open_serial_tty(pty.path(), cp290Line, error);
        if (!dev) std::_Exit(90);
        dev.release();
        std::abort();
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(pty.modes(), before);
}

// A program that ends in order on a signal (the full-screen one saves first) keeps the
// signal to itself and the line raw while it goes on; its end gives the port back.
TEST(SerialPort, AHandledEndLeavesTheLineToTheProgram) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const std::string before = pty.modes();
    const int status = in_child([&] {
        static volatile sig_atomic_t asked = 0;
        struct sigaction orderly {};
        orderly.sa_handler = [](int) { asked = 1; };
        sigemptyset(&orderly.sa_mask);
        ::sigaction(SIGTERM, &orderly, nullptr);
        int error = 0;
        auto dev = platform::open_serial_tty(pty.path(), cp290Line, error);
        if (!dev) std::_Exit(90);
        const std::string raw = pty.modes();
        ::raise(SIGTERM);
        if (!asked) std::_Exit(92);
        if (pty.modes() != raw) std::_Exit(93);
        platform::release_serial_devices();
        dev.release();
        std::_Exit(0);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(pty.modes(), before);
}

// The terminal the program runs on is refused, by its own name or as /dev/tty, whether
// it is the controlling terminal or only standard input; another tty is not.
TEST(SerialPort, TheProgramsOwnTerminalIsRefused) {
    Pty own, other;
    ASSERT_TRUE(own.ok() && other.ok());
    const std::string before = own.modes();
    struct Case {
        const char* name;
        bool controlling;
    } cases[] = {{"controlling terminal", true}, {"standard input", false}};
    for (const Case& c : cases) {
        const int status = in_child([&] {
            if (::setsid() < 0) std::_Exit(80);
            if (c.controlling) {
                const int fd = ::open(own.path().c_str(), O_RDWR);  // becomes the controlling tty
                if (fd < 0) std::_Exit(81);
            } else {
                const int fd = ::open(own.path().c_str(), O_RDWR | O_NOCTTY);
                if (fd < 0 || ::dup2(fd, 0) < 0) std::_Exit(81);
            }
            int error = 0;
            if (platform::open_serial_tty(own.path(), cp290Line, error) || error != platform::serialOwnTerminal)
                std::_Exit(82);
            if (!platform::is_own_terminal(own.path())) std::_Exit(83);
            if (c.controlling) {
                if (platform::open_serial_tty("/dev/tty", cp290Line, error) || error != platform::serialOwnTerminal)
                    std::_Exit(84);
                if (!platform::is_own_terminal("/dev/tty")) std::_Exit(85);
            }
            if (platform::is_own_terminal(other.path())) std::_Exit(86);
            if (!platform::open_serial_tty(other.path(), cp290Line, error)) std::_Exit(87);
            std::_Exit(0);
        });
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
        EXPECT_EQ(own.modes(), before) << c.name << ": refused before anything was changed";
    }
    EXPECT_NE(platform::serial_error_text(platform::serialOwnTerminal).find("terminal this program runs on"),
              std::string::npos);
}

}  // namespace
