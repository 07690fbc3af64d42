/*
 * Decides where the program keeps its files and where the help file comes from, using environment
 * variables, the executable's location and the user's home. find_program_dir tries VANTOREL_DIR,
 * then the executable's directory if it already holds program files, then the user data directory,
 * which it creates. Each directory it chooses ends in a slash. Failures come back as a one-line
 * message, not as an exception.
 */
#include "platform/datadir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace platform {

namespace {

// An empty text stays empty rather than becoming "/", so callers can still test it for emptiness.
std::string with_slash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string home_dir() {
    // A non-empty HOME wins; otherwise the password entry of the real user id; otherwise empty,
    // which user_data_dir reports as no directory.
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

}  // namespace

std::string user_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is not a valid setting; it falls back to the default.
    if (xdg && xdg[0] == '/') return with_slash(xdg) + "vantorel/";
    const std::string home = home_dir();
    if (home.empty()) return {};
    return with_slash(home) + ".local/share/vantorel/";
}

bool holds_program_files(const std::string& dir) {
    if (dir.empty()) return false;
    return !find_files(dir, "VNTRL.CFG").empty() || !find_files(dir, "*.TIM").empty();
}

int make_directories(const std::string& dir) {
    std::string path;
    std::size_t pos = 0;
    while (pos < dir.size()) {
        // Walks the prefixes that end just before each later slash. For "/a/b/" it makes "/a",
        // then "/a/b", then "/a/b/" itself; a leading slash gives no root step.
        const std::size_t slash = dir.find('/', pos + 1);
        path = dir.substr(0, slash);
        pos = slash == std::string::npos ? dir.size() : slash;
        if (path.empty() || path == "/") continue;
        // An entry that already exists is passed over here; the check after the loop turns one
        // that is not a directory into ENOTDIR.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return is_directory(dir) ? 0 : ENOTDIR;
}

ProgramDirChoice find_program_dir(std::string_view argv0) {
    if (const char* env = std::getenv("VANTOREL_DIR"); env && *env) {
        if (!is_directory(env)) return {{}, "VANTOREL_DIR '" + std::string(env) + "' is not a directory"};
        return {with_slash(env), {}};
    }
    const std::string exe = executable_dir(argv0);
    // The executable's directory is chosen only when VNTRL.CFG or a timer file is already there;
    // otherwise the search moves on to the user's data directory.
    if (holds_program_files(exe)) return {with_slash(exe), {}};
    const std::string user = user_data_dir();
    if (user.empty()) return {{}, "no home directory for the program's files (set HOME or use --dir)"};
    if (const int e = make_directories(user); e != 0) return {{}, "cannot create '" + user + "': " + std::strerror(e)};
    return {user, {}};
}

std::string installed_data_dir() {
    // A copy installed under another prefix (a package built for /usr, `cmake --install
    // --prefix`) finds its share directory beside its bin directory.
    const std::string exe = executable_dir("");
    if (!exe.empty()) {
        const std::string beside = exe + "../share/vantorel/";
        if (is_directory(beside)) return beside;
    }
#ifdef VANTOREL_DATADIR
    return with_slash(VANTOREL_DATADIR);
#else
    return "/usr/local/share/vantorel/";
#endif
}

std::string help_file_path() {
    const std::string local = resolve_name_nocase(program_dir(), "VNTRL.HLP");
    if (file_exists(local)) return local;
    const std::string installed = installed_data_dir() + "VNTRL.HLP";
    if (file_exists(installed)) return installed;
    return local;
}

}  // namespace platform
