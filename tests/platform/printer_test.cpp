// Printing on Linux: the spooler is run without a shell against a stand-in lp placed
// first on PATH, which records its arguments and what it read; ports, devices and
// files in the program directory; and the failures that must not pass for printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/printer.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::PrintTarget;

class Printer : public ::testing::Test {
  protected:
    testsupport::TempDir tmp;
    const fs::path& root = tmp.path();
    fs::path bin, prog;
    std::string savedPath;
    std::array<std::string, 2> savedDevices;

    void SetUp() override {
        bin = root / "bin";
        prog = root / "prog";
        fs::create_directories(bin);
        fs::create_directories(prog);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        savedDevices = platform::parallel_devices;
        platform::parallel_devices = {(root / "lp0").string(), (root / "lp1").string()};
        platform::set_program_dir(prog.string());
        // The stand-in first; the rest for the tools it runs. Without a stand-in only
        // bin is searched, so that a real spooler of the machine is not found.
        usePath(bin.string());
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        platform::parallel_devices = savedDevices;
        platform::set_program_dir("");
    }
    void usePath(const std::string& p) { setenv("PATH", p.c_str(), 1); }
    // A stand-in spooler: records its arguments one a line and its standard input.
    void standin(int status, bool readInput = true) {
        usePath(bin.string() + ":" + savedPath);
        const fs::path lp = bin / "lp";
        std::ofstream f(lp);
        f << "#!/bin/sh\n"
          << "for a in \"$@\"; do echo \"$a\"; done > '" << (root / "args").string() << "'\n"
          << (readInput ? "cat > '" + (root / "input").string() + "'\n" : std::string()) << "echo request id is lp-1\n"
          << "exit " << status << "\n";
        f.close();
        fs::permissions(lp, fs::perms::owner_all);
    }
    static std::string get(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static void put(const fs::path& p, std::string_view bytes) {
        std::ofstream f(p, std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
};

// A report larger than a pipe holds, with bytes a shell would mangle.
std::string sample_report() {
    std::string s =
        "\x1b"
        "E$HOME `x` 'q' \"z\"\r\n";
    for (int i = 0; i < 5000; ++i) s += "line " + std::to_string(i) + " ==========\r\n";
    return s + "\f";
}

TEST_F(Printer, SpoolerGetsTheReportOnItsInputWithoutAShell) {
    standin(0);
    ASSERT_TRUE(platform::spooler_available());
    for (std::string_view name : {"", "PRN", "LPT1", "lpt1"}) {
        const auto target = platform::printer_target(name);
        ASSERT_TRUE(target) << name;
        EXPECT_EQ(target->kind, PrintTarget::spooler) << name;
    }
    const std::string report = sample_report();
    EXPECT_EQ(platform::print_bytes(PrintTarget{}, report), 0);
    // Whole and unchanged (compared as a flag: the text is long).
    EXPECT_TRUE(get(root / "input") == report);
    EXPECT_EQ(get(root / "args"), "");
}

TEST_F(Printer, FailingOrMissingSpoolerIsNeverSuccess) {
    standin(3);
    EXPECT_NE(platform::print_bytes(PrintTarget{}, sample_report()), 0);
    EXPECT_TRUE(get(root / "input") == sample_report()) << "it read the report";

    // Exits 0 without reading: the report did not reach it.
    standin(0, false);
    EXPECT_NE(platform::print_bytes(PrintTarget{}, sample_report()), 0);

    fs::remove(bin / "lp");
    usePath(bin.string());
    EXPECT_FALSE(platform::spooler_available());
    EXPECT_FALSE(platform::printer_target("PRN"));
    EXPECT_FALSE(platform::printer_target(""));
    EXPECT_NE(platform::print_bytes(PrintTarget{}, "x"), 0);
}

TEST_F(Printer, ParallelPortReadiness) {
    // No spooler, no port devices: neither port is ready; other names are not checked.
    EXPECT_FALSE(platform::printer_ready("LPT1"));
    EXPECT_FALSE(platform::printer_ready("LPT2"));
    EXPECT_TRUE(platform::printer_ready("PRN"));
    EXPECT_TRUE(platform::printer_ready("REPORT.TXT"));

    // A writable port device makes its port ready and is printed to.
    put(root / "lp1", "");
    EXPECT_FALSE(platform::printer_ready("LPT1"));
    EXPECT_TRUE(platform::printer_ready("LPT2"));
    auto target = platform::printer_target("LPT2");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->kind, PrintTarget::device);
    EXPECT_EQ(platform::print_bytes(*target, "abc\f"), 0);
    EXPECT_EQ(get(root / "lp1"), "abc\f");

    // A spooler makes both ready; LPT1 goes to it, LPT2 still to its device.
    standin(0);
    EXPECT_TRUE(platform::printer_ready("LPT1"));
    EXPECT_EQ(platform::printer_target("LPT1")->kind, PrintTarget::spooler);
    EXPECT_EQ(platform::printer_target("LPT2")->kind, PrintTarget::device);
}

TEST_F(Printer, OtherNamesAreFilesInTheProgramDirectory) {
    auto target = platform::printer_target("report.txt");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->kind, PrintTarget::file);
    EXPECT_EQ(target->path, (prog / "REPORT.TXT").string());
    EXPECT_FALSE(fs::exists(prog / "REPORT.TXT")) << "nothing is created before printing";
    EXPECT_EQ(platform::print_bytes(*target, "one\r\n"), 0);
    EXPECT_EQ(get(prog / "REPORT.TXT"), "one\r\n");

    // An existing file is found whatever its case, and replaced.
    put(prog / "Old.Txt", "previous report, longer than the next one");
    target = platform::printer_target("OLD.TXT");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, (prog / "Old.Txt").string());
    EXPECT_EQ(platform::print_bytes(*target, "new"), 0);
    EXPECT_EQ(get(prog / "Old.Txt"), "new");

    // Names that would leave the directory, or name it, are refused like a file that
    // cannot be opened.
    fs::create_directories(prog / "SUB");
    for (std::string_view name : {"../ESCAPE", "/tmp/X", "SUB/X", "..", ".", "SUB"})
        EXPECT_FALSE(platform::printer_target(name)) << name;
    EXPECT_FALSE(fs::exists(root / "ESCAPE"));
}

TEST_F(Printer, AFileThatFailsPartWayLeavesNothingHalfWritten) {
    put(prog / "REPORT.TXT", "the old report");
    const auto target = platform::printer_target("REPORT.TXT");
    ASSERT_TRUE(target);
    {
        // Every write beyond 100 bytes fails, as on a full disk.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto old = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &small);
        EXPECT_NE(platform::print_bytes(*target, sample_report()), 0);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old);
    }
    EXPECT_EQ(get(prog / "REPORT.TXT"), "the old report");
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(prog)) ++entries;
    EXPECT_EQ(entries, 1) << "a partial file was left behind";
}

// A FIFO (a print daemon's queue) or the user's own link to one is a printer and keeps
// working; the report goes into it, read by whoever holds the other end.
TEST_F(Printer, AFifoOrTheUsersOwnLinkToOneIsAPrinter) {
    ASSERT_EQ(::mkfifo((root / "queue").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((prog / "PRINTQ").c_str(), 0600), 0);
    fs::create_symlink(root / "queue", prog / "MYQUEUE");
    for (const char* name : {"PRINTQ", "MYQUEUE"}) {
        const auto target = platform::printer_target(name);
        ASSERT_TRUE(target) << name;
        EXPECT_EQ(target->kind, PrintTarget::device) << name;
        const int reader = ::open(target->path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0) << name;
        EXPECT_EQ(platform::print_bytes(*target, "page\f"), 0) << name;
        char got[16] = {};
        EXPECT_EQ(::read(reader, got, sizeof got), 5) << name;
        EXPECT_EQ(std::string(got), "page\f") << name;
        ::close(reader);
    }
}

// A name that was a FIFO when the printer was chosen and is a regular file by the time
// the report goes out is not written over in place: the file stays as it was.
TEST_F(Printer, ADeviceReplacedByAFileIsNotOverwritten) {
    ASSERT_EQ(::mkfifo((prog / "PRINTQ").c_str(), 0600), 0);
    const auto target = platform::printer_target("PRINTQ");
    ASSERT_TRUE(target);
    fs::remove(prog / "PRINTQ");
    put(prog / "PRINTQ", "somebody's precious file");
    EXPECT_NE(platform::print_bytes(*target, "report"), 0);
    EXPECT_EQ(get(prog / "PRINTQ"), "somebody's precious file");
    fs::remove(prog / "PRINTQ");
    fs::create_symlink(root / "elsewhere", prog / "PRINTQ");
    put(root / "elsewhere", "precious too");
    EXPECT_NE(platform::print_bytes(*target, "report"), 0);
    EXPECT_EQ(get(root / "elsewhere"), "precious too");
}

// What another user put in the shared program directory under the printer's name (a
// link, a FIFO) is refused like a printer that cannot be opened: the report would go
// where that user chose. A block device is never a printer. Needs root to make names of
// another user (chown -h nobody); skipped otherwise.
TEST_F(Printer, NamesAnotherUserPlantedAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a name to another user (chown -h nobody)";
    constexpr uid_t nobody = 65534;
    ASSERT_EQ(::mkfifo((root / "theirs").c_str(), 0666), 0);
    fs::create_symlink(root / "theirs", prog / "LINKQ");
    ASSERT_EQ(::lchown((prog / "LINKQ").c_str(), nobody, nobody), 0);
    put(root / "mine.txt", "the user's own file");
    fs::create_symlink(root / "mine.txt", prog / "REPORT.TXT");
    ASSERT_EQ(::lchown((prog / "REPORT.TXT").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::mkfifo((prog / "FIFOQ").c_str(), 0666), 0);
    ASSERT_EQ(::chown((prog / "FIFOQ").c_str(), nobody, nobody), 0);
    std::vector<std::string> names = {"LINKQ", "REPORT.TXT", "FIFOQ"};
    if (::mknod((prog / "DISK").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0) names.push_back("DISK");
    for (const std::string& name : names) EXPECT_FALSE(platform::printer_target(name)) << name;
    EXPECT_EQ(get(root / "mine.txt"), "the user's own file");
}

}  // namespace
