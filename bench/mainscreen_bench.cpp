// The whole main screen on the terminal backend over a pseudo-terminal: the CPU the
// program uses waiting at its menu bar for 10 seconds, and the bytes the terminal gets
// when the bar of the units pane moves one row. A second thread plays the person at the
// terminal (reads what is sent, types keys); the program runs as it does for real, from
// start-up to File Exit, in non-transfer mode on a small house.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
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

// Everything the program sends until it has been quiet for quietMs; lastAt (when given)
// gets the moment the last of it arrived.
std::size_t drain_quiet(platform::PseudoTerminal& pty, int firstWaitMs, int quietMs,
                        Steady::time_point* lastAt = nullptr) {
    std::size_t bytes = pty.drain(firstWaitMs).size();
    if (lastAt) *lastAt = Steady::now();
    for (;;) {
        const std::size_t more = pty.drain(quietMs).size();
        if (more == 0) return bytes;
        bytes += more;
        if (lastAt) *lastAt = Steady::now();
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

void BM_MainScreen(benchmark::State& state) {
    setenv("TERM", "xterm-256color", 1);
    std::mt19937_64 rng{std::random_device{}()};
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vantorel-bench-" + std::to_string(rng()));
    std::filesystem::create_directories(dir);
    write_house(dir.string());

    platform::PseudoTerminal pty;
    if (!pty.open(25, 80) || !platform::terminalstart(pty.slave, pty.slave)) {
        state.SkipWithError("no pseudo-terminal");
        std::filesystem::remove_all(dir);
        return;
    }
    transfer_mode = 1;

    double idleCpu = 0, idleWall = 0, moveBytes = 0, moveCells = 0, firstFrame = 0, startupMs = 0;
    constexpr int moves = 5;  // within the six visible rows: no scrolling
    for (auto _ : state) {
        const Steady::time_point started = Steady::now();
        std::thread person([&] {
            Steady::time_point framed;
            firstFrame = double(drain_quiet(pty, 5000, 500, &framed));
            startupMs = std::chrono::duration<double, std::milli>(framed - started).count();
            const std::clock_t c0 = std::clock();
            const auto t0 = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10))
                pty.drain(200);  // ten seconds of nothing typed (the clock may tick)
            const std::clock_t c1 = std::clock();
            idleWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            idleCpu = double(c1 - c0) / CLOCKS_PER_SEC;

            std::size_t total = 0;
            const std::uint64_t cells0 = platform::terminalstats().cellsSent;
            for (int i = 0; i < moves; ++i) {
                pty.type("\x1b[B");
                total += drain_quiet(pty, 1000, 150);
            }
            moveBytes = double(total) / moves;
            moveCells = double(platform::terminalstats().cellsSent - cells0) / moves;
            pty.type("\x1bx");  // Alt-X: nothing changed, nothing is asked
            drain_quiet(pty, 1000, 300);
        });
        benchmark::DoNotOptimize(run_full_screen());
        platform::terminalstop();
        person.join();
    }
    state.counters["startup_to_first_frame_ms"] = startupMs;
    state.counters["first_frame_bytes"] = firstFrame;
    state.counters["idle_cpu_s"] = idleCpu;
    state.counters["idle_wall_s"] = idleWall;
    state.counters["idle_core_pct"] = idleWall > 0 ? 100.0 * idleCpu / idleWall : 0;
    state.counters["bytes_per_bar_move"] = moveBytes;
    state.counters["cells_per_bar_move"] = moveCells;
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_MainScreen)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
