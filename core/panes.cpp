/*
 * Draws the two panes and moves their bars. draw_pane lays the title, headings and rule on the
 * screen itself, reopens the pane's window when its height no longer fits, and lets the pick list
 * draw every row through draw_unit_row or draw_event_row. Drawing the active events pane's current
 * row marks, through mark_event_units, the units that event addresses, and the units pane's Event
 * column shows those marks. pane_key offers cursor keys, drags and clicks to the active cursor,
 * then redraws that column. Each routine that selects another window puts back the one current on
 * entry, or none when that one has closed.
 */
#include "core/panes.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/eventtext.h"
#include "core/mainbar.h"
#include "core/panecolumns.h"
#include "core/records.h"
#include "tui/input.h"
#include "tui/picklist.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

constexpr std::uint8_t chVertical = 0xB3, chCross = 0xC5, chShade = 0xB0;
constexpr std::string_view markedText = "\x11\xCD";
constexpr std::string_view endText = "<End>";
// Rows are blanked up to the last column any field uses; the window's last column
// holds its scroll bar, which a row redraw must not wipe.
constexpr int rowWidth = 75;
// The time reads "hh:mm AM" from its first column.
static_assert(eventcol::colon == eventcol::hour + 2 && eventcol::minute == eventcol::colon + 1 &&
              eventcol::meridiem == eventcol::minute + 3);

// Heading separators are in screen columns and row separators in window columns, which lie
// paneColumn - 1 = 2 further left: heading 29 becomes row 27. The units rule takes its crosses
// from the heading columns.
constexpr int unitsHeadingSeps[] = {29, 56, 63, 73};
constexpr int unitsRowSeps[] = {27, 54, 61, 71};
constexpr int eventsHeadingSeps[] = {11, 20, 26, 33};
constexpr int eventsRuleCrosses[] = {11, 20, 26, 33, 37};
constexpr int eventsRowSeps[] = {9, 18, 24, 31, 35};

// One pane's fixed frame. Title plus shades comes to the frame's 76 columns for both panes: 33 +
// 11 + 32 and 31 + 14 + 31.
struct PaneLayout {
    std::string_view title;
    int shadeBefore, shadeAfter;
    std::span<const int> headingSeparators;  // screen columns
    std::span<const int> ruleCrosses;        // screen columns
    std::span<const int> rowSeparators;      // window columns
};

constexpr PaneLayout unitsLayout{" X10 UNITS ", 33, 32, unitsHeadingSeps, unitsHeadingSeps, unitsRowSeps};
constexpr PaneLayout eventsLayout{" TIMER EVENTS ", 31, 31, eventsHeadingSeps, eventsRuleCrosses, eventsRowSeps};

// Any view other than 'e' counts as the units pane being active.
bool units_active() { return active_view != 'e'; }

// Only the active pane shows the bar colour, and only on its current row; the other pane draws its
// current row as plain text.
std::uint8_t row_attr(const PickList* list, int index, bool paneActive) {
    return paneActive && index == list->current ? Palette[rolePicklistBar] : Palette[rolePicklistText];
}

// Null for a window that is null or has been closed, so a pane never selects or draws on a closed
// window.
Window* live(Window* w) { return w && wnexists(w) ? w : nullptr; }

// Blanks the row; true when the caller should go on with the record's fields.
bool begin_row(const PickList* list, int index, int row, std::uint8_t attr, std::span<const int> separators) {
    wputs(std::string(rowWidth, ' '), 1, row, rowWidth, attr);
    // The position just past the last record shows "<End>" and no fields.
    if (index == list->count) wputs(endText, 2, row, 0, attr);
    // Negative indexes, the <End> position and anything past maxRows stop here, so the table is
    // never read outside its rows.
    if (index < 0 || index >= list->count || index >= maxRows) return false;
    for (int col : separators) wputc(chVertical, col, row, Palette[roleMainBorders]);
    return true;
}

// Title, heading and rule rows are drawn with no window selected, 76 columns wide from paneColumn,
// on titleRow and the two rows under it.
void draw_frame_rows(const PaneLayout& l, int titleRow) {
    const std::uint8_t titles = Palette[roleTitles], borders = Palette[roleMainBorders];
    std::string title(std::size_t(l.shadeBefore), char(chShade));
    title += l.title;
    title.append(std::size_t(l.shadeAfter), char(chShade));
    wputs(title, paneColumn, titleRow, 76, titles);

    const int headRow = titleRow + 1, ruleRow = titleRow + 2;
    wputs(std::string(76, ' '), paneColumn, headRow, 76, titles);
    // Layouts are told apart by address, so only unitsLayout itself gets the units headings.
    if (&l == &unitsLayout) {
        wfield("Description", 3, headRow, 26, fieldCentre, titles);
        wfield("Location", 30, headRow, 26, fieldCentre, titles);
        wputs(" Unit   Groups   Event", 57, headRow, 0, titles);
    } else
        wputs(std::string("  Days  |  Time  |Level| Mode |House") + "        Unit(s) or Group Code           ",
              paneColumn, headRow, 0, titles);
    for (int col : l.headingSeparators) wputc(chVertical, col, headRow, borders);
    wline(paneColumn, ruleRow, 76, lineRight, 1, borders);
    for (int col : l.ruleCrosses) wputc(chCross, col, ruleRow, borders);
}

void draw_pane(TableCursor& c, bool units) {
    const bool active = units == units_active();
    // The row routine is installed before the zoom test, so the hidden pane's cursor also has its
    // drawer.
    c.drawLine = units ? draw_unit_row : draw_event_row;
    // While zoomed only the active pane is drawn; the hidden pane's window is left as it is.
    if (zoomed && !active) return;

    Window* const entry = currentWindow;
    // lastkey is saved here and restored at the end, because it is set to 0 around the pick list
    // call.
    const KeyCode savedKey = lastkey;
    wnselect(nullptr);
    c.height = std::uint8_t(zoomed ? zoomedPaneRows : paneRows);
    // Zoomed, either pane takes the upper title row; otherwise the events pane starts at row 16,
    // under the divider at row 15.
    const int titleRow = units || zoomed ? paneTitleRow : eventsTitleRow;
    if (!zoomed && active) wline(paneColumn, paneDividerRow, 76, lineRight, 1, Palette[roleMainBorders]);
    draw_frame_rows(units ? unitsLayout : eventsLayout, titleRow);

    c.window = live(c.window);
    // A window 6 rows high after a zoom to 16, or the reverse, is closed here so the pane is laid
    // out again at its new height.
    if (c.window && c.window->y2 - c.window->y1 + 1 != c.height) {
        wnclose(c.window, nullptr);
        c.window = nullptr;
    }

    wnselect(nullptr);
    // The cursor goes three rows under the title, just below the rule, before the pick list runs;
    // pane_key sets the same place.
    wgotoxy(paneColumn, titleRow + 3);
    // Shadows are off while the pane is drawn and are set back from the configuration afterwards.
    shadowSetting = 0;
    lastkey = 0;
    picklist(c, (active ? pickSelect : 0) | pickRedraw | pickDrawOnly);
    if (c.window) {
        wnselect(c.window);
        // With the pane's window current its scroll bar is redrawn; the active pane also binds the
        // main bar's hot-spot slot to this window when the slot index is in range.
        vscroll(keyScrollRedraw);
        if (active && main_hot_slot >= 0 && main_hot_slot < int(hotslots.size()))
            hotslots[std::size_t(main_hot_slot)].window = c.window;
    }
    shadowSetting = config.get(cfg::shadows);
    lastkey = savedKey;
    wnselect(live(entry));
}

// A unit with a blank house is never addressed. A unit in another house is addressed only by a '*'
// event with a non-blank group letter found in the unit's groups. In the same house, '*' compares
// group letters; otherwise unit number n needs a non-blank character at place n of the event's
// units field. Example: house A unit 3 is addressed by a house-A event whose third units character
// is not blank.
bool addressed_by(const UnitRecord& u, char h, char g, const EventRecord& e) {
    const char house = u[unitf::house.offset];
    if (house == ' ') return false;
    if (house != h) {
        const std::string_view groups = field(u, unitf::groups);
        return h == '*' && g != ' ' && groups.find(g) != std::string_view::npos;
    }
    if (h == '*') return u[unitf::groupLetter.offset] == g;
    const int k = unit_number(u) - 1;
    return k >= 0 && k < 16 && e[std::size_t(eventf::units.offset + k)] != ' ';
}

}  // namespace

void draw_units_pane() { draw_pane(unit_cursor, true); }
void draw_events_pane() { draw_pane(event_cursor, false); }

// Each field goes at its column from panecolumns, cut to its record width; the Event column shows
// this row's mark from unit_marks.
void draw_unit_row(int index, int row, const char*, PickList* list) {
    const std::uint8_t attr = row_attr(list, index, units_active());
    if (!begin_row(list, index, row, attr, unitsLayout.rowSeparators)) return;
    const UnitRecord& u = unit_table[std::size_t(index)];
    wputs(field(u, unitf::description), unitcol::description, row, unitf::description.width, attr);
    wputs(field(u, unitf::location), unitcol::location, row, unitf::location.width, attr);
    wputs(field(u, unitf::house), unitcol::house, row, unitf::house.width, attr);
    wputs(field(u, unitf::unit), unitcol::unit, row, unitf::unit.width, attr);
    wputs(field(u, unitf::groups), unitcol::groups, row, unitf::groups.width, attr);
    wputs(unit_marks[std::size_t(index)] ? markedText : "  ", unitcol::marks, row, 2, attr);
}

void draw_event_row(int index, int row, const char*, PickList* list) {
    const bool active = !units_active();
    const std::uint8_t attr = row_attr(list, index, active);
    // Marks follow the bar: the active pane's current row re-marks its event's units (1-based,
    // hence index + 1), and the <End> row clears every mark, since that position addresses nobody.
    if (active && index == list->current) mark_event_units(index + 1);
    if (!begin_row(list, index, row, attr, eventsLayout.rowSeparators)) return;
    const EventRecord& e = event_table[std::size_t(index)];
    wputs(day_text(e), eventcol::days, row, 8, attr);
    const TimeText time = time_text(e);
    wputs(time.hour, eventcol::hour, row, 2, attr);
    wputs(time.separator, eventcol::colon, row, 1, attr);
    wputs(time.minute, eventcol::minute, row, 2, attr);
    wputs(time.meridiem, eventcol::meridiem, row, 2, attr);
    wputs(level_text(e), eventcol::level, row, 3, attr);
    // An event with a house and a freeze flag of 'Y' shows "Freeze" in its own colour in place of
    // its mode; with a blank house it never does.
    const bool frozen = e[eventf::house.offset] != ' ' && e[eventf::freeze.offset] == 'Y';
    wputs(frozen ? "Freeze" : field(e, eventf::mode), eventcol::mode, row, 6, frozen ? Palette[roleFreezeLabel] : attr);
    wputs(field(e, eventf::house), eventcol::house, row, 1, attr);
    wputs(event_units_text(index), eventcol::units, row, unitsTextWidth, attr);
}

// Repaints one Mode cell on window row index - top + 1: index 7 with top 5 lands on row 3; rows
// scrolled out of view are left alone.
void draw_event_mode(int index, std::uint8_t attr) {
    Window* const w = live(event_cursor.window);
    if (!w || index < 0 || index >= event_cursor.count) return;
    const int row = index - event_cursor.top + 1;
    if (row < 1 || row > event_cursor.height) return;
    Window* const entry = currentWindow;
    wnselect(w);
    const EventRecord& e = event_table[std::size_t(index)];
    const bool frozen = e[eventf::house.offset] != ' ' && e[eventf::freeze.offset] == 'Y';
    wputs(frozen ? "Freeze" : field(e, eventf::mode), eventcol::mode, row, 6, frozen ? Palette[roleFreezeLabel] : attr);
    wnselect(live(entry));
}

void mark_event_units(int n) {
    if (n != 0) {
        // Any n other than 0 clears the marks first; -1 yields index -2, so nothing is marked
        // again.
        unit_marks.fill(0);
        const int i = n - 1;
        // The "<End>" position addresses nobody; slot count may be the editor's copy.
        if (i >= 0 && i < event_cursor.count && i < maxRows) {
            const EventRecord& e = event_table[std::size_t(i)];
            const char h = e[eventf::house.offset], g = e[eventf::groupLetter.offset];
            // The unit count is clamped to 0..maxRows before the table is walked.
            const int units = std::clamp<int>(unit_cursor.count, 0, maxRows);
            for (int u = 0; u < units; ++u)
                if (addressed_by(unit_table[std::size_t(u)], h, g, e)) unit_marks[std::size_t(u)] = 1;
        }
    }
    // With the events pane zoomed the units pane is hidden, so only the marks change.
    if (zoomed && !units_active()) return;
    Window* const w = live(unit_cursor.window);
    if (!w) return;
    Window* const entry = currentWindow;
    wnselect(w);
    // Every visible row's Event column is rewritten, blank past the count, in that row's own attr
    // so the bar keeps its colour.
    for (int r = 0; r < unit_cursor.height; ++r) {
        const int index = unit_cursor.top + r;
        const bool marked =
            index >= 0 && index < unit_cursor.count && index < maxRows && unit_marks[std::size_t(index)];
        wputs(marked ? markedText : "  ", unitcol::marks, r + 1, 2, row_attr(&unit_cursor, index, units_active()));
    }
    wnselect(live(entry));
}

// Inclusive bounds test of the mouse position against the interior of the active pane's window;
// false when that pane has no window.
bool click_in_active_pane() {
    Window* const w = live(active_cursor().window);
    if (!w) return false;
    const WindowRect in = wninterior(w);
    return mouseColumn >= in.left && mouseColumn <= in.right && mouseRow >= in.top && mouseRow <= in.bottom;
}

KeyCode pane_key(KeyCode key) {
    lastkey = key;
    // Unzoomed, a left click on the inactive pane becomes F6: the units pane spans rows 6 to 14
    // and the events pane rows from 16, while the divider row 15 belongs to neither.
    if (key == mouseLeftClick && !zoomed) {
        const bool onUnits = mouseRow >= paneTitleRow && mouseRow < paneDividerRow;
        const bool onEvents = mouseRow > paneDividerRow;
        if ((!units_active() && onUnits) || (units_active() && onEvents)) {
            lastkey = keyF6;
            return keyF6;
        }
    }
    static constexpr KeyCode taken[] = {keyUp,   keyDown, keyHome,     keyEnd,      keyCtrlHome,     keyCtrlEnd,
                                        keyPgUp, keyPgDn, keyCtrlPgUp, keyCtrlPgDn, keyThumbDragged, mouseLeftClick};
    // Keys outside this set go back untouched for the caller.
    if (std::find(std::begin(taken), std::end(taken), key) == std::end(taken)) return key;

    TableCursor& c = active_cursor();
    c.window = live(c.window);
    KeyCode apply = key;
    int flags = pickSelect | pickDrawOnly;
    if (key == mouseLeftClick) {
        // A click outside the active pane's rows is handed back unchanged.
        if (!click_in_active_pane()) return key;
        const WindowRect in = wninterior(c.window);
        // The bar goes straight to the clicked row: top 10 and a click on the third interior row
        // give 12; the pick list then runs with no key.
        const std::int16_t clicked = std::int16_t(c.top + (mouseRow - in.top));
        // The pick list only repaints the row it was on when it moves the bar itself;
        // a bar put there by hand needs every row drawn, or the old bar stays.
        if (clicked != c.current) flags |= pickRedraw;
        c.current = clicked;
        apply = 0;
    }
    Window* const entry = currentWindow;
    wnselect(nullptr);
    // The same title-row choice as draw_pane, plus three rows to sit below the rule.
    wgotoxy(paneColumn, (units_active() || zoomed ? paneTitleRow : eventsTitleRow) + 3);
    lastkey = apply;
    picklist(c, flags);
    wnselect(live(entry));
    // lastkey is put back to the real key for the caller, and the Event column is redrawn from the
    // marks left by the rows just drawn.
    lastkey = key;
    mark_event_units(0);
    return key;
}
