// The lowest layer of the text toolkit: characters with attributes on the text screen,
// inside the current window's interior, with the screen state every control shares,
// the colour-role palette, frames, shadows and field display.
//
// Coordinates are 1-based, column first, relative to the current window's interior;
// 0 for x or y means the cursor's column or row, 0 for a length the text's length.
#ifndef VANTOREL_TUI_SCREEN_H
#define VANTOREL_TUI_SCREEN_H

#include <cstdint>
#include <string_view>

#include "platform/textscreen.h"
#include "video/roles.h"

struct ScreenState {
    std::uint8_t cursorState = 1;  // 0 hidden, 1 shown, 2 left alone, 99 unknown (reprogram)
    std::uint8_t largeCursor = 0;  // 0 normal, 1 large
    std::uint8_t rows = 25;
    std::uint8_t columns = 80;
    std::uint8_t top = 1, bottom = 25, left = 1, right = 80;  // current interior, absolute
    std::uint8_t normalAttr = 7;
    std::uint16_t cursorShape = 0x0607;  // start line << 8 | end line, as last programmed
    std::uint16_t outputMode = 2;        // 0, 1 cursor-based through the console; 2 direct cells
    std::uint8_t box3d = 0;              // 3-D frame level 0..3
    std::uint8_t consoleAttr = 7;        // the console's current attribute
};
extern ScreenState screenState;

// The fields every caller names directly.
inline std::uint8_t& cursorState = screenState.cursorState;
inline std::uint8_t& largeCursor = screenState.largeCursor;
inline std::uint8_t& normalAttr = screenState.normalAttr;
inline std::uint16_t& cursorShape = screenState.cursorShape;
inline std::uint16_t& outputMode = screenState.outputMode;
inline std::uint8_t& box3d = screenState.box3d;

// The cell grid itself (row-major, character then attribute).
using platform::screenBuffer;

// The live palette: one attribute per colour role; callers pass Palette[role].
extern Palette52 Palette;

// Frame character sets: top-left, top-right, bottom-left, bottom-right, left, right,
// top, bottom.
inline constexpr std::uint8_t frameSingle[8] = {218, 191, 192, 217, 179, 179, 196, 196};
inline constexpr std::uint8_t frameDouble[8] = {201, 187, 200, 188, 186, 186, 205, 205};

// wline directions
inline constexpr int lineLeft = 0, lineRight = 1, lineUp = 2, lineDown = 3;
// wfield flags
inline constexpr int fieldWaitKey = 0x01;  // show cursor, read one key into lastkey, blank the field
inline constexpr int fieldBeep = 0x02;
inline constexpr int fieldLeft = 0x40;  // 0x40 | 0x80 centres
inline constexpr int fieldRight = 0x80;
inline constexpr int fieldCentre = 0xC0;
// setcursor shapes
inline constexpr int cursorNormal = -1, cursorInsert = -2, cursorBlock = -3;

// Writes length characters of text at (x, y). A non-zero high byte of y repeats the
// call on (y >> 8) further rows, each taking the next length characters. Clipping and
// wrapping follow outputMode; the cursor ends after the last character written.
void wputs(std::string_view text, int x, int y, int length, std::uint8_t attr);
void wputc(std::uint8_t ch, int x, int y, std::uint8_t attr);
// A label with one '~' before its hot letter, which is drawn in hotAttr (attr | 0x08
// when the two are equal).
void wputhot(std::string_view label, int x, int y, std::uint8_t attr, std::uint8_t hotAttr);
// text blank-padded (and cut) to width cells (0 = the interior width), justified by flags.
void wfield(std::string_view text, int x, int y, int width, int flags, std::uint8_t attr);
// How fieldWaitKey reads its key. Reading through getkey into lastkey belongs to the
// input layer above this file, so usetoolkitcontrols (tui/controls.h) hands that in;
// until then the field waits for a key straight from the keyboard. nullptr restores it.
using FieldKeyWait = void (*)();
void setfieldkeywait(FieldKeyWait wait);
// count cells from (x, y) in a direction; lineChar 0/1 single, 2 double, else that character.
void wline(int x, int y, int count, int direction, int lineChar, std::uint8_t attr);
// frameType 0 and 2 double, 1 single, else that character all round; 3-D colours per box3d.
void wbox(int x1, int y1, int x2, int y2, int frameType, std::uint8_t attr);
void wshadow(int x1, int y1, int x2, int y2);
// The interior to blanks in the console attribute; cursor to (1, 1).
void wclear();
// Every cell of the screen, windows ignored.
void scrfill(std::uint8_t ch, std::uint8_t attr);
// The character under the cursor; its attribute through attr when given.
std::uint8_t wreadca(std::uint8_t* attr);
void setcursor(int state, int shape);
// 1000 Hz for 250 ms on the PC; the terminal bell here.
void beep();

// The console services the output modes go through.
void wgotoxy(int x, int y);  // cursor to (x, y) of the interior
int wherex();                // cursor column in the interior
int wherey();
void textattr(std::uint8_t attr);  // the console attribute
// Sets the console window and the interior rectangle (absolute, 1-based).
void setwindowrect(int left, int top, int right, int bottom);

#endif
