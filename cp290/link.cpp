#include "cp290/link.h"

#include <algorithm>

#include "core/records.h"
#include "cp290/serial.h"
#include "platform/clock.h"

char linkPort = '1';
std::int16_t linkIrq = -1;
std::int16_t linkstatus = 0;
std::uint16_t cpsum = 0;
std::array<EventSlot, 128> EventImage{};
std::int16_t linkgarbled = 0;
std::int16_t linkowed = 0;
std::int16_t linkanswerbytes = 0;

namespace {

LinkPointerHook pointerHook = nullptr;

// A multi-part answer stops at its first missing byte.
bool failed() { return linkstatus == -1; }

void garbled() {
    linkstatus = -1;
    linkgarbled = 1;
}

// The next byte without taking it, if one comes within ms; -1 otherwise.
int peekbyte(int ms) {
    if (serrxcount() == 0 && !serwaitrx(ms)) return -1;
    return serpeek();
}

// Whether the interface has stopped talking.
bool quiet() { return peekbyte(ReportGapMs) < 0; }

// Reads n data bytes into out (as far as they come) and the final byte, which must be
// the low 8 bits of their sum. False when a byte is missing or the sum is wrong.
bool summedbytes(std::uint8_t* out, int n) {
    std::uint8_t sum = 0;
    for (int i = 0; i < n; ++i) {
        out[i] = cpbyte();
        if (failed()) return false;
        sum = std::uint8_t(sum + out[i]);
    }
    const std::uint8_t final = cpbyte();
    if (failed()) return false;
    if (final != sum) {
        garbled();
        return false;
    }
    return true;
}

// After a status byte that a byte other than 0xFF followed: the four bytes and sum of
// an unprompted report. False (linkstatus -1) when they are not that.
bool skipreport() {
    std::array<std::uint8_t, 4> data{};
    return summedbytes(data.data(), int(data.size()));
}

constexpr int TimedOut = -1;
constexpr int Noise = -2;

// The status byte of the next message: the first byte that is not 0xFF after a run of
// them. A byte that no 0xFF precedes is noise (a stray byte, the tail of a report).
// The status byte has 40 waits of 250 ms in all, however many 0xFF bytes come first. A
// wait here ends as soon as a byte arrives, so the bound is kept as waiting time:
// counting each early wake-up as a whole wait would let a slow run of padding use the
// waits up long before the ten seconds have passed.
// A status right behind a report that was passed over needs no 0xFF of its own: the
// report may have come inside the answer's run.
// Bytes the last status took, its run of 0xFF included: an answer that stops later
// says how far it came.
int statusBytes = 0;

int rawstatus(std::int64_t deadline, bool padded = false) {
    int came = 0;
    for (;;) {
        if (serrxcount() > 0) {
            const std::int16_t b = serget();
            ++came;
            if (b == 0xFF) {
                padded = true;
                continue;
            }
            statusBytes = came;
            return padded ? b : Noise;
        }
        const std::int64_t left = deadline - platform::monotonic_ms();
        if (left <= 0) {
            linkanswerbytes = std::int16_t(came);
            return TimedOut;
        }
        // A device that has gone will never answer; say so now rather than in 10 s.
        if (sergone() || !serialport.isOpen) return TimedOut;
        serwaitrx(int(std::min<std::int64_t>(left, AckPollMs)));
    }
}

// True while the status byte last taken for an acknowledgement may yet turn out to be
// the status of a report: the bytes right behind it tell, when they come. Waiting for
// them after every acknowledgement would cost a pause per event of a download; instead
// they are looked at when the next message begins, and once at the end of an exchange.
bool ackPending = false;
// The bound of the command whose status is pending: an acknowledgement owed because its
// status proved to be a report's must still come within it, not within a fresh one.
std::int64_t ackPendingDeadline = 0;

// A status byte as read: a time-out or noise fails the exchange (linkstatus -1).
bool usablestatus(int s) {
    if (s == TimedOut) {
        linkstatus = -1;
        return false;
    }
    if (s == Noise) {
        garbled();
        return false;
    }
    return true;
}

// Settles ackPending, waiting at most ms (ms < 0: until the deadline) for the byte after
// the status. 0xFF (a new message) or quiet: it was an acknowledgement. Anything else:
// it was a report, whose four bytes and sum are passed over, and the real
// acknowledgement is still to come (into status). False, with linkstatus -1, when that
// is not what comes.
bool settleack(int ms, std::int16_t& status) {
    const std::int64_t deadline = ackPendingDeadline;
    while (ackPending) {
        ackPending = false;
        // Waiting up to the deadline means what is left of it now: the time a report and
        // a late owed acknowledgement took is not given again.
        const std::int64_t left = std::max<std::int64_t>(0, deadline - platform::monotonic_ms());
        const int next = peekbyte(ms >= 0 ? ms : int(left));
        if (next < 0 || next == 0xFF) return true;
        if (!skipreport()) return false;
        // That status was a report's: the command it was taken for is still owed its
        // acknowledgement.
        linkowed = 1;
        const int s = rawstatus(deadline, true);
        if (!usablestatus(s)) return false;
        linkowed = 0;
        status = std::int16_t(s);
        ackPending = true;  // which may be a report's status in its turn
    }
    return true;
}

// Settles a status still pending from the command before; false (linkstatus -1) when
// its owed acknowledgement does not come.
bool settleprevious() {
    std::int16_t owed = 0;
    return settleack(-1, owed);
}

int statusbyte(std::int64_t deadline) {
    if (!settleprevious()) return linkgarbled ? Noise : TimedOut;
    return rawstatus(deadline);
}

std::int64_t ackdeadline() { return platform::monotonic_ms() + std::int64_t(AckPolls) * AckPollMs; }

// Waits for an answer's status byte; false (linkstatus -1) when none came or noise did.
bool answerstatus() {
    const int s = statusbyte(ackdeadline());
    if (!usablestatus(s)) return false;
    linkstatus = std::int16_t(s);
    return true;
}

// Sync run and command byte; the checksum counts from here on.
void cpcommand(std::uint8_t command) {
    cpsync();
    cpsend(command);
    cpsum = 0;
}

void cpchecksum() { cpsend(std::uint8_t(cpsum & 0xFF)); }

// Runs one reading command, and once more when its answer did not check (a report or
// noise inside it); silence is not asked about twice.
// flushMs bounds the wait for the rest of the spoilt answer to go by.
template <class Read>
void readtwice(int flushMs, Read read) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        linkgarbled = 0;
        if (read()) return;
        if (!linkgarbled) return;
        cpflush(flushMs);
    }
}

}  // namespace

std::uint8_t housecode(char letter) {
    if (letter < 'A' || letter > 'P') return 0;
    return HouseCode[letter - 'A'];
}

char houseletter(std::uint8_t code) {
    auto it = std::find(HouseCode.begin(), HouseCode.end(), code);
    return it == HouseCode.end() ? 'Q' : char('A' + (it - HouseCode.begin()));
}

std::int16_t dayindex(std::uint8_t daybyte) {
    auto it = std::find(DayBit.begin(), DayBit.end(), daybyte);
    return std::int16_t(it - DayBit.begin());
}

int levelvalue(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    if (e > b && text[e - 1] == '%') --e;
    if (e == b || e - b > 3) return -1;
    int v = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v <= 100 ? v : -1;
}

bool slotvalid(const EventSlot& slot) {
    const std::uint8_t mode = slot[0];
    if ((mode & 0x0F) == 0) return true;
    if (mode != ModeNormal && mode != ModeRandom && mode != ModeToday && mode != ModeTomorrow) return false;
    if (slot[1] & 0x80) return false;
    if (slot[2] > 23 || slot[3] > 59) return false;
    return std::find(HouseCode.begin(), HouseCode.end(), slot[6]) != HouseCode.end();
}

void setlinkpointerhook(LinkPointerHook hook) { pointerHook = hook; }

void linkopen() {
    ackPending = false;
    linkowed = 0;
    linkanswerbytes = 0;
    if (pointerHook) pointerHook(false);
    if (serialport.isOpen) serclose();
    linkstatus = seropen(linkPort, linkIrq, 600, 'N', '8', '1');
    // An answer that came after its time-out (a late report) would otherwise be read as
    // this exchange's status byte; nothing received before the exchange is an answer.
    // A line that goes on talking is not waited out here: its noise fails the command.
    if (linkstatus == 0) cpflush(OpenFlushMs);
}

void linkclose() {
    if (serialport.isOpen) serclose();
    if (pointerHook) pointerHook(true);
}

bool linktransferring() { return transfer_mode != 1; }

bool linktestpause() {
    if (transfer_mode != -1) return false;
    platform::delay_ms(TestPauseMs);
    linkstatus = 0;
    return true;
}

void cpsend(std::uint8_t byte) {
    cpsum = std::uint16_t(cpsum + byte);
    serput(byte);
}

void cpsync() {
    for (int i = 0; i < 16; ++i) cpsend(0xFF);
}

void cpwaitack() {
    linkgarbled = 0;
    linkowed = 0;
    linkanswerbytes = 0;
    const std::int64_t deadline = ackdeadline();
    const int s = statusbyte(deadline);
    if (s == TimedOut) {
        linkstatus = -1;
        return;
    }
    if (s == Noise) return garbled();
    linkstatus = std::int16_t(s);
    ackPending = true;
    ackPendingDeadline = deadline;
}

void cpsettle() {
    if (linkstatus < 0) return;
    linkgarbled = 0;
    linkowed = 0;
    std::int16_t status = linkstatus;
    if (settleack(ReportGapMs, status)) linkstatus = status;
}

std::uint8_t cpbyte() {
    if (serrxcount() == 0 && !serwaitrx(ByteWaitMs)) {
        linkstatus = -1;
        return 0;
    }
    return std::uint8_t(serget());
}

void cpflush(int maxMs) {
    ackPending = false;
    const std::int64_t end = platform::monotonic_ms() + maxMs;
    serrxdiscard();
    while (!quiet() && platform::monotonic_ms() < end) serrxdiscard();
}

void cpsetbase(char house) {
    cpcommand(0x00);
    cpsend(housecode(house));
    cpwaitack();
}

void cpdirect(std::uint8_t function, std::uint8_t level, char house, std::uint8_t units9to16,
              std::uint8_t units1to8) {
    cpcommand(0x01);
    std::uint8_t fn = function;
    if (function == FunctionDim) fn = std::uint8_t(fn + ((level << 4) & 0xF0));
    cpsend(fn);
    cpsend(housecode(house));
    cpsend(units9to16);
    cpsend(units1to8);
    cpchecksum();
    cpwaitack();
    // What follows is the command's report, whose absence is no failure: a report's
    // status taken for the acknowledgement must be told now, or a command that was
    // never acknowledged would pass for done.
    cpsettle();
}

void cpsetclock(std::int16_t day, std::int16_t hour, std::int16_t minute) {
    cpcommand(0x02);
    cpsend(std::uint8_t(minute));
    cpsend(std::uint8_t(hour));
    cpsend(day >= 0 && day < 7 ? DayBit[day] : 0);
    cpchecksum();
    cpwaitack();
}

void cpputevent(std::int16_t slot, std::uint8_t daybyte, std::int16_t hour, std::int16_t minute,
                std::uint8_t function, std::uint8_t level, std::uint8_t mode, char house,
                std::uint8_t units9to16, std::uint8_t units1to8) {
    if (slot < 0 || slot > 127) return;
    cpsync();
    cpsend(0x03);
    cpsend(std::uint8_t((slot & 0x1F) << 3));
    cpsend(std::uint8_t((slot & 0x60) >> 5));
    cpsum = 0;
    cpsend(mode);
    cpsend(daybyte);
    cpsend(std::uint8_t(hour));
    cpsend(std::uint8_t(minute));
    cpsend(units1to8);
    cpsend(units9to16);
    cpsend(housecode(house));
    cpsend(std::uint8_t(((level << 4) & 0xF0) + function));
    cpchecksum();
    cpwaitack();
}

void cpgetclock(std::int16_t& day, std::int16_t& hour, std::int16_t& minute, char& base) {
    readtwice(OpenFlushMs, [&] {
        // A report that began just before the command had left the line can end before
        // the interface answers, and it has the very shape of a clock answer: the line
        // must stay quiet until the real answer would have begun.
        const std::int64_t settled = platform::monotonic_ms() + ClockSettleMs;
        cpcommand(0x04);
        if (!answerstatus()) return false;
        std::array<std::uint8_t, 4> data{};  // minute, hour, day byte, base house byte
        if (!summedbytes(data.data(), int(data.size()))) return false;
        const int wait = int(std::max<std::int64_t>(ReportGapMs, settled - platform::monotonic_ms()));
        // A clock the interface cannot hold, or more on the line right behind the answer
        // (a report just before or after it), is not believed.
        if (data[0] > 59 || data[1] > 23 || peekbyte(wait) >= 0) {
            garbled();
            return false;
        }
        minute = data[0];
        hour = data[1];
        day = dayindex(data[2]);
        base = houseletter(data[3]);
        return true;
    });
}

void cpgetevents() {
    readtwice(AnswerFlushMs, [] {
        cpcommand(0x05);
        if (!answerstatus()) return false;
        std::array<EventSlot, 128> image{};
        std::uint8_t sum = 0;  // of the used slots' bytes: the empty-slot markers do not count
        bool valid = true;
        // Bytes that went missing after a slot that could not be right were counted
        // wrongly, not lost: that answer did not check.
        int came = statusBytes;
        const auto missing = [&] {
            if (!valid) garbled();
            else linkanswerbytes = std::int16_t(came);
            return false;
        };
        for (EventSlot& slot : image) {
            const std::uint8_t first = cpbyte();
            if (failed()) return missing();
            ++came;
            if (first == 0xFF) continue;
            slot[0] = first;
            for (std::size_t i = 1; i < slot.size(); ++i) {
                slot[i] = cpbyte();
                if (failed()) return missing();
                ++came;
            }
            for (std::uint8_t b : slot) sum = std::uint8_t(sum + b);
            valid = valid && slotvalid(slot);
        }
        const std::uint8_t final = cpbyte();
        if (failed()) return missing();
        if (final != sum || !valid || !quiet()) {
            garbled();
            return false;
        }
        EventImage = image;
        return true;
    });
}

void cpreport(std::uint8_t& function, char& house, char& base, std::uint8_t& units9to16,
              std::uint8_t& units1to8) {
    linkgarbled = 0;
    if (!answerstatus()) return;
    std::array<std::uint8_t, 4> data{};  // house and function, units 9..16, units 1..8, base
    if (!summedbytes(data.data(), int(data.size()))) return;
    function = data[0] & 0x0F;
    house = houseletter(data[0] & 0xF0);
    units9to16 = data[1];
    units1to8 = data[2];
    base = houseletter(data[3] & 0xF0);
}
