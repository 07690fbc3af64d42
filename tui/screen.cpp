/*
 * Writes text and line drawings into the screen buffer, relative to the window rectangle in
 * screenState. Public coordinates are 1-based within that rectangle, with 0 meaning the cursor's
 * row or column. screenBuffer's cursor and cells are 0-based absolute, so conversions add left or
 * top and subtract 2. Output mode 2 writes cells directly; the other modes go through conputs,
 * which wraps and scrolls like a console, so callers keep off the window's last cell. Every call
 * that changes cells hides the pointer for its duration through PointerHidden.
 */
#include "tui/screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/console.h"
#include "tui/mouse.h"
#include "tui/numbers.h"

ScreenState screenState;
Palette52 Palette = defaultColourPalette;

namespace {

using platform::Cell;

// The pointer is hidden around every change of cells and shown again after, while
// mouseShown keeps reading as shown for whoever looks in between. Output that goes on
// for a while without waiting for input is shown every tenth of a second or so.
class PointerHidden {
  public:
    // mouseShown is set back to 1 after hiding, so nested writers see the pointer as shown and
    // each restores it.
    PointerHidden() : shown_(mouseShown != 0) {
        if (shown_) {
            mouse(2);
            mouseShown = 1;
        }
    }
    ~PointerHidden() {
        if (shown_) mouse(1);
        platform::flushdue();
    }
    PointerHidden(const PointerHidden&) = delete;
    PointerHidden& operator=(const PointerHidden&) = delete;

  private:
    bool shown_;
};

void rawkeywait() {
    while (!platform::keywaiting()) platform::inputwait(55);
    platform::keyread();
}

FieldKeyWait fieldKeyWait = rawkeywait;

// 0-based absolute cell writes; nothing lands outside the screen whatever the caller asks.
void putcell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    if (screenBuffer.inside(row, col)) screenBuffer.at(row, col) = Cell{ch, attr};
}

// Scrolls the interior up one line, the new bottom line blank in attr.
void scrollup(std::uint8_t attr) {
    const ScreenState& s = screenState;
    // The 1-based window rectangle runs from top - 1 to bottom - 1 in these 0-based rows; each row
    // takes the one below it.
    for (int r = s.top - 1; r < s.bottom - 1; ++r)
        for (int c = s.left - 1; c < s.right; ++c)
            if (screenBuffer.inside(r + 1, c)) screenBuffer.at(r, c) = screenBuffer.at(r + 1, c);
    for (int c = s.left - 1; c < s.right; ++c) putcell(s.bottom - 1, c, ' ', attr);
}

int interiorWidth() { return screenState.right - screenState.left + 1; }
int interiorHeight() { return screenState.bottom - screenState.top + 1; }

// The console's string output: writes at the cursor in the console attribute, wraps at
// the window's right edge and scrolls the window when the cursor passes its bottom.
void conputs(std::string_view text) {
    const ScreenState& s = screenState;
    int r = screenBuffer.cursorRow, c = screenBuffer.cursorColumn;
    auto newline = [&] {
        if (++r > s.bottom - 1) {
            scrollup(s.consoleAttr);
            r = s.bottom - 1;
        }
    };
    for (char raw : text) {
        const auto ch = std::uint8_t(raw);
        if (ch == '\n') newline();
        else if (ch == '\r') c = s.left - 1;
        else if (ch == '\a') platform::console().bell();
        else if (ch == '\b') {
            if (c > s.left - 1) --c;
        } else {
            putcell(r, c, ch, s.consoleAttr);
            // Writing the last column moves the cursor to the next line at once, so a character in
            // the bottom-right cell scrolls the window.
            if (++c > s.right - 1) {
                c = s.left - 1;
                newline();
            }
        }
    }
    screenBuffer.cursorRow = r;
    screenBuffer.cursorColumn = c;
}

void resolve(int& x, int& y) {
    if (x == 0) x = wherex();
    if (y == 0) y = wherey();
}

}  // namespace

void wgotoxy(int x, int y) {
    if (x < 1 || y < 1 || x > interiorWidth() || y > interiorHeight()) return;
    // With left 10, x 1 gives 0-based column 9; positions outside the window leave the cursor
    // where it is.
    screenBuffer.cursorColumn = screenState.left + x - 2;
    screenBuffer.cursorRow = screenState.top + y - 2;
}

int wherex() { return screenBuffer.cursorColumn - screenState.left + 2; }
int wherey() { return screenBuffer.cursorRow - screenState.top + 2; }
void textattr(std::uint8_t attr) { screenState.consoleAttr = attr; }

void setwindowrect(int left, int top, int right, int bottom) {
    ScreenState& s = screenState;
    // Right and bottom are held at or beyond left and top, so the window keeps at least one cell.
    s.left = std::uint8_t(std::clamp(left, 1, int(s.columns)));
    s.top = std::uint8_t(std::clamp(top, 1, int(s.rows)));
    s.right = std::uint8_t(std::clamp(right, int(s.left), int(s.columns)));
    s.bottom = std::uint8_t(std::clamp(bottom, int(s.top), int(s.rows)));
}

void wputs(std::string_view text, int x, int y, int length, std::uint8_t attr) {
    PointerHidden hidden;
    const ScreenState& s = screenState;
    // The high byte of y counts extra lines: y 0x0205 writes three lines from row 5, each taking
    // the next length characters; lines past the text stay unwritten.
    const int lines = ((y >> 8) & 0xFF) + 1;
    y &= 0xFF;
    resolve(x, y);
    if (length <= 0) length = int(text.size());
    std::size_t pos = 0;
    for (int line = 0; line < lines; ++line, ++y, pos += std::size_t(length)) {
        std::string_view part = pos < text.size() ? text.substr(pos, std::size_t(length)) : std::string_view{};
        // Mode 2 wraps or scrolls only before the next character, so the bottom-right cell can be
        // written without scrolling.
        if (s.outputMode == 2) {
            int c = x + s.left - 2, r = y + s.top - 2;
            for (char raw : part) {
                if (raw == '\n' || c >= s.right) {
                    c = s.left - 1;
                    if (++r >= s.bottom) {
                        scrollup(attr);
                        r = s.bottom - 1;
                    }
                }
                if (raw != '\n') putcell(r, c++, std::uint8_t(raw), attr);
            }
            screenBuffer.cursorRow = r;
            screenBuffer.cursorColumn = c;
        } else {
            part = part.substr(0, part.find('\0'));
            // On the bottom row, width 80, x 75 and ten characters keep five, filling columns 75
            // to 79.
            int n = int(part.size());
            // The console scrolls after the window's last cell: never write it.
            if (y == interiorHeight())
                while (n > 0 && x + n - 1 > interiorWidth() - 1) --n;
            wgotoxy(x, y);
            textattr(attr);
            conputs(part.substr(0, std::size_t(n)));
        }
    }
    textattr(s.normalAttr);
}

void wputc(std::uint8_t ch, int x, int y, std::uint8_t attr) {
    PointerHidden hidden;
    const ScreenState& s = screenState;
    resolve(x, y);
    if (s.outputMode == 2) {
        putcell(y + s.top - 2, x + s.left - 2, ch, attr);
        return;
    }
    // Outside mode 2 the bottom-right cell is skipped, since writing it would scroll the window.
    if (x == interiorWidth() && y == interiorHeight()) return;
    wgotoxy(x, y);
    textattr(attr);
    const char c = char(ch);
    conputs(std::string_view(&c, 1));
    textattr(s.normalAttr);
}

void wputhot(std::string_view label, int x, int y, std::uint8_t attr, std::uint8_t hotAttr) {
    resolve(x, y);
    // Only the first '~' counts: "~File" draws F in hotAttr and "ile" in attr; a '~' at the end
    // draws only the text before it.
    const std::size_t t = label.find('~');
    if (t == std::string_view::npos) {
        wputs(label, x, y, int(label.size()), attr);
        return;
    }
    if (t > 0) {
        wputs(label.substr(0, t), x, y, int(t), attr);
        x += int(t);
    }
    if (t + 1 < label.size()) {
        // When hotAttr equals attr, bit 0x08 is set so the hot letter still differs.
        wputc(std::uint8_t(label[t + 1]), x, y, hotAttr == attr ? std::uint8_t(attr | 0x08) : hotAttr);
        ++x;
        const std::string_view rest = label.substr(t + 2);
        if (!rest.empty()) wputs(rest, x, y, int(rest.size()), attr);
    }
}

void wfield(std::string_view text, int x, int y, int width, int flags, std::uint8_t attr) {
    // Width 0 means the window's width, capped at NumMaxWidth to fit the buffer.
    if (width <= 0) width = interiorWidth();
    width = std::min(width, NumMaxWidth);
    resolve(x, y);
    std::array<char, NumMaxWidth + 1> buf{};
    std::fill_n(buf.begin(), width, ' ');
    text = text.substr(0, text.find('\0'));
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), std::size_t(width)), buf.begin());
    // Centre is tested first and needs all its bits, so it wins whenever they are all set.
    if ((flags & fieldCentre) == fieldCentre) justcentre(buf.data(), width);
    else if (flags & fieldRight) justright(buf.data(), width);
    else if (flags & fieldLeft) justleft(buf.data(), width);
    wputs(std::string_view(buf.data(), std::size_t(width)), x, y, width, attr);
    int trailing = 0;
    // The cursor goes just past the last non-blank: "ab" left in width 10 puts it at x + 2. The
    // first character is never counted, so an all-blank field puts it at x + 1.
    for (int i = width - 1; i > 0 && buf[std::size_t(i)] == ' '; --i) ++trailing;
    wgotoxy(x + width - trailing, y);
    if (flags & fieldBeep) beep();
    if (flags & fieldWaitKey) {
        // The cursor is shown for the wait, then the field is blanked and the previous state
        // restored.
        const std::uint8_t saved = cursorState;
        setcursor(1, 0);
        fieldKeyWait();
        const std::string blanks(std::size_t(width), ' ');
        wputs(blanks, x, y, width, normalAttr);
        setcursor(saved, 0);
    }
}

void setfieldkeywait(FieldKeyWait wait) { fieldKeyWait = wait ? wait : rawkeywait; }

void wline(int x, int y, int count, int direction, int lineChar, std::uint8_t attr) {
    resolve(x, y);
    const bool horizontal = direction == lineLeft || direction == lineRight;
    int step = (direction == lineRight || direction == lineDown) ? 1 : -1;
    if (count < 0) {
        count = -count;
        step = -step;
    }
    std::uint8_t ch = std::uint8_t(lineChar);
    // 0 and 1 select one pair of line characters and 2 another; any other value is drawn as given.
    if (lineChar == 0 || lineChar == 1) ch = horizontal ? 196 : 179;
    else if (lineChar == 2) ch = horizontal ? 205 : 186;
    for (int i = 0; i < count; ++i) {
        wputc(ch, x, y, attr);
        if (horizontal) x += step;
        else y += step;
    }
}

void wbox(int x1, int y1, int x2, int y2, int frameType, std::uint8_t attr) {
    std::array<std::uint8_t, 8> f{};
    if (frameType == 1) std::copy_n(frameSingle, 8, f.begin());
    else if (frameType == 0 || frameType == 2) std::copy_n(frameDouble, 8, f.begin());
    else f.fill(std::uint8_t(frameType));
    // k is 0 for single, 1 for double, else the fill value. Shading applies when k is below box3d
    // or box3d exceeds 2: top and left get roleThreeDTop's foreground, bottom and right
    // roleThreeDBottom's, on attr's background.
    const int k = frameType == 1 ? 0 : (frameType == 0 || frameType == 2) ? 1 : frameType;
    std::uint8_t topAttr = attr, bottomAttr = attr;
    if (k < box3d || box3d > 2) {
        topAttr = std::uint8_t((attr & 0xF0) | (Palette[roleThreeDTop] & 0x0F));
        bottomAttr = std::uint8_t((attr & 0xF0) | (Palette[roleThreeDBottom] & 0x0F));
    }
    // For 1,1 to 10,5 the left side covers rows 4 down to 2 and the top covers columns 2 to 9,
    // each running between its corners.
    wline(x1, y2 - 1, y2 - y1 - 1, lineUp, f[4], topAttr);
    wputc(f[0], x1, y1, topAttr);
    wline(x1 + 1, y1, x2 - x1 - 1, lineRight, f[6], topAttr);
    wputc(f[1], x2, y1, topAttr);
    wline(x2, y1 + 1, y2 - y1 - 1, lineDown, f[5], bottomAttr);
    wputc(f[3], x2, y2, bottomAttr);
    wline(x2 - 1, y2, x2 - x1 - 1, lineLeft, f[7], bottomAttr);
    wputc(f[2], x1, y2, bottomAttr);
}

void wshadow(int x1, int y1, int x2, int y2) {
    const ScreenState& s = screenState;
    // No shadow is drawn when the column right of x2 or the row below y2 lies outside the window.
    if (x2 + s.left - 1 >= s.right || y2 + s.top - 1 >= s.bottom) return;
    PointerHidden hidden;
    std::uint8_t shade = Palette[roleShadows];
    for (int y = y1 + 1; y <= y2; ++y) {
        // wreadca reads at the cursor, so each cell is visited first and rewritten with its own
        // character in the shade.
        wgotoxy(x2 + 1, y);
        wputc(wreadca(nullptr), x2 + 1, y, shade);
    }
    const bool oneRow = y1 == y2;
    // A one-row box gets fixed characters instead, right of the row and along the row below, in
    // roleButtonShadow's foreground over the background read right of the row.
    if (oneRow) {
        std::uint8_t under = 0;
        wgotoxy(x2 + 1, y1);
        wreadca(&under);
        shade = std::uint8_t((under & 0xF0) | (Palette[roleButtonShadow] & 0x0F));
        wputc(220, x2 + 1, y1, shade);
    }
    for (int x = x1 + 1; x <= x2 + 1; ++x) {
        wgotoxy(x, y2 + 1);
        const std::uint8_t ch = oneRow ? 223 : wreadca(nullptr);
        wputc(ch, x, y2 + 1, shade);
    }
}

void wclear() {
    PointerHidden hidden;
    const ScreenState& s = screenState;
    for (int r = s.top - 1; r < s.bottom; ++r)
        for (int c = s.left - 1; c < s.right; ++c) putcell(r, c, ' ', s.consoleAttr);
    wgotoxy(1, 1);
}

void scrfill(std::uint8_t ch, std::uint8_t attr) {
    PointerHidden hidden;
    screenBuffer.fill(Cell{ch, attr});
}

std::uint8_t wreadca(std::uint8_t* attr) {
    const int r = std::clamp(screenBuffer.cursorRow, 0, screenBuffer.rows - 1);
    const int c = std::clamp(screenBuffer.cursorColumn, 0, screenBuffer.columns - 1);
    const Cell cell = screenBuffer.at(r, c);
    if (attr) *attr = cell.attr;
    return cell.ch;
}

void setcursor(int state, int shape) {
    // State 2 locks the cursor: no later call changes its state or shape.
    if (cursorState == 2) return;
    if (shape < 0) {
        // A negative shape is built from the end line e in the low byte: with e 7, cursorNormal
        // starts at 6 (3 with largeCursor) and cursorInsert at 3 (0 with largeCursor).
        const int e = cursorShape & 0xFF;
        int start = 0;
        if (shape == cursorNormal) start = largeCursor ? e / 2 : e - 1;
        else if (shape == cursorInsert) start = largeCursor ? 0 : e / 2;
        shape = (start << 8) | e;
    }
    if (shape > 0 && shape != cursorShape) {
        screenBuffer.cursorShape = std::uint16_t(shape);
        cursorShape = std::uint16_t(shape);
    }
    if (state != cursorState) {
        cursorState = std::uint8_t(state);
        std::uint16_t hw = screenBuffer.cursorShape;
        // Bit 0x2000 of the buffer's shape carries the state: set for 0, cleared for any other.
        if (state == 0) hw |= 0x2000;
        else hw &= std::uint16_t(~0x2000);
        screenBuffer.cursorShape = hw;
    }
}

void beep() { platform::console().bell(); }
