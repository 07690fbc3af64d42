// CPU used by a program idling in getkey on the terminal backend (a pseudo-terminal)
// for 10 seconds, with the key hook getting its idle calls as the main screen's does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "platform/termpty.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace {

std::int64_t deadline = 0;
long idleCalls = 0;

KeyCode idleHook(KeyCode k) {
    if (k == 0) ++idleCalls;
    return platform::monotonic_ms() >= deadline ? keyEsc : k;
}

void BM_IdleTenSeconds(benchmark::State& state) {
    setenv("TERM", "xterm-256color", 1);
    platform::PseudoTerminal pty;
    if (!pty.open(25, 80) || !platform::terminalstart(pty.slave, pty.slave)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    scrfill(176, 0x17);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        idleCalls = 0;
        const std::clock_t c0 = std::clock();
        const std::int64_t t0 = platform::monotonic_ms();
        deadline = t0 + 10000;
        keyhook = idleHook;
        benchmark::DoNotOptimize(getkey());
        keyhook = nullptr;
        cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
        wall += double(platform::monotonic_ms() - t0) / 1000.0;
        pty.drain(0);
    }
    state.counters["cpu_seconds"] = cpu;
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
    state.counters["idle_calls_per_second"] = double(idleCalls) / (wall / state.iterations());
    platform::terminalstop();
}
BENCHMARK(BM_IdleTenSeconds)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
