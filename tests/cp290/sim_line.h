// An in-process serial line for the driver tests: the driver's device is a handle on a
// FakeLine the test owns, optionally wired to an in-process simulated CP290. Time is a
// ManualClock: a wait jumps the clock to the next byte's arrival or to its deadline, so
// ten-second time-outs cost nothing and nothing depends on thread timing. A simulator
// with firing on fires its events as the manual clock reaches them.
#ifndef VANTOREL_TESTS_CP290_SIM_LINE_H
#define VANTOREL_TESTS_CP290_SIM_LINE_H

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "sim/device.h"

namespace testline {

struct Timed {
    std::uint8_t byte;
    std::int64_t due;
};

struct FakeLine {
    explicit FakeLine(platform::ManualClock& c) : clock(c) {}

    platform::ManualClock& clock;
    cp290sim::Device* sim = nullptr;  // answers what is written, when set
    std::deque<Timed> inbound;        // bytes on their way to the driver
    std::vector<std::uint8_t> wire;   // every byte the driver put on the line
    int room = INT_MAX;               // bytes the line accepts before it is full
    std::int64_t roomAt = -1;         // the line takes roomAfter more bytes from this time
    int roomAfter = 0;
    int pendingOut = 0;  // what output_pending() reports
    bool gone = false;
    std::int64_t vanishAt = -1;  // the device disappears at this time
    int modem = -1;              // modem_lines()
    bool dtrLoopsToDcd = false;  // a cable that shows carrier while DTR is up
    bool dtr = false;            // raised by the driver
    int opens = 0, closes = 0;
    bool refuseOpen = false;
    // Bytes slipped into the simulator's answers to commands whose log line holds
    // injectOn, injectAt bytes into the answer: an unprompted report, noise. injectTimes
    // answers are touched (-1: all of them).
    std::vector<std::uint8_t> inject;
    std::string injectOn;
    std::size_t injectAt = 0;
    int injectTimes = 1;
    int injectSkip = 0;  // matching answers left alone before the first one touched
    std::string openedPath;
    platform::SerialSettings openedSettings;

    std::int64_t now() const { return clock.monotonic_ms(); }
    void push(std::initializer_list<std::uint8_t> bytes, std::int64_t delay = 0) {
        for (std::uint8_t b : bytes) inbound.push_back({b, now() + delay});
    }
    void push(const std::vector<std::uint8_t>& bytes, std::int64_t delay = 0) {
        for (std::uint8_t b : bytes) inbound.push_back({b, now() + delay});
    }
    bool vanished() {
        if (!gone && vanishAt >= 0 && now() >= vanishAt) gone = true;
        return gone;
    }
    void refill() {
        if (roomAt >= 0 && now() >= roomAt) {
            room = roomAfter;
            roomAt = -1;
        }
    }
    bool readable() const { return !inbound.empty() && inbound.front().due <= now(); }
    std::int64_t next_event() const {
        std::int64_t t = LLONG_MAX;
        if (!inbound.empty()) t = inbound.front().due;
        // A simulator that fires its events wakes for them, as its pty server does.
        if (sim && sim->next_wake() >= 0) t = std::min(t, sim->next_wake());
        if (!gone && vanishAt >= 0) t = std::min(t, vanishAt);
        if (roomAt >= 0) t = std::min(t, roomAt);
        return t;
    }
    // Everything after the first `skip` bytes of the wire, without the sync runs' 0xFF.
    std::vector<std::uint8_t> sent(std::size_t from = 0) const {
        return std::vector<std::uint8_t>(wire.begin() + std::ptrdiff_t(std::min(from, wire.size())), wire.end());
    }
};

class Handle : public platform::SerialDevice {
  public:
    explicit Handle(FakeLine& l) : line_(l) {}
    ~Handle() override { ++line_.closes; }
    int read_some(std::uint8_t* buf, int size) override {
        tick();
        if (line_.vanished() && !line_.readable()) return -1;
        int n = 0;
        while (n < size && line_.readable()) {
            buf[n++] = line_.inbound.front().byte;
            line_.inbound.pop_front();
        }
        return n;
    }
    int write_some(const std::uint8_t* buf, int size) override {
        if (line_.vanished()) return -1;
        line_.refill();
        int n = std::min(size, line_.room);
        if (line_.room != INT_MAX) line_.room -= n;
        line_.wire.insert(line_.wire.end(), buf, buf + n);
        if (line_.sim && n > 0) {
            const int commands = line_.sim->commands();
            const std::size_t before = line_.inbound.size();
            line_.sim->receive(buf, std::size_t(n), line_.now());
            collect_sim();
            const bool answered =
                line_.sim->commands() != commands && !line_.sim->log().empty() && line_.inbound.size() > before;
            const std::string logged = answered ? line_.sim->log().back() : std::string();
            if (answered && logged.find("GETEVENTS") != std::string::npos) usedslotsum();
            if (answered && !line_.injectOn.empty() && line_.injectTimes != 0 &&
                logged.find(line_.injectOn) != std::string::npos && line_.injectSkip-- <= 0) {
                const std::size_t at = std::min(before + line_.injectAt, line_.inbound.size() - 1);
                const std::int64_t due = line_.inbound[at].due;
                for (std::size_t i = 0; i < line_.inject.size(); ++i)
                    line_.inbound.insert(line_.inbound.begin() + std::ptrdiff_t(at + i), Timed{line_.inject[i], due});
                if (line_.injectTimes > 0) --line_.injectTimes;
            }
        }
        return n;
    }
    platform::SerialWait wait(bool want_write, int timeout_ms) override {
        tick();
        line_.refill();
        if (line_.readable() || (want_write && line_.room > 0)) return platform::SerialWait::Ready;
        if (line_.vanished()) return platform::SerialWait::Gone;
        std::int64_t deadline = line_.now() + std::max(timeout_ms, 0);
        std::int64_t t = line_.next_event();
        if (t <= deadline) {
            line_.clock.advance_ms(std::max<std::int64_t>(0, t - line_.now()));
            tick();
            line_.refill();
            if (line_.vanished() && !line_.readable()) return platform::SerialWait::Gone;
            return platform::SerialWait::Ready;
        }
        line_.clock.advance_ms(deadline - line_.now());
        return platform::SerialWait::Timeout;
    }
    int output_pending() override { return line_.pendingOut; }
    void discard_output() override { line_.pendingOut = 0; }
    int modem_lines() override {
        if (line_.dtrLoopsToDcd && line_.dtr) return platform::ModemCarrier;
        return line_.modem;
    }
    int raise_control_lines() override {
        line_.dtr = true;
        return 0;
    }
    bool gone() const override { return line_.gone; }

  private:
    // The interface ends its event-memory answer with the sum of the used slots' bytes;
    // a simulator that also counted the empty-slot markers is put right here.
    void usedslotsum() {
        std::uint8_t all = 0, used = 0;
        for (const auto& slot : line_.sim->slots()) {
            if (slot[0] == 0xFF) {
                all = std::uint8_t(all + 0xFF);
                continue;
            }
            for (std::uint8_t b : slot) {
                all = std::uint8_t(all + b);
                used = std::uint8_t(used + b);
            }
        }
        if (line_.inbound.back().byte == all) line_.inbound.back().byte = used;
    }
    // The simulator's clock runs up to now: events that came due fire and queue their reports.
    void tick() {
        if (!line_.sim) return;
        line_.sim->advance(line_.now());
        collect_sim();
    }
    void collect_sim() {
        cp290sim::Device& d = *line_.sim;
        while (d.has_output()) {
            std::int64_t due = d.next_due();
            for (std::uint8_t b : d.take_due(due)) line_.inbound.push_back({b, due});
        }
    }
    FakeLine& line_;
};

// The 12-byte report the interface sends when one of its events fires: six 0xFF, the
// status, house and function, units 9..16, units 1..8, the base, and the sum of those four.
inline std::vector<std::uint8_t> firedreport(std::uint8_t houseFunction, std::uint8_t units9to16,
                                             std::uint8_t units1to8, std::uint8_t base, std::uint8_t status = 0x01) {
    std::vector<std::uint8_t> r(6, 0xFF);
    r.push_back(status);
    for (std::uint8_t b : {houseFunction, units9to16, units1to8, base}) r.push_back(b);
    r.push_back(std::uint8_t(houseFunction + units9to16 + units1to8 + base));
    return r;
}

// Installs the line as the driver's device for the life of the scope.
class UseLine {
  public:
    explicit UseLine(FakeLine& line) {
        platform::use_serial_opener([&line](const std::string& path, const platform::SerialSettings& s,
                                            int& error) -> std::unique_ptr<platform::SerialDevice> {
            ++line.opens;
            line.openedPath = path;
            line.openedSettings = s;
            if (line.refuseOpen) {
                error = ENOENT;
                return nullptr;
            }
            line.gone = false;
            line.dtr = false;  // a tty opens with DTR down until the driver raises it
            // Like the tty's input flush at open: what arrived before is gone.
            while (line.readable()) line.inbound.pop_front();
            return std::make_unique<Handle>(line);
        });
    }
    ~UseLine() { platform::use_serial_opener(nullptr); }
    UseLine(const UseLine&) = delete;
    UseLine& operator=(const UseLine&) = delete;
};

}  // namespace testline

#endif
