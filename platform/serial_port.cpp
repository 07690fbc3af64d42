#include "platform/serial_port.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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
bool is_gone_error(int e) {
    return e == EIO || e == ENXIO || e == ENODEV || e == EBADF || e == EPIPE || e == ENOENT;
}

int ioctl_retry(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

class TtyDevice : public SerialDevice {
public:
    explicit TtyDevice(int fd) : fd_(fd) {}
    ~TtyDevice() override {
        if (!gone_) {
            // Drop DTR and RTS; a pty has no modem lines and says so.
            int lines = TIOCM_DTR | TIOCM_RTS;
            ioctl_retry(fd_, TIOCMBIC, &lines);
            // The exclusive flag outlives our descriptor while anyone else holds the tty.
            ioctl_retry(fd_, TIOCNXCL, nullptr);
        }
        ::close(fd_);  // also drops the flock; close is not retried on EINTR (Linux)
    }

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
    bool gone_ = false;
};

// Raw mode with every flag named, so nothing a previous user left on the port survives.
bool set_line(int fd, const SerialSettings& s) {
    termios t{};
    if (tcgetattr(fd, &t) < 0) return false;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                           IXANY | INPCK | IGNPAR | IMAXBEL | IUTF8);
    if (s.parity != 'N') t.c_iflag |= INPCK;
    t.c_oflag &= ~tcflag_t(OPOST | ONLCR | OCRNL | ONOCR | ONLRET | OFILL);
    t.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ICANON | ISIG | IEXTEN |
                           NOFLSH | TOSTOP);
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

SerialOpener current_opener;

}  // namespace

std::unique_ptr<SerialDevice> open_serial_tty(const std::string& path, const SerialSettings& settings,
                                              int& error) {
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
    int r;
    do {
        r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
    if (ioctl_retry(fd, TIOCEXCL, nullptr) < 0) return fail(errno);
    if (!set_line(fd, settings)) {
        int e = errno ? errno : EINVAL;
        ioctl_retry(fd, TIOCNXCL, nullptr);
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
    return std::make_unique<TtyDevice>(fd);
}

void use_serial_opener(SerialOpener opener) { current_opener = std::move(opener); }

std::unique_ptr<SerialDevice> open_serial(const std::string& path, const SerialSettings& settings, int& error) {
    if (current_opener) return current_opener(path, settings, error);
    return open_serial_tty(path, settings, error);
}

}  // namespace platform
