#include "cp290/serial.h"

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/serial_port.h"

SerialPort serialport;

namespace {

constexpr int RingMask = SerRingSize - 1;

struct PortEntry {
    char digit;
    std::int16_t irq;
};
constexpr std::array<PortEntry, 4> PortTable = {{{'1', 4}, {'2', 3}, {'3', 4}, {'4', 3}}};

struct BaudEntry {
    int baud;
    std::uint8_t code;
};
constexpr std::array<BaudEntry, 8> BaudTable = {
    {{110, 0x00}, {150, 0x20}, {300, 0x40}, {600, 0x60}, {1200, 0x80}, {2400, 0xA0}, {4800, 0xC0}, {9600, 0xE0}}};

std::string deviceOverride;
int lastError = 0;

bool usable() { return serialport.isOpen && serialport.device && !serialport.gone; }

void markgone() { serialport.gone = 1; }

// Writes to the device until it takes no more: the XOFF first, then the ring.
void transmit() {
    SerialPort& s = serialport;
    if (!usable()) return;
    if (s.pendingControl) {
        std::uint8_t b = std::uint8_t(s.pendingControl);
        int n = s.device->write_some(&b, 1);
        if (n < 0) return markgone();
        if (n == 0) {
            s.txIdle = 0;
            return;
        }
        s.pendingControl = 0;
    }
    while (s.txCount > 0) {
        int chunk = std::min<int>(s.txCount, SerRingSize - s.txTail);
        int n = s.device->write_some(&s.txRing[s.txTail], chunk);
        if (n < 0) return markgone();
        s.txTail = std::int16_t((s.txTail + n) & RingMask);
        s.txCount = std::int16_t(s.txCount - n);
        if (n < chunk) break;
    }
    s.txIdle = (s.txCount == 0) ? 1 : 0;
}

void received(std::uint8_t b) {
    SerialPort& s = serialport;
    if (s.rxCount == SerRingSize) return;  // overflow: the byte is lost
    s.rxRing[s.rxHead] = b;
    s.rxHead = std::int16_t((s.rxHead + 1) & RingMask);
    ++s.rxCount;
    if (s.rxCount == SerXoffLevel && !s.xoffSent) {
        // XOFF jumps the queue: straight out when nothing is waiting, else next in line.
        s.pendingControl = SerXoff;
        s.xoffSent = 1;
        if (s.txIdle) transmit();
    }
}

// Absorbs what the device holds, at most a few rings' worth per call so that a peer
// that never stops talking cannot keep the caller here.
void receive() {
    SerialPort& s = serialport;
    std::array<std::uint8_t, 256> buf;
    for (int taken = 0; usable() && taken < 4 * SerRingSize;) {
        int n = s.device->read_some(buf.data(), int(buf.size()));
        if (n < 0) return markgone();
        if (n == 0) return;
        for (int i = 0; i < n; ++i) received(buf[i]);
        taken += n;
    }
}

bool txbusy() { return serialport.txCount > 0 || serialport.pendingControl != 0; }

// Bytes still to leave the line: ours and the device's.
int txoutstanding() {
    int n = serialport.txCount + (serialport.pendingControl ? 1 : 0);
    if (usable()) n += serialport.device->output_pending();
    return n;
}

// Waits until done() holds, giving up when the line has taken no byte for SerTxStallMs.
// Time spent in waits that ran out is counted as well as the clock's reading, so the
// bound holds whichever clock is installed.
template <class Done>
bool txwait(Done done) {
    std::int64_t since = platform::monotonic_ms();
    std::int64_t waited = 0;
    int left = txoutstanding();
    for (;;) {
        serpump();
        if (done()) return true;
        if (!usable()) return false;
        int now_left = txoutstanding();
        if (now_left < left) {
            left = now_left;
            since = platform::monotonic_ms();
            waited = 0;
        }
        std::int64_t idle = std::max(platform::monotonic_ms() - since, waited);
        if (idle >= SerTxStallMs) return false;
        // With our own bytes queued poll() says when there is room; bytes only in the
        // device's buffer give no event, so look again after about a byte's line time.
        int step = int(SerTxStallMs - idle);
        if (!txbusy()) step = std::min(step, 20);
        platform::SerialWait w = serialport.device->wait(txbusy(), step);
        if (w == platform::SerialWait::Gone) markgone();
        if (w == platform::SerialWait::Timeout) waited += step;
    }
}

void giveup_tx() {
    SerialPort& s = serialport;
    s.txCount = 0;
    s.txTail = s.txHead;
    s.pendingControl = 0;
    s.txIdle = 1;
    if (usable()) s.device->discard_output();
}

}  // namespace

void serpump() {
    if (!usable()) return;
    transmit();
    receive();
    if (serialport.pendingControl) transmit();
}

std::int16_t seropen(char port, std::int16_t irq, int baud, char parity, char databits, char stopbits) {
    SerialPort& s = serialport;
    if (s.isOpen) return -1;
    if (irq < -1 || irq > 15) return -1;
    if (parity != 'E' && parity != 'N' && parity != 'O') return -1;
    if (databits != '7' && databits != '8') return -1;
    if (stopbits != '1' && stopbits != '2') return -1;
    auto b = std::find_if(BaudTable.begin(), BaudTable.end(), [&](const BaudEntry& e) { return e.baud == baud; });
    if (b == BaudTable.end()) return -1;
    auto p = std::find_if(PortTable.begin(), PortTable.end(), [&](const PortEntry& e) { return e.digit == port; });
    if (p == PortTable.end()) return -1;

    s.lineSettings = std::uint8_t(b->code |
                                  (parity == 'E'   ? 0x18
                                   : parity == 'O' ? 0x08
                                                   : 0x00) |
                                  (stopbits == '2' ? 0x04 : 0x00) | (databits == '7' ? 0x02 : 0x03));
    s.irqLine = irq >= 0 ? irq : p->irq;
    s.vectorNumber = std::int16_t(s.irqLine < 8 ? s.irqLine + 8 : s.irqLine + 0x68);
    s.irqMaskBit = std::uint16_t(1u << s.irqLine);
    s.irqUnmask = std::uint16_t(~s.irqMaskBit);

    platform::SerialSettings settings{baud, parity, databits, stopbits};
    int error = 0;
    std::unique_ptr<platform::SerialDevice> dev = platform::open_serial(serdevicepath(port), settings, error);
    if (!dev) {
        lastError = error;
        return -1;
    }
    // The PC refused a port whose ring indicator or carrier detect was up, looking
    // before it raised DTR and RTS: a cable that loops DTR back to DCD must not count.
    int lines = dev->modem_lines();
    if (lines > 0 && (lines & (platform::ModemRing | platform::ModemCarrier))) {
        lastError = EBUSY;
        return -1;
    }
    if (int e = dev->raise_control_lines()) {
        lastError = e;
        return -1;
    }
    lastError = 0;
    s.device = std::move(dev);
    s.gone = 0;
    s.isOpen = 1;
    return 0;
}

void serclose() {
    SerialPort& s = serialport;
    if (!s.isOpen) return;
    if (usable() && !txwait([] { return txoutstanding() == 0; })) giveup_tx();
    if (s.gone) giveup_tx();
    s.device.reset();  // drops DTR and RTS
    s.isOpen = 0;
}

std::int16_t serget() {
    SerialPort& s = serialport;
    serpump();
    if (s.rxCount == 0) return -1;
    std::uint8_t b = s.rxRing[s.rxTail];
    s.rxTail = std::int16_t((s.rxTail + 1) & RingMask);
    --s.rxCount;
    if (s.rxCount == SerXonLevel && s.xoffSent) {
        serput(SerXon);
        s.xoffSent = 0;
    }
    return b;
}

std::int16_t serput(std::uint8_t byte) {
    SerialPort& s = serialport;
    if (!usable()) return -1;
    if (s.txCount == SerRingSize && !txwait([] { return serialport.txCount < SerRingSize; })) {
        giveup_tx();
        markgone();
        return -1;
    }
    if (!usable()) return -1;
    s.txRing[s.txHead] = byte;
    s.txHead = std::int16_t((s.txHead + 1) & RingMask);
    ++s.txCount;
    // Straight out when the device has room; otherwise the byte waits its turn (always
    // behind an XOFF) for the next pump.
    transmit();
    return 0;
}

std::int16_t serrxcount() {
    serpump();
    return serialport.rxCount;
}

std::int16_t serpeek() {
    serpump();
    return serialport.rxCount > 0 ? serialport.rxRing[serialport.rxTail] : -1;
}

bool serwaitrx(int ms) {
    std::int64_t start = platform::monotonic_ms();
    for (;;) {
        serpump();
        if (serialport.rxCount > 0) return true;
        if (!usable()) return false;
        std::int64_t left = ms - (platform::monotonic_ms() - start);
        if (left <= 0) return false;
        platform::SerialWait w = serialport.device->wait(txbusy(), int(left));
        if (w == platform::SerialWait::Gone) markgone();
        if (w != platform::SerialWait::Ready) {
            serpump();
            return serialport.rxCount > 0;
        }
    }
}

std::int16_t sergone() { return std::int16_t(serialport.isOpen && serialport.gone ? 1 : 0); }

void serrxdiscard() {
    SerialPort& s = serialport;
    serpump();  // what the device already holds goes too
    s.rxCount = 0;
    s.rxTail = s.rxHead;
    if (s.xoffSent) {
        serput(SerXon);
        s.xoffSent = 0;
    }
}

void setserdevice(std::string_view path) { deviceOverride = std::string(path); }

std::string serdevicepath(char port) {
    if (!deviceOverride.empty()) return deviceOverride;
    return "/dev/ttyS" + std::string(1, char('0' + (port - '1')));
}

int serlasterror() { return lastError; }

void serreset() {
    serialport.device.reset();
    SerialPort& s = serialport;
    s.isOpen = 0;
    s.rxHead = s.rxTail = s.rxCount = 0;
    s.txHead = s.txTail = s.txCount = 0;
    s.txIdle = 1;
    s.xoffSent = 0;
    s.pendingControl = 0;
    s.gone = 0;
    lastError = 0;
}
