/*
 * Parses and formats the 12-hour clock text and sends the clock and base-house steps to the
 * interface. Each link step first calls linktestpause, which in test transfer mode stands in for
 * the exchange with a pause and linkstatus 0. Otherwise the step runs inside linkexchange, and the
 * outcome is read from linkstatus afterwards. sendbase also records in config that the interface
 * now holds no events.
 */
#include "cp290/clockset.h"

#include <algorithm>

#include "calendar/sun.h"
#include "core/config.h"
#include "core/records.h"
#include "cp290/download.h"
#include "cp290/link.h"
#include "platform/clock.h"

namespace {

// Reads exactly t[0] and t[1], so the caller must supply at least two characters; parseclocktext
// checks the whole length before its first call.
bool digits2(std::string_view t, int& value) {
    if (t[0] < '0' || t[0] > '9' || t[1] < '0' || t[1] > '9') return false;
    value = (t[0] - '0') * 10 + (t[1] - '0');
    return true;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

// Example: "12:30 am" gives hour 0, minute 30, and "01:05 PM" gives 13:05; characters past the
// eighth are ignored.
bool parseclocktext(std::string_view text, int& hour, int& minute) {
    if (text.size() < 8) return false;
    int h = 0, m = 0;
    if (!digits2(text.substr(0, 2), h) || h < 1 || h > 12) return false;
    if (text[2] != ':') return false;
    if (!digits2(text.substr(3, 2), m) || m > 59) return false;
    if (text[5] != ' ') return false;
    const char meridiem = upper(text[6]);
    if ((meridiem != 'A' && meridiem != 'P') || upper(text[7]) != 'M') return false;
    if (meridiem == 'P' && h < 12) h += 12;
    if (meridiem == 'A' && h == 12) h = 0;
    hour = h;
    minute = m;
    return true;
}

// Example: hour 0 shows as "12 AM" and hour 13 as "01 PM"; the clamps keep each pair at two
// digits.
std::array<char, 8> clock12(int hour, int minute) {
    const bool pm = hour > 11;
    int h = hour;
    if (h == 0) h = 12;
    else if (h > 12) h -= 12;
    h = std::clamp(h, 0, 99);
    minute = std::clamp(minute, 0, 99);
    return {char('0' + h / 10),
            char('0' + h % 10),
            ':',
            char('0' + minute / 10),
            char('0' + minute % 10),
            ' ',
            pm ? 'P' : 'A',
            'M'};
}

void applyclock(char daylightSaving, int hour, int minute) {
    config.set(cfg::daylightSaving, std::uint8_t(daylightSaving));
    platform::set_time_of_day(hour, minute, 0);
    suntimes(config.location());
}

void sendclock(int day, int hour, int minute) {
    if (linktestpause()) return;
    linkexchange([&] { cpsetclock(std::int16_t(day), std::int16_t(hour), std::int16_t(minute)); });
}

bool sendbase(char letter) {
    // In test transfer mode the pause sets linkstatus to 0, so the empty-interface records below
    // are written then too.
    if (!linktestpause()) linkexchange([&] { cpsetbase(letter); });
    if (linkstatus < 0) return false;
    // A base house code empties the interface's event memory.
    config.set(cfg::lastEventCount, std::uint8_t(0));
    config.set(cfg::lastDownloadDate, today_date);
    config.set(cfg::lastSunDate, CalendarDate{});
    config.set(cfg::lastBatchMode, std::uint8_t('N'));
    config.set(lastDownloadFailed, std::uint8_t(' '));
    return true;
}

bool readinterface(InterfaceClock& c) {
    // In test transfer mode c is returned untouched and the call counts as a success.
    if (linktestpause()) return true;
    linkexchange([&] { cpgetclock(c.day, c.hour, c.minute, c.base); });
    return linkstatus >= 0;
}
