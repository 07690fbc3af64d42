#include "cp290/clockset.h"

#include <algorithm>

#include "calendar/sun.h"
#include "core/config.h"
#include "core/records.h"
#include "cp290/download.h"
#include "cp290/link.h"
#include "dialogs/message.h"
#include "platform/clock.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/picklist.h"
#include "tui/screen.h"
#include "tui/window.h"

ClockTime mainclock{};
std::array<char, 8> mainclocktext = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

namespace {

// Draws on the main screen itself, then gives the drawing area back to the window that
// had it (the title line lies outside every dialog box).
void drawmain(std::string_view text, int x, int y) {
    Window* const was = currentWindow;
    if (was) wnselect(nullptr);
    wputs(text, x, y, int(text.size()), Palette[roleFields]);
    if (was) wnselect(was);
}

bool digits2(std::string_view t, int& value) {
    if (t[0] < '0' || t[0] > '9' || t[1] < '0' || t[1] > '9') return false;
    value = (t[0] - '0') * 10 + (t[1] - '0');
    return true;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Pick-list items are fixed-width records in static storage.
std::array<char, 7 * 9> weekdayitems() {
    std::array<char, 7 * 9> items{};
    for (std::size_t i = 0; i < 7; ++i) std::copy_n(WeekdayNames[i].begin(), 9, items.begin() + i * 9);
    return items;
}

std::array<char, 16 * 4> baseitems() {
    std::array<char, 16 * 4> items{};
    for (std::size_t i = 0; i < 16; ++i) {
        std::fill_n(items.begin() + i * 4, 3, ' ');
        items[i * 4 + 3] = char('A' + i);
    }
    return items;
}

PickList choicelist(char* items, int count, int itemSize, const char* title, int placement) {
    PickList list;
    list.items = items;
    list.count = std::int16_t(count);
    list.itemSize = std::uint8_t(itemSize);
    // Wide enough for the title to show in the frame.
    list.width = std::uint8_t(std::max<int>(itemSize, int(std::string_view(title).size()) + 2));
    list.height = std::uint8_t(count);
    list.frameFlags = 0x802;
    list.placement = std::uint8_t(placement);
    list.windowMode = 2;
    list.title = title;
    list.maskBits = 255;
    return list;
}

// The wait window stands in for the exchange; the caller's exchange runs inside it.
template <class Exchange>
void exchange(std::string_view message, Exchange run) {
    Window* const before = currentWindow;
    Window* const wait = waitmsg(-1, message);
    if (!linktestpause()) {
        linkopen();
        if (linkstatus == 0) {
            run();
            linkclose();
        }
    }
    wnclose(wait, before);
}

}  // namespace

void refreshclock() {
    mainclock = timenow();
    const std::string_view t = timetext(mainclock);  // "hh:mm:ss AM"
    std::copy_n(t.begin(), 5, mainclocktext.begin());
    std::copy_n(t.end() - 3, 3, mainclocktext.begin() + 5);
    drawmain(mainclockview(), 70, 2);
}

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

std::array<char, 8> clock12(int hour, int minute) {
    const bool pm = hour > 11;
    int h = hour;
    if (h == 0) h = 12;
    else if (h > 12) h -= 12;
    h = std::clamp(h, 0, 99);
    minute = std::clamp(minute, 0, 99);
    return {char('0' + h / 10), char('0' + h % 10), ':', char('0' + minute / 10), char('0' + minute % 10),
            ' ', pm ? 'P' : 'A', 'M'};
}

void setclock() {
    static std::array<char, 7 * 9> items = weekdayitems();
    PickList list = choicelist(items.data(), 7, 9, "Day of Week", 4);
    list.current = std::int16_t(std::clamp<int>(today_weekday, 0, 6));
    wgotoxy(45, 6);
    lastkey = 0;
    const int day = picklist(list, pickSelect | pickRedraw | pickNoEnd);
    if (lastkey == keyEsc || day < 0 || day > 6) return;
    today_weekday = std::int16_t(day);
    drawmain(WeekdayNames[std::size_t(day)], 60, 2);

    // The text typed stays in the field when it is refused, so the user can mend it.
    std::array<char, 10> text{};
    std::fill_n(text.begin(), 9, ' ');
    std::copy_n(mainclocktext.begin(), 8, text.begin());
    int hour = 0, minute = 0;
    for (;;) {
        askvalue(TimePrompt.data(), text.data(), 9);
        if (lastkey == keyEsc) return;
        if (parseclocktext({text.data(), 9}, hour, minute)) break;
    }

    if (askyesno(DstQuestion, isdst(today_date), 1)) {
        config.set(cfg::daylightSaving, std::uint8_t('Y'));
    } else {
        if (lastkey == keyEsc) return;
        config.set(cfg::daylightSaving, std::uint8_t('N'));
    }

    platform::set_time_of_day(hour, minute, 0);
    refreshclock();
    today_date = suntimes(config.location());
    if (!linktransferring()) return;

    exchange(SettingTime, [&] { cpsetclock(std::int16_t(day), std::int16_t(hour), std::int16_t(minute)); });
    if (linkstatus < 0) showmsg(TransferError, Palette[roleErrors]);
}

void setbase() {
    static std::array<char, 16 * 4> items = baseitems();
    PickList list = choicelist(items.data(), 16, 4, "Select Base", 1);
    const char current = char(config.get(cfg::baseHouse));
    list.current = std::int16_t(current >= 'A' && current <= 'P' ? current - 'A' : 0);
    lastkey = 0;
    const int chosen = picklist(list, pickSelect | pickRedraw | pickNoEnd);
    if (lastkey == keyEsc || chosen < 0 || chosen > 15) return;
    const char letter = char('A' + chosen);
    config.set(cfg::baseHouse, std::uint8_t(letter));
    if (!linktransferring()) return;

    exchange(SettingBase, [&] { cpsetbase(letter); });
    if (linkstatus < 0) {
        showmsg(TransferError, Palette[roleErrors]);
        return;
    }
    // A base house code empties the interface's event memory.
    config.set(cfg::lastEventCount, std::uint8_t(0));
    config.set(cfg::lastDownloadDate, today_date);
    config.set(cfg::lastSunDate, CalendarDate{});
    config.set(cfg::lastBatchMode, std::uint8_t('N'));
}

void testinterface() {
    if (!linktransferring()) return;
    Window* const before = currentWindow;
    Window* const box = wnopen2(60, 6, 2, 1, 1, " Testing Interface ");
    if (!box) return;
    refreshclock();

    const std::uint8_t label = Palette[roleBoxLabel];
    const std::uint8_t value = Palette[roleBoxBkground];
    const char base = char(config.get(cfg::baseHouse));
    const int weekday = std::clamp<int>(today_weekday, 0, 6);
    wputs("Computer Base: ", 5, 2, 0, label);
    wputs(std::string_view(&base, 1), 20, 2, 0, value);
    wputs("Day: ", 27, 2, 0, label);
    wputs(WeekdayNames[std::size_t(weekday)], 0, 0, 0, value);
    wputs("Time: ", 45, 2, 0, label);
    wputs(mainclockview(), 0, 0, 0, value);

    std::int16_t day = std::int16_t(weekday), hour = mainclock.hour, minute = mainclock.minute;
    char interfaceBase = base;
    if (!linktestpause()) {
        linkopen();
        if (linkstatus == 0) {
            cpgetclock(day, hour, minute, interfaceBase);
            // A port left open here is closed by the next linkopen or at exit.
            if (linkstatus != -1) linkclose();
        }
    }

    if (linkstatus < 0) {
        wfield(" Transfer Error ", 1, 4, 0, fieldCentre, Palette[roleErrors]);
    } else {
        const std::array<char, 8> t = clock12(hour, minute);
        wputs("Interface Base: ", 4, 4, 0, label);
        wputs(std::string_view(&interfaceBase, 1), 0, 0, 0, value);
        wputs("Day: ", 27, 4, 0, label);
        wputs(WeekdayNames[std::size_t(std::clamp<int>(day, 0, 7))], 0, 0, 0, value);
        wputs("Time: ", 45, 4, 0, label);
        wputs(std::string_view(t.data(), t.size()), 0, 0, 0, value);
    }
    wfield("Hit Any Key to Continue", 1, 6, 0, fieldCentre, Palette[roleBoxMessage]);
    lastkey = getkey();
    wnclose(box, before);
}
