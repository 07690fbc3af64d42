#include "cp290/download.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "calendar/sun.h"
#include "core/config.h"
#include "core/eventtext.h"
#include "cp290/link.h"

namespace {

// The first byte of a field, the one that tells.
char at(const Record& r, Field f) { return r[f.offset]; }

// A time field read as the editor writes it: its digits, negative when a '-' is present.
int fieldnumber(std::string_view text) {
    int v = 0;
    bool negative = false;
    for (char c : text) {
        if (c == '-') negative = true;
        else if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

int floordiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// The hour and minute of a row's time field, or false when the row has no time that
// day (a sun event that does not occur, or an unknown sun code).
bool eventtime(const EventRecord& e, std::int8_t& hour, std::int8_t& minute) {
    const int h = fieldnumber(field(e, eventf::hour));
    const int m = fieldnumber(field(e, eventf::minute));
    const char sign = at(e, eventf::hourSign);
    if (sign == '+' || sign == '-') {
        const int code = suncodeindex(field(e, eventf::meridiem));
        if (code < 0) return false;
        const ClockTime sun = SunTimes[std::size_t(code)];
        if (sun.hour < 0) return false;
        if (m < 0 || m > 59) return false;
        int offset = std::abs(h) * 60 + m;
        if (sign == '-') offset = -offset;
        const int total = sun.hour * 60 + sun.minute + offset;
        int hh = floordiv(total, 60);
        const int mm = total - hh * 60;
        // Past midnight wraps within the same day: the day bits are not moved.
        if (hh < 0) hh += 24;
        else if (hh > 23) hh -= 24;
        hour = std::int8_t(hh);
        minute = std::int8_t(mm);
        return true;
    }
    if (h < 1 || h > 12 || m < 0 || m > 59) return false;
    int hh = h == 12 ? 0 : h;
    if (at(e, eventf::meridiemLead) == 'P') hh += 12;
    hour = std::int8_t(hh);
    minute = std::int8_t(m);
    return true;
}

// False for a dim level the interface cannot hold.
bool levelof(const EventRecord& e, std::uint8_t& function, std::uint8_t& level) {
    int percent = 100;
    if (at(e, eventf::levelMiddle) == 'N') {
        function = FunctionOn;
    } else if (at(e, eventf::levelMiddle) == 'F') {
        function = FunctionOff;
    } else {
        function = FunctionDim;
        percent = levelvalue(field(e, eventf::level));
        if (percent < 0) return false;
    }
    level = levelcode(percent);
    return true;
}

}  // namespace

void groupunits(char house, char group, std::uint8_t& units9to16, std::uint8_t& units1to8) {
    units9to16 = 0;
    units1to8 = 0;
    if (group == ' ') return;
    const int count = std::clamp<int>(unit_cursor.count, 0, maxRows);
    for (int i = 0; i < count; ++i) {
        const UnitRecord& u = unit_table[std::size_t(i)];
        if (at(u, unitf::house) != house) continue;
        const std::string_view groups = field(u, unitf::groups);
        if (groups.find(group) == std::string_view::npos) continue;
        const int n = unit_number(u);
        if (n < 1 || n > 16) continue;
        if (n <= 8) units1to8 |= unitbit(n);
        else units9to16 |= unitbit(n);
    }
}

Cp290Events convertevent(const EventRecord& e) {
    Cp290Events out;
    if (at(e, eventf::freeze) == 'Y') return out;

    Cp290Event ev;
    ev.mode = at(e, eventf::mode) == 'R' ? ModeRandom : ModeNormal;
    if (const OneShot day = resolve_oneshot(e, today_date); day != OneShot::weekly) {
        // The interface holds only today's and tomorrow's one-shots; a later one waits
        // for its eve, a stale one is done with.
        if (day != OneShot::today && day != OneShot::tomorrow) return out;
        ev.mode = day == OneShot::tomorrow ? ModeTomorrow : ModeToday;
        ev.daybyte = 0;
    } else {
        for (int k = 0; k < 7; ++k)
            if (e[std::size_t(eventf::days.offset + k)] != ' ') ev.daybyte |= DayBit[std::size_t(k)];
    }
    if (!eventtime(e, ev.hour, ev.minute)) return out;
    if (!levelof(e, ev.function, ev.level)) return out;

    const char house = at(e, eventf::house);
    if (house == '*') {
        const char group = at(e, eventf::groupLetter);
        if (group == ' ') return out;
        for (char letter = 'A'; letter <= 'P'; ++letter) {
            groupunits(letter, group, ev.units9to16, ev.units1to8);
            if (ev.units9to16 == 0 && ev.units1to8 == 0) continue;
            ev.house = letter;
            out.items[std::size_t(out.count++)] = ev;
        }
        return out;
    }
    // Only a house code can be sent; a row with any other house byte (the editor never
    // makes one) would otherwise go out as house M, whose code is 0.
    if (house < 'A' || house > 'P') return out;
    for (int n = 1; n <= 16; ++n) {
        if (e[std::size_t(eventf::units.offset + n - 1)] == ' ') continue;
        if (n <= 8) ev.units1to8 |= unitbit(n);
        else ev.units9to16 |= unitbit(n);
    }
    if (ev.units9to16 == 0 && ev.units1to8 == 0) return out;
    ev.house = house;
    out.items[0] = ev;
    out.count = 1;
    return out;
}

DownloadResult downloadevents(const DownloadHooks& hooks) {
    DownloadResult result;
    // A program left running past midnight judges one-shot rows, and records the
    // download, by the day it really happens.
    set_today();
    suntimes(config.location());
    if (linktestpause()) {
        events_changed = 0;
        return result;
    }

    const int count = std::clamp<int>(event_cursor.count, 0, maxRows);
    for (int i = 0; i < count; ++i) result.sends += convertevent(event_table[std::size_t(i)]).count;
    result.sends = std::min(result.sends, 128);

    int slot = 0;
    linkexchange([&] {
        result.opened = true;
        cpsetbase(char(config.get(cfg::baseHouse)));
        result.erased = linkstatus >= 0;
        if (hooks.basesent) hooks.basesent();
        for (int i = 0; i < count && linkstatus >= 0; ++i) {
            if (hooks.progress) hooks.progress(int(std::int32_t(i + 1) * 100 / count));
            const Cp290Events produced = convertevent(event_table[std::size_t(i)]);
            for (int k = 0; k < produced.count && linkstatus >= 0; ++k) {
                const Cp290Event& ev = produced.items[std::size_t(k)];
                cpputevent(std::int16_t(slot), ev.daybyte, ev.hour, ev.minute, ev.function, ev.level, ev.mode, ev.house,
                           ev.units9to16, ev.units1to8);
                if (linkstatus >= 0 && slot < 128) ++result.stored;
                ++slot;
            }
        }
    });
    result.counted = slot;
    if (!result.opened) return result;

    // What the interface holds now: a failure on the way is recorded as one, with the
    // events it acknowledged, so that File Info never shows a failed download as done.
    const bool failed = linkstatus < 0;
    // The last event counted got a report's status for its acknowledgement, and the real
    // one never came.
    if (failed && linkowed && result.stored > 0) --result.stored;
    config.set(cfg::lastDownloadDate, today_date);
    config.set(cfg::lastSunDate, SunDate);
    config.set(cfg::lastDownloadFile, config.get(cfg::fileName));
    config.set(cfg::lastBatchMode, std::uint8_t('N'));
    config.set(cfg::lastEventCount, std::uint8_t(failed ? result.stored : std::min(slot, 128)));
    config.set(lastDownloadFailed, failed ? DownloadFailedMark : std::uint8_t(' '));
    if (!failed) events_changed = 0;
    return result;
}

std::string downloadstopped(const DownloadResult& result) {
    const std::string stored = std::to_string(result.stored);
    std::string t = "after " + stored + " of " + std::to_string(result.sends) + " events";
    if (result.erased)
        t += "; the base house code had already erased the interface's programme, so it holds " + stored +
             (result.stored == 1 ? " event" : " events");
    return t;
}

std::string skipreason(const EventRecord& e) {
    if (convertevent(e).count > 0) return {};
    if (field(e, eventf::kind) != "e") return "not an event row";
    if (field(e, eventf::freeze) == "Y") return "frozen";
    switch (resolve_oneshot(e, today_date)) {
    case OneShot::stale: return "one-shot day has passed";
    case OneShot::later: return "one-shot for a later day";
    default: break;
    }
    const char sign = e[eventf::hourSign.offset];
    if (sign == '+' || sign == '-') {
        const int code = suncodeindex(field(e, eventf::meridiem));
        if (code < 0) return "unknown sun code";
        if (SunTimes[std::size_t(code)].hour < 0) return "sun event does not occur on " + std::string(sundatetext());
    }
    const char house = field(e, eventf::house)[0];
    Cp290Event probe;
    bool any = false;
    if (house == '*') {
        for (char letter = 'A'; letter <= 'P' && !any; ++letter) {
            groupunits(letter, e[eventf::groupLetter.offset], probe.units9to16, probe.units1to8);
            any = probe.units9to16 || probe.units1to8;
        }
    } else {
        any = field(e, eventf::units).find_first_not_of(' ') != std::string_view::npos;
    }
    if (!any) return "no units";
    return "time, level or house the interface cannot hold";
}

std::vector<PlannedRow> planned_rows() {
    std::vector<PlannedRow> plan;
    int slot = 0;
    const int count = std::clamp<int>(event_cursor.count, 0, maxRows);
    for (int i = 0; i < count; ++i) {
        plan.push_back({i, slot, convertevent(event_table[std::size_t(i)])});
        slot += plan.back().events.count;
    }
    return plan;
}

std::vector<std::string> skipped_rows() {
    std::vector<std::string> lines;
    char buf[160];
    for (const PlannedRow& p : planned_rows()) {
        const EventRecord& e = event_table[std::size_t(p.row)];
        const std::string timefield(stored_time_text(e));
        if (p.events.count == 0) {
            std::snprintf(buf, sizeof buf, "row %3d %s: %s", p.row + 1, timefield.c_str(), skipreason(e).c_str());
            lines.emplace_back(buf);
        }
        for (int k = 0; k < p.events.count; ++k) {
            if (p.firstSlot + k < 128) continue;
            std::snprintf(buf, sizeof buf, "row %3d %s: beyond slot 128 (house %c)", p.row + 1, timefield.c_str(),
                          p.events.items[std::size_t(k)].house);
            lines.emplace_back(buf);
        }
    }
    return lines;
}
