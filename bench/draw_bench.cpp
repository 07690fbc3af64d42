// Bytes the terminal backend sends: a pick-list bar moving one row against a repaint
// of the whole screen, measured on the master side of a pseudo-terminal.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/terminal.h"
#include "platform/termpty.h"
#include "tui/input.h"
#include "tui/picklist.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// Owns a 25x80 pseudo-terminal with the terminal backend started on its slave side; ok is false
// when either step fails, and the destructor stops the backend.
struct Session {
    platform::PseudoTerminal pty;
    bool ok = false;
    Session() {
        setenv("TERM", "xterm-256color", 1);
        ok = pty.open(25, 80) && platform::terminalstart(pty.slave, pty.slave);
        // Discards the start-up output so it is not counted in the first measurement.
        pty.drain(100);
    }
    ~Session() { platform::terminalstop(); }
    // Sends pending screen changes, then counts what reaches the master side within a 50 ms wait.
    std::size_t flushBytes() {
        platform::flushscreen();
        return pty.drain(50).size();
    }
};

// Twenty 30-character records laid end to end, each "Record number N" padded with spaces, as
// picklist reads them through itemSize.
std::array<char, 20 * 30> records() {
    std::array<char, 20 * 30> r{};
    for (int i = 0; i < 20; ++i)
        std::snprintf(&r[std::size_t(i * 30)], 31, "%-30s", ("Record number " + std::to_string(i + 1)).c_str());
    return r;
}

void BM_BarMovesOneRow(benchmark::State& state) {
    Session s;
    if (!s.ok) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    scrfill(176, Palette[roleBackground]);
    auto items = records();
    PickList list;
    list.items = items.data();
    list.count = 20;
    list.itemSize = 30;
    list.width = 30;
    list.height = 15;
    list.windowMode = 1;  // kept open: later calls redraw only what changed
    list.title = " Units ";
    // No key is pending, so this first call only draws the list and opens its window.
    lastkey = 0;
    picklist(list, pickSelect | pickDrawOnly | pickNoEnd);
    // Throws away the first full draw, so only the moves are counted.
    s.flushBytes();
    std::size_t bytes = 0, moves = 0;
    bool down = true;
    for (auto _ : state) {
        // Down and up alternate, so the bar stays on the first two rows and never scrolls.
        lastkey = down ? keyDown : keyUp;
        down = !down;
        picklist(list, pickSelect | pickDrawOnly | pickNoEnd);
        bytes += s.flushBytes();
        ++moves;
    }
    state.counters["bytes_per_move"] = double(bytes) / double(moves);
    wnclose(list.window, nullptr);
}
BENCHMARK(BM_BarMovesOneRow)->Iterations(200);

void BM_FullRepaint(benchmark::State& state) {
    Session s;
    if (!s.ok) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    std::size_t bytes = 0, frames = 0;
    bool alt = false;
    for (auto _ : state) {
        // Every cell changes: the background pattern and its colour swap each frame.
        scrfill(alt ? 176 : 177, alt ? 0x17 : 0x71);
        alt = !alt;
        bytes += s.flushBytes();
        ++frames;
    }
    // Average bytes per frame, the figure to compare with bytes_per_move.
    state.counters["bytes_per_repaint"] = double(bytes) / double(frames);
}
BENCHMARK(BM_FullRepaint)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
