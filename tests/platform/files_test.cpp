#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
  protected:
    testsupport::TempDir tmp;
    const fs::path& root = tmp.path();
    std::string p(std::string_view name) const { return (root / name).string(); }
    void put(std::string_view name, std::string_view bytes) const {
        std::ofstream f(p(name), std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string get(std::string_view name) const {
        std::ifstream f(p(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> names() const { return tmp.names(); }
};

TEST(Wildcards, MatchLikeDos) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.TIM", "VNTRL.TIM", true},
        {"*.TIM", "vntrl.tim", true},
        {"*.TIM", "VNTRL.TIMX", false},
        {"*.TIM", "VNTRL.TI", false},
        {"*.*", "README", false},
        {"*", "README", true},
        {"?NTRL.*", "VNTRL.CFG", true},
        {"?NTRL.*", "NTRL.CFG", false},
        {"A*B*C", "AxxBxxC", true},
        {"A*B*C", "AxxCxxB", false},
        {"", "", true},
        {"", "A", false},
        {"**", "", true},
        {"V*L.TIM", "VNTRL.TIM", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(Files, TextModeTurnsCrLfIntoLf) {
    put("T.HLP", "one\r\ntwo\rthree\n\r\n\r");
    EXPECT_EQ(platform::read_text_file(p("T.HLP")).value(), "one\ntwo\rthree\n\n\r");
    EXPECT_EQ(platform::read_file(p("T.HLP")).value().size(), 18u);
    EXPECT_FALSE(platform::read_text_file(p("NONE")));
}

TEST_F(Files, ReadsWholeOrAPrefix) {
    const std::string big(200000, 'z');
    put("BIG", big);
    EXPECT_EQ(platform::read_file(p("BIG")).value(), big);
    EXPECT_EQ(platform::read_file(p("BIG"), 70000).value().size(), 70000u);
    EXPECT_EQ(platform::read_file(p("BIG"), 0).value(), "");
    EXPECT_EQ(platform::file_length(p("BIG")), 200000);
    EXPECT_EQ(platform::file_length(p("NONE")), 0);
    EXPECT_EQ(platform::file_length(root.string()), 0) << "a directory has no length";
    EXPECT_TRUE(platform::is_directory(root.string()));
    EXPECT_FALSE(platform::is_directory(p("BIG")));
}

TEST_F(Files, AtomicWriteReplacesKeepingModeAndLinks) {
    put("A.CFG", "old");
    ::chmod(p("A.CFG").c_str(), 0640);
    ASSERT_EQ(platform::write_file_atomic(p("A.CFG"), "new contents"), 0);
    EXPECT_EQ(get("A.CFG"), "new contents");
    EXPECT_EQ(fs::status(p("A.CFG")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    fs::create_symlink(p("A.CFG"), p("LINK.CFG"));
    ASSERT_EQ(platform::write_file_atomic(p("LINK.CFG"), "through the link"), 0);
    EXPECT_TRUE(fs::is_symlink(p("LINK.CFG")));
    EXPECT_EQ(get("A.CFG"), "through the link");

    ASSERT_EQ(platform::write_file_atomic(p("NEW.TIM"), ""), 0);
    EXPECT_TRUE(fs::exists(p("NEW.TIM")));
    EXPECT_EQ(names(), (std::vector<std::string>{"A.CFG", "LINK.CFG", "NEW.TIM"}));
}

TEST_F(Files, FailedAtomicWriteLeavesTheOldFile) {
    put("A.TIM", "precious");
    platform::WriteStage stage{};
    {
        // Every write past 4 bytes fails with EFBIG, root or not.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto old = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved;
        r.rlim_cur = 4;
        setrlimit(RLIMIT_FSIZE, &r);
        EXPECT_NE(platform::write_file_atomic(p("A.TIM"), "much longer contents", &stage), 0);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old);
    }
    EXPECT_EQ(stage, platform::WriteStage::write);
    EXPECT_EQ(get("A.TIM"), "precious");
    EXPECT_EQ(names(), std::vector<std::string>{"A.TIM"});

    EXPECT_NE(platform::write_file_atomic(p("gone/A.TIM"), "x", &stage), 0);
    EXPECT_EQ(stage, platform::WriteStage::create);

    fs::create_directory(p("D.TIM"));  // a directory cannot be replaced by a file
    EXPECT_EQ(platform::write_file_atomic(p("D.TIM"), "x", &stage), EISDIR);
    EXPECT_EQ(stage, platform::WriteStage::notRegular);
    EXPECT_TRUE(fs::is_directory(p("D.TIM")));
}

// A FIFO or a device node standing where a save goes is refused, never replaced by a
// regular file, whether it is named directly or through the user's own link.
TEST_F(Files, SavesNeverReplaceAFifoOrADevice) {
    ASSERT_EQ(::mkfifo(p("F.TIM").c_str(), 0600), 0);
    fs::create_symlink(p("F.TIM"), p("LINK.TIM"));
    std::vector<std::string> nodes = {"F.TIM", "LINK.TIM"};
    // A character device of our own needs the right to make one (root, outside most
    // containers' limits); the FIFO shows the rule anyway.
    if (::mknod(p("C.TIM").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) nodes.push_back("C.TIM");
    for (const std::string& name : nodes) {
        platform::WriteStage stage{};
        EXPECT_EQ(platform::write_file_atomic(p(name), "the tables", &stage), EEXIST) << name;
        EXPECT_EQ(stage, platform::WriteStage::notRegular) << name;
    }
    EXPECT_TRUE(fs::is_fifo(p("F.TIM")));
    EXPECT_TRUE(fs::is_symlink(p("LINK.TIM")));
    if (nodes.size() == 3) {
        EXPECT_TRUE(fs::is_character_file(p("C.TIM")));
    }
    EXPECT_EQ(names().size(), nodes.size()) << "no temporary file is left";
}

// Links a save may follow are the user's own and root's; one made by anyone else, at the
// name itself, further along its chain or as a directory on the way, is refused and
// nothing is written. Making a link of another user takes root: the test says so and is
// skipped otherwise.
TEST_F(Files, SavesFollowOnlyLinksOfTheUserOrRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user (chown -h nobody)";
    constexpr uid_t nobody = 65534;
    put("A.CFG", "precious");
    fs::create_directory(p("SUB"));
    put("SUB/B.CFG", "also precious");
    fs::create_symlink(p("A.CFG"), p("FOREIGN.CFG"));
    fs::create_symlink(p("FOREIGN.CFG"), p("MINE.CFG"));  // mine, through a foreign one
    fs::create_symlink(p("SUB"), p("FOREIGNDIR"));
    fs::create_symlink(p("A.CFG"), p("ROOTS.CFG"));  // ours as root: followed
    ASSERT_EQ(::lchown(p("FOREIGN.CFG").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::lchown(p("FOREIGNDIR").c_str(), nobody, nobody), 0);

    for (const char* name : {"FOREIGN.CFG", "MINE.CFG", "FOREIGNDIR/B.CFG"}) {
        platform::WriteStage stage{};
        EXPECT_EQ(platform::write_file_atomic(p(name), "planted", &stage), EACCES) << name;
        EXPECT_EQ(stage, platform::WriteStage::foreignLink) << name;
    }
    EXPECT_EQ(get("A.CFG"), "precious");
    EXPECT_EQ(get("SUB/B.CFG"), "also precious");
    EXPECT_TRUE(fs::is_symlink(p("FOREIGN.CFG")));
    EXPECT_TRUE(fs::is_symlink(p("MINE.CFG")));

    ASSERT_EQ(platform::write_file_atomic(p("ROOTS.CFG"), "saved"), 0);
    EXPECT_EQ(get("A.CFG"), "saved");
    EXPECT_TRUE(fs::is_symlink(p("ROOTS.CFG")));
}

// The followed links are resolved as the kernel would: relative to the link's own
// directory, ".." after a link going up from where the link led.
TEST_F(Files, OwnLinksResolveLikeTheKernelDoes) {
    fs::create_directories(p("X/Y"));
    fs::create_symlink("X/Y", p("XY"));
    fs::create_symlink("../Z.TIM", p("X/Y/UP.TIM"));
    fs::create_symlink(p("LOOP2"), p("LOOP1"));
    fs::create_symlink(p("LOOP1"), p("LOOP2"));
    struct Case {
        std::string path, resolved;
        int err;
    };
    const std::string r = root.string() + "/";
    const Case cases[] = {
        {r + "XY/UP.TIM", r + "X/Z.TIM", 0},
        {r + "XY/../A.TIM", r + "X/A.TIM", 0},
        {r + "./X//Y/./NEW.TIM", r + "X/Y/NEW.TIM", 0},
        {r + "GONE/NEW.TIM", r + "GONE/NEW.TIM", 0},
        {r + "LOOP1", "", ELOOP},
    };
    for (const Case& c : cases) {
        std::string resolved;
        EXPECT_EQ(platform::resolve_own_links(c.path, resolved), c.err) << c.path;
        if (c.err == 0) {
            EXPECT_EQ(resolved, c.resolved) << c.path;
        }
    }
}

// A file a save replaces keeps its owner, group and mode; root saving into a user's
// directory leaves the user's files the user's. Needs root to own files of another user.
TEST_F(Files, ReplacedFilesKeepTheirOwnerAndNewOnesTheDirectorysOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
    constexpr uid_t nobody = 65534;
    constexpr gid_t nogroup = 65534;
    put("A.TIM", "old");
    ASSERT_EQ(::chown(p("A.TIM").c_str(), nobody, nogroup), 0);
    ASSERT_EQ(::chmod(p("A.TIM").c_str(), 0604), 0);
    ASSERT_EQ(::chown(root.c_str(), nobody, nogroup), 0);
    ASSERT_EQ(platform::write_file_atomic(p("A.TIM"), "new"), 0);
    ASSERT_EQ(platform::write_file_atomic(p("NEW.TIM"), "new"), 0);
    for (const char* name : {"A.TIM", "NEW.TIM"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(p(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, nobody) << name;
        EXPECT_EQ(st.st_gid, nogroup) << name;
    }
    struct stat st {};
    ::lstat(p("A.TIM").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(get("A.TIM"), "new");
}

// Reading is for regular files only: a FIFO (even one with a writer) or a directory is
// no document, and reading one would never end or give nothing useful. read_own_file
// takes only a regular file of the user's own, not through a link.
TEST_F(Files, OnlyRegularFilesAreRead) {
    put("A.TIM", "abc");
    fs::create_symlink(p("A.TIM"), p("LINK.TIM"));
    ASSERT_EQ(::mkfifo(p("F.TIM").c_str(), 0600), 0);
    // A writer holds the FIFO open with bytes waiting: a read of three bytes would
    // return them at once if FIFOs were read at all.
    const int writer = ::open(p("F.TIM").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "abc", 3), 3);
    fs::create_directory(p("D.TIM"));
    struct Case {
        const char* name;
        bool read, readOwn;
    };
    const Case cases[] = {
        {"A.TIM", true, true},   {"LINK.TIM", true, false},  {"F.TIM", false, false},
        {"D.TIM", false, false}, {"NONE.TIM", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::read_file(p(c.name), 3).has_value(), c.read) << c.name;
        EXPECT_EQ(platform::read_own_file(p(c.name), 3).has_value(), c.readOwn) << c.name;
        EXPECT_EQ(platform::is_regular_file(p(c.name)), c.read) << c.name;
    }
    ::close(writer);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(p("A.TIM").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(platform::read_own_file(p("A.TIM"))) << "a file of another user";
        EXPECT_TRUE(platform::read_file(p("A.TIM")));
    }
}

// Removing a name takes the name only: a link goes, what it points to stays.
TEST_F(Files, RemovingALinkKeepsItsTarget) {
    put("A.TIM", "kept");
    fs::create_symlink(p("A.TIM"), p("LINK.SAV"));
    EXPECT_TRUE(platform::remove_file(p("LINK.SAV")));
    EXPECT_FALSE(fs::is_symlink(p("LINK.SAV")));
    EXPECT_EQ(get("A.TIM"), "kept");
    fs::create_directory(p("D.SAV"));
    EXPECT_FALSE(platform::remove_file(p("D.SAV")));
    EXPECT_TRUE(fs::is_directory(p("D.SAV")));
}

// With the file-size signal at its default (as in a batch run), a save that meets the
// limit fails as a write error and the process lives on to report it.
TEST_F(Files, FileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
    put("A.TIM", "precious");
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit r{};
            getrlimit(RLIMIT_FSIZE, &r);
            r.rlim_cur = 4;
            setrlimit(RLIMIT_FSIZE, &r);
            platform::WriteStage stage{};
            const int err = platform::write_file_atomic(p("A.TIM"), "much longer contents", &stage);
            std::_Exit(err == EFBIG && stage == platform::WriteStage::write ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(get("A.TIM"), "precious");
    EXPECT_EQ(names(), std::vector<std::string>{"A.TIM"});
}

// A save cut short by a crash or a kill leaves its temporary file; the next save in that
// directory removes it, and nothing else: not a save still running in another process,
// not a user's file that merely looks alike.
TEST_F(Files, LeftoversOfInterruptedSavesAreRemovedAtTheNextSave) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::_Exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // a process that is gone for sure
    const std::string dead = ".vantorel-" + std::to_string(child) + "-a1B2c3";
    const std::string alive = ".vantorel-" + std::to_string(::getppid()) + "-Zz9yX8";
    // Names of an earlier build carry no PID: only an old one is a leftover.
    const std::string legacyOld = ".vantorel-Old123", legacyRecent = ".vantorel-New456";
    const std::vector<std::string> kept = {alive,
                                           legacyRecent,
                                           ".vantorel-notes",
                                           ".vantorel-" + std::to_string(child) + "-abc",
                                           "vantorel-" + std::to_string(child) + "-a1B2c3",
                                           ".vantorel-" + std::to_string(child) + "-a1B2c3.bak"};
    for (const std::string& n : kept) put(n, "mine");
    put(dead, "half a file");
    put(legacyOld, "half a file");
    fs::last_write_time(p(legacyOld), fs::last_write_time(p(legacyOld)) - std::chrono::hours(2));
    fs::create_directory(p(".vantorel-" + std::to_string(child) + "-dir123"));

    EXPECT_TRUE(platform::is_stale_temp_name(dead));
    EXPECT_FALSE(platform::is_stale_temp_name(alive));
    EXPECT_FALSE(platform::is_stale_temp_name(".vantorel-" + std::to_string(::getpid()) + "-a1B2c3"));

    ASSERT_EQ(platform::write_file_atomic(p("A.TIM"), "new"), 0);
    std::vector<std::string> expected = kept;
    expected.push_back("A.TIM");
    expected.push_back(".vantorel-" + std::to_string(child) + "-dir123");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(get(alive), "mine");
}

// A write-protected file is not replaced, even though its directory would allow the
// rename. Root may write anything, so the check runs as an ordinary user in a child.
TEST_F(Files, WriteProtectedFileIsNotReplaced) {
    put("RO.TIM", "protected");
    ::chmod(p("RO.TIM").c_str(), 0444);
    ::chmod(root.c_str(), 0777);
    constexpr int replaced = 1, cannotDropRoot = 3;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(cannotDropRoot);
        platform::WriteStage stage{};
        const int err = platform::write_file_atomic(p("RO.TIM"), "replaced", &stage);
        const bool refused = err == EACCES && stage == platform::WriteStage::create && get("RO.TIM") == "protected" &&
                             names().size() == 1;
        std::_Exit(refused ? 0 : replaced);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == cannotDropRoot) GTEST_SKIP() << "running as root and cannot drop it";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(get("RO.TIM"), "protected");
}

TEST_F(Files, NamesResolveIgnoringCase) {
    put("house.tim", "x");
    put("VNTRL.TIM", "y");
    const std::string dir = root.string() + "/";
    EXPECT_EQ(platform::resolve_name_nocase(dir, "HOUSE.TIM"), dir + "house.tim");
    EXPECT_EQ(platform::resolve_name_nocase(dir, "VNTRL.TIM"), dir + "VNTRL.TIM");
    EXPECT_EQ(platform::resolve_name_nocase(dir, "OTHER.TIM"), dir + "OTHER.TIM");
    EXPECT_EQ(platform::resolve_name_nocase(dir, "HOUSE.TI"), dir + "HOUSE.TI");
}

TEST_F(Files, FindFilesAndProgramDirectory) {
    put("A.TIM", "1");
    put("b.tim", "22");
    put("C.CFG", "3");
    fs::create_directory(p("SUB.TIM"));
    auto found = platform::find_files(root.string(), "*.TIM");
    std::vector<std::string> got;
    for (auto& e : found) got.push_back(e.name + ":" + std::to_string(e.size));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"A.TIM:1", "b.tim:2"}));
    EXPECT_EQ(platform::find_files(root.string(), "*.TIM", true).size(), 3u);
    EXPECT_TRUE(platform::find_files(p("none"), "*").empty());

    platform::set_program_dir("/some/dir");
    EXPECT_EQ(platform::program_dir(), "/some/dir/");
    platform::set_program_dir("");
    EXPECT_EQ(platform::program_dir(), "");
    EXPECT_EQ(platform::dir_of("/a/b/c"), "/a/b/");
    EXPECT_EQ(platform::dir_of("vantorel"), "");
    EXPECT_FALSE(platform::executable_dir("x").empty());
    EXPECT_EQ(platform::executable_dir("x").back(), '/');
}

}  // namespace

namespace {
int hook_calls = 0;
int hook_code = -1;
std::uint16_t hook_device = 0;
int answer_retry_then_fail(int code, std::uint16_t device) {
    hook_code = code;
    hook_device = device;
    return ++hook_calls == 1 ? platform::deviceRetry : platform::deviceFail;
}
}  // namespace

TEST(DeviceErrors, OnlyFixableErrorsReachTheHandler) {
    struct Case {
        int err;
        bool writing;
        int code;
    };
    const Case cases[] = {
        {EROFS, true, 0},   {ENOSPC, true, 10},  {EIO, true, 10},    {EIO, false, 11},
        {ENODEV, false, 2}, {ENOENT, false, -1}, {EACCES, true, -1}, {EFBIG, true, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::device_error_code(c.err, c.writing), c.code) << c.err;

    platform::set_device_error_hook(nullptr);
    EXPECT_EQ(platform::report_device_error(EIO, true), platform::deviceFail);

    platform::set_device_error_hook(answer_retry_then_fail);
    hook_calls = 0;
    EXPECT_EQ(platform::report_device_error(ENOENT, false), platform::deviceFail);
    EXPECT_EQ(hook_calls, 0) << "a missing file is no device error";
    EXPECT_EQ(platform::report_device_error(ENOSPC, true, platform::deviceCharacter), platform::deviceRetry);
    EXPECT_EQ(hook_code, 10);
    EXPECT_EQ(hook_device, platform::deviceCharacter);
    platform::set_device_error_hook(nullptr);
}
