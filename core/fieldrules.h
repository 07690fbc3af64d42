// The fields of a unit row and of an event row as the record editor edits them in
// place on their pane line, and the rule each field obeys when it is left or when F4
// asks for its pick list: normalise the text, offer the list when the text is empty,
// out of range or F4 was pressed, and keep the related fields consistent.
#ifndef VANTOREL_CORE_FIELDRULES_H
#define VANTOREL_CORE_FIELDRULES_H

#include <cstdint>

struct Form;

// The two forms over the tables' working rows (slot 255): units 5 fields, events 8.
// Their field pointers are set by editor_forms(); the event form's last field is the
// shared units text buffer.
extern Form unit_form;
extern Form event_form;
void editor_forms();

// Field numbers (0-based) of the two forms.
namespace unitfield {
inline constexpr int description = 0, location = 1, house = 2, unit = 3, groups = 4;
}
namespace eventfield {
inline constexpr int days = 0, hour = 1, minute = 2, meridiem = 3, level = 4, mode = 5, house = 6, units = 7;
}

// The form's onLeave routine: called when a field has been left (lastkey tells how)
// and when F4 was pressed in it. Non-zero keeps the cursor in the field. The field's
// text before this edit is read from fieldBefore.
int check_field(int fieldIndex, Form* form);

// What a changed house means for the rest of the row in hand (the form of the active
// pane); nothing when the house is what it was before this edit.
void house_changed(char house);

// The pick list shared by most fields starts at its first item again (the main loop
// calls this after every command).
void reset_field_list();

// The dim levels of the event editor's level list ("99%" down to " 0%") for the
// instant DIM prompt: the three characters chosen go into level; false after Esc.
bool pick_dim_level(char* level);

#endif
