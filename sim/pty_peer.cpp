/*
 * Serves a simulated device through the master side of a pseudo-terminal. open creates the pair,
 * sets it raw at 600 baud and keeps a slave descriptor of its own. run loops: it advances the
 * device and moves due answer bytes into outbox_, writes them to the master, then sleeps in poll
 * until the next due byte, the next event, input or a stop byte. The device is touched only under
 * mutex_, so another thread can read it while run serves.
 */
#include "sim/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace cp290sim {
namespace {

// Resets the descriptor to -1 so a second call, such as the destructor after vanish, closes
// nothing twice.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

PtyPeer::PtyPeer(Device& device) : device_(device) {}

PtyPeer::~PtyPeer() {
    vanish();
    close_fd(stopPipe_[0]);
    close_fd(stopPipe_[1]);
}

std::int64_t PtyPeer::now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool PtyPeer::open(std::string& error) {
    // Non-blocking, so stop() never blocks even when called from a signal handler, and run can
    // drain the pipe to empty.
    if (pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) < 0) {
        error = "pipe failed";
        return false;
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) < 0 || unlockpt(master_) < 0) {
        error = "cannot create a pseudo-terminal";
        return false;
    }
    char name[256];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        error = "cannot name the pseudo-terminal";
        return false;
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave_ < 0) {
        error = "cannot open " + slavePath_;
        return false;
    }
    termios t{};
    if (tcgetattr(slave_, &t) == 0) {
        // Raw mode turns off echo, line editing and byte translation, so 0xFF runs and control
        // bytes pass through unchanged.
        cfmakeraw(&t);
        cfsetispeed(&t, B600);
        cfsetospeed(&t, B600);
        tcsetattr(slave_, TCSANOW, &t);
    }
    // With the master non-blocking, a full pty buffer gives a short or failed write instead of a
    // stall; unwritten bytes stay in outbox_.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyPeer::stop() {
    if (stopPipe_[1] >= 0) {
        char c = 1;
        // A full pipe already holds a byte that ends run, so a failed write loses nothing.
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &c, 1);
    }
}

void PtyPeer::vanish() {
    close_fd(master_);
    close_fd(slave_);
}

void PtyPeer::run() {
    std::array<std::uint8_t, 512> buf;
    for (;;) {
        std::int64_t now = now_ms();
        int timeout = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Advancing first queues the reports of events that fired up to now before the due
            // bytes are taken.
            device_.advance(now);
            std::vector<std::uint8_t> due = device_.take_due(now);
            outbox_.insert(outbox_.end(), due.begin(), due.end());
            // Asleep until the next answer byte is due or the clock reaches the next event.
            std::int64_t wake = device_.has_output() ? device_.next_due() : -1;
            const std::int64_t fire = device_.next_wake();
            if (fire >= 0 && (wake < 0 || fire < wake)) wake = fire;
            // A wake 250 ms ahead gives a 250 ms timeout, a past one gives 0, and a wake over an
            // hour away is cut to an hour; with no wake at all, poll waits for input or stop.
            if (wake >= 0) timeout = int(std::clamp<std::int64_t>(wake - now, 0, 3600 * 1000));
        }
        while (!outbox_.empty()) {
            ssize_t n = ::write(master_, outbox_.data(), outbox_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // The loop stops at the first short or failed write; POLLOUT below wakes it to retry.
            outbox_.erase(outbox_.begin(), outbox_.begin() + n);
        }
        // POLLOUT is asked for only while bytes wait; otherwise a writable master would wake poll
        // at once, over and over.
        pollfd p[2] = {{master_, short(POLLIN | (outbox_.empty() ? 0 : POLLOUT)), 0}, {stopPipe_[0], POLLIN, 0}};
        int r = ::poll(p, 2, timeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Stop is checked before input, so a pending stop ends the loop even when bytes are
        // waiting.
        if (p[1].revents & POLLIN) {
            char c;
            while (::read(stopPipe_[0], &c, 1) > 0) {
            }
            return;
        }
        if (p[0].revents & POLLIN) {
            ssize_t n = ::read(master_, buf.data(), buf.size());
            if (n > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                // Stamped with the time read now, not the time the loop began, so paced input is
                // timed from its arrival.
                device_.receive(buf.data(), std::size_t(n), now_ms());
            }
        } else if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Cannot happen while we hold the slave; if it does, do not spin on it.
            pollfd s{stopPipe_[0], POLLIN, 0};
            ::poll(&s, 1, 100);
        }
    }
}

}  // namespace cp290sim
