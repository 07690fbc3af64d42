// Update Edit (F10): the rows of the active table edited in place on their pane lines,
// field by field, moving from row to row without leaving the editor. A row is edited
// in the table's working slot and stored when it is left, unless with Esc.
#ifndef VANTOREL_CORE_EDITOR_H
#define VANTOREL_CORE_EDITOR_H

// The Update Edit command, on the active table at its current row.
void edit_rows();

// The editor's button row on screen row 4, in place of the menu bar.
void draw_editor_buttons();

#endif
