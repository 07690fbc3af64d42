// A serial device as the CP290 driver needs it: opened raw and exclusive, read and
// written without blocking, waited on with a time limit, and able to say it has gone.
// The real one is a tty (a serial port, a USB adapter, a pty); tests install their own.
#ifndef VANTOREL_PLATFORM_SERIAL_PORT_H
#define VANTOREL_PLATFORM_SERIAL_PORT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct SerialSettings {
    int baud = 600;       // 110 .. 9600
    char parity = 'N';    // 'E', 'N', 'O'
    char databits = '8';  // '7', '8'
    char stopbits = '1';  // '1', '2'
};

enum class SerialWait {
    Ready,    // input waiting, or room for output when that was asked for
    Timeout,  // the whole time passed
    Gone,     // hang-up, error, or the device vanished
};

// Modem-status bits as the PC's BIOS reports them.
inline constexpr int ModemRing = 0x40;
inline constexpr int ModemCarrier = 0x80;

class SerialDevice {
  public:
    virtual ~SerialDevice() = default;
    // Bytes read (> 0), 0 when nothing is waiting, -1 when the device is gone. Never blocks.
    virtual int read_some(std::uint8_t* buf, int size) = 0;
    // Bytes accepted (0 when the line has no room now), -1 when gone. Never blocks.
    virtual int write_some(const std::uint8_t* buf, int size) = 0;
    // Blocks until input is waiting (or, with want_write, output has room) or timeout_ms
    // has passed. Timeout means the whole time passed: callers count on it.
    virtual SerialWait wait(bool want_write, int timeout_ms) = 0;
    // Bytes handed over but not yet on the line (0 when unknown).
    virtual int output_pending() = 0;
    virtual void discard_output() = 0;
    // ModemRing / ModemCarrier bits, or -1 where the device has no modem lines.
    virtual int modem_lines() = 0;
    // Raises DTR and RTS. The opener leaves them down, so that ring indicator and carrier
    // detect can be read first; a device without modem lines has nothing to do. 0, or
    // an errno value when the lines cannot be raised.
    virtual int raise_control_lines() { return 0; }
    virtual bool gone() const = 0;
};

// The error of an open refused because the device is the terminal the program runs on
// (its controlling terminal, or its standard input, output or error); no errno has it.
inline constexpr int serialOwnTerminal = 0x10000;

// Opens a tty: raw, the given line settings, non-blocking, exclusive (TIOCEXCL and
// flock), stale input discarded; DTR and RTS are left for raise_control_lines. On
// failure returns nullptr and an errno value in error (EBUSY when another program
// holds the port), or serialOwnTerminal. The settings and modem lines found are put
// back when the device is let go, when an open fails half-way, at exit, and before a
// signal ends the process where nobody else handles it.
std::unique_ptr<SerialDevice> open_serial_tty(const std::string& path, const SerialSettings& settings, int& error);
// Whether path names the terminal the program runs on (without opening it): refused by
// open_serial_tty, and worth saying before the screen is taken.
bool is_own_terminal(const std::string& path);
// Puts every open tty back as it was found, leaving it open: for an end by a signal that
// the program handles itself. Safe inside a signal handler.
void release_serial_devices();
// What went wrong with an open, for a message: the errno's text, or the refusal of the
// program's own terminal.
std::string serial_error_text(int error);

// How the driver opens devices; tests replace it (an empty function restores the tty).
using SerialOpener = std::function<std::unique_ptr<SerialDevice>(const std::string&, const SerialSettings&, int&)>;
void use_serial_opener(SerialOpener opener);
std::unique_ptr<SerialDevice> open_serial(const std::string& path, const SerialSettings& settings, int& error);

}  // namespace platform

#endif
