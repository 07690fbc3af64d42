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

namespace {

LinkPointerHook pointerHook = nullptr;

// A multi-part answer stops at its first missing byte; the caller's outputs keep
// whatever they held from that byte on.
bool failed() { return linkstatus == -1; }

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

void setlinkpointerhook(LinkPointerHook hook) { pointerHook = hook; }

void linkopen() {
    if (pointerHook) pointerHook(false);
    if (serialport.isOpen) serclose();
    linkstatus = seropen(linkPort, linkIrq, 600, 'N', '8', '1');
    // An answer that came after its time-out (a late report) would otherwise be read as
    // this exchange's status byte; nothing received before the exchange is an answer.
    if (linkstatus == 0) serrxdiscard();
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
    linkstatus = -1;
    // The status byte has 40 waits of 250 ms in all, however many 0xFF bytes come first.
    // A wait here ends as soon as a byte arrives, so the bound is kept as waiting time:
    // counting each early wake-up as a whole wait would let a slow run of padding use
    // the waits up long before the ten seconds have passed.
    const std::int64_t deadline = platform::monotonic_ms() + std::int64_t(AckPolls) * AckPollMs;
    for (;;) {
        if (serrxcount() > 0) {
            std::int16_t b = serget();
            if (b != 0xFF) {
                linkstatus = b;
                return;
            }
            continue;
        }
        const std::int64_t left = deadline - platform::monotonic_ms();
        if (left <= 0) return;
        // A device that has gone will never answer; say so now rather than in 10 s.
        if (sergone() || !serialport.isOpen) return;
        serwaitrx(int(std::min<std::int64_t>(left, AckPollMs)));
    }
}

std::uint8_t cpbyte() {
    if (serrxcount() == 0 && !serwaitrx(ByteWaitMs)) {
        linkstatus = -1;
        return 0;
    }
    return std::uint8_t(serget());
}

namespace {

// Sync run and command byte; the checksum counts from here on.
void cpcommand(std::uint8_t command) {
    cpsync();
    cpsend(command);
    cpsum = 0;
}

void cpchecksum() { cpsend(std::uint8_t(cpsum & 0xFF)); }

}  // namespace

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
    cpcommand(0x04);
    cpwaitack();
    if (failed()) return;
    std::uint8_t b = cpbyte();
    if (failed()) return;
    minute = b;
    b = cpbyte();
    if (failed()) return;
    hour = b;
    b = cpbyte();
    if (failed()) return;
    day = dayindex(b);
    b = cpbyte();
    if (failed()) return;
    base = houseletter(b);
    cpbyte();
}

void cpgetevents() {
    cpcommand(0x05);
    cpwaitack();
    if (failed()) return;
    for (EventSlot& slot : EventImage) {
        slot.fill(0);
        std::uint8_t first = cpbyte();
        if (failed()) return;
        if (first == 0xFF) continue;
        slot[0] = first;
        for (std::size_t i = 1; i < slot.size(); ++i) {
            std::uint8_t b = cpbyte();
            if (failed()) return;
            slot[i] = b;
        }
    }
    cpbyte();
}

void cpreport(std::uint8_t& function, char& house, char& base, std::uint8_t& units9to16,
              std::uint8_t& units1to8) {
    cpwaitack();
    if (failed()) return;
    std::uint8_t b = cpbyte();
    if (failed()) return;
    function = b & 0x0F;
    house = houseletter(b & 0xF0);
    b = cpbyte();
    if (failed()) return;
    units9to16 = b;
    b = cpbyte();
    if (failed()) return;
    units1to8 = b;
    b = cpbyte();
    if (failed()) return;
    base = houseletter(b & 0xF0);
    cpbyte();
}
