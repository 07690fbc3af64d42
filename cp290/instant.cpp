/*
 * Sends instant ON, OFF and DIM commands. markedunits turns one house's marked unit rows into the
 * two unit bytes. dimlevel turns typed level text into a level code. sendinstant sends one direct
 * command with those values and reads reports until its own appears.
 */
#include "cp290/instant.h"

#include <algorithm>

#include "core/records.h"
#include "cp290/link.h"

HouseUnits markedunits(char house) {
    HouseUnits u;
    const int count = std::clamp<int>(unit_cursor.count, 0, maxRows);
    for (int i = 0; i < count; ++i) {
        const UnitRecord& r = unit_table[std::size_t(i)];
        // Only marked rows of the requested house count; unit numbers outside 1..16 add no bit.
        if (!unit_marks[std::size_t(i)] || r[unitf::house.offset] != house) continue;
        const int n = unit_number(r);
        if (n >= 1 && n <= 8) u.units1to8 |= unitbit(n);
        else if (n >= 9 && n <= 16) u.units9to16 |= unitbit(n);
    }
    return u;
}

bool dimlevel(std::string_view text, std::uint8_t& levelCode) {
    const int level = levelvalue(text);
    if (level < 0) return false;
    levelCode = levelcode(level);
    return true;
}

namespace {

// Whether a report tells of the command just sent.
bool reportof(std::uint8_t function, char house, const HouseUnits& units, std::uint8_t gotFunction, char gotHouse,
              std::uint8_t got9to16, std::uint8_t got1to8) {
    // The level is not compared, so a DIM report matches at any level code.
    return gotFunction == function && gotHouse == house && got9to16 == units.units9to16 && got1to8 == units.units1to8;
}

}  // namespace

bool sendinstant(std::uint8_t function, std::uint8_t level, char house, const HouseUnits& units, bool* reported) {
    if (reported) *reported = false;
    if (linktestpause()) return true;
    linkexchange([&] {
        cpdirect(function, level, house, units.units9to16, units.units1to8);
        // A failed direct command leaves here before any report is read, so linkstatus stays
        // negative and sendinstant returns false.
        if (linkstatus < 0) return;
        // The report only confirms the command; it does not steer what the remaining
        // houses are sent.
        for (int tries = 0; tries < 2; ++tries) {
            std::uint8_t reportFunction = 0, report9to16 = 0, report1to8 = 0;
            char reportHouse = ' ', reportBase = ' ';
            cpreport(reportFunction, reportHouse, reportBase, report9to16, report1to8);
            if (linkstatus < 0) break;
            if (reportof(function, house, units, reportFunction, reportHouse, report9to16, report1to8)) {
                if (reported) *reported = true;
                break;
            }
        }
        if (linkstatus < 0) linkstatus = 1;  // a missing report is not a failure
    });
    return linkstatus >= 0;
}
