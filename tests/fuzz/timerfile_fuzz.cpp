// libFuzzer target: any bytes as a timer file. The loader must keep the tables
// consistent, and whatever it accepts must save and reload unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/messages.h"
#include "core/records.h"
#include "core/timerfile.h"

namespace {

// Replaces the core's message output so that bad input only changes state and never draws
// anything.
void quiet(std::string_view, ColourRole) {}

void check(bool ok) {
    if (!ok) std::abort();
}

// After any load, including a rejected one, both tables must hold between 0 and maxRows rows.
// Every unit row must start with 'u', every event row with 'e' and the format tag, and each
// event's unit link must be -1 or an existing unit index.
void check_tables() {
    check(unit_cursor.count >= 0 && unit_cursor.count <= maxRows);
    check(event_cursor.count >= 0 && event_cursor.count <= maxRows);
    for (int i = 0; i < unit_cursor.count; ++i) check(unit_table[i][0] == 'u');
    for (int i = 0; i < event_cursor.count; ++i) {
        check(event_table[i][0] == 'e');
        check(field(event_table[i], eventf::tag) == formatTag);
        check(event_unit_link[i] >= -1 && event_unit_link[i] < unit_cursor.count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    core_showmsg = quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Trailing bytes that do not fill a whole record are dropped, so the loader only ever sees a
    // multiple of recordSize bytes.
    const TimerLoad result = load_timer_records(bytes.substr(0, size - size % recordSize));
    check_tables();
    if (result == TimerLoad::loaded || result == TimerLoad::converted) {
        const std::string saved = timer_file_bytes();
        // What was saved must reload as loaded, not converted, unless nothing was saved, and
        // saving again must give the same bytes.
        check(load_timer_records(saved) == TimerLoad::loaded || saved.empty());
        check(timer_file_bytes() == saved);
    }
    return 0;
}
