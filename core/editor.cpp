#include "core/editor.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/eventtext.h"
#include "core/fieldrules.h"
#include "core/mainbar.h"
#include "core/panes.h"
#include "core/records.h"
#include "tui/button.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/picklist.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

const char* const buttonLabels[] = {"[Help: F1]", "[Update: F2]", "[Pick: F4]", "[Clear: Ctrl-Y]", "[Cancel: Esc]"};
constexpr KeyCode buttonCodes[] = {keyF1, keyF2, keyF4, keyCtrlY, keyEsc};
std::uint8_t buttonColumns[] = {5, 18, 33, 46, 64};
std::uint8_t buttonRows[] = {4, 4, 4, 4, 4};
ButtonBar editorButtons{5, 0, 0, buttonCodes, buttonColumns, buttonRows, buttonLabels, nullptr};

// The text a field had before it was edited, when start-up has not provided one.
std::array<char, 133> ownFieldBefore{};

bool slot_ok() { return editor_hot_slot >= 0 && editor_hot_slot < int(hotslots.size()); }

// Redraws the bar's row of the pane after a row was stored or dropped (every row when
// the bar was taken back from "<End>", where the editor has nothing to edit).
void redraw_rows(TableCursor& c, bool all = false) {
    const KeyCode key = lastkey;
    Window* const entry = currentWindow;
    lastkey = 0;
    picklist(c, pickSelect | pickDrawOnly | (all ? pickRedraw : 0));
    wnselect(entry);
    lastkey = key;
}

// The keys on which the editor stores the row in hand: those that end it, and those
// the pane takes to move its bar (a click included).
bool leaves_row(KeyCode k) {
    static constexpr KeyCode leaving[] = {keyEsc,  keyF2,   keyUp,       keyDown,    keyHome,     keyEnd,
                                          keyPgUp, keyPgDn, keyCtrlHome, keyCtrlEnd, keyCtrlPgUp, keyCtrlPgDn};
    return k >= mouseRightHeld || std::find(std::begin(leaving), std::end(leaving), k) != std::end(leaving);
}

// Whether a unit row now answers to another address: house, number or groups.
bool readdressed(const UnitRecord& before, const UnitRecord& after) {
    for (const Field f : {unitf::house, unitf::unit, unitf::groups})
        if (field(before, f) != field(after, f)) return true;
    return false;
}

// The event whose units the marks are (the events pane marks them as its bar moves),
// or -1 when they were chosen by hand or there are none. Marks of an event say which
// units it addresses, so a unit given another address must be judged again: the
// instant commands send to whatever is marked. The events pane's own bar is no guide,
// as drawing that pane while the units pane is active puts its bar on its top row.
int event_of_marks() {
    const UnitMarks held = unit_marks;
    int found = -1;
    if (std::find(held.begin(), held.end(), 1) != held.end()) {
        const int events = std::clamp<int>(event_cursor.count, 0, maxRows);
        for (int i = 0; i < events && found < 0; ++i) {
            mark_event_units(i + 1);
            if (unit_marks == held) found = i;
        }
    }
    unit_marks = held;
    mark_event_units(0);  // the column shows the marks held again
    return found;
}

}  // namespace

void draw_editor_buttons() { btndraw(editorButtons, nullptr); }

void edit_rows() {
    const bool units = active_view != 'e';
    TableCursor& c = active_cursor();
    Record* const table = active_table();
    if (c.current < 0 || c.current >= c.count || !c.window || !wnexists(c.window)) return;

    main_idle = 0;
    if (!fieldBefore) fieldBefore = ownFieldBefore.data();
    editor_forms();
    Form& form = units ? unit_form : event_form;
    form.position = 0;
    form.redrawButtons = draw_editor_buttons;
    if (slot_ok()) hotslots[std::size_t(editor_hot_slot)] = HotSlot{1, nullptr, &editorButtons, nullptr};
    wnselect(nullptr);
    wputs(std::string(76, ' '), 3, 4, 76, Palette[roleBackground]);
    buttonStyle = 0;
    draw_editor_buttons();
    wnselect(c.window);
    setcursor(1, cursorNormal);
    lastkey = 0;

    while (lastkey != keyEsc && lastkey != keyF2) {
        const int row = c.current;
        if (row < 0 || row >= c.count) break;
        Record& slot = table[workingSlot];
        slot = table[row];
        wnselect(c.window);
        wgotoxy(1, row - c.top + 1);
        if (!units) format_units(slot);
        showform(form);
        wgotoxy(1, row - c.top + 1);

        // Only leaving a row stores it: a key that neither moves the bar nor ends the
        // editor (F4 in a field without a list, a stray function key) goes on editing
        // the same row, so that Esc still drops everything typed into it.
        for (editform(form); !leaves_row(lastkey); editform(form)) wgotoxy(1, row - c.top + 1);

        if (lastkey == keyCtrlHome || lastkey == keyCtrlEnd) {
            form.position = std::int16_t(lastkey == keyCtrlHome ? 0 : (form.count - 1) * 256);
            lastkey = 0;
        }
        if (lastkey != keyEsc) {
            bool changed = true;
            int marksOf = -1;
            if (!units) parse_units(slot[eventf::house.offset], slot.data() + eventf::units.offset);
            else changed = slot != table[row];
            if (units && readdressed(table[row], slot)) marksOf = event_of_marks();
            table[row] = slot;
            relink_events();
            if (marksOf >= 0) mark_event_units(marksOf + 1);
            if (units && changed) draw_events_pane();
            if (!units) {
                mark_event_units(row + 1);
                events_changed = 1;
            }
            file_changed = 1;
        } else {
            // The house and days rules unlink the row in hand as they clear its units;
            // the stored row it goes back to keeps its unit.
            relink_events();
        }
        redraw_rows(c);
        pane_key(lastkey);
        if (c.current >= c.count) {
            c.current = std::int16_t(c.count - 1);
            redraw_rows(c, true);
        }
    }

    if (slot_ok()) hotslots[std::size_t(editor_hot_slot)].state = -1;
    buttonStyle = 4;
    setcursor(0, 0);
    wnselect(nullptr);
    redraw = 1;
}
