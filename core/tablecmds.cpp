#include "core/tablecmds.h"

#include <algorithm>

#include "core/panes.h"
#include "core/records.h"
#include "core/tableops.h"
#include "dialogs/message.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// Whether the bar of c stands on a row (not on "<End>").
bool on_row(const TableCursor& c) { return c.current >= 0 && c.current < std::clamp<int>(c.count, 0, maxRows); }

// The bar of the active pane until Enter or a click on its rows fixes a place (true)
// or Esc gives up (false). The hot slot of the main screen is held while it runs, so a
// click on the menu bar does not start a command in the middle of the move.
bool choose_place() {
    Window* const entry = currentWindow;
    wnselect(nullptr);
    wfield("Select New Location For Item", paneColumn, 4, 76, fieldCentre, Palette[roleBackground]);
    wnselect(entry);
    lastkey = 0;
    const bool slot = main_hot_slot >= 0 && main_hot_slot < int(hotslots.size());
    const std::int8_t slotState = slot ? hotslots[std::size_t(main_hot_slot)].state : 0;
    if (slot) hotslots[std::size_t(main_hot_slot)].state = 1;
    setcursor(0, 0);

    bool fixed = false;
    for (;;) {
        const KeyCode k = getkey();
        if (k == keyEsc) break;
        const KeyCode after = pane_key(k);
        if (after == keyEnter || (after == mouseLeftClick && click_in_active_pane())) {
            fixed = true;
            break;
        }
    }
    if (slot) hotslots[std::size_t(main_hot_slot)].state = slotState;
    lastkey = fixed ? keyEnter : keyEsc;
    return fixed;
}

}  // namespace

void move_row() {
    TableCursor& c = active_cursor();
    if (!on_row(c)) return;
    const int j = c.current;
    const bool fixed = choose_place();
    // The bar goes back where it was and the menu bar comes back.
    redraw = 1;
    if (!fixed) {
        c.current = std::int16_t(j);
        return;
    }
    place_row(j, c.current);
}

bool delete_row() {
    if (!on_row(active_cursor())) return false;
    if (!askyesno(active_view != 'e' ? "Delete Unit?" : "Delete Event?", 1, 0)) return false;
    return remove_row();
}

void purge_old_events() {
    if (event_cursor.count <= 0) return;
    if (!askyesno("Purge Old Events, Proceed?", 1, 0)) return;
    purge_stale_events();
}

void toggle_mark() {
    if (flip_mark()) mark_event_units(0);
}

void clear_marks() {
    unmark_all();
    mark_event_units(-1);
}

void set_freeze(bool freeze) {
    if (freeze_event(freeze)) draw_event_mode(event_cursor.current, Palette[rolePicklistBar]);
}
