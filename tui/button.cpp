/*
 * Lays out and draws button bars and turns keys and mouse clicks into button codes. btndraw fills
 * a bar's column and row tables in place when their first entry is 0, and btnkey later hit-tests
 * clicks against those same tables. btnkey also moves the highlight with Tab and the arrows, and
 * maps Enter, letters and Alt-letters onto codes. Both run inside a BarScope, which makes the
 * bar's window current and puts the previous window and the cursor back afterwards.
 */
#include "tui/button.h"

#include <cctype>
#include <cstring>
#include <string>

#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "video/video.h"

// 4 sets only the shadow bit, so buttons start without a frame and with a shadow.
std::uint8_t buttonStyle = 4;

// Example: " ~Proceed " has 10 characters, 9 without the '~', and takes 10 cells with a shadow.
int btnwidth(const char* label, int withShadow) {
    if (!label) return 0;
    int n = 0;
    for (const char* p = label; *p; ++p)
        if (*p != '~') ++n;
    return n + (withShadow ? 1 : 0);
}

namespace {

// Puts the bar's window up for the length of an operation and everything back after:
// the window current before, the cursor where it was and as it was, a sleeping window
// asleep again.
class BarScope {
  public:
    // The cursor is hidden while the bar is drawn and brought back in its old state by the
    // destructor.
    explicit BarScope(Window* window) : win(window), prev(currentWindow) {
        curX = wherex();
        curY = wherey();
        curState = cursorState;
        if (win && !win->awake) {
            wokeUp = true;
            wnawake(win, 0, 0);
        } else {
            wnselect(win);
        }
        setcursor(0, 0);
    }
    ~BarScope() {
        // A window woken here goes back to sleep. When it was itself the current window before,
        // null is passed instead of it.
        if (wokeUp) {
            wnsleep(win, prev == win ? nullptr : prev);
        } else {
            wnselect(prev);
        }
        wgotoxy(curX, curY);
        setcursor(curState, 0);
    }
    BarScope(const BarScope&) = delete;
    BarScope& operator=(const BarScope&) = delete;

  private:
    Window* win;
    Window* prev;
    int curX = 1, curY = 1;
    int curState = 1;
    bool wokeUp = false;
};

// Without a table every button stands at column or row 1.
int column_of(const ButtonBar& bar, int i) { return bar.columns ? bar.columns[i] : 1; }
int row_of(const ButtonBar& bar, int i) { return bar.rows ? bar.rows[i] : 1; }

void draw_label(const ButtonBar& bar, int i, bool selected) {
    const char* label = bar.labels[i];
    if (!label) return;
    std::uint8_t attr = selected ? Palette[roleButtonSelect] : Palette[roleButtonText];
    std::uint8_t hot = selected ? Palette[roleBtnSelHotkey] : Palette[roleButtonHotkey];
    std::string text = label;
    // A monochrome screen cannot tell a button from its surroundings by colour, so the
    // label's outer blanks become brackets. The label itself stays as given: it may
    // live in read-only data.
    if (videoMode == kindMono && (buttonStyle & 3) == 0 && text.size() >= 2) {
        if (text.front() != '~') text.front() = '[';
        if (text[text.size() - 2] != '~') text.back() = ']';
    }
    wputhot(text, column_of(bar, i), row_of(bar, i), attr, hot);
}

bool on_button(const ButtonBar& bar, int i) {
    const char* label = bar.labels[i];
    if (!label) return false;
    // Converts the window position to screen cells to compare with the mouse. The width used is
    // the label's full length, '~' included.
    int x = screenState.left + column_of(bar, i) - 1;
    int y = screenState.top + row_of(bar, i) - 1;
    int len = int(std::strlen(label));
    int mx = mouseColumn, my = mouseRow;
    // Without a frame only the label's own row counts. A framed button also accepts the frame's
    // cells one row and one column around it.
    if ((buttonStyle & 3) == 0) return my == y && mx >= x && mx < x + len;
    return my >= y - 1 && my <= y + 1 && mx >= x - 1 && mx <= x + len;
}

// Positions are 1-based and wrap at both ends, skipping null labels. If no other label exists
// after n tries, from is returned. Example: count 3, label 2 null, from 1 going forward gives 3.
int step(const ButtonBar& bar, int from, int dir) {
    int n = bar.count;
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        i += dir;
        if (i > n) i = 1;
        if (i < 1) i = n;
        if (bar.labels[i - 1]) return i;
    }
    return from;
}

}  // namespace

void btndraw(ButtonBar& bar, Window* window) {
    BarScope scope(window);
    int n = 0;
    int total = 0;
    int withShadow = buttonStyle & 4;
    for (int i = 0; i < bar.count; ++i) {
        if (!bar.labels[i]) continue;
        ++n;
        total += btnwidth(bar.labels[i], withShadow);
    }
    // The free width is split into n equal gaps; n-1 of them go between buttons and the rest forms
    // the margins. Example: width 40 and buttons of 10 and 9 cells give free 21, gap 10, first
    // column 6 and second column 26.
    if (bar.columns && bar.columns[0] == 0 && n > 0) {
        int width = screenState.right - screenState.left + 1;
        int free = width - total;
        int gap = free / n;
        int col = (free - gap * (n - 1)) / 2 + 1;
        for (int i = 0; i < bar.count; ++i) {
            if (!bar.labels[i]) continue;
            bar.columns[i] = std::uint8_t(col);
            col += gap + btnwidth(bar.labels[i], withShadow);
        }
    }
    if (bar.rows && bar.rows[0] == 0)
        for (int i = 0; i < bar.count; ++i) bar.rows[i] = std::uint8_t(i + 1);

    int frame = buttonStyle & 3;
    for (int i = 0; i < bar.count; ++i) {
        if (!bar.labels[i]) continue;
        draw_label(bar, i, bar.current == i + 1);
        int col = column_of(bar, i), row = row_of(bar, i);
        // r is the frame's right column when framed, else the label's last cell. The frame and
        // shadow then go one cell around the label.
        int r = col + btnwidth(bar.labels[i], 0) - (frame ? 0 : 1);
        if (frame) wbox(col - 1, row - 1, r, row + 1, frame, Palette[roleButtonText]);
        if (withShadow) {
            if (frame) wshadow(col - 1, row - 1, r, row + 1);
            else wshadow(col, row, r, row);
        }
    }
}

KeyCode btnkey(KeyCode* key, ButtonBar& bar, Window* window) {
    // Excluded keys return 0 before the bar is touched or drawn.
    if (bar.excluded && inkeys(bar.excluded, *key)) return 0;
    BarScope scope(window);
    int old = bar.current;
    int now = old;
    // Movement and Enter need a highlight; on a bar with current 0 they fall through to plain code
    // matching.
    if (old != 0) {
        switch (*key) {
        case keyTab:
        case keyRight:
        case keyDown: now = step(bar, old, 1); break;
        case keyShiftTab:
        case keyLeft:
        case keyUp: now = step(bar, old, -1); break;
        case keyEnter: *key = bar.codes[old - 1]; break;
        default: break;
        }
    }
    KeyCode result = 0;
    int matched = 0;
    // A click, an Alt-letter or a letter is first rewritten to the button's code, and then the
    // first button whose code equals the key wins.
    for (int i = 0; i < bar.count; ++i) {
        if (!bar.labels[i]) continue;
        KeyCode code = bar.codes[i];
        if (*key == mouseLeftClick && on_button(bar, i)) *key = code;
        if (bar.matchMode & 2) {
            char a = altletter(*key);
            if (a != 0 && a != ' ' && code == KeyCode(static_cast<unsigned char>(a))) *key = code;
        }
        if ((bar.matchMode & 1) && *key > 0 && *key < 256 && std::isalpha(*key)) {
            int k = std::toupper(*key);
            // Codes that are letters match in either case. Other codes compare unchanged.
            int c = (code > 0 && code < 256) ? std::toupper(code) : code;
            if (k == c) *key = code;
        }
        if (code == *key) {
            matched = i + 1;
            result = *key;
            break;
        }
    }
    if (matched) now = matched;
    if (now != old && old != 0 && bar.current != 0) draw_label(bar, old - 1, false);
    if (now != old || matched) {
        if (now != 0) draw_label(bar, now - 1, true);
        // A bar with current 0 never takes a highlight. The matched button is still drawn selected
        // once.
        if (bar.current != 0) bar.current = std::uint8_t(now);
    }
    return result;
}
