// The Update and Choose commands on the tables as the user gives them: they ask, run
// the bar for a new place and redraw what the edits of core/tableops changed.
#ifndef VANTOREL_CORE_TABLECMDS_H
#define VANTOREL_CORE_TABLECMDS_H

// UM: asks for the new place with the bar of the active pane (Enter or a click fixes
// it, Esc leaves everything as it was).
void move_row();
// UD: removes the current row after "Delete Unit?" / "Delete Event?". Returns true
// when a row was removed.
bool delete_row();
// UP: after "Purge Old Events, Proceed?", removes every one-shot event whose day has
// passed.
void purge_old_events();
// CS: flips the mark of the current unit and shows the marks.
void toggle_mark();
// CC: clears every mark.
void clear_marks();
// CF (true) and CU (false): the freeze byte of the current event, shown in its row.
void set_freeze(bool freeze);

#endif
