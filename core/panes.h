// The two panes of the main screen: " X10 UNITS " above and " TIMER EVENTS " below,
// each a pick list whose descriptor is its table's TableCursor and whose rows are drawn
// by the routines here. One pane is active (active_view): its current row carries the
// bar and takes the cursor keys; either can be zoomed to the whole working area.
#ifndef VANTOREL_CORE_PANES_H
#define VANTOREL_CORE_PANES_H

#include <cstdint>

#include "core/mainbar.h"  // main_hot_slot, which the active pane binds to its window

struct PickList;
using KeyCode = std::int16_t;

// Screen rows of the working area the panes share.
inline constexpr int paneTitleRow = 6;     // the units pane, or the zoomed pane
inline constexpr int eventsTitleRow = 16;  // the events pane when both are shown
inline constexpr int paneDividerRow = 15;
inline constexpr int paneRows = 6, zoomedPaneRows = 16;
inline constexpr int paneColumn = 3;  // screen column of window column 1

// Title, headings, rule and every visible row of a pane (nothing for the pane hidden
// by a zoom). Installs the row routines in the cursors; opens a pane's window at its
// place when there is none or when a zoom changed its height.
void draw_units_pane();
void draw_events_pane();

// Row routines of the two cursors (the pick list's line drawer): draw row `index` of
// the table on window row `row` of the pane's window, which is current.
void draw_unit_row(int index, int row, const char* lineText, PickList* list);
void draw_event_row(int index, int row, const char* lineText, PickList* list);

// Marks the units addressed by event number n (1-based), then redraws the units'
// Event column; 0 only redraws the column, -1 clears every mark.
void mark_event_units(int n);

// The Mode column of one event row as the pane shows it ("Freeze" or the mode), in
// attr, on the events pane's window when that row is visible.
void draw_event_mode(int index, std::uint8_t attr);

// Offers a key to the active pane: moves its bar for the cursor keys, a scroll-bar
// drag and a click on its rows; a click on the other pane becomes F6. Sets lastkey and
// returns the key as the caller should go on with it.
KeyCode pane_key(KeyCode key);

// Whether the last mouse position lies on a row of the active pane's window.
bool click_in_active_pane();

#endif
