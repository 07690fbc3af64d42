#include "sim/device.h"

#include <algorithm>
#include <cstdio>

namespace cp290sim {
namespace {

constexpr std::array<const char*, 7> DayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::uint8_t, 4> GarbagePattern = {0x5A, 0x3C, 0x00, 0x81};
constexpr int ReportCommand = 6;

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

std::uint8_t sum(const std::vector<std::uint8_t>& v, std::size_t from, std::size_t to) {
    unsigned s = 0;
    for (std::size_t i = from; i < to; ++i) s += v[i];
    return std::uint8_t(s & 0xFF);
}

}  // namespace

char house_of(std::uint8_t nibble) {
    auto it = std::find(HouseCodes.begin(), HouseCodes.end(), std::uint8_t(nibble & 0xF0));
    return char('A' + (it - HouseCodes.begin()));
}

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

int argument_count(int command) {
    switch (command) {
    case 0: return 1;
    case 1: return 5;
    case 2: return 4;
    case 3: return 11;
    default: return 0;
    }
}

Device::Device(Options options) : options_(options) { erase_events(); }

void Device::erase_events() {
    for (Slot& s : slots_) s.fill(0xFF);
}

void Device::note(const std::string& line) {
    std::string l = "#" + std::to_string(commands_) + " " + line;
    log_.push_back(l);
    if (sink_) sink_(l);
}

Device::ClockReading Device::clock(std::int64_t now_ms) const {
    std::int64_t elapsed = now_ms > clockSetMs_ ? (now_ms - clockSetMs_) / 60000 : 0;
    std::int64_t total = clockMinutes_ + elapsed;
    int days = int((total / 1440) % 7);
    int minute_of_day = int(total % 1440);
    std::uint8_t day = clockDay_;
    int idx = day_index(clockDay_);
    if (idx >= 0) day = DayBits[std::size_t((idx + days) % 7)];
    return {day, minute_of_day / 60, minute_of_day % 60};
}

void Device::set_clock(std::uint8_t daybyte, int hour, int minute, std::int64_t now_ms, int second) {
    clockDay_ = daybyte;
    clockMinutes_ = ((hour % 24 + 24) % 24) * 60 + (minute % 60 + 60) % 60;
    clockSetMs_ = now_ms - std::int64_t(second) * 1000;
}

std::vector<std::uint8_t> Device::take_due(std::int64_t now_ms) {
    std::vector<std::uint8_t> v;
    while (!out_.empty() && out_.front().dueMs <= now_ms) {
        v.push_back(out_.front().byte);
        out_.pop_front();
    }
    return v;
}

void Device::receive(const std::uint8_t* data, std::size_t size, std::int64_t now_ms) {
    if (options_.faults.silent) return;
    for (std::size_t i = 0; i < size; ++i) byte_in(data[i], now_ms);
}

void Device::byte_in(std::uint8_t b, std::int64_t now_ms) {
    if (command_ < 0) {
        if (b == 0xFF) {
            ++ffSeen_;
            return;
        }
        int seen = ffSeen_;
        ffSeen_ = 0;
        if (seen < 16 || b > 5) {
            ++commands_;
            note("IGNORED byte " + hex(b) + " after " + std::to_string(seen) + " sync bytes");
            return;
        }
        command_ = b;
        args_.clear();
    } else {
        args_.push_back(b);
    }
    if (int(args_.size()) == argument_count(command_)) {
        ++commands_;
        execute(now_ms);
        command_ = -1;
    }
}

void Device::answer(int command, const std::vector<std::uint8_t>& body, std::int64_t now_ms, int delayMs) {
    const Faults& f = options_.faults;
    bool isReport = command == ReportCommand;
    bool anyFault = f.cutAfter >= 0 || f.garbage > 0 || (!isReport && f.lateAckMs > 0) ||
                    (isReport && (f.lateReportMs > 0 || f.noReport));
    bool applies = anyFault && (f.onlyCommand < 0 || f.onlyCommand == command) &&
                   (f.times == 0 || faultsUsed_ < f.times);
    std::vector<std::uint8_t> wire;
    if (applies) {
        ++faultsUsed_;
        if (isReport && f.noReport) {
            note("  (fault: report withheld)");
            return;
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
    std::int64_t start = now_ms + delayMs;
    if (options_.fast) {
        for (std::uint8_t b : wire) out_.push_back({b, start});
        return;
    }
    if (start >= lineFreeMs_) {
        lineStartMs_ = start;
        lineBytes_ = 0;
    }
    for (std::uint8_t b : wire) {
        ++lineBytes_;
        std::int64_t due = lineStartMs_ + lineBytes_ * ByteTimeNumerator / ByteTimeDenominator;
        out_.push_back({b, due});
        lineFreeMs_ = due;
    }
}

void Device::execute(std::int64_t now_ms) {
    const std::vector<std::uint8_t>& a = args_;
    const std::uint8_t st = options_.status;
    auto bad_sum = [&](const char* name, std::uint8_t got, std::uint8_t want) {
        note(std::string(name) + " REFUSED checksum " + hex(got) + ", expected " + hex(want));
    };
    switch (command_) {
    case 0:
        base_ = a[0];
        erase_events();
        note("SETBASE house=" + house_text(a[0]));
        answer(0, {st}, now_ms);
        break;
    case 1: {
        std::uint8_t want = sum(a, 0, 4);
        if (a[4] != want) return bad_sum("DIRECT", a[4], want);
        note("DIRECT " + function_text(a[0]) + " house=" + house_text(a[1]) + " units=" + units_text(a[3], a[2]) +
             " level=" + std::to_string(a[0] >> 4));
        answer(1, {st}, now_ms);
        std::vector<std::uint8_t> data = {std::uint8_t((a[1] & 0xF0) | (a[0] & 0x0F)), a[2], a[3],
                                          std::uint8_t(base_ & 0xF0)};
        std::vector<std::uint8_t> report = {st};
        report.insert(report.end(), data.begin(), data.end());
        report.push_back(sum(data, 0, data.size()));
        answer(ReportCommand, report, now_ms);
        break;
    }
    case 2: {
        std::uint8_t want = sum(a, 0, 3);
        if (a[3] != want) return bad_sum("SETCLOCK", a[3], want);
        set_clock(a[2], a[1], a[0], now_ms);
        int idx = day_index(a[2]);
        note("SETCLOCK day=" + std::string(idx >= 0 ? DayNames[std::size_t(idx)] : days_text(a[2])) + " " +
             two(a[1]) + ":" + two(a[0]));
        answer(2, {st}, now_ms);
        if (changed_) changed_();
        return;
    }
    case 3: {
        std::uint8_t want = sum(a, 2, 10);
        if (a[10] != want) return bad_sum("PUTEVENT", a[10], want);
        int address = a[0] | (a[1] << 8);
        if (address % 8 != 0 || address / 8 > 127) {
            note("PUTEVENT REFUSED address " + std::to_string(address));
            return;
        }
        int slot = address / 8;
        Slot s;
        std::copy(a.begin() + 2, a.begin() + 10, s.begin());
        slots_[std::size_t(slot)] = s;
        note("PUTEVENT slot=" + std::to_string(slot) + " mode=" + std::to_string(s[0]) + " days=" + days_text(s[1]) +
             " time=" + two(s[2]) + ":" + two(s[3]) + " " + function_text(s[7]) + " house=" + house_text(s[6]) +
             " units=" + units_text(s[4], s[5]) + " level=" + std::to_string(s[7] >> 4));
        answer(3, {st}, now_ms);
        break;
    }
    case 4: {
        ClockReading c = clock(now_ms);
        std::vector<std::uint8_t> data = {std::uint8_t(c.minute), std::uint8_t(c.hour), c.daybyte, base_};
        note("GETCLOCK day=" + days_text(c.daybyte) + " time=" + two(c.hour) + ":" + two(c.minute) +
             " base=" + house_text(base_));
        std::vector<std::uint8_t> body = {st};
        body.insert(body.end(), data.begin(), data.end());
        body.push_back(sum(data, 0, data.size()));
        answer(4, body, now_ms);
        return;
    }
    case 5: {
        std::vector<std::uint8_t> data;
        int used = 0;
        for (const Slot& s : slots_) {
            if (s[0] == 0xFF) {
                data.push_back(0xFF);
                continue;
            }
            ++used;
            data.insert(data.end(), s.begin(), s.end());
        }
        note("GETEVENTS events=" + std::to_string(used));
        std::vector<std::uint8_t> body = {st};
        body.insert(body.end(), data.begin(), data.end());
        body.push_back(sum(data, 0, data.size()));
        answer(5, body, now_ms);
        return;
    }
    default:
        return;
    }
    if (changed_) changed_();
}

}  // namespace cp290sim
