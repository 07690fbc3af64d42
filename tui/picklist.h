// Pick lists and scroll bars. picklist shows fixed-size records as a scrolling list and
// moves a highlight bar over it (or, without the bar, is a viewer); with its own line
// drawing and key reading it carries the two main panes. vscroll and hscroll draw and
// operate the scroll bars of the current window; getkey runs them on every key.
#ifndef VANTOREL_TUI_PICKLIST_H
#define VANTOREL_TUI_PICKLIST_H

#include <cstdint>

#include "tui/listdesc.h"

// picklist flags
inline constexpr int pickSelect = 1;    // highlight bar; without it a viewer
inline constexpr int pickRedraw = 2;    // redraw every line
inline constexpr int pickNoEnd = 4;     // no "** END **" line after the last record
inline constexpr int pickDrawOnly = 8;  // draw and return at once

// Runs the list; the key that ended it is in lastkey (13 chosen, 27 cancelled, or a key
// the caller handles before calling again). Returns the current index, -1 when the
// window could not be opened.
int picklist(PickList& list, int flags);

// Lets the current window's vertical (horizontal) scroll bar act on a key: clicks on the
// bar become cursor keys, a dragged thumb 1000, 2000 redraws it. *position, when given,
// receives the mouse row (column) for keys made from clicks, else 0.
KeyCode vscroll(KeyCode key, int* position = nullptr);
KeyCode hscroll(KeyCode key, int* position = nullptr);

#endif
