// What the commands know of the main screen's menu bar without depending on the main
// screen itself: whether the bar waits for a choice, and the hot-spot slots through
// which clicks reach the panes and the record editor's button row. The main screen,
// the editor and the instant commands all read or set these; keeping them here lets
// those files include this one instead of each other.
#ifndef VANTOREL_CORE_MAINBAR_H
#define VANTOREL_CORE_MAINBAR_H

#include <cstdint>

// 1 while the menu bar waits, 0 while a command (the record editor, a prompt of the
// instant commands, a dialog opened from the key hook) reads keys of its own: the
// main screen's key hook then leaves the panes, the clock and the hot keys alone.
extern std::int16_t main_idle;

// The hot-spot slots (from hotreg), -1 until claimed. The active pane binds the main
// screen's to its window so that clicks reach the rows; the record editor fills its
// own with its button row while it runs.
extern int main_hot_slot;
extern int editor_hot_slot;

// Claims both slots, the editor's first (start-up does this once the screen is up).
void claim_hot_slots();

#endif
