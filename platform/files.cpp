#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

std::string the_program_dir;
DeviceErrorHook device_error_hook = nullptr;

std::optional<std::string> read_fd_all(int fd, std::size_t max_bytes) {
    std::string out;
    char buf[65536];
    while (out.size() < max_bytes) {
        ssize_t n = ::read(fd, buf, std::min(sizeof buf, max_bytes - out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    return out;
}

char fold(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// Temporary files of a save are named ".vantorel-PID-XXXXXX": the PID tells whether the
// save that made one is still running.
constexpr std::string_view tempPrefix = ".vantorel-";

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool all_alnum(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The process id in a temporary name of ours, or -1 when the name is not one.
long temp_owner(std::string_view name) {
    if (name.substr(0, tempPrefix.size()) != tempPrefix) return -1;
    name.remove_prefix(tempPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10) return -1;
    const std::string_view pid = name.substr(0, dash), suffix = name.substr(dash + 1);
    if (!all_digits(pid) || suffix.size() != 6 || !all_alnum(suffix)) return -1;
    return std::strtol(std::string(pid).c_str(), nullptr, 10);
}

// A file-size limit (ulimit -f) would end the process with SIGXFSZ in the middle of a
// save; ignored, the write fails with EFBIG and is reported like any failed write.
class FileSizeSignalIgnored {
  public:
    FileSizeSignalIgnored() {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGXFSZ, &ign, &saved_);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &saved_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

  private:
    struct sigaction saved_ {};
};

}  // namespace

bool is_stale_temp_name(std::string_view name) {
    const long pid = temp_owner(name);
    if (pid <= 0) return false;
    if (pid == long(::getpid())) return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

int remove_stale_temp_files(const std::string& dir) {
    int removed = 0;
    const std::string d = dir.empty() ? std::string(".") : dir;
    DIR* h = ::opendir(d.c_str());
    if (!h) return 0;
    // Earlier builds named them ".vantorel-XXXXXX", without the PID: such a file is
    // only taken for a leftover once no save could still be writing it.
    constexpr time_t legacyAgeSeconds = 3600;
    while (dirent* e = ::readdir(h)) {
        const std::string_view name = e->d_name;
        const bool legacy = name.size() == tempPrefix.size() + 6 && name.substr(0, tempPrefix.size()) == tempPrefix &&
                            all_alnum(name.substr(tempPrefix.size()));
        if (!legacy && !is_stale_temp_name(name)) continue;
        const std::string full = d + (d.back() == '/' ? "" : "/") + std::string(name);
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (legacy && ::time(nullptr) - st.st_mtime < legacyAgeSeconds) continue;
        if (::unlink(full.c_str()) == 0) ++removed;
    }
    ::closedir(h);
    return removed;
}

void set_device_error_hook(DeviceErrorHook hook) { device_error_hook = hook; }

int device_error_code(int err, bool writing) {
    switch (err) {
    case EROFS: return 0;  // "Write Protected Disk"
    case ENOSPC:
    case EDQUOT: return 10;              // write fault
    case EIO: return writing ? 10 : 11;  // write fault / "Read Fault Error"
    case ENXIO:
    case ENODEV: return 2;  // "Drive not Ready"
    default: return -1;
    }
}

int report_device_error(int err, bool writing, std::uint16_t deviceWord) {
    const int code = device_error_code(err, writing);
    if (code < 0 || !device_error_hook) return deviceFail;
    return device_error_hook(code, deviceWord);
}

std::string dir_of(std::string_view path) {
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash + 1));
}

std::string executable_dir(std::string_view argv0) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        return dir_of(buf);
    }
    return dir_of(argv0);
}

const std::string& program_dir() { return the_program_dir; }

void set_program_dir(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    the_program_dir = std::move(dir);
}

std::int64_t file_length(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return st.st_size;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool remove_file(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return false;
    return ::unlink(path.c_str()) == 0;
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// What was opened is what is checked: the name may have been replaced since the caller
// looked at it. Non-blocking, so that opening a FIFO nobody writes cannot hang.
std::optional<std::string> read_checked(const std::string& path, std::size_t max_bytes, bool own) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (own ? O_NOFOLLOW : 0));
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (!own || st.st_uid == ::geteuid()))
        out = read_fd_all(fd, max_bytes);
    ::close(fd);
    return out;
}

}  // namespace

std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes) {
    return read_checked(path, max_bytes, false);
}

std::optional<std::string> read_own_file(const std::string& path, std::size_t max_bytes) {
    return read_checked(path, max_bytes, true);
}

namespace {

// Links root made are as trusted as the system they are part of.
bool trusted_link_owner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The parts of a path, in order; empty parts and "." dropped.
std::vector<std::string> path_parts(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        at = end + 1;
    }
    return parts;
}

}  // namespace

int resolve_own_links(const std::string& path, std::string& resolved) {
    // The parts still to walk, the next one last.
    std::vector<std::string> todo = path_parts(path);
    std::reverse(todo.begin(), todo.end());
    // The part walked so far, free of links: "/..." or relative to the current directory.
    std::string done = !path.empty() && path[0] == '/' ? "/" : "";
    constexpr int maxLinks = 40;  // the kernel's own limit
    int links = 0;
    while (!todo.empty()) {
        const std::string part = std::move(todo.back());
        todo.pop_back();
        if (part == "..") {
            // done holds no links, so going up is taking its last part off.
            const std::string trimmed = done.size() > 1 && done.back() == '/' ? done.substr(0, done.size() - 1) : done;
            const std::size_t slash = trimmed.rfind('/');
            const std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
            if (trimmed.empty() || trimmed == "/" || last == "..") {
                if (done != "/") done += "../";
            } else {
                done = slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
            }
            continue;
        }
        const std::string here = done + part;
        struct stat st {};
        if (::lstat(here.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            // What is missing is for the operation itself to find missing.
            done = here + (todo.empty() ? "" : "/");
            continue;
        }
        if (!trusted_link_owner(st.st_uid)) return EACCES;
        if (++links > maxLinks) return ELOOP;
        std::string target(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(here.c_str(), target.data(), target.size());
        if (n <= 0) return n == 0 ? ENOENT : errno;
        target.resize(std::size_t(n));
        if (target[0] == '/') done = "/";
        std::vector<std::string> more = path_parts(target);
        todo.insert(todo.end(), more.rbegin(), more.rend());
    }
    resolved = done.empty() ? std::string(".") : done;
    return 0;
}

std::optional<std::string> read_text_file(const std::string& path) {
    auto raw = read_file(path);
    if (!raw) return raw;
    std::string out;
    out.reserve(raw->size());
    for (size_t i = 0; i < raw->size(); ++i) {
        if ((*raw)[i] == '\r' && i + 1 < raw->size() && (*raw)[i + 1] == '\n') continue;
        out += (*raw)[i];
    }
    return out;
}

std::string write_error_reason(int err) {
    struct Reason {
        int err;
        const char* text;
    };
    static constexpr Reason reasons[] = {
        {ENOSPC, "disk full"},        {EDQUOT, "disk quota exceeded"}, {EACCES, "permission denied"},
        {EPERM, "permission denied"}, {EROFS, "read-only filesystem"}, {EIO, "device error"},
        {EFBIG, "file too large"},    {ENOENT, "no such directory"},   {ENOTDIR, "not a directory"},
        {EISDIR, "is a directory"},   {ENAMETOOLONG, "name too long"},
    };
    for (const Reason& r : reasons)
        if (r.err == err) return r.text;
    return std::strerror(err);
}

namespace {
int write_file_once(const std::string& path, std::string_view bytes, WriteStage& stage);

// The file a save replaces keeps its owner, group and mode: root saving in a user's
// directory must not leave a file the user can no longer save. A new file gets the
// usual 0666 & umask; made by root in another user's directory, it is that user's.
// An owner that cannot be given (an ordinary user replacing a file of someone else's
// group) stays the user's own: the save itself is no less wanted.
bool give(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group) == 0; }

void keep_owner_and_mode(int fd, const struct stat* old, const std::string& dir) {
    if (old) {
        if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) && !give(fd, old->st_uid, old->st_gid))
            give(fd, uid_t(-1), old->st_gid);
        // After the owner: giving a file away clears its set-id bits.
        ::fchmod(fd, old->st_mode & 07777);
        return;
    }
    struct stat d {};
    if (::geteuid() == 0 && ::stat(dir.empty() ? "." : dir.c_str(), &d) == 0 && d.st_uid != 0)
        give(fd, d.st_uid, d.st_gid);
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}
}  // namespace

int write_file_atomic(const std::string& path, std::string_view bytes, WriteStage* failed_at) {
    WriteStage stage_unused = WriteStage::none;
    WriteStage& stage = failed_at ? *failed_at : stage_unused;
    for (;;) {
        const int err = write_file_once(path, bytes, stage);
        if (err == 0 || report_device_error(err, true) != deviceRetry) return err;
    }
}

namespace {
int write_file_once(const std::string& path, std::string_view bytes, WriteStage& stage) {
    stage = WriteStage::none;
    // Replacing a symbolic link would cut it; write where it points instead, as long
    // as the user (or root) made it.
    std::string target;
    if (const int err = resolve_own_links(path, target)) {
        stage = err == EACCES ? WriteStage::foreignLink : WriteStage::create;
        return err;
    }
    struct stat old {};
    const bool replacing = ::lstat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        stage = WriteStage::notRegular;
        return S_ISDIR(old.st_mode) ? EISDIR : EEXIST;
    }
    // Renaming over a file would replace it even when it is write-protected; a file
    // the user may not write is refused here, as opening it for writing would be.
    if (::access(target.c_str(), W_OK) != 0 && errno != ENOENT) {
        stage = WriteStage::create;
        return errno;
    }
    // What an interrupted save of an earlier run left here goes first.
    remove_stale_temp_files(dir_of(target));
    std::string tmp = dir_of(target) + std::string(tempPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        stage = WriteStage::create;
        return errno ? errno : EIO;
    }
    keep_owner_and_mode(fd, replacing ? &old : nullptr, dir_of(target));
    int err = 0;
    size_t done = 0;
    const FileSizeSignalIgnored noSizeSignal;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += size_t(n);
    }
    if (!err && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        stage = WriteStage::write;
        return err;
    }
    // Make the rename itself durable; a directory that cannot be synced is no failure.
    std::string dir = dir_of(target);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}
}  // namespace

std::string resolve_name_nocase(const std::string& dir, std::string_view name) {
    std::string exact = dir + std::string(name);
    if (file_exists(exact)) return exact;
    std::string d = dir.empty() ? std::string(".") : dir;
    std::string found;
    if (DIR* h = ::opendir(d.c_str())) {
        while (dirent* e = ::readdir(h)) {
            std::string_view entry = e->d_name;
            if (entry.size() != name.size()) continue;
            bool same = true;
            for (size_t i = 0; i < entry.size() && same; ++i) same = fold(entry[i]) == fold(name[i]);
            if (same) {
                found = std::string(entry);
                break;
            }
        }
        ::closedir(h);
    }
    return found.empty() ? exact : dir + found;
}

bool wildcard_match(std::string_view pat, std::string_view name) {
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || fold(pat[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pat.size() && pat[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern, bool include_dirs) {
    std::vector<DirEntry> out;
    std::string d = dir.empty() ? std::string(".") : dir;
    DIR* h = ::opendir(d.c_str());
    if (!h) return out;
    while (dirent* e = ::readdir(h)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!wildcard_match(pattern, name)) continue;
        struct stat st {};
        std::string full = d + (d.back() == '/' ? "" : "/") + std::string(name);
        if (::stat(full.c_str(), &st) != 0) continue;
        bool is_dir = S_ISDIR(st.st_mode);
        if (is_dir ? !include_dirs : !S_ISREG(st.st_mode)) continue;
        out.push_back({std::string(name), st.st_size, st.st_mtime, is_dir});
    }
    ::closedir(h);
    return out;
}

}  // namespace platform
