/*
 * Runs a menu bar or pull-down from a Menu descriptor and returns what was chosen. Each call lays
 * the items out again, keeps the window on the screen, opens it or reuses a kept one, and then
 * reads keys and clicks in one loop until a result ends it. Enter on an item with a submenu calls
 * menu recursively on it, passing codes + 1, so each level leaves its hot letter in its own byte
 * of codes. The item's action runs with the entry window current and the cursor under the item.
 * pendingClick carries a click from an inner level out to the level that encloses it.
 */
#include "tui/menu.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// A click that closed an inner menu waits here for the enclosing one (or for the next
// round of the same menu, which then opens the clicked item). Shared by all levels.
KeyCode pendingClick = 0;

int labellen(const char* label) { return label ? int(std::strlen(label)) : 0; }
bool isgap(const char* label) { return !label || !*label; }

// The item's hot letter in upper case, 13 when its label has no '~'.
char hotletter(const char* label) {
    const char* t = label ? std::strchr(label, '~') : nullptr;
    if (!t || !t[1]) return 13;
    return char(std::toupper(static_cast<unsigned char>(t[1])));
}
bool hashot(const char* label) { return hotletter(label) != 13; }

// Null column or row tables place every item at 1.
struct Layout {
    int columnOf(const Menu& m, int i) const { return m.columns ? m.columns[i] : 1; }
    int rowOf(const Menu& m, int i) const { return m.rows ? m.rows[i] : 1; }
};

void drawitem(const Menu& m, int i, bool bar) {
    const Layout l;
    const char* label = m.labels[i];
    if (isgap(label) || l.columnOf(m, i) == 0) return;
    if (bar) wputhot(label, l.columnOf(m, i), l.rowOf(m, i), Palette[roleMenuBar], Palette[roleMenuBarHotkey]);
    else wputhot(label, l.columnOf(m, i), l.rowOf(m, i), Palette[roleMenuItem], Palette[roleMenuHotkey]);
}

// The item whose label covers the mouse cell, -1 for none. The menu window is current.
int itemat(const Menu& m) {
    const Layout l;
    for (int i = 0; i < m.count; ++i) {
        if (isgap(m.labels[i])) continue;
        int y = screenState.top + l.rowOf(m, i) - 1;
        int x = screenState.left + l.columnOf(m, i) - 1;
        if (mouseRow == y && mouseColumn >= x && mouseColumn < x + labellen(m.labels[i])) return i;
    }
    return -1;
}

// Steps dir at a time from from and wraps at both ends, skipping gap labels. Starting at -1 with
// dir 1 finds the first real item, which is what Home uses. Returns from unchanged when every
// label is a gap.
int nextitem(const Menu& m, int from, int dir) {
    int i = from;
    for (int tries = 0; tries < m.count; ++tries) {
        i += dir;
        if (i < 0) i = m.count - 1;
        if (i >= m.count) i = 0;
        if (!isgap(m.labels[i])) return i;
    }
    return from;
}

bool isaltkey(KeyCode k) { return (k >= altkey('Q') && k <= altkey('M')) || (k >= keyAlt1 && k <= keyAlt0); }

}  // namespace

int menu(Menu& m, char* codes) {
    // A non-zero codes[0] is taken as the first key, before any call to getkey.
    lastkey = static_cast<unsigned char>(codes[0]);
    if (m.count == 0) return 0;
    const Layout l;
    Window* entry = currentWindow;
    const int savedCursor = cursorState;
    const bool upper = std::isupper(static_cast<unsigned char>(m.orientation));
    const char orient = m.orientation;

    // Layout, on every call: the descriptor may be placed at the cursor.
    int x = m.x ? m.x : wherex();
    int y = m.y ? m.y : wherey();
    const int v = m.frameType ? 2 : 0;
    const bool shadowed = m.frameType && shadowSetting;
    int right = m.right, bottom = m.bottom;
    // A zero first entry marks a table this call fills in; it is put back to 0 on return so that
    // the next call lays it out again.
    const bool colsComputed = m.columns && m.columns[0] == 0;
    const bool rowsComputed = m.rows && m.rows[0] == 0;
    if (colsComputed) {
        if (right == 0) right = screenState.columns - 1;
        int sum = 0;
        for (int i = 0; i < m.count; ++i) sum += labellen(m.labels[i]);
        // The labels share the room equally and any leftover centres the row. With x 1, right 79,
        // a frame (v 2), a shadow and 4 labels totalling 20 characters, free is 56, gap is 14 and
        // the first column is (56 - 42) / 2 + 1 = 8.
        int free = right - x - v + (shadowed ? 0 : 1) - sum;
        int gap = free / m.count;
        int col = (free - gap * (m.count - 1)) / 2 + 1;
        for (int i = 0; i < m.count; ++i) {
            m.columns[i] = std::uint8_t(col);
            col += gap + labellen(m.labels[i]);
        }
    }
    if (rowsComputed)
        for (int i = 0; i < m.count; ++i) m.rows[i] = std::uint8_t(i + 1);
    if (right == 0 || bottom == 0) {
        int r = 0, b = 0;
        for (int i = 0; i < m.count; ++i) {
            r = std::max(r, x + l.columnOf(m, i) + labellen(m.labels[i]) + v - 1);
            b = std::max(b, y + l.rowOf(m, i) + v - 1);
        }
        if (right == 0) right = r;
        if (bottom == 0) bottom = b;
    }
    // Keep the window (and its shadow) on the screen.
    const int offX = screenState.left - 1, offY = screenState.top - 1;
    const int sh = shadowed ? 1 : 0;
    // Shifts the whole window left, one column at a time, until its right edge plus the shadow
    // fits. It stops when the left edge reaches column 1.
    while (right + offX + sh > screenState.columns && x + offX > 1) {
        --x;
        --right;
    }
    while (bottom + offY + sh > screenState.rows && y + offY > 1) {
        --y;
        --bottom;
    }

    setcursor(0, 0);
    // A current index left out of range by a shorter item list starts again at the first item.
    if (m.current >= m.count) m.current = 0;
    if (m.window) {
        wnselect(m.window);
    } else {
        int flags = m.frameType + wnRelative + (m.windowMode >= 2 ? wnSave : 0);
        m.window = wnopen(x, y, right, bottom, flags, Palette[roleMenuBorder], Palette[roleMenuItem], "");
        if (!m.window) {
            setcursor(savedCursor, 0);
            // The cursor is restored before -9 reports that the window could not be opened.
            return -9;
        }
    }
    wclear();
    for (int i = 0; i < m.count; ++i) drawitem(m, i, i == m.current);

    // A click left over from an earlier call must not be replayed into this menu.
    pendingClick = 0;
    bool autoOpen = false;
    int t = m.current;
    int result = 0;
    for (;;) {
        if (lastkey == 0) {
            if (pendingClick) {
                lastkey = pendingClick;
                pendingClick = 0;
            } else {
                std::uint16_t saved = hotmask;
                // The menu's mask bits stay in force only while it waits for a key, and hotmask is
                // restored straight after.
                hotmask |= m.maskBits;
                lastkey = getkey();
                hotmask = saved;
            }
        }
        if (m.excluded && inkeys(m.excluded, lastkey)) lastkey = keyExcluded;
        if (lastkey == 0) continue;
        t = m.current;
        if (lastkey == keyLeaveMenu) {
            result = 1;
            break;
        }

        // Which item the key names.
        if (lastkey == mouseLeftClick && m.mouseMode != 'N') {
            int hit = itemat(m);
            if (hit >= 0) {
                t = hit;
                // A click on another item only moves the highlight and queues the click again, so
                // on the next round it lands on the now-current item and becomes Enter.
                if (t == m.current) lastkey = keyEnter;
                else pendingClick = mouseLeftClick;
            } else if (m.mouseMode != 'T') {
                // A click outside the items closes this level as Esc would, and is queued so that
                // the enclosing menu can act on it.
                lastkey = keyEsc;
                pendingClick = mouseLeftClick;
            }
        } else if (lastkey > 0 && lastkey <= 255) {
            // Only items that have a hot letter can be named by one: a label without '~'
            // (a gap above all) must not catch Enter.
            char k = char(std::toupper(lastkey));
            for (int i = 0; i < m.count; ++i) {
                if (hashot(m.labels[i]) && hotletter(m.labels[i]) == k) {
                    t = i;
                    lastkey = keyEnter;
                    break;
                }
            }
        }

        if (orient == 'H' && lastkey == keyDown) lastkey = keyEnter;
        if ((orient == 'h' && (lastkey == keyUp || lastkey == keyDown)) ||
            (orient == 'v' && (lastkey == keyLeft || lastkey == keyRight))) {
            result = -3;
            break;
        }

        switch (lastkey) {
        case keyHome: t = nextitem(m, -1, 1); break;
        case keyEnd: t = nextitem(m, m.count, -1); break;
        case keyUp:
        case keyLeft: t = nextitem(m, t, -1); break;
        case keyDown:
        case keyRight: t = nextitem(m, t, 1); break;
        default: break;
        }
        if (t < 0) t = m.count - 1;
        if (t >= m.count) t = 0;

        if (t != m.current) {
            drawitem(m, m.current, false);
            drawitem(m, t, true);
        }
        const char hot = hotletter(m.labels[t]);
        const bool hasSub = m.submenus && m.submenus[t];

        // After a -3 result, the next round opens the item's submenu by feeding its hot letter
        // back in. That letter then matches the item and turns into Enter.
        if (autoOpen) {
            autoOpen = false;
            if (hasSub) {
                lastkey = static_cast<unsigned char>(hot);
                m.current = std::uint8_t(t);
                continue;
            }
        }

        // Act on the key from the parent's point of view, so that a pull-down opened now
        // appears under the item.
        const WindowRect in = wninterior(m.window);
        wnselect(entry);
        setcursor(0, 0);
        wgotoxy(in.left + l.columnOf(m, t) - 1 - (screenState.left - 1),
                in.top + l.rowOf(m, t) - (screenState.top - 1));
        KeyCode key = lastkey;
        codes[0] = key == keyEnter ? hot : 0;
        const bool isLeaf = key == keyEnter && !hasSub;
        // The action gets the hot letter, whether Enter chose an item with no submenu, and the
        // item's 1-based number.
        result = m.action ? m.action(hot, isLeaf, t + 1) : 1;
        if (key == keyEsc) result = 0;
        // An Alt key ends this level with lastkey holding its letter. An enclosing level then
        // matches that letter against its own items and opens the matching pull-down.
        if (m.altMode != 'N' && isaltkey(key)) {
            char c = altletter(key);
            lastkey = key = static_cast<unsigned char>(c);
            result = (m.altMode == 'P' && !upper) ? 0 : -3;
        }
        if (key == keyEnter) {
            if (hasSub) {
                codes[1] = 0;
                result = menu(*m.submenus[t], codes + 1);
                // Esc in a submenu returns 0, which is turned into 1 so that this level stays
                // open.
                if (result == 0) result = 1;
                key = lastkey;
            } else if (!m.action) {
                result = -1;
            }
        }
        cursorState = 99;
        wnselect(m.window);

        if (key == keyLeaveMenu) break;
        if (result == -3) {
            m.current = std::uint8_t(t);
            autoOpen = true;
            continue;
        }
        if (result > 0) {
            m.current = std::uint8_t(t);
            lastkey = 0;
            continue;
        }
        // Any other zero result that did not come from Esc ends the menu with -3.
        if (result == 0 && key != keyEsc) result = -3;
        break;
    }

    // Window modes 0 and 2 close the window on return. Modes 1 and 3 keep it, so the next call
    // reuses it.
    if (m.windowMode == 0 || m.windowMode == 2) {
        wnclose(m.window, entry);
        m.window = nullptr;
    } else {
        wnselect(entry);
    }
    if (colsComputed) m.columns[0] = 0;
    if (rowsComputed) m.rows[0] = 0;
    m.current = std::uint8_t(t);
    setcursor(savedCursor, 0);
    // Result 1 returns the chosen item's 1-based number, as does -1 for an upper-case orientation.
    // Otherwise the raw result is returned.
    if (result == 1 || (result == -1 && upper)) return t + 1;
    return result;
}
