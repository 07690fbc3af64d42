#include "sim/device.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace cp290sim {
namespace {

constexpr std::array<const char*, 7> DayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::uint8_t, 4> GarbagePattern = {0x5A, 0x3C, 0x00, 0x81};
constexpr std::int64_t MinutesPerDay = 1440;
constexpr std::int64_t MinutesPerWeek = 7 * MinutesPerDay;

std::string hex(std::uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", b);
    return buf;
}

std::string two(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

int day_index(std::uint8_t daybyte) {
    auto it = std::find(DayBits.begin(), DayBits.end(), daybyte);
    return it == DayBits.end() ? -1 : int(it - DayBits.begin());
}

std::string house_text(std::uint8_t code) {
    auto it = std::find(HouseCodes.begin(), HouseCodes.end(), code);
    if (it == HouseCodes.end()) return "?" + hex(code);
    return std::string(1, char('A' + (it - HouseCodes.begin())));
}

int house_index(std::uint8_t code) {
    return int(std::find(HouseCodes.begin(), HouseCodes.end(), std::uint8_t(code & 0xF0)) - HouseCodes.begin());
}

std::string hhmm(int minute_of_day) { return two(minute_of_day / 60) + ":" + two(minute_of_day % 60); }

// Weekly events (normal or random) run on their days; a today-only event runs today
// and a tomorrow-only one becomes today-only at midnight.
bool weekly(std::uint8_t mode) { return (mode & 0x0F) == 8 || (mode & 0x0F) == 9; }
bool today_only(std::uint8_t mode) { return (mode & 0x0F) == 4; }
bool tomorrow_only(std::uint8_t mode) { return (mode & 0x0F) == 2; }
bool random_mode(std::uint8_t mode) { return (mode & 0x0F) == 9; }
bool used(const Device::Slot& s) { return s[0] != 0xFF; }
bool zero(const Device::Slot& s) {
    return std::all_of(s.begin(), s.end(), [](std::uint8_t b) { return b == 0; });
}

// A well-mixed 64-bit value from a few inputs, so every slot and day gets its own variation.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}
int slot_minute(const Device::Slot& s) { return s[2] < 24 && s[3] < 60 ? s[2] * 60 + s[3] : -1; }

std::uint8_t sum(const std::vector<std::uint8_t>& v, std::size_t from, std::size_t to) {
    unsigned s = 0;
    for (std::size_t i = from; i < to; ++i) s += v[i];
    return std::uint8_t(s & 0xFF);
}

}  // namespace

std::string units_text(std::uint8_t u1to8, std::uint8_t u9to16) {
    std::string s;
    for (int n = 1; n <= 16; ++n) {
        std::uint8_t byte = n <= 8 ? u1to8 : u9to16;
        if (byte & (0x80 >> ((n - 1) % 8))) s += (s.empty() ? "" : ",") + std::to_string(n);
    }
    return s.empty() ? "none" : s;
}

std::string function_text(std::uint8_t fn) {
    switch (fn & 0x0F) {
    case 2: return "ON";
    case 3: return "OFF";
    case 5: return "DIM";
    default: return "F" + std::to_string(fn & 0x0F);
    }
}

std::string days_text(std::uint8_t daybyte) {
    static constexpr char Letters[] = "SMTWRFS";
    std::string s;
    for (int i = 0; i < 7; ++i) s += (daybyte & DayBits[std::size_t(i)]) ? Letters[i] : '-';
    return s;
}

struct Device::Command {
    int number;
    int argBytes;      // after the command byte, checksum included
    const char* name;  // as the log writes it
    Handler handler;   // nullptr: a CP290 command this simulator does not serve
};

const Device::Command* Device::command_row(int number) {
    // Beyond the six served come the store for the original software's screen pictures
    // and the self-test. They are named in the log so that a client using them is seen
    // at once; nothing is done and nothing answered.
    static constexpr std::array<Command, 9> Commands = {{
        {0, 1, "SETBASE", &Device::set_base},
        {1, 5, "DIRECT", &Device::direct},
        {2, 4, "SETCLOCK", &Device::put_clock},
        {3, 11, "PUTEVENT", &Device::put_event},
        {4, 0, "GETCLOCK", &Device::get_clock},
        {5, 0, "GETEVENTS", &Device::get_events},
        {6, 0, "DOWNLOAD GRAPHICS DATA", nullptr},
        {7, 0, "DIAGNOSTIC", nullptr},
        {8, 0, "REQUEST GRAPHICS DATA", nullptr},
    }};
    auto it = std::find_if(Commands.begin(), Commands.end(), [&](const Command& c) { return c.number == number; });
    return it == Commands.end() ? nullptr : &*it;
}

int argument_count(int command) { return served(command) ? Device::command_row(command)->argBytes : 0; }

bool served(int command) {
    const Device::Command* row = Device::command_row(command);
    return row && row->handler;
}

const char* command_name(int command) {
    const Device::Command* row = Device::command_row(command);
    return row ? row->name : "unknown";
}

std::int64_t powerline_ms(int units) { return std::int64_t(units + 1) * PowerlineCyclesPerCode * 1000 / MainsHz; }

Device::Device(Options options) : options_(options) {
    if (options_.clockRate < 1) options_.clockRate = 1;
    erase_events();
}

void Device::set_slot(int index, const Slot& slot) {
    Slot& s = slots_[std::size_t(index)];
    s = slot;
    if (zero(s)) s.fill(0xFF);
}

void Device::erase_events() {
    for (Slot& s : slots_) s.fill(0xFF);
}

// The logs in memory are for tests and short runs; a simulator left running for days
// (or with a fast clock) keeps only the latest lines there. The sink gets them all.
namespace {
void keep(std::vector<std::string>& log, const std::string& line) {
    constexpr std::size_t Most = 10000;
    if (log.size() >= Most) log.erase(log.begin(), log.begin() + std::ptrdiff_t(Most / 10));
    log.push_back(line);
}
}  // namespace

void Device::note(const std::string& line) {
    std::string l = "#" + std::to_string(commands_) + " " + line;
    keep(log_, l);
    if (sink_) sink_(l);
}

void Device::house_note(const std::string& line) {
    keep(houseLog_, line);
    if (sink_) sink_(line);
}

std::int64_t Device::device_ms(std::int64_t now_ms) const {
    std::int64_t run = now_ms > clockSetMs_ ? (now_ms - clockSetMs_) * std::max(options_.clockRate, 1) : 0;
    return clockBaseMs_ + run;
}

std::int64_t Device::real_ms_of_minute(std::int64_t minute) const {
    const std::int64_t rate = std::max(options_.clockRate, 1);
    const std::int64_t ahead = minute * 60000 - clockBaseMs_;
    if (ahead <= 0) return clockSetMs_;
    return clockSetMs_ + (ahead + rate - 1) / rate;
}

std::uint8_t Device::day_of_minute(std::int64_t minute) const {
    int idx = day_index(clockDay_);
    if (idx < 0) return clockDay_;
    return DayBits[std::size_t((idx + minute / MinutesPerDay) % 7)];
}

Device::ClockReading Device::clock(std::int64_t now_ms) const {
    std::int64_t total = minute_at(now_ms);
    int minute_of_day = int(total % MinutesPerDay);
    return {day_of_minute(total), minute_of_day / 60, minute_of_day % 60};
}

void Device::set_clock(std::uint8_t daybyte, int hour, int minute, std::int64_t now_ms, int second) {
    clockDay_ = daybyte;
    clockBaseMs_ = ((((hour % 24 + 24) % 24) * 60 + (minute % 60 + 60) % 60) * 60 + std::max(second, 0)) * 1000LL;
    clockSetMs_ = now_ms;
    // Setting the clock runs nothing: events run when the running clock enters their minute.
    doneMinute_ = minute_at(now_ms);
}

void Device::advance(std::int64_t now_ms) {
    const std::int64_t now = minute_at(now_ms);
    if (!options_.fire || now < doneMinute_) {
        doneMinute_ = now;
        return;
    }
    // A clock far ahead (a high rate after a long pause) replays one week at most.
    doneMinute_ = std::max(doneMinute_, now - MinutesPerWeek);
    while (doneMinute_ < now) run_minute(++doneMinute_);
}

void Device::run_minute(std::int64_t minute) {
    const int minute_of_day = int(minute % MinutesPerDay);
    if (minute_of_day == 0) {
        bool changed = false;
        for (Slot& s : slots_) {
            if (!used(s)) continue;
            if (today_only(s[0])) {
                s.fill(0xFF);
                changed = true;
            } else if (tomorrow_only(s[0])) {
                s[0] = std::uint8_t((s[0] & 0xF0) | 0x04);
                changed = true;
            }
        }
        if (changed && changed_) changed_();
    }
    const std::int64_t today = minute / MinutesPerDay;
    for (int i = 0; i < 128; ++i) {
        const Slot& s = slots_[std::size_t(i)];
        if (!used(s)) continue;
        if (today_only(s[0])) {
            if (slot_minute(s) == minute_of_day) fire(i, minute);
            continue;
        }
        if (!weekly(s[0])) continue;
        // A varied time may cross midnight: the event still belongs to its stated day.
        for (std::int64_t d = std::max<std::int64_t>(today - 1, 0); d <= today + 1; ++d) {
            if (run_minute_of(i, d) == minute && (s[1] & day_of_minute(d * MinutesPerDay))) fire(i, minute);
        }
    }
}

bool Device::varied(const Slot& s) const { return random_mode(s[0]) && !options_.randomOnTime; }

std::int64_t Device::run_minute_of(int slot, std::int64_t day) const {
    const Slot& s = slots_[std::size_t(slot)];
    const int t = slot_minute(s);
    if (t < 0) return -1;
    std::int64_t m = day * MinutesPerDay + t;
    if (varied(s)) {
        const std::uint64_t h = mix(options_.seed ^ mix(std::uint64_t(slot) << 32 ^ std::uint64_t(day)));
        m += std::int64_t(h % (2 * RandomWindowMinutes + 1)) - RandomWindowMinutes;
    }
    return m;
}

void Device::fire(int slot, std::int64_t minute) {
    const Slot& s = slots_[std::size_t(slot)];
    const std::string at = hhmm(int(minute % MinutesPerDay));
    house_note("FIRE slot=" + std::to_string(slot) + " mode=" + std::to_string(s[0]) + " " + function_text(s[7]) +
               " house=" + house_text(std::uint8_t(s[6] & 0xF0)) + " units=" + units_text(s[4], s[5]) +
               " level=" + std::to_string(s[7] >> 4) + " at " + at +
               (varied(s) ? " (random, set for " + hhmm(slot_minute(s)) + ")" : ""));
    send_x10(s[7], s[6], s[5], s[4], real_ms_of_minute(minute), at);
}

// Executes one X-10 command on the powerline: the addresses take their new state at
// once, the report follows when the transmission is over. Transmissions queue behind
// each other, as a single transmitter has to.
void Device::send_x10(std::uint8_t fnbyte, std::uint8_t house, std::uint8_t u9to16, std::uint8_t u1to8,
                      std::int64_t start_ms, const std::string& at) {
    const std::uint8_t fn = fnbyte & 0x0F;
    const int h = house_index(house);
    for (int unit = 1; unit <= 16; ++unit) {
        const std::uint8_t bits = unit <= 8 ? u1to8 : u9to16;
        if (!(bits & (0x80 >> ((unit - 1) % 8)))) continue;
        UnitState next;
        if (fn == 2 || fn == 3) {
            next.function = fn;
        } else if (fn == 4 || fn == 5) {
            next.function = 5;
            next.level = std::uint8_t(fnbyte >> 4);
        } else {
            continue;  // no lamp state of ours follows from other functions
        }
        UnitState& now = units_[std::size_t(h * 16 + unit - 1)];
        if (now == next) continue;
        now = next;
        std::string what = next.function == 2   ? "ON"
                           : next.function == 3 ? "OFF"
                                                : "DIM level=" + std::to_string(next.level);
        house_note(std::string(1, char('A' + h)) + std::to_string(unit) + " " + what + " at " + at);
    }
    const std::int64_t begin = std::max(start_ms, powerlineFreeMs_);
    powerlineFreeMs_ = begin + powerline_ms(std::popcount(u1to8) + std::popcount(u9to16));
    std::vector<std::uint8_t> data = {std::uint8_t((house & 0xF0) | fn), u9to16, u1to8, std::uint8_t(base_ & 0xF0)};
    std::vector<std::uint8_t> report = {options_.status};
    report.insert(report.end(), data.begin(), data.end());
    report.push_back(sum(data, 0, data.size()));
    answer(FaultOnReport, report, powerlineFreeMs_);
}

std::int64_t Device::next_wake() const {
    if (!options_.fire) return -1;
    const std::int64_t dayStart = doneMinute_ - doneMinute_ % MinutesPerDay;
    std::int64_t best = -1;
    auto consider = [&](std::int64_t m) {
        if (m > doneMinute_ && (best < 0 || m < best)) best = m;
    };
    for (int i = 0; i < 128; ++i) {
        const Slot& s = slots_[std::size_t(i)];
        if (!used(s)) continue;
        const int t = slot_minute(s);
        if (today_only(s[0]) || tomorrow_only(s[0])) consider(dayStart + MinutesPerDay);
        if (t < 0) continue;
        if (today_only(s[0])) consider(dayStart + t);
        if (!weekly(s[0])) continue;
        // From yesterday's stated day on: its varied time may fall after midnight.
        const std::int64_t today = dayStart / MinutesPerDay;
        for (std::int64_t d = std::max<std::int64_t>(today - 1, 0); d <= today + 8; ++d) {
            const std::int64_t m = run_minute_of(i, d);
            if (m > doneMinute_ && (s[1] & day_of_minute(d * MinutesPerDay))) {
                consider(m);
                break;
            }
        }
    }
    return best < 0 ? -1 : real_ms_of_minute(best);
}

std::int64_t Device::next_due() const {
    if (!out_.empty()) return out_.front().dueMs;
    return pending_.empty() ? -1 : pending_.front().start;
}

std::vector<std::uint8_t> Device::take_due(std::int64_t now_ms) {
    commit(now_ms);
    std::vector<std::uint8_t> v;
    while (!out_.empty() && out_.front().dueMs <= now_ms) {
        v.push_back(out_.front().byte);
        out_.pop_front();
    }
    return v;
}

// Puts the answers whose time has come on the line, in the order of their start. Every
// answer still to come starts at the time of the input that causes it or later, so none
// can overtake one already on the line; an answer that starts while the line is busy
// (a report due during a long answer) waits for the line instead of mixing with it.
void Device::commit(std::int64_t now_ms) {
    while (!pending_.empty() && pending_.front().start <= now_ms) {
        const Message m = std::move(pending_.front());
        pending_.pop_front();
        if (options_.fast) {
            const std::int64_t due = std::max(m.start, out_.empty() ? m.start : out_.back().dueMs);
            for (std::uint8_t b : m.wire) out_.push_back({b, due});
            continue;
        }
        if (m.start >= lineFreeMs_) {
            lineStartMs_ = m.start;
            lineBytes_ = 0;
        }
        for (std::uint8_t b : m.wire) {
            ++lineBytes_;
            const std::int64_t due = lineStartMs_ + line_ms(lineBytes_);
            out_.push_back({b, due});
            lineFreeMs_ = due;
        }
    }
}

void Device::receive(const std::uint8_t* data, std::size_t size, std::int64_t now_ms) {
    advance(now_ms);
    if (options_.faults.silent) return;
    for (std::size_t i = 0; i < size; ++i) {
        std::int64_t t = now_ms;
        if (options_.paceInput) {
            // A byte handed over while the line is idle starts its ten bits now and is in
            // one line time later; the bytes behind it follow one line time apart.
            if (now_ms >= inStartMs_ + line_ms(inBytes_)) {
                inStartMs_ = now_ms;
                inBytes_ = 0;
            }
            ++inBytes_;
            t = inStartMs_ + line_ms(inBytes_);
        }
        byte_in(data[i], t);
    }
    commit(now_ms);
}

void Device::byte_in(std::uint8_t b, std::int64_t now_ms) {
    if (command_ < 0) {
        if (b == 0xFF) {
            ++ffSeen_;
            noise_ = false;
            return;
        }
        int seen = ffSeen_;
        ffSeen_ = 0;
        if (seen >= SyncRun && !served(b)) {
            // A command this simulator does not serve; its arguments, of a length we do
            // not know, are passed over up to the next sync run.
            ++commands_;
            note("UNSUPPORTED command " + hex(b) + " (" + command_name(b) + "): nothing done, no answer");
            noise_ = true;
            return;
        }
        if (seen < SyncRun) {
            // One line for a stretch of stray bytes (filler, line noise), not one per byte.
            if (!noise_) {
                ++commands_;
                note("IGNORED byte " + hex(b) + " after " + std::to_string(seen) + " sync bytes");
            }
            noise_ = true;
            return;
        }
        command_ = b;
        argRun_ = 0;
        args_.clear();
    } else {
        argRun_ = b == 0xFF ? argRun_ + 1 : 0;
        // A fresh sync run inside a command means the computer gave up on it and starts
        // again. No valid command holds five 0xFF in a row, and 0xFF is no house code.
        if (argRun_ >= SyncRun || (command_ == 0 && b == 0xFF)) {
            ++commands_;
            const std::size_t got = args_.size() + 2 - std::size_t(argRun_);  // command byte included
            note(std::string(command_name(command_)) + " CUT after " + std::to_string(got) +
                 " bytes by a new sync run");
            ffSeen_ = argRun_;
            command_ = -1;
            return;
        }
        args_.push_back(b);
    }
    if (int(args_.size()) == argument_count(command_)) {
        ++commands_;
        execute(now_ms);
        command_ = -1;
    }
}

std::int64_t Device::answer(int command, const std::vector<std::uint8_t>& body, std::int64_t now_ms, int delayMs) {
    const Faults& f = options_.faults;
    bool isReport = command == FaultOnReport;
    bool anyFault = f.cutAfter >= 0 || f.garbage > 0 || (!isReport && f.lateAckMs > 0) ||
                    (isReport && (f.lateReportMs > 0 || f.noReport));
    bool applies =
        anyFault && (f.onlyCommand < 0 || f.onlyCommand == command) && (f.times == 0 || faultsUsed_ < f.times);
    std::vector<std::uint8_t> wire;
    if (applies) {
        ++faultsUsed_;
        if (isReport && f.noReport) {
            note("  (fault: report withheld)");
            return -1;
        }
        delayMs += isReport ? f.lateReportMs : f.lateAckMs;
        for (int i = 0; i < f.garbage; ++i) wire.push_back(GarbagePattern[std::size_t(i) % GarbagePattern.size()]);
    }
    wire.insert(wire.end(), std::size_t(std::max(options_.ffRun, 0)), 0xFF);
    wire.insert(wire.end(), body.begin(), body.end());
    if (applies && f.cutAfter >= 0 && std::size_t(f.cutAfter) < wire.size()) {
        wire.resize(std::size_t(f.cutAfter));
        note("  (fault: answer cut after " + std::to_string(f.cutAfter) + " bytes)");
    }
    const std::int64_t start = now_ms + delayMs;
    auto at = std::upper_bound(pending_.begin(), pending_.end(), start,
                               [](std::int64_t t, const Message& m) { return t < m.start; });
    pending_.insert(at, Message{start, std::move(wire)});
    return start;
}

// Runs the complete command in args_; each handler checks its own checksum.
void Device::execute(std::int64_t now_ms) { (this->*command_row(command_)->handler)(now_ms); }

void Device::refused_sum(std::uint8_t got, std::uint8_t want) {
    note(std::string(command_name(command_)) + " REFUSED checksum " + hex(got) + ", expected " + hex(want));
}

void Device::set_base(std::int64_t now_ms) {
    base_ = args_[0];
    erase_events();
    note("SETBASE house=" + house_text(args_[0]));
    answer(command_, {options_.status}, now_ms);
    if (changed_) changed_();
}

void Device::direct(std::int64_t now_ms) {
    const std::vector<std::uint8_t>& a = args_;
    std::uint8_t want = sum(a, 0, 4);
    if (a[4] != want) return refused_sum(a[4], want);
    note("DIRECT " + function_text(a[0]) + " house=" + house_text(a[1]) + " units=" + units_text(a[3], a[2]) +
         " level=" + std::to_string(a[0] >> 4));
    // The box acknowledges, then sends the command on the powerline; the report
    // comes when the transmission is over (behind a late acknowledgement, too).
    std::int64_t acked = answer(command_, {options_.status}, now_ms);
    ClockReading c = clock(now_ms);
    send_x10(a[0], a[1], a[2], a[3], std::max(acked, now_ms), hhmm(c.hour * 60 + c.minute));
}

void Device::put_clock(std::int64_t now_ms) {
    const std::vector<std::uint8_t>& a = args_;
    std::uint8_t want = sum(a, 0, 3);
    if (a[3] != want) return refused_sum(a[3], want);
    set_clock(a[2], a[1], a[0], now_ms);
    int idx = day_index(a[2]);
    note("SETCLOCK day=" + std::string(idx >= 0 ? DayNames[std::size_t(idx)] : days_text(a[2])) + " " + two(a[1]) +
         ":" + two(a[0]));
    answer(command_, {options_.status}, now_ms);
    if (changed_) changed_();
}

void Device::put_event(std::int64_t now_ms) {
    const std::vector<std::uint8_t>& a = args_;
    std::uint8_t want = sum(a, 2, 10);
    if (a[10] != want) return refused_sum(a[10], want);
    int address = a[0] | (a[1] << 8);
    if (address % 8 != 0 || address / 8 > 127) {
        note("PUTEVENT REFUSED address " + std::to_string(address));
        return;
    }
    int slot = address / 8;
    Slot s;
    std::copy(a.begin() + 2, a.begin() + 10, s.begin());
    set_slot(slot, s);
    if (zero(s)) {
        note("PUTEVENT slot=" + std::to_string(slot) + " cleared (eight zero bytes)");
    } else {
        note("PUTEVENT slot=" + std::to_string(slot) + " mode=" + std::to_string(s[0]) + " days=" + days_text(s[1]) +
             " time=" + two(s[2]) + ":" + two(s[3]) + " " + function_text(s[7]) + " house=" + house_text(s[6]) +
             " units=" + units_text(s[4], s[5]) + " level=" + std::to_string(s[7] >> 4));
    }
    answer(command_, {options_.status}, now_ms);
    if (changed_) changed_();
}

void Device::get_clock(std::int64_t now_ms) {
    ClockReading c = clock(now_ms);
    std::vector<std::uint8_t> data = {std::uint8_t(c.minute), std::uint8_t(c.hour), c.daybyte, base_};
    note("GETCLOCK day=" + days_text(c.daybyte) + " time=" + two(c.hour) + ":" + two(c.minute) +
         " base=" + house_text(base_));
    std::vector<std::uint8_t> body = {options_.status};
    body.insert(body.end(), data.begin(), data.end());
    body.push_back(sum(data, 0, data.size()));
    answer(command_, body, now_ms);
}

void Device::get_events(std::int64_t now_ms) {
    // The final byte sums the used slots only: the empty-slot markers do not count.
    std::vector<std::uint8_t> body = {options_.status};
    unsigned total = 0;
    int usedSlots = 0;
    for (const Slot& s : slots_) {
        if (!used(s)) {
            body.push_back(0xFF);
            continue;
        }
        ++usedSlots;
        for (std::uint8_t b : s) total += b;
        body.insert(body.end(), s.begin(), s.end());
    }
    body.push_back(std::uint8_t(total & 0xFF));
    note("GETEVENTS events=" + std::to_string(usedSlots));
    answer(command_, body, now_ms);
}

}  // namespace cp290sim
