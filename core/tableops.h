// The edits that change the tables as wholes: insert, copy, move, delete and purge
// rows, mark units, freeze and unfreeze events. Each works on the active table at its
// current row unless said otherwise; every change of rows ends with the events
// relinked, file_changed set and redraw 1. Nothing here asks or draws: a full table is
// told through core_showmsg, and the commands of core/tablecmds do the asking and the
// redrawing around these.
#ifndef VANTOREL_CORE_TABLEOPS_H
#define VANTOREL_CORE_TABLEOPS_H

inline constexpr const char* tableFullText = "Table at Maximum";

// UI: a blank row at the current row (or at "<End>"), which keeps the bar.
void insert_row();
// UC: on the events table, a duplicate of the current event; with the units pane
// active, a new frozen daily event for the marked units instead. The events pane then
// becomes active.
void copy_event();
// Row `from` of the active table (with its mark) goes to stand before the row now at
// `to` (the row count means after the last); the bar follows it.
void place_row(int from, int to);
// Removes the current row of the active table; false when the bar is on "<End>".
bool remove_row();
// Removes every one-shot event whose day has passed (a Tomorrow row set yesterday is
// today's and stays); the active view is kept, and the events bar goes to the top when
// the events pane is active.
void purge_stale_events();
// Flips the mark of the current unit (a group row carries its members with it); false
// when there is nothing to mark there.
bool flip_mark();
// Clears every mark.
void unmark_all();
// The freeze byte of the current event; false when nothing changed (an empty event,
// "<End>", or already so).
bool freeze_event(bool freeze);

#endif
