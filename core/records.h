// The unit and event tables: 65-byte text records, their field layout, the two tables
// with their bookkeeping cursors, the unit marks, the event-to-unit link and the
// application-wide flags every part of the program shares.
#ifndef VANTOREL_CORE_RECORDS_H
#define VANTOREL_CORE_RECORDS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calendar/datetime.h"
#include "tui/listdesc.h"

inline constexpr std::size_t recordSize = 65;
inline constexpr int tableSlots = 256;
inline constexpr int maxRows = 255;      // rows 0..254
inline constexpr int workingSlot = 255;  // the record editor's copy, never a row

// Fixed-width, blank-padded, never NUL-terminated; byte 0 says which kind it is.
using Record = std::array<char, recordSize>;
using UnitRecord = Record;
using EventRecord = Record;
using UnitTable = std::array<UnitRecord, tableSlots>;
using EventTable = std::array<EventRecord, tableSlots>;

struct Field {
    std::uint8_t offset;
    std::uint8_t width;
};

// A record's fields, in byte order; the static_asserts in records.cpp check that each
// list tiles the 65 bytes exactly, so an offset cannot drift.
namespace unitf {
inline constexpr Field kind{0, 1};
inline constexpr Field location{1, 25};
inline constexpr Field description{26, 25};
inline constexpr Field house{51, 1};   // 'A'..'P', '*' group row, ' ' unset
inline constexpr Field unit{52, 2};    // " 1".."16"; a group row has ' ' and the letter
inline constexpr Field groups{54, 7};  // up to seven group letters
inline constexpr Field tag{61, 2};     // "20"
inline constexpr Field lineEnd{63, 2};
inline constexpr std::array all{kind, location, description, house, unit, groups, tag, lineEnd};
// Parts of the fields above that code reads on their own.
inline constexpr Field groupLetter{53, 1};  // a group row's letter, the unit field's second byte
inline constexpr Field lineEndCr{63, 1};
inline constexpr Field lineEndLf{64, 1};
}  // namespace unitf

namespace eventf {
inline constexpr Field kind{0, 1};
inline constexpr Field days{1, 7};  // "SMTWRFS" weekly, or date text + "  "/"++"
inline constexpr Field daysPad{8, 1};
inline constexpr Field hour{9, 2};  // "01".."12", or sign and digit for sun-relative
inline constexpr Field minute{11, 2};
inline constexpr Field meridiem{13, 2};  // "AM"/"PM" or a sun code
inline constexpr Field spare15{15, 1};
inline constexpr Field level{16, 3};  // "ON ", "OFF", " 7%".."99%", "100"
inline constexpr Field spare19{19, 2};
inline constexpr Field mode{21, 6};   // "Normal" / "Random"
inline constexpr Field house{27, 1};  // 'A'..'P', '*' group event, ' ' empty
inline constexpr Field spare28{28, 3};
inline constexpr Field units{31, 16};  // 'Y' per addressed unit; group: letter at 32
inline constexpr Field spare47{47, 13};
inline constexpr Field freeze{60, 1};  // 'Y' frozen
inline constexpr Field tag{61, 2};
inline constexpr Field lineEnd{63, 2};
inline constexpr std::array all{kind, days,  daysPad, hour,  minute,  meridiem, spare15, level,  spare19,
                                mode, house, spare28, units, spare47, freeze,   tag,     lineEnd};
// Parts of the fields above that code reads on their own.
inline constexpr Field dateMonth{1, 2};  // a one-shot row's "mm/dd++"
inline constexpr Field dateSeparator{3, 1};
inline constexpr Field dateDay{4, 2};
inline constexpr Field dateNext{6, 2};       // "++" Tomorrow, blanks Today
inline constexpr Field time{9, 6};           // hour, minute and meridiem as stored: "0730PM"
inline constexpr Field hourSign{9, 1};       // '+'/'-' for a sun-relative hour
inline constexpr Field hourLast{10, 1};      // blank when the row has no time
inline constexpr Field meridiemLead{13, 1};  // 'A'/'P', or a sun code's first letter
inline constexpr Field levelMiddle{17, 1};   // 'N' of "ON ", 'F' of "OFF"
inline constexpr Field levelTail{18, 1};     // '%' after a dim level
inline constexpr Field groupLetter{32, 1};   // a group event's letter, the second unit byte
inline constexpr Field lineEndCr{63, 1};
inline constexpr Field lineEndLf{64, 1};
}  // namespace eventf

inline constexpr std::string_view formatTag = "20";

std::string_view field(const Record& r, Field f);
// Stores text in the field, cut to its width and blank-padded.
void set_field(Record& r, Field f, std::string_view text);

// 65 blanks: what an unused slot holds.
Record blank_record();
// A new row as insert makes it: blanks, the kind byte, the tag and CR LF.
UnitRecord blank_unit_row();
EventRecord blank_event_row();

// One table's bookkeeping is at the same time the pick-list descriptor of its pane.
// The panes use: items = the table's first slot, mouseMode 'Y', itemSize 65, width 76,
// height 6 (16 zoomed, set when drawn), frameFlags 0x800 (no frame, vertical bar),
// placement 0, windowMode 1 (no saved screen, kept open), no title or excluded keys,
// maskBits 255. count is the table's row count everywhere in the program; current may
// equal count, the "<End>" position.
using TableCursor = PickList;

using UnitMarks = std::array<std::uint8_t, maxRows>;
using EventUnitLink = std::array<std::int16_t, maxRows>;

extern UnitTable unit_table;
extern EventTable event_table;
extern TableCursor unit_cursor;
extern TableCursor event_cursor;
extern UnitMarks unit_marks;
extern EventUnitLink event_unit_link;

// Application state.
extern std::int16_t file_changed;
extern std::int16_t events_changed;
extern char active_view;  // 'u' or 'e'
extern std::int16_t zoomed;
extern std::int16_t redraw;         // 0 nothing, 1 rebuild panes, 9 rebuild the screen
extern std::int16_t transfer_mode;  // 0 full, 1 non-transfer (N), -1 test (XX)
extern CalendarDate today_date;
extern std::array<char, 8> today_text;
extern std::int16_t today_weekday;  // 0 = Sunday

// today_date, today_text and today_weekday together from the program's clock. Anything
// that judges one-shot events by the day (the title clock at midnight, download,
// upload, clock set) calls it first, so the three never disagree.
void set_today();

// The active table and its cursor, as named by active_view.
Record* active_table();
TableCursor& active_cursor();

// Recomputes event_unit_link for every event row: the unit row describing an event's
// single addressee, or -1.
void relink_events();

// Both tables empty: rows 0..254 blank, counts, first and current rows 0, all marks
// cleared. Slot 255 is left alone (the record editor may be holding a row there).
void clear_tables();

// The unit number of a unit row: bytes 52..53 read the way atoi reads them (leading
// blanks skipped, digits up to the first non-digit); 0 when there is none.
int unit_number(const UnitRecord& u);

// A days field whose first byte is a digit holds a date (one-shot event).
bool is_dated(const EventRecord& e);

// A one-shot event keeps the day it was set on in bytes 1..5 as "mm/dd", month first
// whatever the configured date order, so a file means the same day to every reader and
// files written with the default order keep their meaning. Bytes 6..7 are "++" for an
// event meant for the next day, else blanks.
void set_oneshot(EventRecord& e, const CalendarDate& setOn, bool tomorrow);
// Whether a dated event's stamp is that day (month and day; any separator). This is
// what set_oneshot wrote, not what the row means: readers ask resolve_oneshot.
bool oneshot_set_on(const EventRecord& e, const CalendarDate& day);

// What a row's days mean on a given day. A one-shot row means one day: the day it was
// set ("Today") or the day after ("Tomorrow"). On that day it is today's one-shot, the
// day before it tomorrow's, after it stale; a row whose day is further ahead (stamped
// by a clock that ran ahead) is kept but not sent yet.
enum class OneShot : std::uint8_t { weekly, today, tomorrow, stale, later };
// The stamp keeps no year: it is taken as the latest such month and day not after the
// day after `day` (a stamp of tomorrow can only come from a clock that ran ahead, but
// the row still means a day). A stamp that is no date (no digits, "13/45", 02/29 of a
// common year) is stale. Every reader of one-shot rows (the day text of the panes, the
// editor's line and the reports, purge, download, the schedule) decides by this alone,
// so that what the screen says is what the interface is sent.
OneShot resolve_oneshot(const EventRecord& e, const CalendarDate& day);
// The month and day of a dated event (0 where the digits are missing).
int oneshot_month(const EventRecord& e);
int oneshot_day(const EventRecord& e);

#endif
