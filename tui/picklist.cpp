/*
 * Shows fixed-size records as a scrolling list in a window, and drives the scroll bars of the
 * current window. picklist opens its window on first use or reselects a kept one. It then loops:
 * apply the key in lastkey, clamp top and current, move the vertical thumb, redraw what changed,
 * and read the next key through the readKey hook or getkey, with clicks turned into keys. Top,
 * current and the window carry over between calls inside the PickList. vscroll and hscroll each
 * describe their bar as a Bar for runbar, which turns clicks and held buttons into keys, drags the
 * thumb and stores its cell in the window.
 */
#include "tui/picklist.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

constexpr std::string_view endLine = "** END **";

// Builds the text of one line: the record's first bytes, the end line, or blanks.
void linetext(const PickList& list, int index, bool endLineShown, std::string& buf) {
    buf.assign(list.width, ' ');
    if (index < 0) return;
    if (index < list.count) {
        int n = std::min<int>(list.width, list.itemSize);
        const char* rec = list.items + std::size_t(index) * list.itemSize;
        for (int i = 0; i < n; ++i) buf[std::size_t(i)] = rec[i] ? rec[i] : ' ';
    } else if (index == list.count && endLineShown) {
        std::size_t n = std::min<std::size_t>(endLine.size(), list.width);
        // Centred and cut to the width: at width 20 the nine characters start at offset (20 - 9) /
        // 2 = 5.
        std::size_t at = (list.width - n) / 2;
        buf.replace(at, n, endLine.substr(0, n));
    }
}

void drawline(PickList& list, int index, bool select, bool endLineShown, std::string& buf) {
    // With top 10, index 12 lands on window row 3; lines outside the page draw nothing.
    int row = index - list.top + 1;
    if (row < 1 || row > list.height) return;
    linetext(list, index, endLineShown, buf);
    std::uint8_t attr = (select && index == list.current) ? Palette[rolePicklistBar] : Palette[rolePicklistText];
    // A drawLine hook replaces the default drawing and gets the row and text, not the attribute
    // chosen above.
    if (list.drawLine) list.drawLine(index, row, buf.c_str(), &list);
    else wputs(buf, 1, row, list.width, attr);
}

// The list's outer rectangle and whether it is framed, in absolute cells.
struct Outer {
    int x1, y1, x2, y2;
    bool framed;
};
Outer outer(const Window* w) {
    WindowRect in = wninterior(w);
    int b = w->frameType ? 1 : 0;
    return {in.left - b, in.top - b, in.right + b, in.bottom + b, b != 0};
}

}  // namespace

int picklist(PickList& list, int flags) {
    Window* entry = currentWindow;
    const bool select = flags & pickSelect;
    const bool noEnd = flags & pickNoEnd;
    bool full = flags & pickRedraw;
    int prevTop = list.top, prevCurrent = list.current;

    if (list.window) {
        wnselect(list.window);
    } else {
        // The box colour roles are set to the picklist roles only while the window opens, so it
        // draws in list colours; they are restored before the result is checked.
        std::uint8_t saved[3] = {Palette[roleBoxBkground], Palette[roleBoxBorder], Palette[roleBoxTitle]};
        Palette[roleBoxBkground] = Palette[rolePicklistText];
        Palette[roleBoxBorder] = Palette[rolePicklistBorder];
        Palette[roleBoxTitle] = Palette[rolePicklistTitle];
        // A list longer than the screen shows what fits and scrolls the rest.
        const bool framed = (list.frameFlags & 0xFF) != 0;
        // Example: 25 rows with a frame and shadows leave 25 - 3 = 22 lines; the shrunken height
        // is written back to the list.
        const int fits = screenState.rows - (framed ? 2 + (shadowSetting ? 1 : 0) : 0);
        if (list.height > fits) list.height = std::uint8_t(std::max(fits, 1));
        list.window = wnopen2(list.width, list.height, list.frameFlags, list.placement, list.windowMode >= 2,
                              list.title ? list.title : "");
        Palette[roleBoxBkground] = saved[0];
        Palette[roleBoxBorder] = saved[1];
        Palette[roleBoxTitle] = saved[2];
        setcursor(0, 0);
        if (!list.window) return -1;
        full = true;
    }

    // N is the last index the bar can reach: the end line at count, or the last record without it.
    // It scales the thumb in both directions.
    const int N = noEnd ? list.count - 1 : list.count;
    const int height = list.height;
    int top = list.top;
    // Without the bar, current follows top, so the keys below scroll the text instead.
    int current = select ? list.current : list.top;
    bool fromReader = false;
    std::string buf;

    for (;;) {
        // Apply the key in lastkey.
        const int h = top + height - 1;
        const KeyCode k = lastkey;
        // Enter or Esc already in lastkey on entry ends the list without drawing.
        if (k == keyEnter || k == keyEsc) break;
        // After the readKey hook has set current, the key it consumed is not applied again.
        if (!fromReader) {
            switch (k) {
            case keyHome:
            case keyCtrlPgUp:
                if (select) current = top;
                else top = current = 0;
                break;
            case keyCtrlHome: top = current = 0; break;
            case keyUp:
                // At the page's edge the bar stays and the page moves under it; the clamps below
                // stop both at the list's ends.
                if (select && current != top) --current;
                else {
                    --top;
                    --current;
                }
                break;
            case keyPgUp:
                top -= height;
                current -= height;
                break;
            case keyEnd:
            case keyCtrlPgDn: current = select ? h : list.count - 1; break;
            case keyDown:
                if (select && current != h) ++current;
                else {
                    ++top;
                    ++current;
                }
                break;
            case keyPgDn:
                top += height;
                current += height;
                break;
            case keyCtrlEnd:
                current = list.count - 1;
                top = list.count - height;
                break;
            case keyThumbDragged:
                // The thumb offset scales back to an index: N 100, height 13 and thumb 5 give 100
                // * 5 / 10 = 50.
                if (height > 3) current = N * list.window->vScroll / (height - 3);
                break;
            default: break;
            }
        }
        fromReader = false;

        // In this order the clamps keep current within 0 to count (count - 1 without the end line)
        // and top on a page showing current, even for an empty list.
        current = std::min(current, int(list.count));
        if (noEnd) current = std::min(current, list.count - 1);
        current = std::max(current, 0);
        top = std::min(top, current);
        top = std::max(top, 0);
        top = std::max(top, current - height + 1);
        list.top = std::int16_t(top);
        list.current = std::int16_t(current);

        if (list.window->vScroll != 255 && height > 3) {
            // Rounded thumb offset: height 13, N 100 and current 50 give (10 * 50 + 50) / 100 = 5;
            // vscroll(0) then redraws the thumb if it moved.
            list.window->vScroll = std::uint8_t(N > 0 ? ((height - 3) * current + N / 2) / N : 0);
            vscroll(0);
        }

        // With the bar and an unchanged page, only the old and new bar lines are redrawn.
        if (!full && select && top == prevTop) {
            if (prevCurrent != current) drawline(list, prevCurrent, select, !noEnd, buf);
            drawline(list, current, select, !noEnd, buf);
        } else {
            for (int i = 0; i < height; ++i) drawline(list, top + i, select, !noEnd, buf);
        }
        prevTop = top;
        prevCurrent = current;
        full = false;

        // Input.
        std::uint16_t savedMask = hotmask;
        hotmask |= list.maskBits;
        if (list.readKey) {
            linetext(list, current, !noEnd, buf);
            // The hook returns -1 to end the list, another negative value to force a full redraw,
            // or the new current index.
            int r = list.readKey(current, current - top + 1, buf.c_str(), &list);
            hotmask = savedMask;
            if (r == -1) break;
            if (r < 0) full = true;
            else current = r;
            fromReader = true;
            continue;
        }
        if (flags & pickDrawOnly) {
            hotmask = savedMask;
            break;
        }
        lastkey = getkey();
        hotmask = savedMask;
        // Listed keys become keyExcluded, which no case above acts on.
        if (list.excluded && inkeys(list.excluded, lastkey)) lastkey = keyExcluded;
        if (lastkey == mouseLeftClick && list.mouseMode != 'N') {
            Outer o = outer(list.window);
            int mx = mouseColumn, my = mouseRow;
            bool inside = mx >= o.x1 && mx <= o.x2 && my >= o.y1 && my <= o.y2;
            if (inside) {
                // Clicks on the top or bottom frame row scroll one line. With the bar, a click on
                // the bar's line chooses it, and one elsewhere in the interior moves the bar
                // there.
                if (o.framed && my == o.y1) lastkey = keyUp;
                else if (o.framed && my == o.y2) lastkey = keyDown;
                else if (select) {
                    WindowRect in = wninterior(list.window);
                    if (mx >= in.left && mx <= in.right && my >= in.top && my <= in.bottom) {
                        int index = top + (my - in.top);
                        if (index == current) lastkey = keyEnter;
                        else current = index;
                    }
                }
            } else if (list.mouseMode == 'Y') {
                // An outside click ends the list as Esc only in mode 'Y'; mode 'T' ignores it.
                lastkey = keyEsc;
            }
        }
    }

    list.top = std::int16_t(top);
    list.current = std::int16_t(current);
    // Modes 1 and 3 keep the window for the next call; otherwise it is closed and the pointer
    // cleared, so the next call opens a new one.
    if (list.windowMode == 1 || list.windowMode == 3) {
        wnselect(entry);
    } else {
        wnclose(list.window, entry);
        list.window = nullptr;
    }
    return current;
}

// ---- scroll bars ----

namespace {

struct Repeat {
    std::uint32_t since = 0;  // tick at which the held button was first seen, 0 = none
    bool repeating = false;
    void reset() {
        since = 0;
        repeating = false;
    }
};
Repeat vRepeat, hRepeat;

// One bar, vertical or horizontal, described along its own axis.
struct Bar {
    bool vertical;
    int fixed;  // column of a vertical bar, row of a horizontal one
    int d, c;   // first and last arrow along the axis
    // These pointers to members let one routine serve both bars: pos is the wanted thumb offset,
    // and shown is the offset where the thumb was last drawn.
    std::uint8_t Window::*pos;
    std::uint8_t Window::*shown;
    std::uint8_t firstArrow, lastArrow;
    KeyCode arrowBack, arrowFwd, trackBack, trackFwd;
};

void barcell(const Bar& b, int at, std::uint8_t ch, std::uint8_t attr) {
    if (b.vertical) wputc(ch, b.fixed, at, attr);
    else wputc(ch, at, b.fixed, attr);
}

int mouseAlong(const Bar& b) { return b.vertical ? mouseRow : mouseColumn; }
int mouseAcross(const Bar& b) { return b.vertical ? mouseColumn : mouseRow; }

KeyCode runbar(Bar b, KeyCode key, int* position, Repeat& rep) {
    if (position) *position = 0;
    Window* w = currentWindow;
    // g to l are the track cells between the arrows; the thumb cell h is g plus pos, clamped to
    // the track.
    const int g = b.d + 1, l = b.c - 1;
    const bool held = key == mouseLeftHeld;
    const bool mouseCode = key >= 994 && key < 1000;
    const bool onBar = mouseAcross(b) == b.fixed && mouseAlong(b) >= b.d && mouseAlong(b) <= b.c;
    // Mouse codes other than a left click or hold on the bar pass through unchanged and cancel any
    // repeat.
    if (mouseCode && !((key == mouseLeftClick || held) && onBar)) {
        rep.reset();
        return key;
    }
    if (key != 0 && !held) rep.reset();

    int h = std::clamp(g + int(w->*b.pos), g, l);
    int m = g + int(w->*b.shown);
    bool redrawAll = key == keyScrollRedraw;
    if (m < g || m > l) {
        redrawAll = true;
        m = h;
    }

    if (held && mouseAlong(b) != h && !redrawAll) {
        std::uint32_t now = platform::ticks();
        if (rep.since == 0) {
            rep.since = now;
            key = 0;
        } else if ((rep.repeating && now - rep.since > 1) || now - rep.since > 9) {
            key = mouseLeftClick;
            rep.repeating = true;
            rep.since = now;
        } else {
            key = 0;
        }
    }
    if (key == mouseLeftClick) {
        int at = mouseAlong(b);
        KeyCode out = 0;
        if (at == b.d) out = b.arrowBack;
        else if (at == b.c) out = b.arrowFwd;
        else if (at < h) out = b.trackBack;
        else if (at > h) out = b.trackFwd;
        if (out) {
            if (position) *position = at;
            return out;
        }
    }

    // Draw with the whole screen current: the bar may lie on the frame.
    wnselect(nullptr);
    // Every key that gets here, 0 included, moves the drawn thumb to pos, so a caller that sets
    // pos and passes 0 sees the thumb follow.
    if (redrawAll) {
        for (int i = g; i <= l; ++i) barcell(b, i, 177, Palette[roleScrollBar]);
        barcell(b, b.d, b.firstArrow, Palette[roleScrollBarEnd]);
        barcell(b, b.c, b.lastArrow, Palette[roleScrollBarEnd]);
        barcell(b, h, 254, Palette[roleScrollBarPtr]);
    } else if (h != m) {
        barcell(b, m, 177, Palette[roleScrollBar]);
        barcell(b, h, 254, Palette[roleScrollBarPtr]);
    }

    if (held && mouseAlong(b) == h) {
        // Drag: the pointer stays on the track while the thumb follows it.
        if (b.vertical) mslimit(7, b.fixed, g, b.fixed, l);
        else mslimit(7, g, b.fixed, l, b.fixed);
        // Polls until the left button is up, with the pointer confined to the track and the thumb
        // following it; the whole screen is freed afterwards.
        while (mouse(3) & 1) {
            int at = std::clamp(mouseAlong(b), g, l);
            if (at != h) {
                barcell(b, h, 177, Palette[roleScrollBar]);
                barcell(b, at, 254, Palette[roleScrollBarPtr]);
                h = at;
            }
            inputwait(tickMs);
        }
        mslimit(7, 1, 1, screenState.columns, screenState.rows);
        mouse(8);
        key = keyThumbDragged;
    }
    wnselect(w);
    // Both offsets take the final cell; after a drag the caller reads pos to scale it.
    w->*b.pos = std::uint8_t(h - g);
    w->*b.shown = std::uint8_t(h - g);
    return key;
}

}  // namespace

KeyCode vscroll(KeyCode key, int* position) {
    if (position) *position = 0;
    Window* w = currentWindow;
    if (!w || w->vScroll == 255) return key;
    WindowRect in = wninterior(w);
    int b = w->frameType ? 1 : 0;
    int y1 = in.top - b, y2 = in.bottom + b, x2 = in.right + b;
    Bar bar{true, x2, y1 + b, y2 - b,  &Window::vScroll, &Window::vScrollShown,
            30,   31, keyUp,  keyDown, keyPgUp,          keyPgDn};
    // The bar runs down the right column (the frame's when framed) with arrows on the first and
    // last interior rows; an interior of four rows or fewer gets no bar.
    if (bar.c - bar.d <= 3) return key;
    return runbar(bar, key, position, vRepeat);
}

KeyCode hscroll(KeyCode key, int* position) {
    if (position) *position = 0;
    Window* w = currentWindow;
    // Unlike vscroll, a key of 0 returns at once, so hscroll(0) never draws the bar.
    if (!w || w->hScroll == 255 || key == 0) return key;
    WindowRect in = wninterior(w);
    int b = w->frameType ? 1 : 0;
    int x1 = in.left - b, x2 = in.right + b, y2 = in.bottom + b;
    Bar bar{false, y2, x1 + b,  x2 - b,   &Window::hScroll, &Window::hScrollShown,
            11,    10, keyLeft, keyRight, keyCtrlLeft,      keyCtrlRight};
    if (bar.c - bar.d <= 3) return key;
    return runbar(bar, key, position, hRepeat);
}
