/*
 * Rebuilds the event table from the interface's event memory. uploadevents runs the link exchange,
 * stopping before any change when linkstatus reports failure. It then turns each slot into a row
 * through slotrecord, which decodes the mode, day bits, hour, minute, function and level, house
 * and unit bits of the slot's bytes. Slots whose function a row cannot show get a blank row and
 * their numbers go into uploadskipped, while uploadheld counts every occupied slot; both are reset
 * only after a successful exchange.
 */
#include "cp290/upload.h"

#include <algorithm>

#include "core/config.h"
#include "core/messages.h"

namespace {

// Two digits, zero-filled ("07"), or with a leading zero blanked (" 7"), from the
// field's first byte.
void put2(EventRecord& r, Field f, int value, bool blankZero) {
    // Clamping keeps every field at exactly two digit characters; 7 gives " 7" with blankZero and
    // "07" without.
    value = std::clamp(value, 0, 99);
    r[f.offset] = blankZero && value < 10 ? ' ' : char('0' + value / 10);
    r[f.offset + 1u] = char('0' + value % 10);
}

}  // namespace

int uploadheld = 0;
std::vector<int> uploadskipped;

bool slotshown(const EventSlot& slot) {
    // The low nibble of byte 7 is the function code; slotrecord takes the level code from the high
    // nibble.
    const int function = slot[7] & 0x0F;
    return function == FunctionOn || function == FunctionOff || function == 4 || function == FunctionDim;
}

std::string uploadskiptext(const std::vector<int>& slots) {
    std::string t = "Not uploaded, function other than ON, OFF or DIM: slot";
    // One slot gives "...: slot 3"; two give "...: slots 3, 9", the first number after a space and
    // the rest after a comma and space.
    if (slots.size() > 1) t += 's';
    for (std::size_t i = 0; i < slots.size(); ++i) t += (i ? ", " : " ") + std::to_string(slots[i]);
    return t;
}

EventRecord slotrecord(const EventSlot& slot) {
    EventRecord r = blank_event_row();

    const int mode = slot[0] & 0x0F;
    // Mode 0 marks an empty slot, so a zeroed slot always yields the blank row.
    if (mode == 0) return r;

    // Bits and letters pair by index, Sunday on 0x40 and Monday to Saturday on 0x01 to 0x20;
    // slot[1] = 0x41 puts "SM" in the first two day columns.
    static constexpr std::array<std::uint8_t, 7> bits = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    static constexpr std::string_view letters = "SMTWRFS";
    for (std::size_t k = 0; k < bits.size(); ++k)
        if (slot[1] & bits[k]) r[eventf::days.offset + k] = letters[k];
    if (mode == ModeToday || mode == ModeTomorrow) {
        // The interface does not keep the day the event was set; the upload's day stands in.
        set_oneshot(r, today_date, mode == ModeTomorrow);
    }

    // Byte 2 is a 24-hour hour: 0 becomes 12 AM, 12 stays 12 PM, 13 becomes 1 PM, 23 becomes 11
    // PM.
    int hour = slot[2];
    set_field(r, eventf::meridiem, hour > 11 ? "PM" : "AM");
    if (hour == 0) hour = 12;
    else if (hour > 12) hour -= 12;
    put2(r, eventf::hour, hour, false);
    put2(r, eventf::minute, slot[3], false);

    const int function = slot[7] & 0x0F;
    // Code 0 gives 100, code 6 gives (15 - 6) * 100 / 15 = 60, code 14 gives 6 (" 6%"), code 15
    // gives 0.
    const int percent = levelpercent(slot[7] >> 4);
    if (function == FunctionOn) {
        set_field(r, eventf::level, "ON");
    } else if (function == FunctionOff) {
        set_field(r, eventf::level, "OFF");
    } else if (function == 4 || function == FunctionDim) {
        // 100 needs three characters, more than put2 writes, so it goes in as text and gets no
        // '%'.
        if (percent == 100) {
            set_field(r, eventf::level, "100");
        } else {
            put2(r, eventf::level, percent, true);
            r[eventf::levelTail.offset] = '%';
        }
    }

    set_field(r, eventf::mode, mode == ModeRandom ? "Random" : "Normal");
    r[eventf::house.offset] = houseletter(slot[6]);
    // Units 1 to 8 come from byte 4 and 9 to 16 from byte 5; unit n is marked 'Y' in column n - 1
    // of the units field.
    for (int n = 1; n <= 16; ++n) {
        const std::uint8_t byte = n <= 8 ? slot[4] : slot[5];
        if (byte & unitbit(n)) r[std::size_t(eventf::units.offset + n - 1)] = 'Y';
    }
    return r;
}

bool uploadevents() {
    // Dated slots take today's date: the day it really is, also past midnight.
    set_today();
    // The exchange runs cpgetevents only when linktestpause() returns false; in both cases
    // linkstatus alone decides whether anything below runs.
    if (!linktestpause()) linkexchange([] { cpgetevents(); });
    if (linkstatus < 0) return false;

    // count ends one past the highest used and shown slot, so empty slots below it still count:
    // slots 0 and 5 used gives 6. Skipped slots never raise it.
    int count = 0;
    uploadheld = 0;
    uploadskipped.clear();
    // With any other transfer_mode no row is written here and count stays 0.
    if (transfer_mode == 0) {
        for (std::size_t s = 0; s < EventImage.size(); ++s) {
            const EventSlot& slot = EventImage[s];
            const bool used = (slot[0] & 0x0F) != 0;
            if (used) ++uploadheld;
            // A row that showed another function as blank would be downloaded as
            // something else; the slot is named instead.
            if (used && !slotshown(slot)) {
                uploadskipped.push_back(int(s));
                // An all-zero slot has mode 0, so this writes the blank row.
                event_table[s] = slotrecord(EventSlot{});
                continue;
            }
            event_table[s] = slotrecord(slot);
            if (used) count = int(s) + 1;
        }
    }
    event_cursor.count = std::int16_t(count);
    // Only the low byte of the count is stored.
    config.set(cfg::lastEventCount, std::uint8_t(count & 0xFF));
    relink_events();
    file_changed = 1;
    redraw = 1;
    if (!uploadskipped.empty()) core_showmsg(uploadskiptext(uploadskipped), roleErrors);
    return true;
}
