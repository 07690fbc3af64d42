// The virtual text screen: the grid of (CP437 byte, attribute byte) cells the whole
// toolkit draws into, and the "hardware" cursor. A console presents it on a real
// terminal (or keeps it for tests); nothing else touches the terminal.
#ifndef VANTOREL_PLATFORM_TEXTSCREEN_H
#define VANTOREL_PLATFORM_TEXTSCREEN_H

#include <array>
#include <cstdint>
#include <span>

namespace platform {

inline constexpr int screenRowsMax = 25;
inline constexpr int screenColumnsMax = 80;

struct Cell {
    std::uint8_t ch = ' ';     // code page 437
    std::uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct TextScreen {
    int rows = screenRowsMax;
    int columns = screenColumnsMax;
    std::array<Cell, screenRowsMax * screenColumnsMax> cells{};
    // Cursor as the video hardware keeps it: 0-based absolute cell, and the shape
    // register (start scan line high byte, end low byte; start bit 5 = hidden).
    int cursorRow = 0;
    int cursorColumn = 0;
    std::uint16_t cursorShape = 0x0607;

    bool inside(int row, int column) const { return row >= 0 && row < rows && column >= 0 && column < columns; }
    // 0-based; callers check inside() first.
    Cell& at(int row, int column) { return cells[std::size_t(row * columns + column)]; }
    const Cell& at(int row, int column) const { return cells[std::size_t(row * columns + column)]; }
    bool cursorVisible() const { return (cursorShape & 0x2000) == 0; }
    void fill(Cell c) { cells.fill(c); }
};

// The one screen of the program.
extern TextScreen screenBuffer;

// Copies the cells of the absolute 1-based rectangle (x1, y1)-(x2, y2) row by row into
// out (which holds at least width x height cells) / writes them back. Cells that fall
// outside the screen are skipped on both sides, so a buffer always keeps its layout.
void saverect(int x1, int y1, int x2, int y2, std::span<Cell> out);
void restorerect(int x1, int y1, int x2, int y2, std::span<const Cell> in);

}  // namespace platform

#endif
