#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
                        std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, S_ISREG(st.st_mode)};
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

int open_lock_file(const std::string& path) {
    // No link is followed and a FIFO planted under the name cannot hold the open.
    constexpr int common = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | common, 0644);
    // Another user's lock file, or a directory this user may not write: a read lock
    // needs only read access.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(path.c_str(), O_RDONLY | common);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct flock whole_file(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    l.l_pid = 0;  // must be 0 for open file description locks
    return l;
}

}  // namespace

SharedFileLock::SharedFileLock(const std::string& lockPath) {
    const int fd = open_lock_file(lockPath);
    if (fd < 0) return;
    struct flock l = whole_file(F_RDLCK);
    while (::fcntl(fd, F_OFD_SETLK, &l) != 0) {
        if (errno == EINTR) continue;
        refused_ = errno == EAGAIN || errno == EACCES;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SharedFileLock::~SharedFileLock() {
    if (fd_ >= 0) ::close(fd_);
}

SharedFileLock::SharedFileLock(SharedFileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), refused_(other.refused_) {}

SharedFileLock& SharedFileLock::operator=(SharedFileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        refused_ = other.refused_;
    }
    return *this;
}

bool SharedFileLock::others() const {
    if (fd_ < 0) return false;
    // Our own hold never conflicts with a probe made through the same description, so
    // any conflict found is another holder's.
    struct flock l = whole_file(F_WRLCK);
    if (::fcntl(fd_, F_OFD_GETLK, &l) != 0) return false;
    return l.l_type != F_UNLCK;
}

}  // namespace platform
