#include "core/fieldrules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "core/eventtext.h"
#include "core/panecolumns.h"
#include "core/records.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/numbers.h"
#include "tui/picklist.h"
#include "tui/screen.h"

namespace {

// ---- the two forms ----

std::uint8_t formDisplay = 0;  // the bar's colour: the row being edited is the current one

char* unitFields[5] = {};
std::uint8_t unitColumns[5] = {unitcol::description, unitcol::location, unitcol::house, unitcol::unit, unitcol::groups};
std::uint8_t unitWidths[5] = {unitf::description.width, unitf::location.width, unitf::house.width, unitf::unit.width,
                              unitf::groups.width};
const std::uint16_t unitFlags[5] = {0, 0, fldUpper, fldUpper, fldUpper};

char* eventFields[8] = {};
std::uint8_t eventColumns[8] = {eventcol::days,  eventcol::hour, eventcol::minute, eventcol::meridiem,
                                eventcol::level, eventcol::mode, eventcol::house,  eventcol::units};
// The days field is edited together with the blank after it.
std::uint8_t eventWidths[8] = {std::uint8_t(eventf::days.width + eventf::daysPad.width),
                               eventf::hour.width,
                               eventf::minute.width,
                               eventf::meridiem.width,
                               eventf::level.width,
                               eventf::mode.width,
                               eventf::house.width,
                               std::uint8_t(unitsTextWidth)};
const std::uint16_t eventFlags[8] = {fldUpper, fldUpper, fldNumeric, fldUpper, fldUpper, fldUpper, fldUpper, fldUpper};

// ---- the pick lists ----

// Items of the shared list: 4 characters each, right-aligned (the sun events 15).
char hourItems[] = "  01  02  03  04  05  06  07  08  09  10  11  12  -0  +0  -1  +1";
char minuteItems[] = "  00  05  10  15  20  25  30  35  40  45  50  55";
char meridiemItems[] = "  AM  PM";
char sunItems[] =
    "SR - Sunrise   SS - Sunset    CD - Civil DawnCK - Civil DuskND - Naut Dawn "
    "NK - Naut Dusk AD - Astro DawnAK - Astro Dusk";
char levelItems[] = " ON  OFF 99% 93% 86% 80% 73% 67% 60% 53% 46% 40% 33% 27% 20% 13%  7%  0%";
char houseItems[] = "   A   B   C   D   E   F   G   H   I   J   K   L   M   N   O   P   *";
char groupItems[] =
    "   A   B   C   D   E   F   G   H   I   J   K   L   M"
    "   N   O   P   Q   R   S   T   U   V   W   X   Y   Z";
char unitNumberItems[] = "   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16";
char dayItems[] =
    "Sunday    Monday    Tuesday   Wednesday Thursday  Friday    Saturday  "
    "EVERY Day WEEKDAYS  WEEKENDS  Today     Tomorrow  ";
char modeItems[] = "Normal    Random    ";

constexpr std::string_view sunCodes = "SRSSCDCKNDNKADAK";
constexpr std::string_view dayLetters = "SMTWRFS";

PickList listOf(char* items, int count, int stride, int width, const char* title) {
    PickList l;
    l.items = items;
    l.count = std::int16_t(count);
    l.mouseMode = 'Y';
    l.itemSize = std::uint8_t(stride);
    l.width = std::uint8_t(width);
    l.height = std::uint8_t(count);
    l.frameFlags = 0x802;
    l.placement = 1;
    l.windowMode = 2;
    l.title = title;
    l.maskBits = 255;
    return l;
}

PickList dayList = listOf(dayItems, 12, 10, 14, "Select Days");
PickList modeList = listOf(modeItems, 2, 10, 14, "Select Mode");
PickList sharedList = listOf(hourItems, 16, 4, 6, "");

// Shows a list and returns the item chosen, or -1 after Esc.
int pick(PickList& list) {
    list.height = std::uint8_t(list.count);
    lastkey = 0;
    const int chosen = picklist(list, pickSelect | pickRedraw | pickNoEnd);
    if (lastkey == keyEnter && chosen >= 0 && chosen < list.count) return chosen;
    // Nothing chosen (Esc, or no window for the list): the field keeps the cursor.
    lastkey = keyEsc;
    return -1;
}

// The shared list loaded with one field's items.
int pick_shared(char* items, int count, int stride = 4, int width = 6) {
    sharedList.items = items;
    sharedList.count = std::int16_t(count);
    sharedList.itemSize = std::uint8_t(stride);
    sharedList.width = std::uint8_t(width);
    return pick(sharedList);
}

// The last n characters of a shared list's item (its value, right-aligned).
std::string_view item_tail(const char* items, int index, int n) { return {items + index * 4 + 4 - n, std::size_t(n)}; }

// ---- the row in hand ----

bool is_units(const Form* form) { return form == &unit_form; }
Record& working(const Form* form) { return is_units(form) ? unit_table[workingSlot] : event_table[workingSlot]; }

// A pick list opened for a field may have covered the editor's button row.
void redraw_buttons(const Form& form) {
    if (form.redrawButtons) form.redrawButtons();
}

int formLine = 1;  // the pane line of the row in hand

std::string_view before_edit(int width) {
    static char blanks[133];
    if (!fieldBefore) {
        std::memset(blanks, ' ', sizeof blanks);
        return {blanks, std::size_t(width)};
    }
    return {fieldBefore, std::size_t(width)};
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }
bool letter(char c) { return c >= 'A' && c <= 'Z'; }
bool sign(char c) { return c == '+' || c == '-'; }

void put(char* field, std::string_view text) { std::memcpy(field, text.data(), text.size()); }

void redraw_form(Form* form) {
    wgotoxy(1, formLine);
    showform(*form);
}

// ---- the rules ----

// A one-shot date as every reader of the file takes it: a leading digit makes a dated
// row, month and day are the digits around any separator. A dated row whose month and
// day name no day of the year would be stored as an event that never runs.
bool readable_date(const EventRecord& r) {
    static constexpr std::array<int, 13> longest{0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int month = oneshot_month(r), day = oneshot_day(r);
    return month >= 1 && month <= 12 && day >= 1 && day <= longest[std::size_t(month)];
}

// The days list into the row in hand; false after Esc.
bool pick_days(Record& r) {
    const int m = pick(dayList);
    if (m < 0) return false;
    char* d = r.data() + eventf::days.offset;
    if (m >= 10) {
        // A one-shot event: the day it is set on is kept month first, whatever the
        // date order, so every reader of the file agrees on it. An editor left open
        // over midnight sets it on the new day.
        set_today();
        set_oneshot(r, today_date, m == 11);
        return true;
    }
    std::string_view days = m == 7 ? "SMTWRFS" : m == 8 ? " MTWRF " : m == 9 ? "S     S" : "       ";
    put(d, days);
    if (m < 7) d[m] = dayLetters[std::size_t(m)];
    return true;
}

void days_rule(Form* form, bool f4) {
    Record& r = working(form);
    char* d = r.data() + eventf::days.offset;
    r[eventf::daysPad.offset] = ' ';
    // Typed text that the readers would take for a date they cannot read is neither a
    // one-shot event nor day marks: the list decides.
    if (f4 || (is_dated(r) && !readable_date(r))) {
        if (!pick_days(r)) return;
        // Today and Tomorrow are taken as they come.
        if (is_dated(r)) return;
    }
    const std::string_view now(d, 7);
    if (blank(now)) {
        if (!blank(before_edit(7))) {
            // No days left: the event is gone, all of it.
            r[eventf::kind.offset] = 'e';
            std::fill(r.begin() + eventf::days.offset, r.begin() + eventf::tag.offset, ' ');
            std::fill(units_text_buffer.begin(), units_text_buffer.begin() + unitsTextWidth, ' ');
            if (event_cursor.current >= 0 && event_cursor.current < maxRows)
                event_unit_link[std::size_t(event_cursor.current)] = -1;
            redraw_form(form);
        }
        return;
    }
    if (is_dated(r)) {
        // Only the first character after the date tells Tomorrow; the second follows it.
        char* next = r.data() + eventf::dateNext.offset;
        put(next, next[0] == '+' ? "++" : "  ");
        return;
    }
    for (int k = 0; k < 7; ++k)
        if (d[k] != ' ') d[k] = dayLetters[std::size_t(k)];
}

bool sun_code(std::string_view code) {
    for (std::size_t i = 0; i < sunCodes.size(); i += 2)
        if (sunCodes.substr(i, 2) == code) return true;
    return false;
}

// Whether a meridiem field fits an hour of the sun-relative or the clock form.
bool meridiem_fits(bool sun, std::string_view m) { return sun ? sun_code(m) : m == "AM" || m == "PM"; }

// The stored row the editor is working on, as it was when its edit began.
const EventRecord* row_at_edit_start() {
    const int i = event_cursor.current;
    if (i < 0 || i >= event_cursor.count || i >= maxRows) return nullptr;
    return &event_table[std::size_t(i)];
}

void hour_rule(Form* form, bool f4) {
    Record& r = working(form);
    char* h = r.data() + eventf::hour.offset;
    wputc(':', eventcol::colon, formLine, Palette[rolePicklistBar]);
    bool sun = sign(h[0]) && h[1] >= '0' && h[1] <= '9';
    if (!sun) {
        const std::int32_t v = strtonum({h, 2}, 2, 0);
        fieldnum(h, v, 2, 0);
        if (v < 1 || v > 12) f4 = true;
    }
    if (f4) {
        const int i = pick_shared(hourItems, 16);
        if (i < 0) return;
        put(h, item_tail(hourItems, i, 2));
        sun = sign(h[0]);
    }
    // The text before this edit may be an hour refused a moment ago, so the form the
    // hour had is no guide: the meridiem must fit the hour as it is now. One that does
    // not goes back to the row's own when the hour is back in the row's form, else to
    // the form's first item.
    char* m = r.data() + eventf::meridiem.offset;
    if (meridiem_fits(sun, {m, 2})) return;
    const EventRecord* start = row_at_edit_start();
    const std::string_view own = start ? field(*start, eventf::meridiem) : "";
    if (start && sign((*start)[eventf::hour.offset]) == sun && meridiem_fits(sun, own)) put(m, own);
    else put(m, sun ? "SR" : "AM");
    redraw_form(form);
}

void minute_rule(Form* form, bool f4) {
    char* m = working(form).data() + eventf::minute.offset;
    const std::int32_t v = strtonum({m, 2}, 2, 0);
    if (!f4 && v >= 0 && v <= 59) return;
    const int i = pick_shared(minuteItems, 12);
    if (i >= 0) put(m, item_tail(minuteItems, i, 2));
}

void meridiem_rule(Form* form, bool f4) {
    Record& r = working(form);
    char* m = r.data() + eventf::meridiem.offset;
    const std::string_view code(m, 2);
    if (sign(r[eventf::hour.offset])) {
        if (sun_code(code) && !f4) return;
        const int i = pick_shared(sunItems, 8, 15, 15);
        if (i >= 0) put(m, std::string_view(sunItems + i * 15, 2));
        return;
    }
    if (!f4 && (code == "AM" || code == "PM")) return;
    const int i = pick_shared(meridiemItems, 2);
    if (i >= 0) put(m, item_tail(meridiemItems, i, 2));
}

void level_rule(Form* form, bool f4) {
    char* l = working(form).data() + eventf::level.offset;
    const std::string_view text(l, 3);
    if (!f4 && (text == "ON " || text == "OFF")) return;
    const std::int32_t v = strtonum(text, 3, 0);
    // The number is rewritten in its own columns; the character after it stays as typed
    // (so 50% stays 50%).
    if (v >= 100 || v <= -10) fieldnum(l, v, 3, NumBlankZeros);
    else fieldnum(l, v, 2, NumBlankZeros);
    // Only a blank or a per cent sign may follow the number: "1 5" would otherwise stay
    // as a level of 155, which no download can send.
    const bool tailOk = v >= 100 || l[2] == ' ' || l[2] == '%';
    if (!f4 && v >= 1 && v <= 100 && tailOk) return;
    const int i = pick_shared(levelItems, 18);
    if (i >= 0) put(l, item_tail(levelItems, i, 3));
}

void mode_rule(Form* form, bool f4) {
    Record& r = working(form);
    char* m = r.data() + eventf::mode.offset;
    if (is_dated(r)) {
        put(m, "Normal");
        return;
    }
    if (f4 || blank({m, 6})) {
        const int i = pick(modeList);
        if (i < 0) return;
        put(m, {modeItems + i * 10, 6});
    }
    put(m, m[0] == 'R' ? "Random" : "Normal");
}

// Both house fields. Returns without a change after Esc in the list.
void house_rule(Form* form, bool f4, Field f) {
    char* h = working(form).data() + f.offset;
    if (!f4 && ((h[0] >= 'A' && h[0] <= 'P') || h[0] == '*' || (h[0] == ' ' && is_units(form)))) {
        house_changed(h[0]);
        return;
    }
    const int i = pick_shared(houseItems, 17);
    if (i < 0) {
        h[0] = before_edit(1)[0];
        return;
    }
    h[0] = item_tail(houseItems, i, 1)[0];
    house_changed(h[0]);
}

// A group letter into the second column of a two-character field (a group row's unit
// field, a group event's units).
void group_letter(char* t, bool f4) {
    if (t[1] == ' ') t[1] = t[0];
    t[0] = ' ';
    if (!f4 && letter(t[1])) return;
    const int i = pick_shared(groupItems, 26);
    if (i >= 0) t[1] = item_tail(groupItems, i, 1)[0];
}

void unit_number_rule(Form* form, bool f4) {
    Record& r = working(form);
    char* u = r.data() + unitf::unit.offset;
    const char house = r[unitf::house.offset];
    if (house == '*') {
        group_letter(u, f4);
        return;
    }
    if (house == ' ') {
        put(u, "  ");
        return;
    }
    const std::int32_t v = strtonum({u, 2}, 2, 0);
    fieldnum(u, v, 2, NumBlankZeros);
    if (!f4 && v >= 1 && v <= 16) return;
    const int i = pick_shared(unitNumberItems, 16);
    if (i >= 0) put(u, item_tail(unitNumberItems, i, 2));
}

void groups_rule(Form* form, bool f4) {
    Record& r = working(form);
    char* g = r.data() + unitf::groups.offset;
    if (!f4 && blank({g, 7})) return;
    if (r[unitf::house.offset] == '*') {
        // A group does not belong to groups.
        put(g, "       ");
        return;
    }
    bool blanked = false;
    for (int k = 0; k < 7; ++k)
        if (g[k] != ' ' && !letter(g[k])) {
            g[k] = ' ';
            blanked = true;
        }
    if (!f4 && !blanked) return;
    const int i = pick_shared(groupItems, 26);
    if (i < 0) return;
    const char c = item_tail(groupItems, i, 1)[0];
    if (std::find(g, g + 7, c) != g + 7) return;
    char* free = std::find(g, g + 7, ' ');
    if (free != g + 7) *free = c;
}

// Returns whether the cursor stays: while no unit is addressed.
bool units_rule(Form* form, bool f4) {
    Record& r = working(form);
    char* t = units_text_buffer.data();
    const char house = r[eventf::house.offset];
    char* flags = r.data() + eventf::units.offset;
    if (house == '*') {
        std::fill(t + 2, t + unitsTextWidth, ' ');
        group_letter(t, f4);
        return false;
    }
    if (f4) {
        char probe[16];
        std::memcpy(probe, flags, sizeof probe);
        if (parse_units(house, probe) < 16) {
            const int i = pick_shared(unitNumberItems, 16);
            if (i >= 0 && probe[i] == ' ') {
                int end = unitsTextWidth;
                while (end > 0 && t[end - 1] == ' ') --end;
                if (end + 3 <= unitsTextWidth) put(t + end, numtostr(i + 1, 3, NumBlankZeros));
            }
            if (i < 0) return false;
        }
    }
    return parse_units(house, flags) == 0;
}

}  // namespace

Form unit_form{5, unitFields, unitColumns, nullptr, unitWidths, unitFlags, &formDisplay, check_field, 0};
Form event_form{8, eventFields, eventColumns, nullptr, eventWidths, eventFlags, &formDisplay, check_field, 0};

void editor_forms() {
    char* u = unit_table[workingSlot].data();
    const Field unitOrder[] = {unitf::description, unitf::location, unitf::house, unitf::unit, unitf::groups};
    for (int i = 0; i < 5; ++i) unitFields[i] = u + unitOrder[i].offset;
    char* e = event_table[workingSlot].data();
    const std::uint8_t eventOffsets[] = {eventf::days.offset,     eventf::hour.offset,  eventf::minute.offset,
                                         eventf::meridiem.offset, eventf::level.offset, eventf::mode.offset,
                                         eventf::house.offset};
    for (int i = 0; i < 7; ++i) eventFields[i] = e + eventOffsets[i];
    eventFields[7] = units_text_buffer.data();
    formDisplay = Palette[rolePicklistBar];
}

int check_field(int fieldIndex, Form* form) {
    if (lastkey == keyEsc) {
        redraw = 1;
        return 0;
    }
    formLine = wherey();
    const bool f4 = lastkey == keyF4;
    bool stay = false;
    // What the user typed comes back when a pick list is left with Esc (a house goes
    // back to its value before the edit instead).
    const int width = form->widths[fieldIndex];
    std::array<char, 40> typed{};
    std::memcpy(typed.data(), form->fields[fieldIndex], std::size_t(width));
    const bool houseField = is_units(form) ? fieldIndex == unitfield::house : fieldIndex == eventfield::house;
    if (!is_units(form)) {
        Record& r = working(form);
        if (fieldIndex != eventfield::days && blank({r.data() + eventf::days.offset, 7})) {
            // An event without days is an empty event: nothing else of it counts.
            std::memset(form->fields[fieldIndex], ' ', std::size_t(width));
            redraw_buttons(*form);
            return 0;
        }
        switch (fieldIndex) {
        case eventfield::days: days_rule(form, f4); break;
        case eventfield::hour: hour_rule(form, f4); break;
        case eventfield::minute: minute_rule(form, f4); break;
        case eventfield::meridiem: meridiem_rule(form, f4); break;
        case eventfield::level: level_rule(form, f4); break;
        case eventfield::mode: mode_rule(form, f4); break;
        case eventfield::house: house_rule(form, f4, eventf::house); break;
        case eventfield::units: stay = units_rule(form, f4); break;
        default: break;
        }
    } else {
        switch (fieldIndex) {
        case unitfield::house: house_rule(form, f4, unitf::house); break;
        case unitfield::unit: unit_number_rule(form, f4); break;
        case unitfield::groups: groups_rule(form, f4); break;
        default: break;
        }
    }
    redraw_buttons(*form);
    if (lastkey == keyEsc) {
        // Esc in a pick list: the field stays as it was and keeps the cursor.
        if (!houseField) std::memcpy(form->fields[fieldIndex], typed.data(), std::size_t(width));
        lastkey = 0;
        return 1;
    }
    return stay ? 1 : 0;
}

void house_changed(char house) {
    const char before = before_edit(1)[0];
    if (house == before) return;
    if (active_view != 'e') {
        if (house == ' ' || house == '*' || before == '*') {
            UnitRecord& u = unit_table[workingSlot];
            set_field(u, unitf::unit, "");
            set_field(u, unitf::groups, "");
            redraw_form(&unit_form);
        }
        return;
    }
    if (house == '*' || before == '*') {
        std::fill(units_text_buffer.begin(), units_text_buffer.begin() + unitsTextWidth, ' ');
        if (event_cursor.current >= 0 && event_cursor.current < maxRows)
            event_unit_link[std::size_t(event_cursor.current)] = -1;
        wputs({units_text_buffer.data(), std::size_t(unitsTextWidth)}, eventColumns[eventfield::units], formLine,
              unitsTextWidth, Palette[rolePicklistBar]);
    }
}

void reset_field_list() {
    sharedList.top = 0;
    sharedList.current = 0;
}

bool pick_dim_level(char* level) {
    // From "99%" on: "ON " and "OFF" are no dim levels.
    const int i = pick_shared(levelItems + 2 * 4, 16);
    if (i < 0) return false;
    put(level, item_tail(levelItems + 2 * 4, i, 3));
    return true;
}
