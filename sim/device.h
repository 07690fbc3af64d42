// A CP290 written from its wire format: a running clock, a base house code, 128 event
// slots and direct commands with their report. It takes the computer's bytes as they
// come and queues its answers, each byte stamped with the time it reaches the line
// (600 baud unless fast), so the same device serves a pty and an in-process pipe.
#ifndef VANTOREL_SIM_DEVICE_H
#define VANTOREL_SIM_DEVICE_H

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace cp290sim {

// Fault injection. Faults touch answers (an acknowledgement, a data answer or a
// direct command's report), optionally only those of one command and only the first few.
struct Faults {
    bool silent = false;         // hears nothing, executes nothing, answers nothing
    int cutAfter = -1;           // answers end after this many bytes (0 = no answer at all)
    int garbage = 0;             // this many non-0xFF bytes go out before each answer
    int lateAckMs = 0;           // a command's answer (status byte first) comes this much later
    int lateReportMs = 0;        // a direct command's report comes this much later
    bool noReport = false;       // direct commands are executed but never reported
    int onlyCommand = -1;        // 0..5 = faults apply to this command only; 6 = reports only
    int times = 0;               // 0 = every matching answer; n = only the first n
};

struct Options {
    bool fast = false;       // no line pacing
    int ffRun = 6;           // 0xFF bytes ahead of each answer's status byte
    std::uint8_t status = 0x01;
    Faults faults;
};

struct Outgoing {
    std::uint8_t byte;
    std::int64_t dueMs;  // not on the line before this time
};

inline constexpr int ByteTimeNumerator = 50;  // 600 baud, 10 bits a byte: 50/3 ms
inline constexpr int ByteTimeDenominator = 3;

// Wire tables (the device's own copy; the simulator does not use the program's).
inline constexpr std::array<std::uint8_t, 16> HouseCodes = {
    0x60, 0xE0, 0x20, 0xA0, 0x10, 0x90, 0x50, 0xD0, 0x70, 0xF0, 0x30, 0xB0, 0x00, 0x80, 0x40, 0xC0};
inline constexpr std::array<std::uint8_t, 7> DayBits = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};

char house_of(std::uint8_t nibble);          // high nibble -> 'A'..'P'
std::string units_text(std::uint8_t u1to8, std::uint8_t u9to16);  // "1,9,16" or "none"
std::string function_text(std::uint8_t fn);  // "ON", "OFF", "DIM", "F7"
std::string days_text(std::uint8_t daybyte);  // "SMTWRFS" with '-' for missing days

class Device {
public:
    explicit Device(Options options = {});

    // Bytes from the computer, arriving at now_ms.
    void receive(const std::uint8_t* data, std::size_t size, std::int64_t now_ms);
    // Answer bytes waiting, in order, with their line times.
    const std::deque<Outgoing>& output() const { return out_; }
    // Removes and returns the bytes due by now_ms.
    std::vector<std::uint8_t> take_due(std::int64_t now_ms);
    bool has_output() const { return !out_.empty(); }
    std::int64_t next_due() const { return out_.empty() ? -1 : out_.front().dueMs; }

    // The clock as read at now_ms: minutes are the running time since it was set.
    struct ClockReading {
        std::uint8_t daybyte;
        int hour;
        int minute;
    };
    ClockReading clock(std::int64_t now_ms) const;
    void set_clock(std::uint8_t daybyte, int hour, int minute, std::int64_t now_ms, int second = 0);

    std::uint8_t base() const { return base_; }
    void set_base_code(std::uint8_t code) { base_ = code; }
    // A slot is empty when its first byte is 0xFF (erased memory).
    using Slot = std::array<std::uint8_t, 8>;
    const std::array<Slot, 128>& slots() const { return slots_; }
    void set_slot(int index, const Slot& slot) { slots_[std::size_t(index)] = slot; }
    void erase_events();

    Options& options() { return options_; }
    // One line per command executed (or refused), in order.
    const std::vector<std::string>& log() const { return log_; }
    void on_log(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    // Called after a command changed the memory or the clock (state file).
    void on_change(std::function<void()> hook) { changed_ = std::move(hook); }
    int commands() const { return commands_; }

private:
    void byte_in(std::uint8_t b, std::int64_t now_ms);
    void execute(std::int64_t now_ms);
    void answer(int command, const std::vector<std::uint8_t>& body, std::int64_t now_ms, int delayMs = 0);
    void note(const std::string& line);

    Options options_;
    std::deque<Outgoing> out_;
    std::int64_t lineFreeMs_ = 0;  // when the line has sent everything queued
    std::int64_t lineStartMs_ = 0;
    std::int64_t lineBytes_ = 0;

    // Receiver: counting the sync run, then collecting one command's bytes.
    int ffSeen_ = 0;
    int command_ = -1;
    std::vector<std::uint8_t> args_;

    std::uint8_t base_ = 0x60;
    std::uint8_t clockDay_ = 0x40;
    int clockMinutes_ = 0;        // minute of the day when set
    std::int64_t clockSetMs_ = 0;  // the moment it was set (minus the seconds already run)
    std::array<Slot, 128> slots_{};
    int faultsUsed_ = 0;
    int commands_ = 0;
    std::vector<std::string> log_;
    std::function<void(const std::string&)> sink_;
    std::function<void()> changed_;
};

// Bytes each command carries after its command byte (checksum included).
int argument_count(int command);

// State file: base, clock and slots as text. save writes a temporary file and renames.
bool save_state(const Device& d, const std::string& path, std::int64_t now_ms, std::int64_t epoch_s);
bool load_state(Device& d, const std::string& path, std::int64_t now_ms, std::int64_t epoch_s);

}  // namespace cp290sim

#endif
