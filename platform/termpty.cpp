/*
 * Opens, sizes, reads and writes a pseudo-terminal pair. open() allocates the master, unlocks it,
 * opens its slave by name and sets the window size. drain() and type() work on the master side,
 * and slaveInShellMode() reads the slave's line discipline. open() and the destructor both call
 * close() first, so an object holds at most one pair, and a failed step leaves both descriptors at
 * -1.
 */
#include "platform/termpty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

PseudoTerminal::~PseudoTerminal() { close(); }

bool PseudoTerminal::open(int rows, int columns) {
    // Closing first lets open() be called again on the same object without keeping the earlier
    // pair open.
    close();
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        close();
        return false;
    }
    const char* name = ptsname(master);
    // O_NOCTTY keeps the slave from becoming this process's controlling terminal. A null ptsname
    // result is treated as a failed open.
    slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0) {
        close();
        return false;
    }
    resize(rows, columns);
    return true;
}

void PseudoTerminal::close() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
    slave = master = -1;
}

void PseudoTerminal::resize(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ioctl(master, TIOCSWINSZ, &ws);
}

std::string PseudoTerminal::drain(int waitMs) {
    std::string out;
    char buf[4096];
    int wait = waitMs;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // The first poll waits waitMs. Each later poll waits 20 ms, so drain returns once the
        // slave has been quiet that long.
        const int n = poll(&p, 1, wait);
        if (n < 0 && errno == EINTR) continue;
        // A timeout, a poll error, or readiness without POLLIN (such as a hangup) returns what was
        // read so far.
        if (n <= 0 || !(p.revents & POLLIN)) return out;
        const ssize_t r = ::read(master, buf, sizeof buf);
        if (r <= 0) return out;
        out.append(buf, std::size_t(r));
        wait = 20;
    }
}

void PseudoTerminal::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t w = ::write(master, bytes.data(), bytes.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        // A partial write drops the bytes already written and loops on the rest.
        bytes.remove_prefix(std::size_t(w));
    }
}

bool PseudoTerminal::slaveInShellMode() const {
    termios t{};
    if (tcgetattr(slave, &t) != 0) return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

}  // namespace platform
