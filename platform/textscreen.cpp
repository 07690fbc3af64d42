/*
 * Holds the program's single screen and copies rectangles between it and caller buffers. The
 * 1-based corners become 0-based cells, and the buffer index is the row offset times the width
 * plus the column offset.
 */
#include "platform/textscreen.h"

namespace platform {

TextScreen screenBuffer;

void saverect(int x1, int y1, int x2, int y2, std::span<Cell> out) {
    const int width = x2 - x1 + 1;
    if (width <= 0 || y2 < y1) return;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            // For example, rectangle (3,2)-(5,4) has width 3, and screen cell x 4, y 3 maps to
            // index 1*3+1 = 4.
            const std::size_t i = std::size_t((y - y1) * width + (x - x1));
            if (i < out.size() && screenBuffer.inside(y - 1, x - 1)) out[i] = screenBuffer.at(y - 1, x - 1);
        }
}

void restorerect(int x1, int y1, int x2, int y2, std::span<const Cell> in) {
    const int width = x2 - x1 + 1;
    if (width <= 0 || y2 < y1) return;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const std::size_t i = std::size_t((y - y1) * width + (x - x1));
            if (i < in.size() && screenBuffer.inside(y - 1, x - 1)) screenBuffer.at(y - 1, x - 1) = in[i];
        }
}

}  // namespace platform
