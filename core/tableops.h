// The Update and Choose commands that change the tables as wholes: insert, copy, move,
// delete and purge rows, mark units, freeze and unfreeze events. Each works on the
// active table at its current row unless said otherwise; every change ends with the
// events relinked, file_changed set and redraw 1.
#ifndef VANTOREL_CORE_TABLEOPS_H
#define VANTOREL_CORE_TABLEOPS_H

inline constexpr const char* tableFullText = "Table at Maximum";

// UI: a blank row at the current row (or at "<End>"), which keeps the bar.
void insert_row();
// UC: on the events table, a duplicate of the current event; with the units pane
// active, a new frozen daily event for the marked units instead. The events pane then
// becomes active.
void copy_event();
// UM: asks for the new place with the bar of the active pane (Enter or a click fixes
// it, Esc leaves everything as it was).
void move_row();
// UD: removes the current row after "Delete Unit?" / "Delete Event?"; ask = false is
// the purge's silent delete. Returns true when a row was removed.
bool delete_row(bool ask = true);
// UP: removes every one-shot event whose day has passed (a Tomorrow row set yesterday
// is today's and stays).
void purge_old_events();
// CS: flips the mark of the current unit (a group row carries its members with it).
void toggle_mark();
// CC: clears every mark.
void clear_marks();
// CF (true) and CU (false): the freeze byte of the current event.
void set_freeze(bool freeze);

#endif
