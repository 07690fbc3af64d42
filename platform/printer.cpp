#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/files.h"

extern char** environ;

namespace platform {

std::array<std::string, 2> parallel_devices = {"/dev/lp0", "/dev/lp1"};

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool writable(const std::string& path) { return !path.empty() && ::access(path.c_str(), W_OK) == 0; }

// SIGPIPE would end the program when the spooler stops reading early; the failed
// write says the same thing as an error code.
class IgnoreSigpipe {
  public:
    IgnoreSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &saved_);
    }
    ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }
    IgnoreSigpipe(const IgnoreSigpipe&) = delete;
    IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

  private:
    struct sigaction saved_ {};
};

// Writes everything; a device error goes to the critical-error handler, which may ask
// for the write to be tried again.
int write_all(int fd, std::string_view bytes, bool askHandler) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n >= 0) {
            done += std::size_t(n);
            continue;
        }
        const int err = errno;
        if (err == EINTR) continue;
        if (askHandler && report_device_error(err, true, deviceCharacter) == deviceRetry) continue;
        return err;
    }
    return 0;
}

bool printer_node(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

int write_device(const std::string& path, std::string_view bytes, bool named) {
    // Non-blocking only for the open: a FIFO nobody reads is refused instead of hanging.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (named ? O_NOFOLLOW : 0));
    if (fd < 0) return errno;
    // The name may have been replaced since it was chosen: a regular file put there now
    // would be overwritten in place, a disk written to as if it were a printer.
    struct stat st {};
    if (named && (::fstat(fd, &st) != 0 || !printer_node(st.st_mode))) {
        ::close(fd);
        return EEXIST;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int err = write_all(fd, bytes, true);
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    return err;
}

int run_spooler(std::string_view bytes) {
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return errno;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[0], 0);
    // The spooler's chatter ("request id is ...") must not land on the full screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    char program[] = "lp";
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    IgnoreSigpipe quiet;
    const int spawned = posix_spawnp(&pid, spoolerProgram, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipefd[0]);
    if (spawned != 0) {
        ::close(pipefd[1]);
        return spawned;
    }
    int err = write_all(pipefd[1], bytes, false);
    if (::close(pipefd[1]) != 0 && err == 0 && errno != EINTR) err = errno;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return err ? err : errno;
    }
    if (err) return err;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return EIO;
    return 0;
}

}  // namespace

bool spooler_available() {
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        // An empty entry of PATH means the current directory.
        const std::string_view dir =
            std::string_view(path).substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + spoolerProgram;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

bool printer_ready(std::string_view name) {
    const std::string n = upper(name);
    if (n == "LPT1") return spooler_available() || writable(parallel_devices[0]);
    if (n == "LPT2") return writable(parallel_devices[1]) || spooler_available();
    return true;
}

std::optional<PrintTarget> printer_target(std::string_view name) {
    const std::string n = upper(name);
    if (n.empty() || n == "PRN" || n == "LPT1") {
        if (spooler_available()) return PrintTarget{PrintTarget::spooler, {}};
        if (n == "LPT1" && writable(parallel_devices[0])) return PrintTarget{PrintTarget::device, parallel_devices[0]};
        return std::nullopt;
    }
    if (n == "LPT2") {
        if (writable(parallel_devices[1])) return PrintTarget{PrintTarget::device, parallel_devices[1]};
        if (spooler_available()) return PrintTarget{PrintTarget::spooler, {}};
        return std::nullopt;
    }
    // The name is only ever a name inside the program directory.
    if (n == "." || n == ".." || n.find('/') != std::string::npos || n.find('\0') != std::string::npos)
        return std::nullopt;
    const std::string path = resolve_name_nocase(program_dir(), n);
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0) {
        std::string real;
        if (resolve_own_links(path, real) != 0) return std::nullopt;
        struct stat st {};
        if (::stat(real.c_str(), &st) != 0) return std::nullopt;
        if (S_ISREG(st.st_mode)) {
            if (!writable(real)) return std::nullopt;
            return PrintTarget{PrintTarget::file, path};
        }
        // A device or FIFO standing in the shared directory itself must be the user's
        // (or the system's); one reached through the user's own link is the user's choice.
        const bool chosen = S_ISLNK(entry.st_mode) || entry.st_uid == ::geteuid() || entry.st_uid == 0;
        if (!printer_node(st.st_mode) || !chosen || !writable(real)) return std::nullopt;
        return PrintTarget{PrintTarget::device, real, true};
    }
    const std::string& dir = program_dir();
    if (!writable(dir.empty() ? std::string(".") : dir)) return std::nullopt;
    return PrintTarget{PrintTarget::file, path};
}

int print_bytes(const PrintTarget& target, std::string_view bytes) {
    switch (target.kind) {
    case PrintTarget::spooler: return run_spooler(bytes);
    case PrintTarget::device: return write_device(target.path, bytes, target.named);
    case PrintTarget::file: return write_file_atomic(target.path, bytes);
    }
    return EINVAL;
}

}  // namespace platform
