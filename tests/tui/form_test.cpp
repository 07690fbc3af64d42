// The line editor, forms and the one-value prompt, driven by scripted keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/headless.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// SetUp clears insertMode, caseMode, fieldBefore and lastkey. These are globals that editfield and
// editform read and keep between calls.
class FormTest : public ::testing::Test {
  protected:
    Headless h;
    void SetUp() override {
        insertMode = 0;
        caseMode = 0;
        fieldBefore = nullptr;
        lastkey = 0;
    }
};

// pos is the 0-based start offset. result is editfield's return, which is the cursor offset when
// it stops: -1 if it leaves off the start, and the width if it runs off the end. last is lastkey
// afterwards.
struct EditCase {
    const char* name;
    const char* before;
    int pos;
    std::initializer_list<KeyCode> keys;
    std::uint16_t flags;
    const char* after;
    int result;
    KeyCode last;
};

TEST_F(FormTest, EditfieldKeys) {
    // The "not editable" case gets no keys. editfield returns pos unchanged and leaves lastkey at
    // 0 without reading input.
    const EditCase cases[] = {
        {"typing past the end", "abc  ", 0, {'x', 'y', 'z', 'u', 'v'}, 0, "xyzuv", 5, 'v'},
        {"backspace at the start", "abc  ", 0, {keyBackspace}, 0, "abc  ", -1, keyBackspace},
        {"backspace deletes before", "abcd ", 2, {keyBackspace, keyEnter}, 0, "acd  ", 1, keyEnter},
        {"del pulls the rest left", "abcd ", 1, {keyDel, keyEnter}, 0, "acd  ", 1, keyEnter},
        {"del in a field filled to its last column", "abcde", 1, {keyDel, keyEnter}, 0, "acde ", 1, keyEnter},
        {"ins twice is overwrite again", "abcd", 0, {keyIns, keyIns, 'X', keyEnter}, 0, "Xbcd", 1, keyEnter},
        {"ctrl-y clears", "abcd ", 3, {keyCtrlY, keyEnter}, 0, "     ", 0, keyEnter},
        {"ctrl-a clears to the end", "abcd ", 2, {keyCtrlA, keyEnter}, 0, "ab   ", 2, keyEnter},
        {"end after trailing blanks", "ab   ", 0, {keyEnd, keyEsc}, 0, "ab   ", 2, keyEsc},
        {"end in a full field", "abcde", 0, {keyEnd, keyTab}, 0, "abcde", 4, keyTab},
        {"end in an empty field", "     ", 3, {keyEnd, keyEsc}, 0, "     ", 0, keyEsc},
        {"left off the start", "abc  ", 1, {keyLeft, keyLeft}, 0, "abc  ", -1, keyLeft},
        {"right off the end", "abc  ", 4, {keyRight}, 0, "abc  ", 5, keyRight},
        {"home", "abc  ", 3, {keyHome, 'X', keyEsc}, 0, "Xbc  ", 1, keyEsc},
        {"ctrl-left to the word start", "ab cd ef ", 7, {keyCtrlLeft, keyEsc}, 0, "ab cd ef ", 6, keyEsc},
        {"ctrl-left from a word start", "ab cd ef ", 6, {keyCtrlLeft, keyEsc}, 0, "ab cd ef ", 3, keyEsc},
        {"ctrl-left at 0 leaves", "ab  ", 0, {keyCtrlLeft}, 0, "ab  ", -1, keyCtrlLeft},
        {"ctrl-right", "ab cd ef ", 0, {keyCtrlRight, keyEsc}, 0, "ab cd ef ", 3, keyEsc},
        {"upper-case field", "    ", 0, {'a', 'b', keyEnter}, fldUpper, "AB  ", 2, keyEnter},
        {"lower-case field", "    ", 0, {'A', 'b', keyEnter}, fldLower, "ab  ", 2, keyEnter},
        {"justified right on exit", "ab   ", 0, {keyEnter}, fldRight, "   ab", 0, keyEnter},
        {"centred on exit", "ab   ", 0, {keyEnter}, fldLeft | fldRight, " ab  ", 0, keyEnter},
        {"numeric re-formatted",
         "        ",
         0,
         {'1', '2', '.', '5', keyEnter},
         fldNumeric | 2,
         "00012.50",
         4,
         keyEnter},
        {"numeric, blank zeros",
         "        ",
         0,
         {'1', '2', '.', '5', keyEnter},
         fldNumeric | fldUpper | 2,
         "   12.50",
         4,
         keyEnter},
        {"not editable", "abc", 1, {}, fldSkip, "abc", 1, 0},
    };
    for (const EditCase& c : cases) {
        // A nested Headless records the fixture's console as the previous one and restores it when
        // the case's iteration ends, so each case starts with an empty script and screen.
        Headless fresh;
        insertMode = 0;
        lastkey = 0;
        // The buffer is zero-filled, so the copied text stays terminated when editing shortens
        // nothing.
        char buf[16] = {};
        std::strcpy(buf, c.before);
        fresh.keys(c.keys);
        // The field's width is the whole starting string.
        int w = int(std::strlen(c.before));
        // The field is drawn at column 5, row 3, which is where the screen check below reads it.
        EXPECT_EQ(editfield(c.pos, buf, 5, 3, w, c.flags, Palette[roleEditFields]), c.result) << c.name;
        EXPECT_STREQ(buf, c.after) << c.name;
        EXPECT_EQ(lastkey, c.last) << c.name;
        // A skipped field is neither edited nor drawn, so there is nothing on screen to compare.
        if (c.flags != fldSkip) {
            EXPECT_EQ(fresh.text(5, 3, w), c.after) << c.name;
        }
        // Every scripted key must have been consumed, with none left over for a later read.
        EXPECT_TRUE(fresh.scriptDone()) << c.name;
    }
}

TEST_F(FormTest, InsertModePushesTheLastCharacterOutAndRemembersTheOldText) {
    char before[32] = {};
    fieldBefore = before;
    char buf[] = "abcd";
    h.keys({keyIns, 'X', keyEnter});
    // Ins switches to insert mode, and 'X' at offset 1 pushes "bcd" right so that 'd' falls off.
    // The result, 2, is the offset after X.
    EXPECT_EQ(editfield(1, buf, 1, 1, 4, 0, 0x70), 2);
    EXPECT_STREQ(buf, "aXbc");
    // fieldBefore receives the text as it was before the edit.
    EXPECT_STREQ(before, "abcd");
    // Insert mode stays on after editfield returns.
    EXPECT_EQ(insertMode, 1);
}

TEST_F(FormTest, EnterPassesOverAFieldFlaggedWithBit15) {
    char buf[] = "abc";
    lastkey = keyEnter;
    // With bit 15 set and lastkey Enter, editfield returns 0 at once without reading a key.
    EXPECT_EQ(editfield(0, buf, 1, 1, 3, 0x8000 | fldUpper, 7), 0);
    lastkey = keyTab;
    h.keys({'z', keyEsc});
    // After Tab the field is edited as usual, and fldUpper turns 'z' into 'Z'.
    EXPECT_EQ(editfield(0, buf, 1, 1, 3, 0x8000 | fldUpper, 7), 1);
    EXPECT_STREQ(buf, "Zbc");
}

TEST_F(FormTest, MultiLineFieldWrapsOntoItsNextRow) {
    char buf[] = "abcdef";
    h.keys({keyRight, keyRight, keyRight, 'X', keyEsc});
    // Three Rights from offset 0 reach offset 3, the first cell of the field's second row. That
    // row is drawn on screen row 5.
    EXPECT_EQ(editfield(0, buf, 2, 0x0104, 3, 0, 7), 4);  // two rows of three
    EXPECT_STREQ(buf, "abcXef");
    EXPECT_EQ(h.text(2, 5, 3), "Xef");
}

// A row of three fields without rows: the record editor's kind of form.
struct RowForm {
    // The fields start at columns 2, 7 and 12 and are each 3 wide. There is no rows array.
    char a[4] = "aaa", b[4] = "bbb", c[4] = "ccc";
    char* fields[3] = {a, b, c};
    std::uint8_t columns[3] = {2, 7, 12};
    std::uint8_t widths[3] = {3, 3, 3};
    std::uint16_t flags[3] = {0, 0, 0};
    Form form{3, fields, columns, nullptr, widths, flags, nullptr, nullptr, 0};
};

// A position is field * 256 + offset in the field. Without rows, the form leaves with keyUp or
// keyDown at its ends instead of wrapping. Backspace at the very start leaves with offset 255 on
// field 2.
TEST_F(FormTest, RowFormLeavesUpAndDownAtItsEnds) {
    struct Case {
        const char* name;
        int start;
        std::initializer_list<KeyCode> keys;
        KeyCode last;
        int position;
    } cases[] = {
        {"shift-tab on the first field", 0, {keyShiftTab}, keyUp, 2 * 256},
        {"backspace at the first field's start", 0, {keyBackspace}, keyUp, 2 * 256 + 255},
        {"tab on the last field", 2 * 256, {keyTab}, keyDown, 0},
        {"typing through the last field", 2 * 256, {'x', 'y', 'z'}, keyDown, 0},
        {"enter walks the row", 0, {keyEnter, keyEnter, keyEnter}, keyDown, 0},
        {"up leaves at once", 256 + 1, {keyUp}, keyUp, 256 + 1},
        {"esc stops where it is", 256, {keyRight, keyEsc}, keyEsc, 256 + 1},
        {"left from the next field resumes at the end", 256, {keyLeft, keyEsc}, keyEsc, 2},
    };
    for (const Case& c : cases) {
        Headless fresh;
        RowForm r;
        r.form.position = std::int16_t(c.start);
        lastkey = 0;
        fresh.keys(c.keys);
        // Without rows, the fields go on the cursor's row, here row 4.
        wgotoxy(1, 4);
        // editform returns the same position it stores in form.position.
        EXPECT_EQ(editform(r.form), c.position) << c.name;
        EXPECT_EQ(lastkey, c.last) << c.name;
        EXPECT_EQ(r.form.position, c.position) << c.name;
        EXPECT_TRUE(fresh.scriptDone()) << c.name;
    }
}

TEST_F(FormTest, FieldsFlaggedNotEditableAreNeverEntered) {
    RowForm r;
    r.flags[0] = fldSkip;
    r.flags[2] = fldSkip;
    std::uint16_t rows[3] = {1, 1, 1};
    // rows is set so that Tab past the end wraps round instead of leaving the form.
    r.form.rows = rows;  // a free screen of fields wraps instead of leaving
    // Shift-Tab comes back into the same field at its end; typing runs off it, and Right
    // wraps round to it again.
    h.keys({keyTab, keyTab, keyShiftTab, 'q', keyEsc});
    wgotoxy(1, 1);
    EXPECT_EQ(editform(r.form), 256);
    EXPECT_STREQ(r.b, "bbq");
    EXPECT_STREQ(r.a, "aaa");
    EXPECT_STREQ(r.c, "ccc");
}

int leaveCalls = 0;
// Refuses to leave field 0 only on the very first call. Trace: Right, then Tab is refused (call
// 1), and the field restarts at offset 0. 'Z' goes in, Tab is accepted (call 2), and Esc in field
// 1 makes call 3.
int keepOnce(int field, Form*) {
    ++leaveCalls;
    return field == 0 && leaveCalls == 1;
}

TEST_F(FormTest, OnLeaveCanKeepTheCursorInTheField) {
    RowForm r;
    r.form.onLeave = keepOnce;
    leaveCalls = 0;
    // The first Tab is refused: the field is edited again from its start.
    h.keys({keyRight, keyTab, 'Z', keyTab, keyEsc});
    wgotoxy(1, 1);
    EXPECT_EQ(editform(r.form), 256);
    EXPECT_STREQ(r.a, "Zaa");
    EXPECT_EQ(leaveCalls, 3);
}

TEST_F(FormTest, GridFormMovesByRowsAndWraps) {
    // Fields 0 and 1 are on row 1, fields 2 and 3 on row 3, and field 4 alone on row 5.
    char f[5][3] = {"aa", "bb", "cc", "dd", "ee"};
    char* fields[5] = {f[0], f[1], f[2], f[3], f[4]};
    std::uint8_t columns[5] = {2, 6, 2, 6, 2};
    std::uint16_t rows[5] = {1, 1, 3, 3, 5};
    std::uint8_t widths[5] = {2, 2, 2, 2, 2};
    std::uint16_t flags[5] = {};
    std::uint8_t display = 0x1E;
    Form form{5, fields, columns, rows, widths, flags, &display, nullptr, 0};
    struct Case {
        const char* name;
        int start;
        std::initializer_list<KeyCode> keys;
        int field;
    } cases[] = {
        {"down to the next row's first field", 1 * 256, {keyDown}, 2},
        {"down from the last row's field wraps", 4 * 256, {keyDown}, 0},
        {"down from the row above the last", 3 * 256, {keyDown}, 4},
        {"up to the previous row's first field", 3 * 256, {keyUp}, 0},
        {"up from the first field wraps", 0, {keyUp}, 4},
        {"up within the first row", 1 * 256, {keyUp}, 0},
        {"tab past the last wraps", 4 * 256, {keyTab}, 0},
        {"shift-tab before the first wraps", 0, {keyShiftTab}, 4},
        {"ctrl-pgdn to the last field", 1 * 256, {keyCtrlPgDn}, 4},
        {"ctrl-pgup to the first field", 3 * 256, {keyCtrlPgUp}, 0},
    };
    for (const Case& c : cases) {
        Headless fresh;
        form.position = std::int16_t(c.start);
        lastkey = 0;
        fresh.keys(c.keys);
        // Esc ends each case, and dividing the returned position by 256 gives the field.
        fresh.key(keyEsc);
        EXPECT_EQ(editform(form) / 256, c.field) << c.name;
        EXPECT_EQ(lastkey, keyEsc) << c.name;
    }
    // Fields not being edited are shown in the display attribute.
    EXPECT_EQ(h.attr(2, 1), 0x1E);
}

TEST_F(FormTest, ClickChoosesTheFieldUnderTheMouse) {
    RowForm r;
    // Setting lastkey to the click makes editform start by acting on the click. Column 13 lies in
    // the third field (columns 12..14).
    lastkey = mouseLeftClick;
    h.click(13, 4);
    EXPECT_EQ(getkey(), mouseLeftClick);  // the driver now holds the click's cell
    h.keys({'Q', keyEsc});
    wgotoxy(1, 4);
    editform(r.form);
    EXPECT_STREQ(r.c, "Qcc");
}

TEST_F(FormTest, AClickOneColumnPastAFieldLeavesTheCursorWhereItWas) {
    RowForm r;  // the second field takes columns 7..9 of row 4
    h.click(10, 4);
    EXPECT_EQ(getkey(), mouseLeftClick);
    // Column 10 is one past the second field, so the click is ignored and 'Q' lands in the first
    // field.
    lastkey = mouseLeftClick;
    h.keys({'Q', keyEsc});
    wgotoxy(1, 4);
    editform(r.form);
    EXPECT_STREQ(r.b, "bbb") << "the click one column past the field took the cursor into it";
    EXPECT_STREQ(r.a, "Qaa");
}

TEST_F(FormTest, CaseModeForcesEveryField) {
    struct Case {
        std::int8_t mode;
        const char* typed;
        const char* after;
    } cases[] = {{1, "aB", "AB  "}, {-1, "aB", "ab  "}, {0, "aB", "aB  "}};
    for (const Case& c : cases) {
        Headless fresh;
        // Mode 1 upper-cases everything, -1 lower-cases, and 0 keeps what is typed, whatever the
        // field's own flags.
        caseMode = c.mode;
        char buf[] = "    ";
        fresh.text(c.typed);
        fresh.key(keyEnter);
        editfield(0, buf, 1, 1, 4, 0, 7);
        EXPECT_STREQ(buf, c.after) << int(c.mode);
    }
    // caseMode is global, so it is reset for the tests that follow.
    caseMode = 0;
}

TEST_F(FormTest, EachFormStartsInOverwriteModeWithTheNormalCursor) {
    // The normal cursor shape is recorded, then insert mode and the insert cursor are forced. This
    // checks that editform resets both.
    setcursor(1, cursorNormal);
    const std::uint16_t normal = cursorShape;
    setcursor(1, cursorInsert);
    ASSERT_NE(cursorShape, normal);
    insertMode = 1;
    RowForm r;
    std::strcpy(r.a, "abc");
    h.keys({'X', keyEsc});
    wgotoxy(1, 4);
    editform(r.form);
    EXPECT_STREQ(r.a, "Xbc") << "typed over, not pushed in";
    EXPECT_EQ(insertMode, 0);
    EXPECT_EQ(cursorShape, normal);
}

TEST_F(FormTest, TheWalkOverASkippedFieldKeepsItsDirection) {
    struct Case {
        const char* name;
        int start;
        KeyCode key;
        int field;
    } cases[] = {
        {"tab forward", 0, keyTab, 2},      {"shift-tab back", 2 * 256, keyShiftTab, 0},
        {"left back", 2 * 256, keyLeft, 0}, {"backspace back", 2 * 256, keyBackspace, 0},
        {"enter forward", 0, keyEnter, 2},
    };
    for (const Case& c : cases) {
        Headless fresh;
        RowForm r;
        // With field 1 skipped, each key passes over it to field 0 or field 2, according to its
        // direction.
        r.flags[1] = fldSkip;
        std::uint16_t rows[3] = {1, 1, 1};
        r.form.rows = rows;
        r.form.position = std::int16_t(c.start);
        lastkey = 0;
        fresh.keys({c.key, keyEsc});
        wgotoxy(1, 1);
        EXPECT_EQ(editform(r.form) / 256, c.field) << c.name;
    }
}

TEST_F(FormTest, AFormWithoutColumnsDrawsItsFieldsWhereTheyStand) {
    char a[] = "aaa", b[] = "bbb";
    char* fields[2] = {a, b};
    std::uint8_t widths[2] = {3, 3};
    std::uint16_t flags[2] = {0, 0};
    std::uint8_t display = 0x1E;
    // Without columns, the fields are drawn one after another from the cursor. Starting at column
    // 5, row 2, "aaa" takes 5..7 and "bbb" takes 8..10.
    Form form{2, fields, nullptr, nullptr, widths, flags, &display, nullptr, 0};
    h.keys({'x', keyTab, 'y', keyTab});
    wgotoxy(5, 2);
    editform(form);
    // Tab off the last field leaves the form with keyDown, because there are no rows to wrap on.
    EXPECT_EQ(lastkey, keyDown);
    EXPECT_EQ(h.text(4, 2, 8), " xaaybb ");
    // Both fields, now left, are drawn in the display attribute.
    EXPECT_EQ(h.attr(5, 2), 0x1E);
    EXPECT_EQ(h.attr(8, 2), 0x1E);
}

TEST_F(FormTest, AClickOnAFreeScreenTakesTheFieldOnTheMouseRow) {
    // Two fields in the same columns of a window's rows 1 and 3.
    wnopen(10, 5, 40, 12, 0, 7, 7, "");
    char f[2][4] = {"top", "low"};
    char* fields[2] = {f[0], f[1]};
    std::uint8_t columns[2] = {2, 2};
    std::uint16_t rows[2] = {1, 3};
    std::uint8_t widths[2] = {3, 3};
    std::uint16_t flags[2] = {};
    Form form{2, fields, columns, rows, widths, flags, nullptr, nullptr, 0};
    h.click(12, 7);                       // window column 2, row 3
    EXPECT_EQ(getkey(), mouseLeftClick);  // the driver now holds the click's cell
    lastkey = mouseLeftClick;
    h.keys({'Q', keyEsc});
    // The result is field 1, offset 1, just after the typed Q.
    EXPECT_EQ(editform(form), 256 + 1);
    EXPECT_STREQ(f[0], "top");
    EXPECT_STREQ(f[1], "Qow");
}

// Refuses the first field while it starts with 9, as a rule refuses an hour of 91.
int refuseNine(int field, Form* form) { return field == 0 && form->fields[0][0] == '9'; }

// "91" is typed over field 0, and the click on the third field is refused. The field restarts at
// offset 0, so '2' overwrites the 9, giving "21a". The form ends at field 0, offset 1.
TEST_F(FormTest, ARefusedFieldKeepsTheCursorWhenLeftByAClick) {
    RowForm r;
    r.form.onLeave = refuseNine;
    h.keys({'9', '1'});
    h.click(13, 4);  // on the third field
    h.keys({'2', keyEsc});
    wgotoxy(1, 4);
    EXPECT_EQ(editform(r.form), 1) << "still in the first field";
    EXPECT_STREQ(r.a, "21a");
    EXPECT_STREQ(r.c, "ccc");
}

// A hook that would let a spinning form go on for ever instead ends it after a while.
int formCalls = 0;
// Always accepts. After 50 calls it sets lastkey to Esc so the form stops.
int endRunaway() {
    if (++formCalls > 50) lastkey = keyEsc;
    return 0;
}
int countOnly(int, Form*) { return endRunaway(); }
// Refuses to leave a field while it still holds "bbb" and counts each refusal. Past 50, it defers
// to endRunaway.
int refuseUntouched(int field, Form* form) {
    if (formCalls > 50) return endRunaway();
    if (std::strcmp(form->fields[field], "bbb") == 0) {
        ++formCalls;
        return 1;
    }
    return 0;
}

TEST_F(FormTest, FormsWaitForAKeyInsteadOfSpinning) {
    // Every field is one that Enter passes over, and Enter is the last key.
    {
        RowForm r;
        // Every field is one Enter passes over, and lastkey is Enter. The form must wait for 'q'
        // instead of cycling. At most 5 hook calls shows it did not spin, and fldUpper stores 'Q'.
        for (auto& fl : r.flags) fl = fldSkip | fldUpper;
        std::uint16_t rows[3] = {1, 1, 1};
        r.form.rows = rows;
        r.form.onLeave = countOnly;
        formCalls = 0;
        lastkey = keyEnter;
        h.keys({'q', keyEsc});
        wgotoxy(1, 1);
        editform(r.form);
        EXPECT_LE(formCalls, 5);
        EXPECT_EQ(std::string(r.a) + r.b + r.c, "Qaabbbccc");
    }
    // The hook refuses an Enter-pass field while Enter is the last key.
    {
        Headless fresh;
        RowForm r;
        r.flags[1] = fldSkip | fldUpper;
        r.form.onLeave = refuseUntouched;
        // The form starts in the Enter-pass field 1, which the hook refuses while untouched. 'z'
        // must reach it, giving "Zbb".
        r.form.position = 256;
        formCalls = 0;
        lastkey = keyEnter;
        fresh.keys({'z', keyEsc});
        wgotoxy(1, 1);
        editform(r.form);
        EXPECT_LE(formCalls, 2);
        EXPECT_STREQ(r.b, "Zbb");
    }
}

TEST_F(FormTest, ShowformCompletesTheLayout) {
    char a[] = "one", b[] = "two", c[] = "three";
    char* fields[3] = {a, b, c};
    std::uint8_t columns[3] = {3, 0, 0};
    std::uint16_t rows[3] = {2, 0, 4};
    std::uint8_t widths[3] = {0, 4, 0};
    std::uint16_t flags[3] = {};
    std::uint8_t display = 0x17;
    Form form{3, fields, columns, rows, widths, flags, &display, nullptr, 0};
    // A zero width is taken from the field's text: "one" gives 3 and "three" gives 5. A zero row
    // copies the previous field's row. A zero column follows the previous field's end: 3 + 3 = 6,
    // then 6 + 4 = 10, even on a new row.
    showform(form);
    EXPECT_EQ(columns[1], 6);
    EXPECT_EQ(columns[2], 10);
    EXPECT_EQ(rows[1], 2);
    EXPECT_EQ(widths[0], 3);
    EXPECT_EQ(widths[2], 5);
    EXPECT_EQ(h.text(3, 2, 7), "onetwo ");
    EXPECT_EQ(h.text(10, 4, 5), "three");
    EXPECT_EQ(h.attr(10, 4), 0x17);
}

TEST_F(FormTest, AskvalueEndsWithEnterOrEsc) {
    struct Case {
        const char* name;
        std::initializer_list<KeyCode> keys;
        KeyCode last;
        const char* value;
    } cases[] = {
        {"enter on proceed", {'H', 'O', 'U', keyEnter}, keyEnter, "HOU     "},
        {"f2", {'A', keyF2}, keyEnter, "A       "},
        {"alt-p", {altkey('p')}, keyEnter, "        "},
        {"esc", {'A', keyEsc}, keyEsc, "A       "},
        {"alt-c", {altkey('c')}, keyEsc, "        "},
        {"tab then enter is cancel", {keyTab, keyEnter}, keyEsc, "        "},
        {"tab twice is proceed again", {keyTab, keyTab, keyEnter}, keyEnter, "        "},
    };
    for (const Case& c : cases) {
        Headless fresh;
        char buf[9] = "        ";
        fresh.keys(c.keys);
        // askvalue returns 0 in every case. Enter on Proceed, F2 or Alt-P ends with keyEnter, and
        // Esc, Alt-C or Enter on Cancel ends with keyEsc. Tab moves between the two buttons, and
        // typed text stays in the buffer even when cancelled.
        EXPECT_EQ(askvalue("File to Load: ", buf, 8), 0) << c.name;
        EXPECT_EQ(lastkey, c.last) << c.name;
        EXPECT_STREQ(buf, c.value) << c.name;
        // The prompt's window is closed again on return.
        EXPECT_EQ(wncount(), 0) << c.name;
        EXPECT_TRUE(fresh.scriptDone()) << c.name;
    }
}

TEST_F(FormTest, AskvalueBoxLayout) {
    // The statics let the lambda stay captureless, which it must be to convert to the KeyHook
    // function pointer.
    static Headless* hp;
    static std::string prompt, field, buttons;
    hp = &h;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k != keyF9) return k;
        // "Save File To: " is 14 wide: a 24 x 4 interior, centred: columns 28.., rows 10..13.
        prompt = hp->text(28, 10, 16);
        field = hp->text(43, 10, 8);
        buttons = hp->row(12);
        return 0;
    };
    char buf[9] = "HOUSE   ";
    h.keys({keyF9, keyEsc});
    askvalue("Save File To: ", buf, 8);
    keyhook = nullptr;
    EXPECT_EQ(prompt, " Save File To: H");
    EXPECT_EQ(field, "HOUSE   ");
    EXPECT_NE(buttons.find(" Proceed "), std::string::npos);
    EXPECT_NE(buttons.find(" Cancel "), std::string::npos);
}

TEST_F(FormTest, AskvalueKeyModeWaitsForOneOfItsKeys) {
    char keys[] = "YN";
    h.keys({'x', keyEnter, keyF1, 'N'});
    // A length of 0 makes the buffer a set of accepted keys: 'x', Enter and F1 are ignored until
    // 'N'. Esc still ends it. With nullptr and -1, any key ends the prompt.
    askvalue("Sure? ", keys, 0);
    EXPECT_EQ(lastkey, 'N');
    h.keys({'q', keyEsc});
    askvalue("Sure? ", keys, 0);
    EXPECT_EQ(lastkey, keyEsc);
    h.keys({keyF5});
    askvalue("Press a key", nullptr, -1);
    EXPECT_EQ(lastkey, keyF5);
    EXPECT_EQ(wncount(), 0);
}

}  // namespace
