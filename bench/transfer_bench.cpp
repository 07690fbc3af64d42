// Transfers against the simulator at 600 baud: a download of 128 events and an upload
// of 128 used slots, each measured against the line time of every byte that crossed the
// line (plus the simulator's answer delay, which is none: it answers when the last
// byte of a command has arrived).
//
// The simulator runs in-process on a pseudo-terminal and paces its answers at 600 baud.
// A pty carries the program's own bytes at once, so the device the driver writes to is
// wrapped in a pacer that hands each byte to the pty only when its 10 bits would have
// left a 600-baud UART (one byte shifting out, one waiting in the holding register).
// The transfer can then be no faster than the real line; the figure shows how much the
// driver and the waits add on top of it.
//
//   bench_transfer --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "calendar/sun.h"
#include "core/config.h"
#include "core/records.h"
#include "core/transfercmds.h"
#include "cp290/download.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/upload.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/serial_port.h"
#include "sim/device.h"
#include "sim/pty_peer.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

constexpr double ByteMs = 50.0 / 3.0;  // 10 bits at 600 baud

struct Counts {
    long sent = 0;
    long received = 0;
};
Counts counts;

class PacedLine : public platform::SerialDevice {
  public:
    explicit PacedLine(std::unique_ptr<platform::SerialDevice> inner) : inner_(std::move(inner)) {}

    int read_some(std::uint8_t* buf, int size) override {
        deliver();
        int n = inner_->read_some(buf, size);
        if (n > 0) counts.received += n;
        return n;
    }
    int write_some(const std::uint8_t* buf, int size) override {
        deliver();
        int n = 0;
        const double now = nowms();
        while (n < size && queue_.size() < 2) {
            lineFree_ = std::max(lineFree_, now) + ByteMs;
            queue_.push_back({buf[n++], lineFree_});
        }
        counts.sent += n;
        return n;
    }
    platform::SerialWait wait(bool want_write, int timeout_ms) override {
        const double deadline = nowms() + timeout_ms;
        for (;;) {
            deliver();
            if (want_write && queue_.size() < 2) return platform::SerialWait::Ready;
            const double now = nowms();
            if (now >= deadline) return platform::SerialWait::Timeout;
            double until = deadline;
            if (!queue_.empty()) until = std::min(until, queue_.front().due);
            const int step = std::max(0, int(until - now + 0.999));
            const platform::SerialWait w = inner_->wait(false, step);
            if (w != platform::SerialWait::Timeout) return w;
        }
    }
    int output_pending() override {
        deliver();
        return int(queue_.size()) + inner_->output_pending();
    }
    void discard_output() override {
        queue_.clear();
        inner_->discard_output();
    }
    int modem_lines() override { return inner_->modem_lines(); }
    bool gone() const override { return inner_->gone(); }

  private:
    struct Byte {
        std::uint8_t b;
        double due;
    };
    static double nowms() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
    }
    // Bytes whose line time is over reach the far end.
    void deliver() {
        const double now = nowms();
        while (!queue_.empty() && queue_.front().due <= now) {
            if (inner_->write_some(&queue_.front().b, 1) != 1) return;
            queue_.pop_front();
        }
    }
    std::unique_ptr<platform::SerialDevice> inner_;
    std::deque<Byte> queue_;
    double lineFree_ = 0;
};

// The simulator on a pty, served by its own thread, and the program's side set up
// against it: paced device, headless screen answering "Proceed with Download?".
struct Bench {
    cp290sim::Device device;
    cp290sim::PtyPeer peer{device};
    std::thread server;
    platform::HeadlessConsole console;

    bool start(std::string& error) {
        if (!peer.open(error)) return false;
        server = std::thread([this] { peer.run(); });
        setserdevice(peer.slave_path());
        platform::use_serial_opener([](const std::string& path, const platform::SerialSettings& s,
                                       int& err) -> std::unique_ptr<platform::SerialDevice> {
            auto tty = platform::open_serial_tty(path, s, err);
            if (!tty) return nullptr;
            return std::make_unique<PacedLine>(std::move(tty));
        });
        platform::useConsole(&console);
        console.starveLimit = 0;
        return true;
    }
    ~Bench() {
        peer.stop();
        if (server.joinable()) server.join();
        platform::use_serial_opener(nullptr);
        platform::useConsole(nullptr);
        setserdevice("");
        serreset();
    }
};

void weeklyevents(int n) {
    clear_tables();
    for (int i = 0; i < n; ++i) {
        EventRecord e = blank_event_row();
        set_field(e, eventf::days, "SMTWRFS");
        set_field(e, eventf::hour, i % 2 ? "07" : "-0");
        set_field(e, eventf::minute, "30");
        set_field(e, eventf::meridiem, i % 2 ? "PM" : "SS");
        set_field(e, eventf::level, "67%");
        set_field(e, eventf::mode, "Normal");
        const char house = char('A' + i % 16);
        set_field(e, eventf::house, std::string_view(&house, 1));
        set_field(e, eventf::units, "Y      Y");
        event_table[std::size_t(i)] = e;
    }
    event_cursor.count = std::int16_t(n);
}

void report(benchmark::State& state, double measuredMs) {
    const double lineMs = double(counts.sent + counts.received) * ByteMs;
    state.counters["bytes_sent"] = double(counts.sent);
    state.counters["bytes_received"] = double(counts.received);
    state.counters["line_ms"] = lineMs;
    state.counters["measured_ms"] = measuredMs;
    state.counters["over_line_pct"] = (measuredMs - lineMs) * 100.0 / lineMs;
    if (measuredMs > lineMs * 1.05) state.SkipWithError("more than 5% over the line time");
}

void BM_Download128(benchmark::State& state) {
    Bench bench;
    std::string error;
    if (!bench.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    transfer_mode = 0;
    config = default_config(today());
    weeklyevents(128);
    for (auto _ : state) {
        bench.console.pushKey('y');
        counts = {};
        const std::int64_t t0 = platform::monotonic_ms();
        download();
        const double ms = double(platform::monotonic_ms() - t0);
        state.SetIterationTime(ms / 1000.0);
        if (linkstatus < 0 || events_changed != 0 || config.get(cfg::lastEventCount) != 128) {
            state.SkipWithError("download failed");
            return;
        }
        report(state, ms);
    }
}

void BM_Upload128(benchmark::State& state) {
    Bench bench;
    std::string error;
    if (!bench.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    transfer_mode = 0;
    config = default_config(today());
    for (int s = 0; s < 128; ++s)
        bench.device.set_slot(s, {0x08, 0x7F, std::uint8_t(s % 24), std::uint8_t(s % 60), 0x81, 0x00,
                                  cp290sim::HouseCodes[std::size_t(s % 16)], 0x45});
    for (auto _ : state) {
        counts = {};
        const std::int64_t t0 = platform::monotonic_ms();
        upload();
        const double ms = double(platform::monotonic_ms() - t0);
        state.SetIterationTime(ms / 1000.0);
        if (linkstatus < 0 || event_cursor.count != 128) {
            state.SkipWithError("upload failed");
            return;
        }
        report(state, ms);
    }
}

// Each run is over a minute of line time: one iteration says all there is to say.
BENCHMARK(BM_Download128)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload128)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
