// The mouse pointer: whether it is shown, where it was last read, and the driver
// services behind it. Below the screen layer, which hides the pointer around every
// change of cells, and below input, which turns the buttons into key codes.
#ifndef VANTOREL_TUI_MOUSE_H
#define VANTOREL_TUI_MOUSE_H

#include <cstdint>

// Non-zero while the pointer is shown (after a reset: the number of buttons).
extern std::uint8_t mouseShown;
// Last mouse position read: text cell (1-based) and driver pixels.
extern std::uint8_t mouseColumn, mouseRow;
extern std::int16_t mouseX, mouseY;

// Mouse driver services: 0 detect and reset, 1 show, 2 hide, 3 position and buttons,
// 4 move to the stored cell, 5/6/7 left/middle/right press count, 8/9/10 release count.
int mouse(int op);
void mslimit(int op, int x1, int y1, int x2, int y2);

#endif
