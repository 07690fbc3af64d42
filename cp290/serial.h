// The serial port driver the CP290 layer talks through: one port open at a time, two
// 4096-byte rings, one-sided XON/XOFF towards the peer, a non-blocking serget and a
// serput that waits only when the transmit ring is full.
//
// The PC driver filled and drained its rings from an interrupt handler. Here serpump()
// plays that handler: it moves bytes between the device and the rings and takes the
// same flow-control decisions. serget, serput and serrxcount run it, and so does every
// wait, which blocks in poll() with a deadline and never spins.
//
// Ports: '1'..'4' are /dev/ttyS0../dev/ttyS3 unless setserdevice() named another device
// (--device=PATH); the interrupt line is checked and kept but has no effect on Linux.
//
// A device that vanishes (hang-up, I/O error, end of file) leaves the driver "gone":
// nothing more is read or written, waits end at once, and serclose just lets it go.
#ifndef VANTOREL_CP290_SERIAL_H
#define VANTOREL_CP290_SERIAL_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class SerialDevice;
}

inline constexpr int SerRingSize = 4096;
inline constexpr int SerXoffLevel = 3072;  // XOFF when this many received bytes are held
inline constexpr int SerXonLevel = 1024;   // XON when reading brings the count down to this
inline constexpr std::uint8_t SerXoff = 0x13;
inline constexpr std::uint8_t SerXon = 0x11;

// The bound of the two transmit waits (serput on a full ring, serclose draining): the
// wait gives up once the line has taken no byte for this long. At 600 baud a byte
// leaves every 17 ms, so two seconds without one means the line is dead; a slow but
// moving line keeps resetting the bound and is never cut short.
inline constexpr int SerTxStallMs = 2000;

struct SerialPort {
    std::int16_t isOpen = 0;
    std::int16_t irqLine = 0;
    std::int16_t vectorNumber = 0;
    std::uint16_t irqMaskBit = 0;
    std::uint16_t irqUnmask = 0;
    std::uint8_t lineSettings = 0;  // the BIOS line-settings byte (0x63 for 600 8N1)
    std::array<std::uint8_t, SerRingSize> rxRing{};
    std::int16_t rxHead = 0;
    std::int16_t rxTail = 0;
    std::int16_t rxCount = 0;
    std::array<std::uint8_t, SerRingSize> txRing{};
    std::int16_t txHead = 0;
    std::int16_t txTail = 0;
    std::int16_t txCount = 0;
    // 1 when everything queued has been handed to the device, so a new byte goes
    // straight out instead of waiting its turn in txRing.
    std::int16_t txIdle = 1;
    std::int16_t xoffSent = 0;
    std::int16_t pendingControl = 0;  // XOFF waiting to go ahead of txRing; 0 = none
    std::int16_t gone = 0;            // the open device vanished or its line stalled
    std::unique_ptr<platform::SerialDevice> device;
};

// The driver's one state. Tests may read it; only the functions below change it.
extern SerialPort serialport;

// Opens '1'..'4' with irq -1 (default line) or 0..15, baud 110..9600, parity 'E' 'N'
// 'O', databits '7' '8', stopbits '1' '2'. 0 on success, -1 on any refusal: already
// open, a bad argument (nothing touched), the device cannot be opened, or it reports
// ring indicator or carrier detect before DTR and RTS are raised (a cable that loops
// DTR back to DCD is no refusal). Rings and flow-control state survive from before.
std::int16_t seropen(char port, std::int16_t irq, int baud, char parity, char databits, char stopbits);
// Waits (bounded by SerTxStallMs without progress) until everything queued has left
// the line, drops DTR and RTS and lets the device go. Discards the transmit queue
// when it gives up. Unread received bytes stay in rxRing.
void serclose();
// Next received byte 0..255, or -1 at once when none is held. Sends XON (through
// serput) when the count falls to exactly 1024 after an XOFF.
std::int16_t serget();
// Queues one byte (straight out when the transmitter is idle). Waits only when txRing
// is full. 0, or -1 when the port is closed or gone, or the line stalled (the byte is
// dropped, the queue discarded and the port marked gone).
std::int16_t serput(std::uint8_t byte);
std::int16_t serrxcount();
// The next received byte without taking it, or -1 when none is held.
std::int16_t serpeek();

// The interrupt handler's work, done now: hand queued bytes to the device (XOFF first),
// take in what arrived (dropping it beyond 4096, sending XOFF at exactly 3072).
void serpump();
// Waits at most ms for a received byte; returns at once when one is held. True when
// rxCount > 0 afterwards. Ends early when the device is gone.
bool serwaitrx(int ms);
// 1 when the open device has vanished.
std::int16_t sergone();
// Throws away every byte held in rxRing and what the device has already delivered, sending XON if an XOFF is
// outstanding (the count never passes 1024 on the way down, so serget would not).
void serrxdiscard();

// --device=PATH for this run; empty restores the COM mapping.
void setserdevice(std::string_view path);
// The device path a port digit opens: the override, or /dev/ttyS0..3.
std::string serdevicepath(char port);
// errno of the last failed open (0 after a good one), for messages.
int serlasterror();

// Resets the driver to its start-up state, closing any port (tests).
void serreset();

#endif
