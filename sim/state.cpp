/*
 * Saves and restores a device's base code, clock and used event slots as a small text file. save
 * reads the clock at now_ms and stamps it with the caller's epoch seconds. load parses into a
 * scratch Device and copies the result into d only after the whole file has parsed, so a bad file
 * leaves d as it was.
 */
#include <cstdio>
#include <fstream>
#include <sstream>

#include "sim/device.h"

namespace cp290sim {

// Format: "CP290SIM 1", "base HH", "clock DD HOUR MINUTE EPOCH", then "slot N" and eight
// hex bytes for every slot in use. The clock runs on while the simulator is stopped.
bool save_state(const Device& d, const std::string& path, std::int64_t now_ms, std::int64_t epoch_s) {
    std::ostringstream s;
    Device::ClockReading c = d.clock(now_ms);
    s << "CP290SIM 1\n";
    // Numbers are plain hex with no leading zeros: base 0x60 is written "base 60".
    s << "base " << std::hex << int(d.base()) << std::dec << "\n";
    s << "clock " << std::hex << int(c.daybyte) << std::dec << " " << c.hour << " " << c.minute << " " << epoch_s
      << "\n";
    for (std::size_t i = 0; i < d.slots().size(); ++i) {
        const Device::Slot& slot = d.slots()[i];
        // Only slots in use are written. load sets all 128 slots from its scratch device, so a
        // slot missing from the file takes what a new Device holds.
        if (slot[0] == 0xFF) continue;
        s << "slot " << i << std::hex;
        for (std::uint8_t b : slot) s << " " << int(b);
        s << std::dec << "\n";
    }
    // Writing beside the target and renaming means a reader sees either the old file or the whole
    // new one. On failure the target is untouched.
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f << s.str();
        f.flush();
        if (!f) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool load_state(Device& d, const std::string& path, std::int64_t now_ms, std::int64_t epoch_s) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::string line;
    if (!std::getline(f, line) || line != "CP290SIM 1") return false;
    // The clock ran on in real time while the simulator was stopped; nothing fired.
    Options plain = d.options();
    plain.clockRate = 1;
    plain.fire = false;
    Device fresh(plain);
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "base") {
            int b = 0;
            if (!(in >> std::hex >> b) || b < 0 || b > 255) return false;
            fresh.set_base_code(std::uint8_t(b));
        } else if (key == "clock") {
            int day = 0, hour = 0, minute = 0;
            long long saved = 0;
            // The day byte is hex and the hour and minute are decimal, as save writes them.
            if (!(in >> std::hex >> day >> std::dec >> hour >> minute >> saved)) return false;
            if (day < 0 || day > 255 || hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
            // Setting the clock as of a moment `away` seconds ago makes it read later now: saved
            // 10:00 at epoch 1000 and loaded at 1300 reads 10:05. A saved epoch in the future
            // counts as no time away.
            std::int64_t away = epoch_s > saved ? epoch_s - saved : 0;
            fresh.set_clock(std::uint8_t(day), hour, minute, now_ms - away * 1000);
        } else if (key == "slot") {
            int n = -1;
            if (!(in >> n) || n < 0 || n > 127) return false;
            Device::Slot slot;
            for (std::uint8_t& b : slot) {
                int v = 0;
                if (!(in >> std::hex >> v) || v < 0 || v > 255) return false;
                b = std::uint8_t(v);
            }
            fresh.set_slot(n, slot);
        } else if (!key.empty()) {
            // An unknown key rejects the file; a blank line yields an empty key and is skipped.
            return false;
        }
    }
    d.set_base_code(fresh.base());
    Device::ClockReading c = fresh.clock(now_ms);
    // Only the hour and minute carry over, so the seconds restart at 0 and d's own clock rate
    // applies from here.
    d.set_clock(c.daybyte, c.hour, c.minute, now_ms);
    for (int i = 0; i < 128; ++i) d.set_slot(i, fresh.slots()[std::size_t(i)]);
    return true;
}

}  // namespace cp290sim
