/*
 * Edits the units and events tables in place: inserting, copying, moving, removing and purging
 * rows, flipping unit marks and setting the freeze byte of an event. Rows shift through open_gap
 * and close_gap, which carry unit_marks along on the units table so that a mark stays with its
 * unit. Each edit that changes rows ends in table_changed, which relinks the events, sets
 * file_changed and sets redraw. Copying, removing events and freezing also set events_changed. The
 * letter 'e' in active_view selects the events table; any other letter selects the units table.
 */
#include "core/tableops.h"

#include <algorithm>

#include "core/messages.h"
#include "core/records.h"

namespace {

// Any view letter other than 'e' counts as the units table.
bool units_view() { return active_view != 'e'; }

// A negative count reads as an empty table and a count above maxRows as a full one.
int row_count(const TableCursor& c) { return std::clamp<int>(c.count, 0, maxRows); }

void table_changed() {
    relink_events();
    file_changed = 1;
    redraw = 1;
}

// Rows d..count-1 of the active table move one place down (marks with them in the
// units table); the caller fills row d.
void open_gap(Record* table, int count, int d, bool units) {
    // The loop runs downward so that each row is copied before it is overwritten. For example,
    // count 3 and d 1 give table[3]=table[2] and then table[2]=table[1], which leaves row 1
    // duplicated for the caller to fill. Slot count must exist, which is why callers refuse a full
    // table first.
    for (int i = count; i > d; --i) {
        table[i] = table[i - 1];
        if (units) unit_marks[std::size_t(i)] = unit_marks[std::size_t(i - 1)];
    }
}

// Row d leaves the table; the rows after it move up and the freed last slot is blank.
void close_gap(Record* table, int count, int d, bool units) {
    // The loop runs upward, so each row is read before it is overwritten. The table needs count ≥
    // 1, because the last slot is written after the loop.
    for (int i = d; i < count - 1; ++i) {
        table[i] = table[i + 1];
        if (units) unit_marks[std::size_t(i)] = unit_marks[std::size_t(i + 1)];
    }
    table[count - 1] = blank_record();
    if (units) unit_marks[std::size_t(count - 1)] = 0;
}

// The event made from the marked units: their house, their numbers, or the first
// marked group row's letter.
void build_from_marks(EventRecord& e) {
    // The unit flags are cleared first, so only the marked units end up flagged.
    std::fill_n(e.begin() + eventf::units.offset, eventf::units.width, ' ');
    const int units = row_count(unit_cursor);
    for (int i = 0; i < units; ++i) {
        if (!unit_marks[std::size_t(i)]) continue;
        const UnitRecord& u = unit_table[std::size_t(i)];
        const char house = u[unitf::house.offset];
        // Each marked unit overwrites the house, so the last marked unit's house is the one that
        // stays, unless a group row stops the loop first.
        e[eventf::house.offset] = house;
        if (house == '*') {
            // At the first marked group row ('*'), any unit flags already set are cleared and its
            // group letter is used instead. Later marks are ignored.
            std::fill_n(e.begin() + eventf::units.offset, eventf::units.width, ' ');
            e[eventf::groupLetter.offset] = u[unitf::groupLetter.offset];
            break;
        }
        const int n = unit_number(u);
        // Unit numbers outside 1..16 have no flag position and are skipped.
        if (n >= 1 && n <= 16) e[std::size_t(eventf::units.offset + n - 1)] = 'Y';
    }
    set_field(e, eventf::days, "SMTWRFS");
    set_field(e, eventf::hour, "12");
    set_field(e, eventf::minute, "00");
    set_field(e, eventf::meridiem, "AM");
    set_field(e, eventf::level, "ON ");
    set_field(e, eventf::mode, "Normal");
    e[eventf::freeze.offset] = 'Y';
}

void table_full() { core_showmsg(tableFullText, roleErrors); }

}  // namespace

void insert_row() {
    TableCursor& c = active_cursor();
    Record* table = active_table();
    const bool units = units_view();
    const int count = row_count(c);
    if (count >= maxRows) {
        table_full();
        return;
    }
    // A bar on "<End>" (current == count) gives d == count, so the new row is appended.
    const int d = std::clamp<int>(c.current, 0, count);
    open_gap(table, count, d, units);
    table[d] = units ? blank_unit_row() : blank_event_row();
    if (units) unit_marks[std::size_t(d)] = 0;
    c.count = std::int16_t(count + 1);
    c.current = std::int16_t(d);
    table_changed();
}

void copy_event() {
    const int count = row_count(event_cursor);
    if (count >= maxRows) {
        table_full();
        return;
    }
    const int d = std::clamp<int>(event_cursor.current, 0, count);
    open_gap(event_table.data(), count, d, false);
    // open_gap left a duplicate of row d at d+1, so row d already holds the copy. At "<End>"
    // nothing was shifted, so the slot is blanked instead.
    if (d == count) event_table[std::size_t(d)] = blank_record();
    EventRecord& e = event_table[std::size_t(d)];
    e[eventf::kind.offset] = 'e';
    // With the units pane active, the marked units overwrite the unit, house and schedule fields
    // of the new row.
    if (units_view()) build_from_marks(e);
    events_changed = 1;
    set_field(e, eventf::tag, formatTag);
    e[eventf::lineEndCr.offset] = '\r';
    e[eventf::lineEndLf.offset] = '\n';
    event_cursor.count = std::int16_t(count + 1);
    event_cursor.current = std::int16_t(d);
    // The events pane becomes active, so the bar shows the new event.
    active_view = 'e';
    table_changed();
}

void place_row(int from, int to) {
    TableCursor& c = active_cursor();
    Record* table = active_table();
    const bool units = units_view();
    const int count = row_count(c);
    if (from < 0 || from >= count) return;
    // A to value of count means after the last row.
    const int a = std::clamp<int>(to, 0, count);
    if (a == from) {
        c.current = std::int16_t(from);
        return;
    }
    // The row is held aside before close_gap writes over its slot.
    const Record held = table[from];
    // Once row from is taken out, the rows after it move up one place. A target after it is
    // therefore one lower: count 5, from 1, to 4 give b 3, just before the old row 4, which is now
    // at index 3.
    const int b = a > from ? a - 1 : a;
    const std::uint8_t mark = units ? unit_marks[std::size_t(from)] : 0;
    close_gap(table, count, from, units);
    // close_gap left count-1 rows, so the gap is opened over count-1 rows. This brings the table
    // back to count rows.
    open_gap(table, count - 1, b, units);
    table[b] = held;
    if (units) unit_marks[std::size_t(b)] = mark;
    c.current = std::int16_t(b);
    table_changed();
}

bool remove_row() {
    TableCursor& c = active_cursor();
    const bool units = units_view();
    const int count = row_count(c);
    // The bar is not clamped here, so a bar on "<End>" or out of range removes nothing.
    if (c.current < 0 || c.current >= count) return false;
    close_gap(active_table(), count, c.current, units);
    // current is left as it was: if the last row was removed, the bar now stands on "<End>".
    c.count = std::int16_t(count - 1);
    // Removing a unit does not set events_changed; removing an event does.
    if (!units) events_changed = 1;
    table_changed();
    return true;
}

void purge_stale_events() {
    const char view = active_view;
    // remove_row chooses its table and its events_changed by the active view, so the view is set
    // to events for the loop.
    active_view = 'e';
    // i does not advance after a removal, because the next row has moved into slot i. row_count is
    // read again on each pass as the count shrinks.
    for (int i = 0; i < row_count(event_cursor);) {
        const EventRecord& e = event_table[std::size_t(i)];
        if (resolve_oneshot(e, today_date) == OneShot::stale) {
            event_cursor.current = std::int16_t(i);
            remove_row();
        } else {
            ++i;
        }
    }
    active_view = view;
    // The events bar goes to the top only when the events pane is active.
    if (view == 'e') event_cursor.current = 0;
}

bool flip_mark() {
    const int count = row_count(unit_cursor);
    const int cur = unit_cursor.current;
    if (cur < 0 || cur >= count) return false;
    const UnitRecord& u = unit_table[std::size_t(cur)];
    // A unit with a blank house is an empty row and cannot be marked.
    if (u[unitf::house.offset] == ' ') return false;
    const std::uint8_t mark = unit_marks[std::size_t(cur)] ? 0 : 1;
    unit_marks[std::size_t(cur)] = mark;
    const char group = u[unitf::groupLetter.offset];
    // A group row with a letter gives its new mark to every unit whose groups field holds that
    // letter. The mark is set, not flipped, so the members end up matching the group row.
    if (u[unitf::house.offset] == '*' && group != ' ') {
        for (int i = 0; i < count; ++i)
            if (field(unit_table[std::size_t(i)], unitf::groups).find(group) != std::string_view::npos)
                unit_marks[std::size_t(i)] = mark;
    }
    return true;
}

void unmark_all() { unit_marks.fill(0); }

bool freeze_event(bool freeze) {
    const int cur = event_cursor.current;
    if (cur < 0 || cur >= row_count(event_cursor)) return false;
    EventRecord& e = event_table[std::size_t(cur)];
    if (e[eventf::house.offset] == ' ') return false;
    const char value = freeze ? 'Y' : ' ';
    // When the byte already has the value, false is returned and no flag is set.
    if (e[eventf::freeze.offset] == value) return false;
    e[eventf::freeze.offset] = value;
    // A frozen event is not downloaded: the file and the CP290's programme both differ
    // from the tables now, so Exit must offer to save and to download.
    file_changed = 1;
    events_changed = 1;
    return true;
}
