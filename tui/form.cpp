/*
 * Edits fixed-width text fields in place and moves between the fields of a form. editfield reads
 * keys until one it does not handle, and it leaves that key in lastkey and returns the cursor
 * offset. editform calls editfield field by field, chooses the next field from lastkey, and stores
 * the field and offset as field*256+offset in f.position. showform draws a form and fills in zero
 * columns, rows and widths. askvalue uses the same parts in a small box. insertMode, caseMode and
 * fieldBefore are shared by every call.
 */
#include "tui/form.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "tui/button.h"
#include "tui/input.h"
#include "tui/numbers.h"
#include "tui/screen.h"
#include "tui/window.h"

// Flipped by Ins and cleared at the start of each form; the cursor shape follows it.
std::uint8_t insertMode = 0;
// Above 0 letters are upper-cased and below 0 lower-cased, on top of the field's own flags.
std::int8_t caseMode = 0;
// When set, editfield copies the field's first width bytes here plus a terminator, so it needs
// width+1 bytes.
char* fieldBefore = nullptr;

namespace {

void drawfield(const char* buffer, int x, int y, int width, std::uint8_t attr) {
    // The high byte of y is the number of extra lines. Example: y 0x0203 is 3 lines from row 3, so
    // width*3 characters are written.
    int lines = (y >> 8) + 1;
    wputs(std::string_view(buffer, std::size_t(width * lines)), x, y, width, attr);
}

bool isletter(int k) { return (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z'); }

}  // namespace

void fieldnum(char* buffer, std::int32_t value, int width, std::uint16_t flags) {
    std::string_view s = numtostr(value, width, flags);
    // At most width characters are copied and no terminator is added.
    std::memcpy(buffer, s.data(), std::min<std::size_t>(s.size(), std::size_t(width)));
}

int editfield(int pos, char* buffer, int x, int y, int width, std::uint16_t flags, std::uint8_t attr) {
    // A field that is exactly fldSkip is never edited. fldSkip combined with other flags is only
    // passed over when it is reached with Enter.
    if (flags == fldSkip || ((flags & fldSkip) && lastkey == keyEnter)) return pos;
    if (x == 0) x = wherex();
    // Zero column or row means the cursor's. OR-ing keeps the line count in the high byte.
    if ((y & 0xFF) == 0) y |= wherey();
    if (width == 0) width = int(std::strlen(buffer));
    const int lines = (y >> 8) + 1;
    const int end = width * lines;
    const int row0 = y & 0xFF;
    if (end <= 0) return pos;
    drawfield(buffer, x, y, width, attr);
    if (fieldBefore) {
        std::memcpy(fieldBefore, buffer, std::size_t(width));
        fieldBefore[width] = '\0';
    }

    auto redraw = [&] { drawfield(buffer, x, y, width, attr); };
    while (pos >= 0 && pos < end) {
        // Example: width 10 and pos 13 is column x+3 on the second line.
        const int cx = x + pos % width, cy = row0 + pos / width;
        wputc(static_cast<std::uint8_t>(buffer[pos]), cx, cy, attr);
        wgotoxy(cx, cy);
        lastkey = getkey();
        KeyCode k = lastkey;
        if (isletter(k)) {
            if (caseMode > 0 || (flags & fldUpper)) k = KeyCode(std::toupper(k));
            if (caseMode < 0 || (flags & fldLower)) k = KeyCode(std::tolower(k));
            // lastkey receives the converted letter as well, so callers see the case actually
            // typed.
            lastkey = k;
        }
        // Keys outside the printable range are handled here. Any that the switch does not know end
        // the editing and stay in lastkey.
        if (k < 32 || k > 126) {
            wputc(static_cast<std::uint8_t>(buffer[pos]), cx, cy, attr);
            bool done = false;
            switch (k) {
            case keyBackspace:
                // Backspace at the start leaves the field with -1. Elsewhere it steps back and
                // deletes like Del: the rest shifts left and a blank fills the last cell.
                if (pos == 0) {
                    pos = -1;
                    break;
                }
                --pos;
                [[fallthrough]];
            case keyDel:
                std::memmove(buffer + pos, buffer + pos + 1, std::size_t(end - pos - 1));
                buffer[end - 1] = ' ';
                redraw();
                break;
            case keyCtrlY:
                pos = 0;
                std::memset(buffer, ' ', std::size_t(end));
                redraw();
                break;
            case keyCtrlA:
                std::memset(buffer + pos, ' ', std::size_t(end - pos));
                redraw();
                break;
            case keyHome: pos = 0; break;
            // Left at 0 gives -1 and Right at the last cell gives end. Either one ends the loop,
            // so the arrows can leave the field.
            case keyLeft: --pos; break;
            case keyRight: ++pos; break;
            case keyEnd:
                // Example: "ab   " (end 5) goes to 2, just past the text, and an all-blank field
                // goes to 0. A full field goes to its last cell.
                if (buffer[end - 1] == ' ') {
                    int p = end;
                    while (p > 0 && buffer[p - 1] == ' ') --p;
                    pos = p;
                } else {
                    pos = end - 1;
                }
                break;
            case keyIns:
                // Not toggled while cursorState is 2.
                if (cursorState != 2) {
                    insertMode ^= 1;
                    setcursor(1, insertMode ? cursorInsert : cursorNormal);
                }
                break;
            case keyCtrlLeft:
                // Goes back over blanks, then to the start of that word. Example: in "ab cd" pos 4
                // goes to 3, and pos 3 goes to 0.
                if (pos == 0) {
                    pos = -1;
                } else {
                    int p = pos - 1;
                    while (p > 0 && buffer[p] == ' ') --p;
                    while (p > 0 && buffer[p - 1] != ' ') --p;
                    pos = p;
                }
                break;
            case keyCtrlRight:
                while (pos < end && buffer[pos] != ' ') ++pos;
                while (pos < end && buffer[pos] == ' ') ++pos;
                break;
            default: done = true; break;
            }
            if (done) break;
        } else {
            if (insertMode) {
                // Insertion shifts the rest right, and the field's last character is lost.
                std::memmove(buffer + pos + 1, buffer + pos, std::size_t(end - pos - 1));
                buffer[pos] = char(k);
                redraw();
            } else {
                buffer[pos] = char(k);
                wputc(static_cast<std::uint8_t>(k), cx, cy, attr);
            }
            ++pos;
        }
    }

    // Numeric fields are parsed and rewritten over their whole length. Fields with both fldLeft
    // and fldRight are centred.
    if (flags & fldNumeric)
        fieldnum(buffer, strtonum(std::string_view(buffer, std::size_t(end)), end, flags & fldDecimals), end, flags);
    if ((flags & (fldLeft | fldRight)) == (fldLeft | fldRight)) justcentre(buffer, end);
    else if (flags & fldRight) justright(buffer, end);
    else if (flags & fldLeft) justleft(buffer, end);
    redraw();
    return pos;
}

namespace {

// Column, row and width of each field, with the same fallbacks showform uses when it fills them
// in.
struct FormGeometry {
    const Form& f;
    int columnHere;  // where the cursor stood when the form started
    // Without a columns table the fields follow one another from the cursor's column,
    // as showform lays them out.
    int column(int i) const {
        if (f.columns) return f.columns[i];
        int x = columnHere;
        for (int j = 0; j < i; ++j) x += width(j);
        return x;
    }
    int row(int i) const { return f.rows ? f.rows[i] : 0; }
    int width(int i) const {
        int w = f.widths ? f.widths[i] : 0;
        // A width of 0 or no table means the text's own length.
        return w ? w : int(std::strlen(f.fields[i]));
    }
    bool skipped(int i) const { return f.flags[i] == fldSkip; }
};

// Keys that move towards earlier fields. When one of them ends at an uneditable field, the search
// for the next field goes backwards.
bool backwardkey(KeyCode k) {
    return k == keyBackspace || k == keyShiftTab || k == keyUp || k == keyLeft || k == keyCtrlLeft || k == keyCtrlPgDn;
}

}  // namespace

int editform(Form& f) {
    const FormGeometry g{f, wherex()};
    const int count = f.count;
    if (count <= 0) return f.position;
    const std::uint16_t start = static_cast<std::uint16_t>(f.position);
    // The high byte is the field and the low byte the offset. Example: 0x0203 starts field 2 at
    // offset 3.
    int c = start / 256, d = start % 256;
    const std::uint8_t display = f.displayAttr ? *f.displayAttr : normalAttr;
    if (cursorState != 2) {
        insertMode = 0;
        setcursor(1, cursorNormal);
    }
    // With both tables the form wraps from last to first field and back. Otherwise those moves
    // leave the form.
    const bool grid = f.columns && f.rows;
    int rowHere = wherey();  // fields without rows stand on the cursor's row

    auto leave = [&](int field, int offset) {
        f.position = std::int16_t(field * 256 + offset);
        return int(f.position);
    };

    // A form made only of fields that cannot be edited has nowhere to stop.
    bool any = false;
    for (int i = 0; i < count; ++i) any = any || !g.skipped(i);
    // The start field is clamped and returned with offset 0.
    if (!any) return leave(std::clamp(c, 0, count - 1), 0);

    // Fields that Enter passes over return without reading a key; once every field has
    // been passed that way the form would go round for ever, so the next one waits.
    int passed = 0;
    for (;;) {
        // A click picks the editable field under the mouse. A click elsewhere keeps the current
        // field.
        if (lastkey == mouseLeftClick) {
            for (int i = 0; i < count; ++i) {
                if (g.skipped(i)) continue;
                int r = f.rows ? (g.row(i) & 0xFF) : rowHere;
                int x = screenState.left + g.column(i) - 1;
                if (screenState.top + r - 1 == mouseRow && mouseColumn >= x && mouseColumn < x + g.width(i)) {
                    c = i;
                    break;
                }
            }
        }
        c = std::clamp(c, 0, count - 1);
        if (g.skipped(c)) {
            int dir = backwardkey(lastkey) ? -1 : 1;
            while (g.skipped(c)) c = (c + dir + count) % count;
            continue;
        }
        int w = g.width(c);
        // An offset of 255 stands for the field's end. Example: width 8 clamps it to 7.
        d = std::clamp(d, 0, std::max(0, w - 1));
        int rowArg = f.rows ? g.row(c) : rowHere;
        const bool passes = (f.flags[c] & fldSkip) && lastkey == keyEnter;
        passed = passes ? passed + 1 : 0;
        // Clearing lastkey makes editfield wait for a key on this field, since it only passes a
        // field when lastkey is Enter.
        if (passes && passed > count) {
            lastkey = 0;
            passed = 0;
        }
        d = editfield(d, f.fields[c], g.column(c), rowArg, w, f.flags[c], Palette[roleEditFields]);
        // A non-zero result from onLeave refuses the value.
        if (f.onLeave && f.onLeave(c, &f)) {
            // The refused field is edited again: whatever ended it (a click elsewhere, an
            // Enter that would pass over it again) must not take the cursor away.
            d = 0;
            lastkey = 0;
            continue;
        }
        // The field left is redrawn in the display attribute instead of the edit one.
        drawfield(f.fields[c], g.column(c), rowArg, w, display);

        KeyCode k = lastkey;
        // editfield only ends on a printable key when typing runs past the end, so it counts as
        // Right.
        if (k >= 32 && k <= 126) k = keyRight;
        switch (k) {
        case keyBackspace:
        case keyShiftTab:
        case keyLeft:
        case keyCtrlLeft:
            // Going back enters the previous field at its end. From the first field, a non-grid
            // form returns with lastkey Up: position is the last field, offset 0 after Shift-Tab,
            // otherwise 255.
            if (c > 0) {
                --c;
                d = 255;
            } else if (grid) {
                c = count - 1;
                d = 255;
            } else {
                lastkey = keyUp;
                return leave(count - 1, k == keyShiftTab ? 0 : 255);
            }
            break;
        case keyTab:
        case keyEnter:
        case keyRight:
        case keyCtrlRight:
            // From the last field, a non-grid form returns at field 0, offset 0, with lastkey
            // Down.
            if (c < count - 1) {
                ++c;
                d = 0;
            } else if (grid) {
                c = 0;
                d = 0;
            } else {
                lastkey = keyDown;
                return leave(0, 0);
            }
            break;
        case keyUp:
            if (!f.rows) return leave(c, d);
            d = 0;
            if (c == 0) {
                c = count - 1;
            } else {
                // The first field of the row above this one's row.
                int here = g.row(c);
                int i = c;
                while (i > 0 && g.row(i) == here) --i;
                int above = g.row(i);
                while (i > 0 && g.row(i - 1) == above) --i;
                c = i;
            }
            break;
        case keyDown:
            if (!f.rows) return leave(c, d);
            d = 0;
            if (c == count - 1) {
                c = 0;
            } else {
                int here = g.row(c);
                int i = c;
                while (i < count && g.row(i) == here) ++i;
                c = i < count ? i : count - 1;
            }
            break;
        case keyCtrlPgUp:
            if (!grid) return leave(c, d);
            c = 0;
            d = 0;
            // Setting lastkey to Right sends the skip search forward if field 0 cannot be edited.
            // Left after Ctrl-PgDn sends it backward.
            lastkey = keyRight;
            break;
        case keyCtrlPgDn:
            if (!grid) return leave(c, d);
            c = count - 1;
            d = 0;
            lastkey = keyLeft;
            break;
        // Any other key ends the form and keeps the current field and offset for the next call.
        default: return leave(c, d);
        }
    }
}

void showform(Form& f) {
    const std::uint8_t display = f.displayAttr ? *f.displayAttr : normalAttr;
    for (int i = 0; i < f.count; ++i) {
        // Tables are filled in place: a zero column follows the previous field, a zero row repeats
        // the previous one, and a zero width becomes the text's length.
        if (f.columns && f.columns[i] == 0 && i > 0) {
            int prevWidth = f.widths ? f.widths[i - 1] : 0;
            if (prevWidth == 0) prevWidth = int(std::strlen(f.fields[i - 1]));
            f.columns[i] = std::uint8_t(f.columns[i - 1] + prevWidth);
        }
        if (f.rows && f.rows[i] == 0 && i > 0) f.rows[i] = f.rows[i - 1];
        if (f.widths && f.widths[i] == 0) f.widths[i] = std::uint8_t(std::strlen(f.fields[i]));
        int w = f.widths ? f.widths[i] : int(std::strlen(f.fields[i]));
        int x = f.columns ? f.columns[i] : 0;
        int y = f.rows ? f.rows[i] : 0;
        // Zero column or row falls back to the cursor's.
        drawfield(f.fields[i], x ? x : wherex(), y ? y : wherey(), w, display);
    }
}

namespace {

const char* const askLabels[2] = {" ~Proceed ", " ~Cancel "};
constexpr KeyCode askCodes[2] = {keyF2, keyEsc};

}  // namespace

// With width > 0 the value is edited with Proceed and Cancel buttons. Otherwise the first key
// found in buffer ends the box, and with a null buffer any key does. Esc always ends it. The key
// is left in lastkey. The result is 1 if the box cannot open and 0 otherwise.
int askvalue(const char* prompt, char* buffer, int width) {
    lastkey = 0;
    Window* prev = currentWindow;
    const int L = int(std::strlen(prompt));
    // Column 0 lets btndraw spread both buttons over the box; both stand on row 3.
    std::uint8_t cols[2] = {0, 0};
    std::uint8_t rows[2] = {3, 3};
    ButtonBar bar{2, 1, 0, askCodes, cols, rows, askLabels, nullptr};
    // A negative width adds one cell. The box is always at least 19 wide.
    int boxWidth = width > 0 ? L + width + 2 : L + 2 + (width < 0 ? 1 : 0);
    int boxHeight = width > 0 ? 4 : 1;
    Window* box = wnopen2(std::max(boxWidth, 19), boxHeight, 2, 1, 1, "");
    if (!box) return 1;
    wputs(prompt, 2, 1, 0, Palette[roleBoxLabel]);
    if (width > 0) btndraw(bar, box);
    setcursor(width != 0 ? 1 : 0, 0);

    if (width <= 0) {
        for (;;) {
            lastkey = getkey();
            if (!buffer || lastkey == keyEsc) break;
            if (lastkey > 0 && lastkey < 256 && std::strchr(buffer, lastkey)) break;
        }
    } else {
        for (;;) {
            // Editing restarts at offset 0 each time. Tab or an arrow only moves the button
            // highlight, and btnkey then returns 0, so the loop edits again.
            editfield(0, buffer, L + 2, 1, width, 0, Palette[roleBoxEdit]);
            KeyCode k = lastkey;
            // matchMode 0 matches codes only, so the Alt hot letters are mapped here.
            if (k == altkey('P')) k = keyF2;
            if (k == altkey('C')) k = keyEsc;
            KeyCode code = btnkey(&k, bar, box);
            if (code) {
                // Proceed is reported as Enter. Cancel stays Esc.
                lastkey = code == keyF2 ? keyEnter : code;
                break;
            }
        }
    }
    wnclose(box, prev);
    return 0;
}
