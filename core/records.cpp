/*
 * Holds the unit and event tables of fixed-width text records, their pane cursors and the state
 * the screens share. Fields are slices of a record, and compile-time checks make each kind's main
 * fields tile the whole record, with sub-fields lying inside them. A one-shot event carries a
 * month/day and an optional next-day flag, which resolve_oneshot measures against a given day.
 * relink_events ties each event naming exactly one addressee to the first unit row it matches.
 */
#include "core/records.h"

#include <algorithm>

namespace {

// True when the fields, in order, start at 0, each begins where the previous ended, none is empty,
// and together they end at recordSize.
template <std::size_t N>
constexpr bool tiles_record(const std::array<Field, N>& fields) {
    int next = 0;
    for (const Field& f : fields) {
        if (f.offset != next || f.width == 0) return false;
        next += f.width;
    }
    return next == int(recordSize);
}

static_assert(tiles_record(unitf::all), "unit record fields must tile 65 bytes");
static_assert(tiles_record(eventf::all), "event record fields must tile 65 bytes");

// Sub-fields overlay the main fields instead of tiling with them, so each must lie wholly inside
// its parent.
constexpr bool inside(Field part, Field whole) {
    return part.width > 0 && part.offset >= whole.offset && part.offset + part.width <= whole.offset + whole.width;
}

static_assert(inside(unitf::groupLetter, unitf::unit) && inside(unitf::lineEndCr, unitf::lineEnd) &&
              inside(unitf::lineEndLf, unitf::lineEnd) && unitf::lineEndCr.offset != unitf::lineEndLf.offset);
static_assert(inside(eventf::dateMonth, eventf::days) && inside(eventf::dateSeparator, eventf::days) &&
              inside(eventf::dateDay, eventf::days) && inside(eventf::dateNext, eventf::days));
static_assert(inside(eventf::hourSign, eventf::hour) && inside(eventf::hourLast, eventf::hour) &&
              inside(eventf::meridiemLead, eventf::meridiem) && inside(eventf::levelMiddle, eventf::level) &&
              inside(eventf::levelTail, eventf::level) && inside(eventf::groupLetter, eventf::units) &&
              inside(eventf::lineEndCr, eventf::lineEnd) && inside(eventf::lineEndLf, eventf::lineEnd));
static_assert(eventf::time.offset == eventf::hour.offset &&
              eventf::time.width == eventf::hour.width + eventf::minute.width + eventf::meridiem.width &&
              eventf::minute.offset == eventf::hour.offset + eventf::hour.width &&
              eventf::meridiem.offset == eventf::minute.offset + eventf::minute.width);

// A blank row stamped with its kind, the format tag and a CR LF line end; the unit field positions
// serve the event row as well.
Record row_of_kind(char kind) {
    Record r = blank_record();
    r[unitf::kind.offset] = kind;
    set_field(r, unitf::tag, formatTag);
    r[unitf::lineEndCr.offset] = '\r';
    r[unitf::lineEndLf.offset] = '\n';
    return r;
}

}  // namespace

// Leading spaces are skipped, then digits are read up to the first non-digit; a blank field, or
// one whose first non-space is not a digit, gives 0.
int unit_number(const UnitRecord& u) {
    int i = unitf::unit.offset;
    const int end = unitf::unit.offset + unitf::unit.width;
    while (i < end && u[i] == ' ') ++i;
    int n = 0;
    for (; i < end && u[i] >= '0' && u[i] <= '9'; ++i) n = n * 10 + (u[i] - '0');
    return n;
}

UnitTable unit_table{};
EventTable event_table{};
namespace {
// Both cursors start empty, 6 rows by 76 columns over their table's rows, with no window and no
// row drawer until draw_pane installs one.
TableCursor pane_cursor(char* items) {
    TableCursor c;
    c.items = items;
    c.count = 0;
    c.mouseMode = 'Y';
    c.itemSize = recordSize;
    c.width = 76;
    c.height = 6;
    c.top = 0;
    c.current = 0;
    c.frameFlags = 0x800;
    c.placement = 0;
    c.windowMode = 1;
    c.title = "";
    c.excluded = nullptr;
    c.maskBits = 255;
    c.drawLine = nullptr;
    c.readKey = nullptr;
    c.window = nullptr;
    return c;
}
}  // namespace

TableCursor unit_cursor = pane_cursor(unit_table[0].data());
TableCursor event_cursor = pane_cursor(event_table[0].data());
UnitMarks unit_marks{};
EventUnitLink event_unit_link{};

std::int16_t file_changed = 0;
std::int16_t events_changed = 0;
char active_view = 'u';
std::int16_t zoomed = 0;
std::int16_t redraw = 0;
std::int16_t transfer_mode = 0;
CalendarDate today_date{};
std::array<char, 8> today_text{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
std::int16_t today_weekday = 0;

std::string_view field(const Record& r, Field f) { return {r.data() + f.offset, f.width}; }

// Text longer than the field is cut at its width; shorter text is padded with spaces.
void set_field(Record& r, Field f, std::string_view text) {
    for (int i = 0; i < f.width; ++i) r[f.offset + i] = i < int(text.size()) ? text[i] : ' ';
}

Record blank_record() {
    Record r;
    r.fill(' ');
    return r;
}

UnitRecord blank_unit_row() { return row_of_kind('u'); }
EventRecord blank_event_row() { return row_of_kind('e'); }

Record* active_table() { return active_view == 'e' ? event_table.data() : unit_table.data(); }
TableCursor& active_cursor() { return active_view == 'e' ? event_cursor : unit_cursor; }

// today_text is space-filled, then takes at most its 8 characters from the date text.
void set_today() {
    today_date = today();
    const std::string_view text = datetext(today_date);
    today_text.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), today_text.size()), today_text.begin());
    today_weekday = std::int16_t(dayofweek(today_date));
}

// A digit in the first Days column marks a one-shot date instead of weekdays.
bool is_dated(const EventRecord& e) {
    const char first = e[eventf::days.offset];
    return first >= '0' && first <= '9';
}

namespace {
// A pair that is not two digits gives 0, which never equals a real month or day.
int two_digits(char a, char b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!digit(a) || !digit(b)) return 0;
    return (a - '0') * 10 + (b - '0');
}
}  // namespace

int oneshot_month(const EventRecord& e) {
    return two_digits(e[eventf::dateMonth.offset], e[eventf::dateMonth.offset + 1u]);
}
int oneshot_day(const EventRecord& e) { return two_digits(e[eventf::dateDay.offset], e[eventf::dateDay.offset + 1u]); }

// Writes "MM/DD" with two digits each, keeping a value's last two digits and writing 0 for a
// negative one, and "++" in the next-day columns when tomorrow is set.
void set_oneshot(EventRecord& e, const CalendarDate& setOn, bool tomorrow) {
    const auto put2 = [&](std::size_t at, int v) {
        v = v < 0 ? 0 : v % 100;
        e[at] = char('0' + v / 10);
        e[at + 1] = char('0' + v % 10);
    };
    put2(eventf::dateMonth.offset, setOn.month);
    e[eventf::dateSeparator.offset] = '/';
    put2(eventf::dateDay.offset, setOn.day);
    set_field(e, eventf::dateNext, tomorrow ? "++" : "  ");
}

bool oneshot_set_on(const EventRecord& e, const CalendarDate& day) {
    return is_dated(e) && oneshot_month(e) == day.month && oneshot_day(e) == day.day;
}

namespace {

int days_in_month(int year, int month) {
    static constexpr std::array<int, 13> days = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 ? 28 + isleapyear(year) : days[std::size_t(month)];
}

// The month range is checked before days_in_month indexes its table with it.
bool valid_date(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// Days since 1 March of year 0 (proleptic Gregorian): only differences are used.
long day_number(int year, int month, int day) {
    if (month < 3) {
        --year;
        month += 12;
    }
    // Consecutive dates differ by one across month and leap ends: 29 Feb 2000 gives 730484 and 1
    // Mar 2000 gives 730485.
    return 365L * year + year / 4 - year / 100 + year / 400 + (153 * (month - 3) + 2) / 5 + day - 1;
}

}  // namespace

// The set date is taken in the latest year that keeps it on or before the day after `day`, moved
// one day on for '+'. On 31 Dec 2023, 01/01 lands on 1 Jan 2024: tomorrow. 12/30 with "++" lands
// on 30 Dec 2023 plus one: today.
OneShot resolve_oneshot(const EventRecord& e, const CalendarDate& day) {
    if (!is_dated(e)) return OneShot::weekly;
    const int year = fullyear(day);
    if (!valid_date(year, day.month, day.day)) return OneShot::stale;
    CalendarDate next = day;
    nextday(next);
    const int month = oneshot_month(e);
    const int setDay = oneshot_day(e);
    int setYear = fullyear(next);
    if (month > next.month || (month == next.month && setDay > next.day)) --setYear;
    // An earlier leap year would lie further back still: stale either way.
    if (!valid_date(setYear, month, setDay)) return OneShot::stale;
    const long meant = day_number(setYear, month, setDay) + (e[eventf::dateNext.offset] == '+' ? 1 : 0);
    const long ahead = meant - day_number(year, day.month, day.day);
    if (ahead == 0) return OneShot::today;
    if (ahead == 1) return OneShot::tomorrow;
    return ahead < 0 ? OneShot::stale : OneShot::later;
}

// Marks are cleared and every link set to -1, meaning no unit.
void clear_tables() {
    for (int i = 0; i < maxRows; ++i) {
        unit_table[i] = blank_record();
        event_table[i] = blank_record();
    }
    unit_marks.fill(0);
    event_unit_link.fill(-1);
    // A bar left below the last row of the previous file would point past the new one.
    for (TableCursor* c : {&unit_cursor, &event_cursor}) {
        c->count = 0;
        c->top = 0;
        c->current = 0;
    }
}

void relink_events() {
    // Counts come from outside (files, other commands); never trust them past the table.
    const int units = std::clamp<int>(unit_cursor.count, 0, maxRows);
    const int events = std::clamp<int>(event_cursor.count, 0, maxRows);
    for (int i = 0; i < events; ++i) {
        const EventRecord& e = event_table[i];
        std::int16_t& link = event_unit_link[i];
        link = -1;
        const char h = e[eventf::house.offset];
        const char g = e[eventf::groupLetter.offset];
        // No house, or a group house '*' with no group letter, links nothing.
        if (h == ' ' || (h == '*' && g == ' ')) continue;
        int addressees = 0;
        // Counting stops at two: only an event with exactly one non-blank character in its units
        // field gets a link.
        for (int k = 0; k < eventf::units.width && addressees < 2; ++k)
            if (e[eventf::units.offset + k] != ' ') ++addressees;
        if (addressees != 1) continue;
        // The first unit of the same house that matches wins: by group letter for '*', otherwise
        // by the event's units column for the unit's number 1..16.
        for (int u = 0; u < units; ++u) {
            const UnitRecord& r = unit_table[u];
            if (r[unitf::house.offset] != h) continue;
            bool match;
            if (h == '*') {
                match = r[unitf::groupLetter.offset] == g;
            } else {
                const int n = unit_number(r);
                match = n >= 1 && n <= 16 && e[eventf::units.offset + n - 1] != ' ';
            }
            if (match) {
                link = std::int16_t(u);
                break;
            }
        }
    }
    // Rows past the event count are reset as well, so no stale link outlives a shorter table.
    for (int i = events; i < maxRows; ++i) event_unit_link[i] = -1;
}
