#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>

namespace platform {
namespace {

std::string the_program_dir;

std::optional<std::string> read_fd_all(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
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

}  // namespace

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
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return st.st_size;
}

bool file_exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> read_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto out = read_fd_all(fd);
    ::close(fd);
    return out;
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

int write_file_atomic(const std::string& path, std::string_view bytes) {
    std::string tmp = dir_of(path) + ".vantorel-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return errno ? errno : EIO;
    // Keep the permissions of the file we replace; a new file gets the usual 0666 & umask.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    int err = 0;
    size_t done = 0;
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
    if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err) ::unlink(tmp.c_str());
    return err;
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
        struct stat st{};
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
