// A CP290 written from its wire format: a running clock, a base house code, 128 event
// slots that fire when the clock reaches them, direct commands with their report, and
// the state of the 256 addresses they switch. It takes the computer's bytes as they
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

// The reports of direct commands answer no command byte of their own, so the value that
// picks them for fault injection lies outside the byte range: no command can take it.
inline constexpr int FaultOnReport = 0x100;

// Fault injection. Faults touch answers (an acknowledgement, a data answer or a
// direct command's report), optionally only those of one command and only the first few.
struct Faults {
    bool silent = false;    // hears nothing, executes nothing, answers nothing
    int cutAfter = -1;      // answers end after this many bytes (0 = no answer at all)
    int garbage = 0;        // this many non-0xFF bytes go out before each answer
    int lateAckMs = 0;      // a command's answer (status byte first) comes this much later
    int lateReportMs = 0;   // a direct command's report comes this much later
    bool noReport = false;  // direct commands are executed but never reported
    int onlyCommand = -1;   // a command byte = faults apply to its answers only;
                            // FaultOnReport = to direct-command reports only
    int times = 0;          // 0 = every matching answer; n = only the first n
};

struct Options {
    bool fast = false;          // answers at once instead of at the line rate
    bool paceInput = false;     // the computer's bytes take their line time to arrive (a pty
                                // hands them over at once; a paced line in front does not need it)
    bool fire = false;          // stored events run when the clock reaches them, each reported
    bool randomOnTime = false;  // random-mode events run at their stated time (predictable tests)
    std::uint64_t seed = 0;     // picks the random-mode times; the same seed, the same times
    int clockRate = 1;          // the clock runs this many times faster than real time
    int ffRun = 6;              // 0xFF bytes ahead of each answer's status byte
    std::uint8_t status = 0x01;
    Faults faults;
};

struct Outgoing {
    std::uint8_t byte;
    std::int64_t dueMs;  // not on the line before this time
};

inline constexpr int ByteTimeNumerator = 50;  // 600 baud, 10 bits a byte: 50/3 ms
inline constexpr int ByteTimeDenominator = 3;
// The time n bytes take on the line, in whole ms rounded up: a byte is not there
// before its last bit is.
constexpr std::int64_t line_ms(std::int64_t bytes) {
    return (bytes * ByteTimeNumerator + ByteTimeDenominator - 1) / ByteTimeDenominator;
}

// The shortest run of 0xFF the device takes as the start of a command. Real boxes work
// with clients that send five (after other filler bytes); the program sends sixteen.
inline constexpr int SyncRun = 5;

// A random-mode (security) event runs each day at a time varied around its stated one,
// anywhere from this many minutes before it to this many after: the one-hour window the
// CP290's documentation gives for its security mode. The variation is picked afresh for
// every day.
inline constexpr int RandomWindowMinutes = 30;

// X-10 on the mains: every code (a unit address or a function) goes out as 11 cycles,
// sent twice, and is followed by 3 silent cycles: 25 cycles of 60 Hz, about 417 ms. A
// command to n units of one house is n addresses and one function.
inline constexpr int PowerlineCyclesPerCode = 25;
inline constexpr int MainsHz = 60;
std::int64_t powerline_ms(int units);

// Wire tables (the device's own copy; the simulator does not use the program's).
inline constexpr std::array<std::uint8_t, 16> HouseCodes = {0x60, 0xE0, 0x20, 0xA0, 0x10, 0x90, 0x50, 0xD0,
                                                            0x70, 0xF0, 0x30, 0xB0, 0x00, 0x80, 0x40, 0xC0};
inline constexpr std::array<std::uint8_t, 7> DayBits = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};

std::string units_text(std::uint8_t u1to8, std::uint8_t u9to16);  // "1,9,16" or "none"
std::string function_text(std::uint8_t fn);                       // "ON", "OFF", "DIM", "F7"
std::string days_text(std::uint8_t daybyte);                      // "SMTWRFS" with '-' for missing days

// What an address (house x unit) was last told: function 2 ON, 3 OFF, 5 DIM with the
// level code (0 brightest .. 15 dimmest). Every address starts OFF.
struct UnitState {
    std::uint8_t function = 3;
    std::uint8_t level = 0;
    bool operator==(const UnitState&) const = default;
};

class Device {
  public:
    explicit Device(Options options = {});

    // Bytes from the computer, handed over at now_ms.
    void receive(const std::uint8_t* data, std::size_t size, std::int64_t now_ms);
    // Runs the clock up to now_ms: with firing on, every stored event whose day and time
    // came up since the last call is executed and reported, in order.
    void advance(std::int64_t now_ms);
    // When advance() next has work (an event to fire, a midnight to turn), -1 for never.
    std::int64_t next_wake() const;

    // Answer bytes come out in the order the line sends them, each with its line time.
    // take_due removes and returns the bytes due by now_ms.
    std::vector<std::uint8_t> take_due(std::int64_t now_ms);
    // The bytes already given to the line; an answer whose time has not come yet (a
    // report after its powerline time, an answer to bytes still arriving) is not there.
    const std::deque<Outgoing>& output() const { return out_; }
    bool has_output() const { return !out_.empty() || !pending_.empty(); }
    std::int64_t next_due() const;

    // The clock as read at now_ms; it runs clockRate times faster than real time.
    struct ClockReading {
        std::uint8_t daybyte;
        int hour;
        int minute;
    };
    ClockReading clock(std::int64_t now_ms) const;
    void set_clock(std::uint8_t daybyte, int hour, int minute, std::int64_t now_ms, int second = 0);

    std::uint8_t base() const { return base_; }
    void set_base_code(std::uint8_t code) { base_ = code; }
    // A slot is empty when its first byte is 0xFF (erased memory). Eight zero bytes are
    // how other CP290 software deletes an event, so a slot written so is erased.
    using Slot = std::array<std::uint8_t, 8>;
    const std::array<Slot, 128>& slots() const { return slots_; }
    void set_slot(int index, const Slot& slot);
    void erase_events();

    // house 0..15 in letter order (A..P), unit 1..16.
    const UnitState& unit_state(int house, int unit) const { return units_[std::size_t(house * 16 + unit - 1)]; }

    Options& options() { return options_; }
    // One line per command from the computer executed (or refused), in order (the
    // latest 10000 or so).
    const std::vector<std::string>& log() const { return log_; }
    // What happened in the house: fired events and every change of an address
    // ("B3 ON at 17:32"). The sink gets both logs as they grow, in order.
    const std::vector<std::string>& house_log() const { return houseLog_; }
    void on_log(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    // Called after the memory or the clock changed (state file).
    void on_change(std::function<void()> hook) { changed_ = std::move(hook); }
    int commands() const { return commands_; }

  private:
    struct Message {
        std::int64_t start;
        std::vector<std::uint8_t> wire;
    };
    using Handler = void (Device::*)(std::int64_t now_ms);
    struct Command;
    // The row of a command byte, or nullptr for a byte no CP290 command has.
    static const Command* command_row(int number);
    void byte_in(std::uint8_t b, std::int64_t now_ms);
    void execute(std::int64_t now_ms);
    void set_base(std::int64_t now_ms);
    void direct(std::int64_t now_ms);
    void put_clock(std::int64_t now_ms);
    void put_event(std::int64_t now_ms);
    void get_clock(std::int64_t now_ms);
    void get_events(std::int64_t now_ms);
    void refused_sum(std::uint8_t got, std::uint8_t want);
    friend int argument_count(int command);
    friend bool served(int command);
    friend const char* command_name(int command);
    // Queues an answer; returns when it starts, or -1 when a fault withholds it.
    std::int64_t answer(int command, const std::vector<std::uint8_t>& body, std::int64_t now_ms, int delayMs = 0);
    void commit(std::int64_t now_ms);
    void send_x10(std::uint8_t fnbyte, std::uint8_t house, std::uint8_t u9to16, std::uint8_t u1to8,
                  std::int64_t start_ms, const std::string& at);
    void run_minute(std::int64_t minute);
    void fire(int slot, std::int64_t minute);
    bool varied(const Slot& s) const;
    // The minute a weekly event of this slot runs for its stated day (day number from
    // the clock's start); random-mode events are moved within their window.
    std::int64_t run_minute_of(int slot, std::int64_t day) const;
    std::int64_t device_ms(std::int64_t now_ms) const;
    std::int64_t minute_at(std::int64_t now_ms) const { return device_ms(now_ms) / 60000; }
    std::int64_t real_ms_of_minute(std::int64_t minute) const;
    std::uint8_t day_of_minute(std::int64_t minute) const;
    void note(const std::string& line);
    void house_note(const std::string& line);

    Options options_;
    std::deque<Message> pending_;  // answers not yet on the line, by start time
    std::deque<Outgoing> out_;
    std::int64_t lineFreeMs_ = 0;  // when the line has sent everything queued
    std::int64_t lineStartMs_ = 0;
    std::int64_t lineBytes_ = 0;
    std::int64_t inStartMs_ = 0;  // the computer's bytes: the burst being paced in
    std::int64_t inBytes_ = 0;
    std::int64_t powerlineFreeMs_ = 0;

    // Receiver: counting the sync run, then collecting one command's bytes.
    int ffSeen_ = 0;
    bool noise_ = false;  // inside a stretch of bytes that belong to no command
    int command_ = -1;
    int argRun_ = 0;  // 0xFF bytes in a row among the command's bytes
    std::vector<std::uint8_t> args_;

    std::uint8_t base_ = 0x60;
    std::uint8_t clockDay_ = 0x40;
    std::int64_t clockBaseMs_ = 0;  // time of day when set, in ms
    std::int64_t clockSetMs_ = 0;   // the moment it was set
    std::int64_t doneMinute_ = 0;   // the last clock minute whose events have run
    std::array<Slot, 128> slots_{};
    std::array<UnitState, 256> units_{};
    int faultsUsed_ = 0;
    int commands_ = 0;
    std::vector<std::string> log_;
    std::vector<std::string> houseLog_;
    std::function<void(const std::string&)> sink_;
    std::function<void()> changed_;
};

// Bytes each command carries after its command byte (checksum included); 0 for a
// command this simulator does not serve.
int argument_count(int command);
// Whether the simulator executes and answers this command byte.
bool served(int command);
// The command's name as the log writes it ("SETCLOCK"), "unknown" for no command.
const char* command_name(int command);

// State file: base, clock and slots as text. save writes a temporary file and renames.
bool save_state(const Device& d, const std::string& path, std::int64_t now_ms, std::int64_t epoch_s);
bool load_state(Device& d, const std::string& path, std::int64_t now_ms, std::int64_t epoch_s);

}  // namespace cp290sim

#endif
