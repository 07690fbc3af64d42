// Printing on Linux. "PRN", "LPT1" and a blank name mean the system print spooler (lp,
// the report on its standard input); "LPT2" means the second parallel port device,
// else the spooler; any other name is a file or device in the program directory.
#ifndef VANTOREL_PLATFORM_PRINTER_H
#define VANTOREL_PLATFORM_PRINTER_H

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The devices of the parallel ports LPT1 and LPT2 (tests point them elsewhere).
extern std::array<std::string, 2> parallel_devices;
// The spooler's program, looked up on PATH.
inline constexpr const char* spoolerProgram = "lp";

// Whether the spooler program is found on PATH.
bool spooler_available();

// The readiness check of a port name: false only for "LPT1" or "LPT2" when neither the
// spooler nor that port's device can be written to.
bool printer_ready(std::string_view name);

struct PrintTarget {
    enum Kind { spooler, device, file } kind = spooler;
    std::string path;  // the device or file; empty for the spooler
    // A device named in the program directory: only a character device or a FIFO is
    // written to, and never through a link (the name was checked when it was chosen).
    bool named = false;
};

// Where a port name prints, or nullopt when it cannot be accessed: no spooler, a name
// that would leave the program directory, a file or device that cannot be written, a
// link someone other than the user (or root) made, or a name that is neither a regular
// file nor what a printer can be: a character device or a FIFO the user (or root) put
// there, or one the user's own link points to. Nothing is opened or created.
std::optional<PrintTarget> printer_target(std::string_view name);

// Sends the bytes to the target as one job. A file is written whole or not at all (an
// old file of that name stays as it was); the spooler counts only when it read
// everything and exited with status 0. Returns 0, or an errno (EPIPE or EIO for a
// spooler that failed).
int print_bytes(const PrintTarget& target, std::string_view bytes);

}  // namespace platform

#endif
