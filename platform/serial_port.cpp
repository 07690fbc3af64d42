#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

std::int64_t real_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

speed_t speed_of(int baud) {
    switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    default: return B0;
    }
}

// Errors after which the device will never work again in this exchange.
bool is_gone_error(int e) { return e == EIO || e == ENXIO || e == ENODEV || e == EBADF || e == EPIPE || e == ENOENT; }

int ioctl_retry(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

// What a device was like before we opened it, so it can be given back: a terminal left
// raw at 600 baud, or a port left in our settings for the next program, is broken for
// whoever comes after. The slots are read by signal handlers, so they hold plain data.
struct FoundState {
    volatile sig_atomic_t used = 0;
    int fd = -1;
    termios modes{};
    int lines = -1;  // DTR and RTS as found; -1 where the device has no modem lines
};
std::array<FoundState, 4> found;

// Puts one device back as found: the settings, then DTR and RTS, then lets other
// openers in again. Only calls that are safe inside a signal handler.
void give_back(FoundState& f) {
    if (!f.used) return;
    f.used = 0;
    int r;
    do {
        r = tcsetattr(f.fd, TCSANOW, &f.modes);
    } while (r < 0 && errno == EINTR);
    if (f.lines >= 0) {
        int up = f.lines & (TIOCM_DTR | TIOCM_RTS);
        int down = ~f.lines & (TIOCM_DTR | TIOCM_RTS);
        if (up) ioctl(f.fd, TIOCMBIS, &up);
        if (down) ioctl(f.fd, TIOCMBIC, &down);
    }
    ioctl(f.fd, TIOCNXCL, nullptr);
}

void give_back_all() {
    const int saved = errno;
    for (FoundState& f : found) give_back(f);
    errno = saved;
}

// Signals that end the process with no time to save: the device goes back first, then
// whoever handled the signal before (the terminal session) gets it.
constexpr int crashSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
// Signals whose default ends the process. Where nobody handles them (a batch command
// run by cron or a timer unit), the device goes back before the end; where somebody
// does (the full-screen program ends in order and saves), that end gives it back.
constexpr int endSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPWR, SIGXCPU};
constexpr int maxSignal = 65;
struct sigaction before[maxSignal];
volatile sig_atomic_t chained[maxSignal];
int openDevices = 0;
bool exitHookSet = false;

void on_signal(int sig, siginfo_t* info, void* context) {
    give_back_all();
    const struct sigaction& old = before[sig];
    if (old.sa_flags & SA_SIGINFO) {
        old.sa_sigaction(sig, info, context);
    } else if (old.sa_handler == SIG_DFL) {
        // Blocked until this handler returns; a fault re-raises itself on return.
        signal(sig, SIG_DFL);
        raise(sig);
    } else if (old.sa_handler != SIG_IGN) {
        old.sa_handler(sig);
    }
}

bool ours(int sig) {
    struct sigaction now {};
    return sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_signal;
}

void chain(int sig, bool onlyUnhandled) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0) return;
    if (onlyUnhandled && ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL)) return;
    // An ignored signal stays ignored: a handler that returns from a fault would only
    // fault again.
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) return;
    before[sig] = now;
    struct sigaction mine {};
    mine.sa_sigaction = on_signal;
    mine.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&mine.sa_mask);
    chained[sig] = 1;
    sigaction(sig, &mine, nullptr);
}

void unchain(int sig) {
    if (!chained[sig]) return;
    chained[sig] = 0;
    // A handler installed since (the terminal session ending) stays.
    if (ours(sig)) sigaction(sig, &before[sig], nullptr);
}

void watch_signals() {
    if (openDevices++ > 0) return;
    for (int sig : crashSignals) chain(sig, false);
    for (int sig : endSignals) chain(sig, true);
    // std::exit (a fatal error, Abort) destroys no object on the stack of the caller.
    if (!exitHookSet) exitHookSet = std::atexit(give_back_all) == 0;
}

void unwatch_signals() {
    if (openDevices == 0 || --openDevices > 0) return;
    for (int sig : crashSignals) unchain(sig);
    for (int sig : endSignals) unchain(sig);
}

// Takes a slot for fd and records its settings and modem lines; -1 when none is free
// or the settings cannot be read.
int remember(int fd) {
    for (int i = 0; i < int(found.size()); ++i) {
        FoundState& f = found[std::size_t(i)];
        if (f.used) continue;
        if (tcgetattr(fd, &f.modes) < 0) return -1;
        int lines = 0;
        f.lines = ioctl_retry(fd, TIOCMGET, &lines) == 0 ? lines : -1;
        f.fd = fd;
        f.used = 1;
        return i;
    }
    return -1;
}

class TtyDevice : public SerialDevice {
  public:
    TtyDevice(int fd, int slot) : fd_(fd), slot_(slot) {}
    ~TtyDevice() override {
        // At exit the port may have been given back already; its lines stay as found.
        if (!gone_ && found[std::size_t(slot_)].used) {
            // Drop DTR and RTS, so the interface sees the end; a pty has no modem lines
            // and says so.
            int lines = TIOCM_DTR | TIOCM_RTS;
            ioctl_retry(fd_, TIOCMBIC, &lines);
        }
        // Then the port as it was found (settings, lines, exclusive flag, which outlives
        // our descriptor while anyone else holds the tty).
        give_back(found[std::size_t(slot_)]);
        unwatch_signals();
        ::close(fd_);  // also drops the flock; close is not retried on EINTR (Linux)
    }
    TtyDevice(const TtyDevice&) = delete;
    TtyDevice& operator=(const TtyDevice&) = delete;

    int read_some(std::uint8_t* buf, int size) override {
        if (gone_) return -1;
        for (;;) {
            ssize_t n = ::read(fd_, buf, size_t(size));
            if (n > 0) return int(n);
            // O_NONBLOCK turns "no data" into EAGAIN, so 0 is end of file: the peer is gone.
            if (n == 0) return mark_gone();
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            return is_gone_error(errno) ? mark_gone() : 0;
        }
    }

    int write_some(const std::uint8_t* buf, int size) override {
        if (gone_) return -1;
        for (;;) {
            ssize_t n = ::write(fd_, buf, size_t(size));
            if (n >= 0) return int(n);
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            return is_gone_error(errno) ? mark_gone() : 0;
        }
    }

    SerialWait wait(bool want_write, int timeout_ms) override {
        if (gone_) return SerialWait::Gone;
        std::int64_t deadline = real_ms() + (timeout_ms > 0 ? timeout_ms : 0);
        for (;;) {
            pollfd p{fd_, short(POLLIN | (want_write ? POLLOUT : 0)), 0};
            int left = int(deadline - real_ms());
            if (left < 0) left = 0;
            int r = ::poll(&p, 1, left);
            if (r < 0) {
                if (errno == EINTR) continue;
                mark_gone();
                return SerialWait::Gone;
            }
            if (r == 0) return SerialWait::Timeout;
            // Input still readable beside a hang-up is delivered first; the read that
            // follows reports the loss.
            if (p.revents & (POLLIN | POLLOUT)) return SerialWait::Ready;
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                mark_gone();
                return SerialWait::Gone;
            }
        }
    }

    int output_pending() override {
        int n = 0;
        if (gone_ || ioctl_retry(fd_, TIOCOUTQ, &n) < 0) return 0;
        return n;
    }

    void discard_output() override {
        if (!gone_) tcflush(fd_, TCOFLUSH);
    }

    int modem_lines() override {
        int lines = 0;
        if (gone_ || ioctl_retry(fd_, TIOCMGET, &lines) < 0) return -1;
        int bits = 0;
        if (lines & TIOCM_RI) bits |= ModemRing;
        if (lines & TIOCM_CD) bits |= ModemCarrier;
        return bits;
    }

    int raise_control_lines() override {
        if (gone_) return EIO;
        // A pty has no modem lines and says so (ENOTTY or EINVAL): nothing to raise.
        int lines = TIOCM_DTR | TIOCM_RTS;
        if (ioctl_retry(fd_, TIOCMBIS, &lines) < 0 && errno != ENOTTY && errno != EINVAL) return errno;
        return 0;
    }

    bool gone() const override { return gone_; }

  private:
    int mark_gone() {
        gone_ = true;
        return -1;
    }
    int fd_;
    int slot_;
    bool gone_ = false;
};

// Raw mode with every flag named, so nothing a previous user left on the port survives.
bool set_line(int fd, const SerialSettings& s) {
    termios t{};
    if (tcgetattr(fd, &t) < 0) return false;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK |
                           IGNPAR | IMAXBEL | IUTF8);
    if (s.parity != 'N') t.c_iflag |= INPCK;
    t.c_oflag &= ~tcflag_t(OPOST | ONLCR | OCRNL | ONOCR | ONLRET | OFILL);
    t.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ICANON | ISIG | IEXTEN | NOFLSH | TOSTOP);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= (s.databits == '7' ? CS7 : CS8) | CREAD | CLOCAL | HUPCL;
    if (s.parity != 'N') t.c_cflag |= PARENB;
    if (s.parity == 'O') t.c_cflag |= PARODD;
    if (s.stopbits == '2') t.c_cflag |= CSTOPB;
    // VMIN 1 with O_NONBLOCK: an empty line reads as EAGAIN, so a read of 0 bytes can
    // only mean the device hung up (VMIN 0 would return 0 for "nothing yet").
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    speed_t sp = speed_of(s.baud);
    if (sp == B0 || cfsetispeed(&t, sp) < 0 || cfsetospeed(&t, sp) < 0) return false;
    int r;
    do {
        r = tcsetattr(fd, TCSANOW, &t);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

// The tty behind a descriptor: /dev/tty and /dev/console name another device than
// their own inode's, and the kernel tells which.
dev_t tty_device(int fd) {
    unsigned int dev = 0;
    if (ioctl(fd, TIOCGDEV, &dev) == 0) return dev_t(dev);
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) ? st.st_rdev : dev_t(0);
}

// Whether fd is the terminal this program runs on: its controlling terminal, or the
// one its standard input, output or error is. Raw at 600 baud, it would be lost to the
// user, and the bytes meant for the interface would go to the screen.
bool is_own_terminal(dev_t dev) {
    if (dev == 0) return false;
    for (int std_fd = 0; std_fd <= 2; ++std_fd)
        if (isatty(std_fd) && tty_device(std_fd) == dev) return true;
    int ctty;
    do {
        ctty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (ctty < 0 && errno == EINTR);
    if (ctty < 0) return false;  // no controlling terminal (cron, a service)
    const bool same = tty_device(ctty) == dev;
    ::close(ctty);
    return same;
}

bool is_own_terminal_alias() {
    int ctty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (ctty < 0) return false;
    ::close(ctty);
    return true;
}

SerialOpener current_opener;

}  // namespace

std::unique_ptr<SerialDevice> open_serial_tty(const std::string& path, const SerialSettings& settings, int& error) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    auto fail = [&](int e) -> std::unique_ptr<SerialDevice> {
        error = e;
        ::close(fd);
        return nullptr;
    };
    if (!isatty(fd)) return fail(ENOTTY);
    if (is_own_terminal(tty_device(fd))) return fail(serialOwnTerminal);
    int r;
    do {
        r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
    const int slot = remember(fd);
    if (slot < 0) return fail(errno ? errno : EMFILE);
    if (ioctl_retry(fd, TIOCEXCL, nullptr) < 0) {
        const int e = errno;
        found[std::size_t(slot)].used = 0;
        return fail(e);
    }
    watch_signals();
    errno = 0;
    if (!set_line(fd, settings)) {
        int e = errno ? errno : EINVAL;
        give_back(found[std::size_t(slot)]);
        unwatch_signals();
        return fail(e);
    }
    // Opening a serial tty raises DTR and RTS by itself (whenever the speed is not B0).
    // They go down again here, so that the driver reads ring indicator and carrier
    // detect before it raises them: a cable that loops DTR back to DCD is no carrier. A
    // pty has no modem lines and says so.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl_retry(fd, TIOCMBIC, &lines);
    // What the line delivered before this open belongs to nobody (a UART holds none).
    tcflush(fd, TCIFLUSH);
    error = 0;
    return std::make_unique<TtyDevice>(fd, slot);
}

bool is_own_terminal(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    // /dev/tty stands for the controlling terminal, whichever it is.
    struct stat alias {};
    if (::stat("/dev/tty", &alias) == 0 && st.st_rdev == alias.st_rdev) return is_own_terminal_alias();
    return is_own_terminal(st.st_rdev);
}

void release_serial_devices() { give_back_all(); }

std::string serial_error_text(int error) {
    if (error == serialOwnTerminal) return "it is the terminal this program runs on, not the interface's port";
    return std::strerror(error);
}

void use_serial_opener(SerialOpener opener) { current_opener = std::move(opener); }

std::unique_ptr<SerialDevice> open_serial(const std::string& path, const SerialSettings& settings, int& error) {
    if (current_opener) return current_opener(path, settings, error);
    return open_serial_tty(path, settings, error);
}

}  // namespace platform
