/*
 * Routes numbered mouse requests to the platform driver and keeps the last position read in shared
 * globals. Positions are translated between driver pixels and 1-based text cells at eight pixels
 * per cell.
 */
#include "tui/mouse.h"

#include "platform/console.h"

std::uint8_t mouseShown = 0;
std::uint8_t mouseColumn = 1, mouseRow = 1;
std::int16_t mouseX = 0, mouseY = 0;

namespace {

// For example, pixel x 17 gives column 17 / 8 + 1 = 3; pixels 0 to 7 all give column 1.
void storeposition(int x, int y) {
    mouseX = std::int16_t(x);
    mouseY = std::int16_t(y);
    mouseColumn = std::uint8_t(x / 8 + 1);
    mouseRow = std::uint8_t(y / 8 + 1);
}

}  // namespace

int mouse(int op) {
    int x = 0, y = 0, n = 0;
    switch (op) {
    case 0:
        n = platform::mousereset();
        // A reset result of 0 leaves the pointer counted as hidden.
        mouseShown = std::uint8_t(n);
        return n;
    case 1: mouseShown = 1; return 0;
    case 2: mouseShown = 0; return 0;
    case 3: {
        const platform::MouseState st = platform::mousestatus();
        storeposition(st.x, st.y);
        return st.buttons;
    }
    case 4:
        // The stored cell's own top-left pixel, so that reading back gives the same cell.
        platform::mousesetpos((mouseColumn - 1) * 8, (mouseRow - 1) * 8);
        return 0;
    case 5: n = platform::mousepresses(platform::mouseLeft, x, y); break;
    case 6: n = platform::mousepresses(platform::mouseMiddle, x, y); break;
    case 7: n = platform::mousepresses(platform::mouseRight, x, y); break;
    case 8: n = platform::mousereleases(platform::mouseLeft, x, y); break;
    case 9: n = platform::mousereleases(platform::mouseMiddle, x, y); break;
    case 10: n = platform::mousereleases(platform::mouseRight, x, y); break;
    default: return 0;
    }
    storeposition(x, y);
    return n;
}

// Each cell bound becomes its top-left pixel: columns 2 to 80 confine x to pixels 8 to 632.
void mslimit(int, int x1, int y1, int x2, int y2) {
    platform::mouseyrange((y1 - 1) * 8, (y2 - 1) * 8);
    platform::mousexrange((x1 - 1) * 8, (x2 - 1) * 8);
}
