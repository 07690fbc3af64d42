// The whole program waiting at its menu bar with nothing typed: how often it wakes, how
// many system calls it makes and how much CPU it uses per idle second (over a minute, so
// that the title clock's change is in it), and what the terminal receives for the first
// frame and at File Exit.
//
// The program runs whole (start-up to File Exit, non-transfer mode, a house of 12 units
// and 8 events) in a child process on a pseudo-terminal. The parent plays the person at
// the terminal and watches the child from outside: wake-ups are the child's voluntary
// context switches (each is one sleep that ended), CPU is its scheduler time, and the
// system calls are counted by attaching with ptrace for a second idle window (tracing
// adds context switches of its own, so the two windows are kept apart).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "core/records.h"
#include "core/startup.h"
#include "core/timerfile.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "platform/termpty.h"

namespace {

using Steady = std::chrono::steady_clock;
// A whole minute, so that each window holds the one change the title clock makes.
constexpr int idleSeconds = 60;

// Everything the program sends until it has been quiet for quietMs.
std::size_t drain_quiet(platform::PseudoTerminal& pty, int firstWaitMs, int quietMs) {
    std::size_t bytes = pty.drain(firstWaitMs).size();
    for (;;) {
        const std::size_t more = pty.drain(quietMs).size();
        if (more == 0) return bytes;
        bytes += more;
    }
}

void write_house(const std::string& dir) {
    clear_tables();
    for (int i = 0; i < 12; ++i) {
        UnitRecord& u = unit_table[std::size_t(i)];
        u = blank_unit_row();
        set_field(u, unitf::location, "Room " + std::to_string(i + 1));
        set_field(u, unitf::description, "Lamp " + std::to_string(i + 1));
        set_field(u, unitf::house, "A");
        const std::string n = std::to_string(i + 1);
        set_field(u, unitf::unit, n.size() == 1 ? " " + n : n);
    }
    unit_cursor.count = 12;
    for (int i = 0; i < 8; ++i) {
        EventRecord& e = event_table[std::size_t(i)];
        e = blank_event_row();
        set_field(e, eventf::days, "SMTWRFS");
        set_field(e, eventf::hour, "07");
        set_field(e, eventf::minute, "30");
        set_field(e, eventf::meridiem, "PM");
        set_field(e, eventf::level, "ON ");
        set_field(e, eventf::mode, "Normal");
        set_field(e, eventf::house, "A");
        std::string units(16, ' ');
        units[std::size_t(i)] = 'Y';
        set_field(e, eventf::units, units);
    }
    event_cursor.count = 8;
    platform::set_program_dir(dir);
    save_timer_file("VNTRL");
    clear_tables();
}

long status_field(pid_t pid, const std::string& name) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(name + ":", 0) == 0) return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    return -1;
}

// Nanoseconds the process has spent on a CPU.
double cpu_ns(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    f >> ns;
    return ns;
}

const char* syscall_name(long nr) {
    switch (nr) {
    case SYS_poll: return "poll";
    case SYS_ppoll: return "ppoll";
    case SYS_read: return "read";
    case SYS_write: return "write";
    case SYS_ioctl: return "ioctl";
    case SYS_nanosleep: return "nanosleep";
    case SYS_clock_nanosleep: return "clock_nanosleep";
    case SYS_rt_sigaction: return "rt_sigaction";
    case SYS_rt_sigprocmask: return "rt_sigprocmask";
    case SYS_select: return "select";
    case SYS_pselect6: return "pselect6";
    case SYS_newfstatat: return "newfstatat";
    case SYS_openat: return "openat";
    default: return nullptr;
    }
}

volatile sig_atomic_t windowOver = 0;
void on_alarm(int) { windowOver = 1; }

// The child's system calls over `seconds`, by name; traced is false when ptrace refused.
std::map<std::string, long> count_syscalls(pid_t pid, int seconds, platform::PseudoTerminal& pty, bool& traced) {
    std::map<std::string, long> counts;
    traced = ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(long(PTRACE_O_TRACESYSGOOD))) == 0;
    if (!traced) return counts;
    ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
    int st = 0;
    waitpid(pid, &st, 0);

    struct sigaction sa {};
    sa.sa_handler = on_alarm;  // no SA_RESTART: the alarm ends the waitpid below
    sigaction(SIGALRM, &sa, nullptr);
    windowOver = 0;
    alarm(unsigned(seconds));
    // The person keeps reading the terminal, as a terminal does.
    std::thread reader([&] {
        while (!windowOver) pty.drain(100);
    });
    ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    while (!windowOver) {
        if (waitpid(pid, &st, __WALL) < 0) break;  // interrupted by the alarm
        if (WIFEXITED(st) || WIFSIGNALED(st)) break;
        if (WIFSTOPPED(st) && WSTOPSIG(st) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                // The wait the attach interrupted is resumed through restart_syscall: the
                // tracer's doing, not the program's.
                if (info.entry.nr != SYS_restart_syscall) {
                    const char* name = syscall_name(long(info.entry.nr));
                    ++counts[name ? name : "other (" + std::to_string(info.entry.nr) + ")"];
                }
            }
        }
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    }
    ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
    waitpid(pid, &st, __WALL);
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    reader.join();
    return counts;
}

void BM_IdleAtTheMenuBar(benchmark::State& state) {
    setenv("TERM", "xterm-256color", 1);
    std::mt19937_64 rng{std::random_device{}()};
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vantorel-bench-" + std::to_string(rng()));
    std::filesystem::create_directories(dir);
    write_house(dir.string());

    for (auto _ : state) {
        platform::PseudoTerminal pty;
        if (!pty.open(25, 80)) {
            state.SkipWithError("no pseudo-terminal");
            break;
        }
        const pid_t child = fork();
        if (child == 0) {
            if (!platform::terminalstart(pty.slave, pty.slave)) _exit(90);
            transfer_mode = 1;
            const int status = run_full_screen();
            platform::terminalstop();
            _exit(status);
        }

        const double firstFrame = double(drain_quiet(pty, 5000, 500));

        // Window 1, untraced: wake-ups, CPU and bytes.
        const long wakes0 = status_field(child, "voluntary_ctxt_switches");
        const double cpu0 = cpu_ns(child);
        const Steady::time_point t0 = Steady::now();
        std::size_t idleBytes = 0;
        while (Steady::now() - t0 < std::chrono::seconds(idleSeconds)) idleBytes += pty.drain(200).size();
        const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
        const long wakes = status_field(child, "voluntary_ctxt_switches") - wakes0;
        const double cpu = (cpu_ns(child) - cpu0) / 1e9;

        // Window 2, traced: the system calls.
        bool traced = false;
        const std::map<std::string, long> calls = count_syscalls(child, idleSeconds, pty, traced);
        long total = 0;
        for (const auto& [name, n] : calls) {
            total += n;
            state.counters["syscalls_" + name + "_per_s"] = double(n) / idleSeconds;
        }

        pty.type("\x1bx");  // Alt-X: nothing changed, nothing is asked
        std::size_t exitBytes = 0;
        int st = 0;
        while (waitpid(child, &st, WNOHANG) == 0) exitBytes += pty.drain(100).size();
        exitBytes += pty.drain(100).size();

        state.counters["first_frame_bytes"] = firstFrame;
        state.counters["wakeups_per_s"] = double(wakes) / wall;
        state.counters["wakeups_per_min"] = 60.0 * double(wakes) / wall;
        state.counters["syscalls_per_s"] = double(total) / idleSeconds;
        state.counters["syscalls_per_min"] = 60.0 * double(total) / idleSeconds;
        if (!traced) state.SkipWithError("cannot trace the program (ptrace refused)");
        state.counters["idle_bytes"] = double(idleBytes);
        state.counters["idle_core_pct"] = 100.0 * cpu / wall;
        state.counters["exit_bytes"] = double(exitBytes);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) state.SkipWithError("the program did not end normally");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_IdleAtTheMenuBar)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
