// The rules of the unit and event fields, each run as the form runs it when a field is
// left: the text typed, the key that left it and the value before the edit, then what
// the field holds, whether the cursor stays and which pick list was offered.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "calendar/datetime.h"
#include "core/eventtext.h"
#include "core/fieldrules.h"
#include "core_fixture.h"
#include "support/case_name.h"
#include "support/headless.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/picklist.h"
#include "tui/screen.h"

namespace {
using namespace coretest;

Headless* screenOf = nullptr;
// The screen as it looked when F9 reached the key hook; SetUp clears it, so an empty string after
// a check means no pick list was opened.
std::string listSeen;  // the screen while the pick list waited for its first key

// Each test starts from the editor forms and an event on house C with days "  Y". The working unit
// row is B 3 "Hall" with groups AC. Its units text is formatted for house C before any rule runs,
// so rules that read or clear that text see a known value.
class FieldRules : public PaneTest {
  protected:
    // check_field reads this buffer through fieldBefore as the field's text before the edit. Tests
    // copy only the field's width into it; after fill the rest stays NUL.
    std::array<char, 133> before{};

    void SetUp() override {
        PaneTest::SetUp();
        fieldBefore = before.data();
        screenOf = &h;
        listSeen.clear();
        // The hook lambda captures nothing, so it reaches the fixture's Headless through screenOf.
        // F9 stores the screen and is swallowed by returning 0, so the open list reads the next
        // scripted key. Every other key passes through unchanged.
        keyhook = [](KeyCode k) -> KeyCode {
            if (k != keyF9) return k;
            listSeen = screenOf->dump();
            return 0;
        };
        // The forms are built before the field list is reset. Then the rows are filled in, and the
        // units text last, written into the event row's units field as seen from house C.
        editor_forms();
        reset_field_list();
        event_table[workingSlot] = event_row('C', "  Y");
        UnitRecord u = unit_row('B', " 3", "Hall");
        set_field(u, unitf::groups, "AC");
        unit_table[workingSlot] = u;
        format_units('C', event_table[workingSlot].data() + eventf::units.offset);
    }
    // DateOrder goes back to 'M' because OneShotDaysAreMonthFirstInEveryDateOrder switches it to
    // 'D'. keyhook and fieldBefore are cleared so later tests do not reach this fixture's buffer
    // or globals.
    void TearDown() override {
        keyhook = nullptr;
        fieldBefore = nullptr;
        DateOrder = 'M';
        PaneTest::TearDown();
    }
};

// Takes the field's whole width, so trailing blanks take part in every comparison.
std::string text(const Form& form, int f) { return {form.fields[f], form.widths[f]}; }

// One row per rule check. stay is the value check_field must return: 1 keeps the cursor in the
// field, 0 lets it leave. after is compared blank-padded to the field's width.
struct Case {
    const char* name;
    char view;  // 'e' the event form, 'u' the unit form
    int field;
    const char* previous;       // the text before the edit
    const char* typed;          // the text when the field was left
    KeyCode key;                // how it was left
    std::vector<KeyCode> list;  // keys for the pick list, empty = no list expected
    const char* listShows;      // a text of the list offered
    const char* after;
    int stay;
    void (*prepare)();
};
// Lets gtest print a failing parameter by its name alone.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The hour becomes an offset, so the rules read the meridiem field as a sun code rather than AM or
// PM.
void sunHour() { set_field(event_table[workingSlot], eventf::hour, "+1"); }
// A '*' house makes the unit row a group row; the unit and groups rules then treat it that way.
void groupRow() { unit_table[workingSlot][unitf::house.offset] = '*'; }
void noHouse() { unit_table[workingSlot][unitf::house.offset] = ' '; }
void groupEvent() { event_table[workingSlot][eventf::house.offset] = '*'; }
// Gives the event a one-shot date of today; "one-shot is Normal" uses it to show that such an
// event cannot be Random.
void datedDays() { set_oneshot(event_table[workingSlot], today_date, false); }
void noDays() { set_field(event_table[workingSlot], eventf::days, ""); }

// Pick-list keys: F9 looks at the screen, Ctrl-Home starts at the first item.
std::vector<KeyCode> choose(int item) {
    // For example, choose(2) gives {F9, Ctrl-Home, Down, Down, Enter}: a look at the screen, then
    // the item at index 2 counted from the top.
    std::vector<KeyCode> k{keyF9, keyCtrlHome};
    for (int i = 0; i < item; ++i) k.push_back(keyDown);
    k.push_back(keyEnter);
    return k;
}
// A look at the list, then Esc. Cases using it expect stay 1 and the typed text left as it was.
const std::vector<KeyCode> escape{keyF9, keyEsc};

// The expected texts show the rules at work. "5  " on the level becomes " 5 ". "7 " on the hour
// becomes "07". "1 5" and "1%0" are refused, not read as 155 or 100. Today and Tomorrow give
// "12/10" and "12/10++" because the fixture's date is 12/10.
std::vector<Case> fieldcases() {
    using namespace eventfield;
    return {
        // days
        {"marks in columns 1,3,5,7", 'e', days, "SMTWRFS ", "X X X X ", keyEnter, {}, "", "S T R S ", 0, nullptr},
        {"days from the list", 'e', days, "SMTWRFS ", "SMTWRFS ", keyF4, choose(8), "Select Days", " MTWRF  ", 0,
         nullptr},
        {"one weekday from the list", 'e', days, "SMTWRFS ", "SMTWRFS ", keyF4, choose(3), "Wednesday", "   W    ", 0,
         nullptr},
        {"today from the list", 'e', days, "SMTWRFS ", "SMTWRFS ", keyF4, choose(10), "Today", "12/10   ", 0, nullptr},
        {"tomorrow from the list", 'e', days, "SMTWRFS ", "SMTWRFS ", keyF4, choose(11), "Tomorrow", "12/10++ ", 0,
         nullptr},
        {"a date is kept", 'e', days, "SMTWRFS ", "12/10++ ", keyTab, {}, "", "12/10++ ", 0, nullptr},
        {"esc in the days list", 'e', days, "SMTWRFS ", "SMT     ", keyF4, escape, "EVERY Day", "SMT     ", 1, nullptr},
        {"a date with another separator is kept",
         'e',
         days,
         "SMTWRFS ",
         "12-13++ ",
         keyTab,
         {},
         "",
         "12-13++ ",
         0,
         nullptr},
        {"one plus after a date is Tomorrow",
         'e',
         days,
         "SMTWRFS ",
         "12.13+  ",
         keyEnter,
         {},
         "",
         "12.13++ ",
         0,
         nullptr},
        {"no such date opens the days", 'e', days, "SMTWRFS ", "13/45++ ", keyEnter, choose(7), "Select Days",
         "SMTWRFS ", 0, nullptr},
        {"a digit for a mark opens the days", 'e', days, "SMTWRFS ", "1 X X   ", keyEnter, escape, "WEEKENDS",
         "1 X X   ", 1, nullptr},
        // hour
        {"13 opens the hours", 'e', hour, "07", "13", keyEnter, choose(5), "  -0", "06", 0, nullptr},
        {"7 is zero-filled", 'e', hour, "07", "7 ", keyEnter, {}, "", "07", 0, nullptr},
        {"+2 is an offset", 'e', hour, "07", "+2", keyEnter, {}, "", "+2", 0, nullptr},
        {"f4 on a good hour", 'e', hour, "07", "07", keyF4, choose(15), "  +1", "+1", 0, nullptr},
        {"esc in the hours keeps the typing", 'e', hour, "07", "99", keyEnter, escape, "  12", "99", 1, nullptr},
        // minute
        {"75 opens the minutes", 'e', minute, "30", "75", keyEnter, choose(9), "  55", "45", 0, nullptr},
        {"07 is accepted", 'e', minute, "30", "07", keyTab, {}, "", "07", 0, nullptr},
        {"60 opens the minutes", 'e', minute, "30", "60", keyEnter, choose(2), "  55", "10", 0, nullptr},
        {"59 is accepted", 'e', minute, "30", "59", keyEnter, {}, "", "59", 0, nullptr},
        // meridiem or sun code
        {"AM accepted", 'e', meridiem, "PM", "AM", keyEnter, {}, "", "AM", 0, nullptr},
        {"not a meridiem", 'e', meridiem, "PM", "XX", keyEnter, choose(1), "  AM", "PM", 0, nullptr},
        {"sun code accepted", 'e', meridiem, "SR", "NK", keyEnter, {}, "", "NK", 0, sunHour},
        {"f4 on a sun code opens the sun codes", 'e', meridiem, "SR", "SR", keyF4, choose(1), "SS - Sunset", "SS", 0,
         sunHour},
        {"AM is no sun code", 'e', meridiem, "SR", "AM", keyEnter, choose(7), "AK - Astro Dusk", "AK", 0, sunHour},
        // level
        {"ON accepted", 'e', level, "OFF", "ON ", keyEnter, {}, "", "ON ", 0, nullptr},
        {"50% stays", 'e', level, "ON ", "50%", keyEnter, {}, "", "50%", 0, nullptr},
        {"5 right-aligned", 'e', level, "ON ", "5  ", keyEnter, {}, "", " 5 ", 0, nullptr},
        {"100", 'e', level, "ON ", "100", keyEnter, {}, "", "100", 0, nullptr},
        {"0 opens the levels", 'e', level, "ON ", "0  ", keyEnter, choose(17), " 7%", " 0%", 0, nullptr},
        {"f4 on ON, esc", 'e', level, "ON ", "ON ", keyF4, escape, "OFF", "ON ", 1, nullptr},
        {"1 5 is no level of 155", 'e', level, "ON ", "1 5", keyEnter, choose(5), " 99%", "80%", 0, nullptr},
        {"50X is no level", 'e', level, "ON ", "50X", keyEnter, escape, "OFF", "50X", 1, nullptr},
        {"1%0 is no level of 100", 'e', level, "ON ", "1%0", keyEnter, escape, "OFF", "1%0", 1, nullptr},
        // mode
        {"R is Random", 'e', mode, "Normal", "R     ", keyEnter, {}, "", "Random", 0, nullptr},
        {"anything else Normal", 'e', mode, "Random", "X     ", keyEnter, {}, "", "Normal", 0, nullptr},
        {"blank mode from the list", 'e', mode, "Normal", "      ", keyEnter, choose(1), "Select Mode", "Random", 0,
         nullptr},
        {"one-shot is Normal", 'e', mode, "Normal", "Random", keyF4, {}, "", "Normal", 0, datedDays},
        // event house
        {"a house letter", 'e', house, "C", "A", keyEnter, {}, "", "A", 0, nullptr},
        {"Q is no house", 'e', house, "C", "Q", keyEnter, choose(16), "   P", "*", 0, nullptr},
        {"blank, esc puts it back", 'e', house, "C", " ", keyEnter, escape, "   A", "C", 1, nullptr},
        // units
        {"units parsed", 'e', units, " 3", "5 3", keyEnter, {}, "", "3,5", 0, nullptr},
        {"no unit keeps the cursor", 'e', units, " 3", "", keyEnter, {}, "", "", 1, nullptr},
        {"a unit from the list", 'e', units, " 3", " 3", keyF4, choose(11), "  16", "3,12", 0, nullptr},
        {"a group letter", 'e', units, " K", "K", keyEnter, {}, "", " K", 0, groupEvent},
        {"a group from the list", 'e', units, " K", "7", keyEnter, choose(25), "   V", " Z", 0, groupEvent},
        // an empty event: nothing else counts
        {"no days clears the hour", 'e', hour, "  ", "07", keyEnter, {}, "", "  ", 0, noDays},
        // unit number
        {"3 right-aligned", 'u', unitfield::unit, " 3", "3 ", keyEnter, {}, "", " 3", 0, nullptr},
        {"17 opens the numbers", 'u', unitfield::unit, " 3", "17", keyEnter, choose(15), "  16", "16", 0, nullptr},
        {"group row: the letter goes second", 'u', unitfield::unit, " C", "D ", keyEnter, {}, "", " D", 0, groupRow},
        {"group row: not a letter", 'u', unitfield::unit, " C", "4 ", keyEnter, choose(2), "   V", " C", 0, groupRow},
        {"no house, no number", 'u', unitfield::unit, " 3", "12", keyEnter, {}, "", "  ", 0, noHouse},
        // groups
        {"blank groups", 'u', unitfield::groups, "AC     ", "       ", keyEnter, {}, "", "       ", 0, nullptr},
        {"a digit is dropped for a letter", 'u', unitfield::groups, "AC     ", "A1C    ", keyEnter, choose(3), "   V",
         "ADC    ", 0, nullptr},
        {"a letter held already", 'u', unitfield::groups, "AC     ", "AC     ", keyF4, choose(2), "   V", "AC     ", 0,
         nullptr},
        {"a group has no groups",
         'u',
         unitfield::groups,
         "       ",
         "AB     ",
         keyEnter,
         {},
         "",
         "       ",
         0,
         groupRow},
        // unit house
        {"blank unit house", 'u', unitfield::house, " ", " ", keyEnter, {}, "", " ", 0, nullptr},
        {"unit house from the list", 'u', unitfield::house, "B", "B", keyF4, choose(4), "   *", "E", 0, nullptr},
    };
}

// Joins the fixture to gtest's parameter interface so each Case runs on a fresh FieldRules.
class FieldCases : public FieldRules, public ::testing::WithParamInterface<Case> {};

TEST_P(FieldCases, EachFieldAsATable) {
    const Case& c = GetParam();
    // The active view decides which table's rules check_field applies, so it must be set before
    // prepare runs.
    active_view = c.view;
    if (c.prepare) c.prepare();
    Form& form = c.view == 'e' ? event_form : unit_form;
    const int w = form.widths[c.field];
    // Clears what an earlier case left past this field's width.
    before.fill('\0');
    // Padding with 40 blanks and then copying exactly w bytes turns short texts into blank-filled
    // fields. An empty previous becomes all blanks; "7 " fills a two-wide hour exactly.
    std::memcpy(before.data(), (std::string(c.previous) + std::string(40, ' ')).data(), std::size_t(w));
    std::memcpy(form.fields[c.field], (std::string(c.typed) + std::string(40, ' ')).data(), std::size_t(w));
    // Resets the key script, so scriptDone below is true only if every list key of this case, and
    // no other, was read.
    h.keys({});
    for (KeyCode k : c.list) h.key(k);
    // The key that left the field; F4 asks the rule to open its list even when the text is good.
    lastkey = c.key;
    wgotoxy(1, 3);
    EXPECT_EQ(check_field(c.field, &form), c.stay) << c.name;
    EXPECT_EQ(text(form, c.field), (std::string(c.after) + std::string(40, ' ')).substr(0, std::size_t(w))) << c.name;
    EXPECT_TRUE(h.scriptDone()) << c.name;
    if (c.list.empty()) {
        EXPECT_EQ(listSeen, "") << c.name;
    } else {
        EXPECT_NE(listSeen.find(c.listShows), std::string::npos) << c.name << "\n" << listSeen;
    }
    // An Esc used inside a pick list must not become the key that left the field; otherwise the
    // edit would end as in the next test.
    EXPECT_NE(lastkey, keyEsc) << c.name;
}

// CaseName turns each Case's name into the name of its test instance.
INSTANTIATE_TEST_SUITE_P(FieldRules, FieldCases, ::testing::ValuesIn(fieldcases()), testsupport::CaseName{});

// Leaving with Esc returns 0, sets redraw to 1 and keeps lastkey as Esc. The hour left in the
// field is never checked.
TEST_F(FieldRules, EscLeavingTheFieldEndsTheEdit) {
    lastkey = keyEsc;
    redraw = 0;
    EXPECT_EQ(check_field(eventfield::hour, &event_form), 0);
    EXPECT_EQ(redraw, 1);
    EXPECT_EQ(lastkey, keyEsc);
}

// A pick list opened by a rule may cover the button row of the screen the form is on:
// every rule that ran gives the form's owner the chance to draw it again.
int buttonRedraws = 0;

// redrawButtons is called once for each rule that ran. It is still called for an event with blank
// days, where the other rules do not count. Esc leaving the field runs no rule and calls it zero
// times.
TEST_F(FieldRules, ARuleThatRanRedrawsTheOwnersButtonRow) {
    struct Redraw {
        const char* name;
        Form* form;
        int fieldIndex;
        const char* days;  // of the event in hand
        KeyCode leftWith;
        int redraws;
    } cases[] = {
        {"an event's hour", &event_form, eventfield::hour, "  Y    ", keyEnter, 1},
        {"a field of an event without days", &event_form, eventfield::level, "       ", keyEnter, 1},
        {"a unit's house", &unit_form, unitfield::house, "  Y    ", keyEnter, 1},
        {"Esc ends the edit before any rule", &event_form, eventfield::hour, "  Y    ", keyEsc, 0},
    };
    for (const Redraw& c : cases) {
        // The event's days decide whether the event is empty; only the second case blanks them.
        set_field(event_table[workingSlot], eventf::days, c.days);
        // Before and field hold the same text, so the rule sees no change; the count depends only
        // on the rule running.
        std::memcpy(before.data(), c.form->fields[c.fieldIndex], std::size_t(c.form->widths[c.fieldIndex]));
        // A capturing lambda is not used, so the count lives in a global that is reset for each
        // case.
        c.form->redrawButtons = [] { ++buttonRedraws; };
        buttonRedraws = 0;
        lastkey = c.leftWith;
        wgotoxy(1, 3);
        check_field(c.fieldIndex, c.form);
        EXPECT_EQ(buttonRedraws, c.redraws) << c.name;
        // Cleared so that later tests, which share event_form and unit_form, do not count into
        // this global.
        c.form->redrawButtons = nullptr;
    }
}

// Going from a clock hour to an offset turns PM into SR; going back turns SS into AM. A change
// within one kind keeps the meridiem: 07→08 stays PM, +1→-2 stays SS.
TEST_F(FieldRules, HourFormsSwitchTheMeridiem) {
    struct Sw {
        const char* previous;
        const char* typed;
        const char* meridiemBefore;
        const char* meridiemAfter;
    } cases[] = {
        {"07", "+2", "PM", "SR"}, {"+1", "07", "SS", "AM"}, {"07", "08", "PM", "PM"}, {"+1", "-2", "SS", "SS"}};
    for (const Sw& c : cases) {
        set_field(event_table[workingSlot], eventf::meridiem, c.meridiemBefore);
        std::memcpy(before.data(), c.previous, 2);
        std::memcpy(event_form.fields[eventfield::hour], c.typed, 2);
        lastkey = keyEnter;
        wgotoxy(1, 3);
        EXPECT_EQ(check_field(eventfield::hour, &event_form), 0);
        EXPECT_EQ(field(event_table[workingSlot], eventf::meridiem), c.meridiemAfter) << c.typed;
    }
}

// The hour rule runs again on the same field after a refused hour (the list left with
// Esc), so the text before that edit is the refused one; the meridiem must still follow
// the hour.
TEST_F(FieldRules, AfterARefusedHourTheMeridiemStillFitsTheHour) {
    struct Step {
        const char* typed;
        const char* hour;  // what the field holds afterwards
        const char* meridiem;
        int stay;
    };
    struct HourCase {
        const char* name;
        const char* hour;  // the row's before the edit
        const char* meridiem;
        bool stored;  // the row is also the current stored row
        std::vector<Step> steps;
    } cases[] = {
        {"13 refused, then 05 over a sun offset", "+1", "SS", false, {{"13", "13", "SS", 1}, {"05", "05", "AM", 0}}},
        {"+a refused, then +2 over 11 PM", "11", "PM", false, {{"+a", "+a", "PM", 1}, {"+2", "+2", "SR", 0}}},
        {"back to the row's form takes the row's meridiem",
         "11",
         "PM",
         true,
         {{"+2", "+2", "SR", 0}, {"09", "09", "PM", 0}}},
        {"back to the row's sun code", "-1", "NK", true, {{"07", "07", "AM", 0}, {"+0", "+0", "NK", 0}}},
    };
    // The row is rebuilt for each case, so one case's meridiem does not carry into the next.
    for (const HourCase& c : cases) {
        EventRecord& r = event_table[workingSlot];
        r = event_row('C', "  Y");
        set_field(r, eventf::hour, c.hour);
        set_field(r, eventf::meridiem, c.meridiem);
        event_cursor.current = 0;
        // When the row is also the stored row, going back to its original hour form restores its
        // stored meridiem. "+2" then "09" gives PM again, and "07" then "+0" gives NK.
        if (c.stored) set_events({r});
        else set_events({});
        for (const Step& s : c.steps) {
            // Before is whatever the field holds now, so in a second step it is the first step's
            // text, even a refused one like "13".
            std::memcpy(before.data(), event_form.fields[eventfield::hour], 2);
            std::memcpy(event_form.fields[eventfield::hour], s.typed, 2);
            h.keys({});
            // A refused hour opens the hours list; this Esc closes it, and check_field returns 1.
            if (s.stay) h.key(keyEsc);
            lastkey = keyEnter;
            wgotoxy(1, 3);
            EXPECT_EQ(check_field(eventfield::hour, &event_form), s.stay) << c.name << ", " << s.typed;
            EXPECT_EQ(std::string(field(r, eventf::hour)), s.hour) << c.name << ", " << s.typed;
            EXPECT_EQ(std::string(field(r, eventf::meridiem)), s.meridiem) << c.name << ", " << s.typed;
            EXPECT_TRUE(h.scriptDone()) << c.name << ", " << s.typed;
        }
    }
}

// Items 10 and 11 of the days list are Today and Tomorrow. The clock now reads 12/11, so both must
// take the new day, not the day the editor was opened.
TEST_F(FieldRules, TodayAndTomorrowPickedAfterMidnightAreTheNewDay) {
    // The editor was opened on 12/10; the clock has passed midnight since.
    h.clock.set(platform::DateTime{2026, 12, 11, 5, 0, 0, 5, 0});
    const struct {
        int item;
        const char* days;
    } cases[] = {{10, "12/11  "}, {11, "12/11++"}};
    // Each pick writes into the same working row, so the second case overwrites the first case's
    // days.
    for (const auto& c : cases) {
        h.keys({keyCtrlHome});
        for (int i = 0; i < c.item; ++i) h.key(keyDown);
        h.key(keyEnter);
        lastkey = keyF4;
        wgotoxy(1, 3);
        check_field(eventfield::days, &event_form);
        EXPECT_EQ(std::string(field(event_table[workingSlot], eventf::days)), c.days);
        EXPECT_EQ(day_text(field(event_table[workingSlot], eventf::days)), c.item == 10 ? " Today  " : "Tomorrow");
    }
}

// today_text is written day-first, as DateOrder 'D' shows it. The stored days must still read
// month-first: "12/10", not "10/12".
TEST_F(FieldRules, OneShotDaysAreMonthFirstInEveryDateOrder) {
    DateOrder = 'D';
    const std::string dmy = "10/12/26";
    std::copy(dmy.begin(), dmy.end(), today_text.begin());
    h.keys({keyCtrlHome});
    for (int i = 0; i < 10; ++i) h.key(keyDown);
    h.key(keyEnter);
    lastkey = keyF4;
    check_field(eventfield::days, &event_form);
    EXPECT_EQ(field(event_table[workingSlot], eventf::days), "12/10  ");
    EXPECT_TRUE(oneshot_set_on(event_table[workingSlot], today_date));
    EXPECT_EQ(day_text(field(event_table[workingSlot], eventf::days)), " Today  ");
}

// The link starts at 0 so that the -1 after the check proves it was dropped, not merely left
// unset.
TEST_F(FieldRules, BlankingTheDaysOfAnEventClearsTheWholeRow) {
    event_unit_link[0] = 0;
    event_cursor.current = 0;
    std::memcpy(before.data(), "SMTWRFS ", 8);
    std::memcpy(event_form.fields[eventfield::days], "        ", 8);
    lastkey = keyEnter;
    wgotoxy(1, 3);
    EXPECT_EQ(check_field(eventfield::days, &event_form), 0);
    // A cleared row is 'e', 60 blanks and the "20" tag with CR LF. The tag survives the clearing.
    EXPECT_EQ(str(event_table[workingSlot]), "e" + std::string(60, ' ') + "20\r\n");
    EXPECT_EQ(std::string(units_text_buffer.data(), unitsTextWidth), std::string(unitsTextWidth, ' '));
    EXPECT_EQ(event_unit_link[0], -1);

    // Days that were blank already leave the row alone: a new event is being typed.
    event_table[workingSlot] = event_row('C', "  Y");
    set_field(event_table[workingSlot], eventf::days, "");
    std::memcpy(before.data(), "        ", 8);
    check_field(eventfield::days, &event_form);
    EXPECT_EQ(field(event_table[workingSlot], eventf::house), "C");
}

TEST_F(FieldRules, AChangedHouseClearsWhatNoLongerFits) {
    // Event: to and from a group the units text is cleared and the link dropped.
    active_view = 'e';
    event_cursor.current = 0;
    // "A*" moves from house A to a group, and "*A" back again. Both clear the units text and set
    // the link to -1.
    for (const char* change : {"A*", "*A"}) {
        event_unit_link[0] = 3;
        format_units('C', event_table[workingSlot].data() + eventf::units.offset);
        before[0] = change[0];
        house_changed(change[1]);
        EXPECT_EQ(std::string(units_text_buffer.data(), unitsTextWidth), std::string(unitsTextWidth, ' ')) << change;
        EXPECT_EQ(event_unit_link[0], -1) << change;
    }
    // A move between two plain houses keeps both: the units text still shows '3' at index 1, and
    // the link stays 3.
    event_unit_link[0] = 3;
    format_units('C', event_table[workingSlot].data() + eventf::units.offset);
    before[0] = 'C';
    house_changed('A');
    EXPECT_EQ(units_text_buffer[1], '3');
    EXPECT_EQ(event_unit_link[0], 3);

    // Unit: a blank or group house takes the number and the groups away.
    active_view = 'u';
    struct U {
        char from, to;
        bool cleared;
    } cases[] = {{'B', '*', true}, {'B', ' ', true}, {'*', 'B', true}, {'B', 'C', false}, {'B', 'B', false}};
    for (const U& c : cases) {
        UnitRecord u = unit_row(c.from, " 3", "Hall");
        set_field(u, unitf::groups, "AC");
        unit_table[workingSlot] = u;
        before[0] = c.from;
        house_changed(c.to);
        EXPECT_EQ(field(unit_table[workingSlot], unitf::unit), c.cleared ? "  " : " 3") << c.from << c.to;
        EXPECT_EQ(field(unit_table[workingSlot], unitf::groups), c.cleared ? "       " : "AC     ");
    }
}

// Ctrl-Home picks the first level, "99%", and Ctrl-End the last, " 0%". Esc returns false and
// leaves the buffer as the last pick left it. The 'x' bytes show that a pick writes all three
// characters.
TEST_F(FieldRules, TheDimLevelsForTheInstantPrompt) {
    char level[3] = {'x', 'x', 'x'};
    h.keys({keyCtrlHome, keyEnter});
    EXPECT_TRUE(pick_dim_level(level));
    EXPECT_EQ(std::string(level, 3), "99%");
    h.keys({keyCtrlEnd, keyEnter});
    EXPECT_TRUE(pick_dim_level(level));
    EXPECT_EQ(std::string(level, 3), " 0%");
    h.keys({keyEsc});
    EXPECT_FALSE(pick_dim_level(level));
    EXPECT_EQ(std::string(level, 3), " 0%");
}

}  // namespace
