#include "cp290/link.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// Runs one reading command, and once more when its answer did not check (noise, or
// one that reads two ways); silence is not asked about twice.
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

// ---- answers with reports among them ----
// A house may run many events in one minute, and the interface reports each one when
// it pleases: before an answer, inside its run of 0xFF, between its parts or right
// behind it. So a clock or event-memory answer is read as the bytes that came and then
// taken apart: every way of setting whole reports aside (a run of 0xFF, a status, four
// bytes and their sum) that leaves exactly one answer of the command's shape is tried.
// Bytes that no way explains are noise; an answer that two ways read differently is
// not believed; one still growing is waited for.

enum class Shape { Clock, Events };
enum Phase { Before, Run, Body, Done };

// The bytes an answer and its reports may take in all; more is a babbling line.
constexpr std::size_t MaxAnswerBytes = 4096;
// Ways tried before an answer is given up as unreadable.
constexpr long MaxReadSteps = 400000;

struct Reading {
    std::uint8_t status = 0;
    std::array<std::uint8_t, 4> clock{};  // minute, hour, day byte, base house byte
    std::array<EventSlot, 128> image{};
    bool operator==(const Reading&) const = default;
};

struct AnswerRead {
    const std::vector<std::uint8_t>& bytes;
    Shape shape;
    int found = 0;              // different readings found, 0..2
    long complete = 0;          // complete readings found, the same or not
    bool hungry = false;        // some way needs bytes that have not come yet
    bool started = false;       // ...after a status taken for the answer's own
    bool answerHungry = false;  // ...in the middle of the answer, not of a report
    bool overrun = false;
    Reading first;  // the reading found first
    Reading work;
    std::unordered_set<std::uint64_t> dead;  // states from which no way led to an answer
    // States from which some way did, with what the reading held on arriving there:
    // arriving again with the same needs no second look, with another is a second answer.
    std::unordered_map<std::uint64_t, std::uint64_t> good;
    long steps = 0;
};

// A report's status at q: its four bytes and their sum follow.
bool reportat(const std::vector<std::uint8_t>& b, std::size_t q) {
    std::uint8_t sum = 0;
    for (std::size_t i = q + 1; i < q + 5; ++i) sum = std::uint8_t(sum + b[i]);
    return b[q + 5] == sum;
}

// From pos to the end: 1 whole reports only, 0 the last one not whole yet, -1 anything else.
int reportsonly(const std::vector<std::uint8_t>& b, std::size_t pos) {
    while (pos < b.size()) {
        if (b[pos] != 0xFF) return -1;
        std::size_t q = pos;
        while (q < b.size() && b[q] == 0xFF) ++q;
        if (q + 5 >= b.size()) return 0;
        if (!reportat(b, q)) return -1;
        pos = q + 6;
    }
    return 1;
}

void walk(AnswerRead& r, std::size_t pos, Phase phase, int unit, std::uint8_t sum, int run);

// What the reading holds before the answer's part `unit`, as one number.
std::uint64_t prefixof(const AnswerRead& r, Phase phase, int unit) {
    if (phase != Body) return 0;
    std::uint64_t h = 1469598103934665603ull ^ r.work.status;
    const auto mix = [&](std::uint8_t v) { h = (h ^ v) * 1099511628211ull; };
    for (int u = 0; u < unit; ++u) {
        if (r.shape == Shape::Clock) {
            if (u < 4) mix(r.work.clock[std::size_t(u)]);
        } else if (u < 128) {
            for (std::uint8_t v : r.work.image[std::size_t(u)]) mix(v);
        }
    }
    return h;
}

// Takes the answer's next part at pos. run: the 0xFF bytes right before the answer's
// status, since the last report.
void answerpart(AnswerRead& r, std::size_t pos, Phase phase, int unit, std::uint8_t sum, int run) {
    const std::vector<std::uint8_t>& b = r.bytes;
    if (pos >= b.size()) {
        r.hungry = true;
        r.started = r.started || phase == Body;
        r.answerHungry = true;
        return;
    }
    const std::uint8_t x = b[pos];
    if (phase != Body) {
        if (x != 0xFF) {
            // A status that no 0xFF precedes is noise.
            if (phase == Before) return;
            r.work.status = x;
            return walk(r, pos + 1, Body, 0, 0, run);
        }
        // Where in the run a report begins does not matter before the status: the run
        // is taken whole, or with a report at its end.
        std::size_t q = pos;
        while (q < b.size() && b[q] == 0xFF) ++q;
        walk(r, q, Run, 0, 0, std::min(255, int(q - pos) + (phase == Run ? run : 0)));
        if (q - pos >= 2 && q + 5 < b.size() && reportat(b, q)) walk(r, q + 6, Run, 0, 0, 0);
        return;
    }
    if (r.shape == Shape::Clock) {
        if (unit == 4) {
            if (x == sum) walk(r, pos + 1, Done, 0, 0, run);
            return;
        }
        // A clock the interface cannot hold is no clock answer.
        if ((unit == 0 && x > 59) || (unit == 1 && x > 23)) return;
        r.work.clock[std::size_t(unit)] = x;
        return walk(r, pos + 1, Body, unit + 1, std::uint8_t(sum + x), run);
    }
    if (unit == 128) {
        if (x == sum) walk(r, pos + 1, Done, 0, 0, run);
        return;
    }
    EventSlot& slot = r.work.image[std::size_t(unit)];
    if (x == 0xFF) {
        slot = {};
        return walk(r, pos + 1, Body, unit + 1, sum, run);
    }
    if (pos + slot.size() > b.size()) {
        r.hungry = r.started = r.answerHungry = true;
        return;
    }
    std::copy_n(b.begin() + std::ptrdiff_t(pos), slot.size(), slot.begin());
    if (!slotvalid(slot)) return;
    // The sum counts the used slots' bytes; the empty-slot markers do not count.
    for (std::uint8_t v : slot) sum = std::uint8_t(sum + v);
    walk(r, pos + slot.size(), Body, unit + 1, sum, run);
}

void walk(AnswerRead& r, std::size_t pos, Phase phase, int unit, std::uint8_t sum, int run) {
    if (r.found > 1 || r.overrun) return;
    if (++r.steps > MaxReadSteps) {
        r.overrun = true;
        return;
    }
    const std::vector<std::uint8_t>& b = r.bytes;
    if (phase == Done) {
        const int tail = reportsonly(b, pos);
        if (tail == 0) r.hungry = r.started = true;
        if (tail < 1) return;
        ++r.complete;
        if (r.found == 0) {
            r.first = r.work;
            r.found = 1;
        } else if (!(r.work == r.first)) {
            r.found = 2;
        }
        return;
    }
    const std::uint64_t key = (std::uint64_t(pos) << 32) | (std::uint64_t(run) << 24) | (std::uint64_t(phase) << 16) |
                              (std::uint64_t(unit) << 8) | sum;
    if (r.dead.count(key)) return;
    if (const auto g = r.good.find(key); g != r.good.end()) {
        if (g->second != prefixof(r, phase, unit)) r.found = 2;
        return;
    }
    // Dead means no complete reading below, not merely no new one: another way here may
    // carry another answer before it.
    const long before = r.complete;
    if (pos < b.size() && b[pos] == 0xFF) {
        std::size_t q = pos;
        while (q < b.size() && b[q] == 0xFF) ++q;
        // Among the event memory's empty slots (0xFF too) a report is known by the run
        // the interface begins each message with, the one before the answer's status:
        // a report of any run there could be read with more or fewer empty slots.
        const bool fits = phase != Body || r.shape != Shape::Events || int(q - pos) == run;
        if (q + 5 >= b.size()) r.hungry = true;
        else if (fits && reportat(b, q)) walk(r, q + 6, phase, unit, sum, phase == Body ? run : 0);
    }
    answerpart(r, pos, phase, unit, sum, run);
    if (r.complete == before) r.dead.insert(key);
    else r.good[key] = prefixof(r, phase, unit);
}

// How long a found answer waits for the reports right behind it to end.
constexpr int AnswerTailMs = 1000;

// Reads the answer of the command sent at sentMs, reports set aside. Its status must
// begin within the status bound of the command, each later byte within ByteWaitMs of
// the one before; the line must then be quiet for ReportGapMs, and until settleMs after
// the command. False with linkstatus -1: silence (linkanswerbytes the bytes that came)
// or, with linkgarbled, an answer that did not check.
bool readanswer(Shape shape, std::int64_t sentMs, int settleMs, Reading& out) {
    linkanswerbytes = 0;
    if (!settleprevious()) return false;
    const std::int64_t statusDeadline = sentMs + std::int64_t(AckPolls) * AckPollMs;
    std::vector<std::uint8_t> bytes;
    std::int64_t lastByte = platform::monotonic_ms();
    std::int64_t tailEnd = -1;
    int foundLast = 0;
    Reading last;
    for (;;) {
        bool came = false;
        while (serrxcount() > 0 && bytes.size() < MaxAnswerBytes) {
            bytes.push_back(std::uint8_t(serget()));
            came = true;
        }
        if (serrxcount() > 0) {
            garbled();
            return false;
        }
        const std::int64_t now = platform::monotonic_ms();
        if (came) lastByte = now;
        AnswerRead r{bytes, shape};
        walk(r, 0, Before, 0, 0, 0);
        if (r.overrun) {
            garbled();
            return false;
        }
        if (r.found > 0) {
            foundLast = r.found;
            last = r.first;
            if (tailEnd < 0) tailEnd = now + AnswerTailMs;
        }
        const bool tailOver = tailEnd >= 0 && now >= tailEnd;
        if (r.found > 0 || (tailOver && foundLast > 0)) {
            const std::int64_t quietUntil = std::max(now + ReportGapMs, sentMs + settleMs);
            const int wait = int(std::min(quietUntil, std::max(tailEnd, now)) - now);
            if (!tailOver && peekbyte(wait) >= 0) continue;
            if (foundLast > 1) {
                garbled();
                return false;
            }
            linkstatus = last.status;
            out = last;
            return true;
        }
        if (!r.hungry) {
            garbled();
            return false;
        }
        // Before the answer has begun its status has the command's bound; an answer
        // begun, or a report, must go on within ByteWaitMs a byte.
        const bool awaitingStatus = r.answerHungry && !r.started;
        const std::int64_t deadline = awaitingStatus ? statusDeadline : lastByte + ByteWaitMs;
        if (now >= deadline || sergone() || !serialport.isOpen) {
            // Only the tail of something that is no answer waited for: it did not check.
            if (!r.answerHungry) {
                garbled();
                return false;
            }
            linkstatus = -1;
            linkanswerbytes = std::int16_t(bytes.size());
            return false;
        }
        serwaitrx(int(std::min<std::int64_t>(deadline - now, AckPollMs)));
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

void cpdirect(std::uint8_t function, std::uint8_t level, char house, std::uint8_t units9to16, std::uint8_t units1to8) {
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

void cpputevent(std::int16_t slot, std::uint8_t daybyte, std::int16_t hour, std::int16_t minute, std::uint8_t function,
                std::uint8_t level, std::uint8_t mode, char house, std::uint8_t units9to16, std::uint8_t units1to8) {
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
        const std::int64_t sent = platform::monotonic_ms();
        cpcommand(0x04);
        // A report that began just before the command had left the line has the very
        // shape of a clock answer: the line must stay quiet until the real answer
        // would have begun, so that two such are seen and neither is believed.
        Reading got;
        if (!readanswer(Shape::Clock, sent, ClockSettleMs, got)) return false;
        minute = got.clock[0];
        hour = got.clock[1];
        day = dayindex(got.clock[2]);
        base = houseletter(got.clock[3]);
        return true;
    });
}

void cpgetevents() {
    readtwice(AnswerFlushMs, [] {
        const std::int64_t sent = platform::monotonic_ms();
        cpcommand(0x05);
        Reading got;
        if (!readanswer(Shape::Events, sent, 0, got)) return false;
        EventImage = got.image;
        return true;
    });
}

void cpreport(std::uint8_t& function, char& house, char& base, std::uint8_t& units9to16, std::uint8_t& units1to8) {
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

std::string_view linkerrortext(std::string_view usual) { return serlasterror() == EBUSY ? PortInUse : usual; }
