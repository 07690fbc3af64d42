// The record editor on the headless screen: rows edited on their pane lines, stored
// when left, dropped with Esc, and the moves between rows and fields.
#include <array>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/editor.h"
#include "core/eventtext.h"
#include "core/mainbar.h"
#include "core/panes.h"
#include "core_fixture.h"
#include "support/headless.h"
#include "tui/button.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace {
using namespace coretest;

Headless* screenOf = nullptr;
std::string seen;  // the screen when F9 was pressed inside the editor

class Editor : public PaneTest {
  protected:
    std::array<char, 133> before{};

    void SetUp() override {
        PaneTest::SetUp();
        config.set(cfg::eventDescriptionColumn, 4);
        config.set(cfg::eventLocationColumn, 23);
        set_event_display_widths(4, 23);
        fieldBefore = before.data();
        editor_hot_slot = hotreg(nullptr, nullptr, nullptr);
        main_hot_slot = hotreg(nullptr, nullptr, nullptr);
        screenOf = &h;
        seen.clear();
        keyhook = [](KeyCode k) -> KeyCode {
            if (k != keyF9) return k;
            seen = screenOf->dump();
            return 0;
        };
        set_units({unit('A', " 1", "Porch"), unit('B', " 2", "Hall")});
        set_events({event_row('A', "Y"), event_row('B', " Y"), event_row('A', "Y")});
        relink_events();
        active_view = 'e';
    }
    void TearDown() override {
        keyhook = nullptr;
        fieldBefore = nullptr;
        editor_hot_slot = main_hot_slot = -1;
        PaneTest::TearDown();
    }
    static UnitRecord unit(char house, std::string_view number, std::string_view description) {
        UnitRecord u = unit_row(house, number, "");
        set_field(u, unitf::description, description);
        return u;
    }
    void edit() {
        draw_units_pane();
        draw_events_pane();
        edit_rows();
    }
    static std::string ev(int i, Field f) { return std::string(field(event_table[i], f)); }
};

TEST_F(Editor, EnterThroughAnEventStoresItAndGoesOnToTheNext) {
    // Days, hour 06 and minute 45 typed through, then Enter over the rest.
    h.keys({keyEnter, '0', '6', '4', '5', keyEnter, keyEnter, keyEnter, keyEnter, keyEnter});
    h.keys({keyF9, keyEsc});
    const EventRecord second = event_table[1];
    edit();
    EXPECT_EQ(ev(0, eventf::hour), "06");
    EXPECT_EQ(ev(0, eventf::minute), "45");
    EXPECT_EQ(event_cursor.current, 1);
    EXPECT_EQ(str(event_table[1]), str(second)) << "the second row was left with Esc";
    EXPECT_EQ(events_changed, 1);
    EXPECT_EQ(file_changed, 1);
    EXPECT_EQ(redraw, 1);
    EXPECT_TRUE(h.scriptDone());
    // While the editor ran, its buttons stood in place of the menu bar.
    const std::string row4 = seen.substr(seen.find('\n', seen.find('\n', seen.find('\n') + 1) + 1) + 1, 80);
    EXPECT_EQ(row4.substr(4, 10), "[Help: F1]");
    EXPECT_EQ(row4.substr(63, 13), "[Cancel: Esc]");
}

TEST_F(Editor, TheButtonsAreDrawnAgainAfterAFieldsRule) {
    // F8 stands for anything that covered the button row (a pick list); leaving the
    // days field runs their rule, which must put the buttons back.
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == keyF8) {
            for (int x = 0; x < platform::screenBuffer.columns; ++x) platform::screenBuffer.at(3, x).ch = ' ';
            return 0;
        }
        if (k == keyF9) seen = screenOf->dump();
        return k == keyF9 ? 0 : k;
    };
    h.keys({keyF8, keyEnter, keyF9, keyEsc});
    edit();
    EXPECT_TRUE(h.scriptDone());
    EXPECT_NE(seen.find("[Help: F1]"), std::string::npos) << seen;
}

TEST_F(Editor, TheLastRowDoesNotMoveOntoEnd) {
    event_cursor.current = 2;
    h.keys({keyEnter, keyEnter, keyEnter, keyEnter, keyEnter, keyEnter, keyEnter, keyEnter});
    h.keys({'1', '1', keyEsc});  // still on that event, in its first field
    edit();
    EXPECT_EQ(event_cursor.current, 2);
    EXPECT_EQ(ev(2, eventf::days), "SMTWRFS") << "the second pass was dropped";
    EXPECT_TRUE(h.scriptDone());
    EXPECT_EQ(h.text(4, 22, 5), "<End>");
    EXPECT_EQ(h.attr(4, 22), Palette[rolePicklistText]);
}

TEST_F(Editor, EscDropsOnlyTheRowInHand) {
    h.keys({keyEnter, '0', '1', keyDown});  // row 0 stored with hour 01
    h.keys({'1', '5', keyEsc});             // row 1, in the minute: dropped
    edit();
    EXPECT_EQ(ev(0, eventf::hour), "01");
    EXPECT_EQ(ev(1, eventf::minute), "30");
    EXPECT_EQ(events_changed, 1);
    EXPECT_EQ(event_cursor.current, 1);
}

TEST_F(Editor, F2StoresTheRowAndEnds) {
    struct Case {
        const char* name;
        bool click;
    } cases[] = {{"the key", false}, {"the button", true}};
    for (const Case& c : cases) {
        file_changed = 0;
        set_units({unit('A', " 1", "Porch")});
        active_view = 'u';
        unit_cursor.current = 0;
        if (c.click) {
            h.click(20, 4);  // on "[Update: F2]"
        } else {
            h.key(keyF2);
        }
        edit();
        EXPECT_EQ(file_changed, 1) << c.name << ": set although nothing changed";
        EXPECT_EQ(buttonStyle, 4) << c.name;
        EXPECT_TRUE(h.scriptDone()) << c.name;
        EXPECT_EQ(hotslots[std::size_t(editor_hot_slot)].state, -1) << c.name;
    }
}

TEST_F(Editor, CtrlEndFromTheDaysLandsInTheUnits) {
    h.keys({keyCtrlEnd, keyCtrlY, '2', ',', '3', keyF2});
    edit();
    EXPECT_EQ(ev(0, eventf::units), " YY             ");
    EXPECT_EQ(ev(0, eventf::days), "SMTWRFS");
    EXPECT_EQ(event_cursor.current, 0);
}

TEST_F(Editor, DownFromTheLevelGoesOnInTheLevelOfTheNextEvent) {
    h.keys({keyEnter, keyEnter, keyEnter, keyEnter, keyDown, '5', '0', keyF2});
    edit();
    EXPECT_EQ(ev(0, eventf::level), "ON ");
    EXPECT_EQ(ev(1, eventf::level), "50 ");
    EXPECT_EQ(event_cursor.current, 1);
}

TEST_F(Editor, AChangedUnitRedrawsTheEventsPaneAtOnce) {
    active_view = 'u';
    h.keys({keyCtrlY});
    h.text("Lamp");
    h.keys({keyDown, keyF9, keyEsc});
    edit();
    EXPECT_EQ(field(unit_table[0], unitf::description).substr(0, 5), "Lamp ");
    // The events of A1 show the unit's description from the 4th column of their units.
    const std::size_t row19 = [] {
        std::size_t at = 0;
        for (int i = 0; i < 18; ++i) at = seen.find('\n', at) + 1;
        return at;
    }();
    EXPECT_NE(seen.substr(row19, 80).find("Lamp"), std::string::npos) << seen;
    EXPECT_EQ(unit_cursor.current, 1);
}

TEST_F(Editor, AKeyThatLeavesNoRowStoresNothing) {
    // F4 in the description (a field without a list) and a stray F3: the row is still
    // the one in hand, its cursor where it was, and Esc drops all of it.
    struct Case {
        const char* name;
        KeyCode stray;
        KeyCode end;
        const char* description;
        int changed;
    } cases[] = {
        {"F4 then Esc", keyF4, keyEsc, "Porch", 0},
        {"F3 then Esc", keyF3, keyEsc, "Porch", 0},
        {"F4 then Down", keyF4, keyDown, "XYrch", 1},
    };
    for (const Case& c : cases) {
        set_units({unit('A', " 1", "Porch"), unit('B', " 2", "Hall")});
        active_view = 'u';
        unit_cursor.current = 0;
        file_changed = 0;
        h.keys({'X', c.stray, 'Y', c.end});
        if (c.end == keyDown) h.key(keyEsc);
        edit();
        EXPECT_EQ(std::string(field(unit_table[0], unitf::description).substr(0, 5)), c.description) << c.name;
        EXPECT_EQ(file_changed, c.changed) << c.name;
        EXPECT_TRUE(h.scriptDone()) << c.name;
    }
}

// A refused hour (the list left with Esc) and then a good one, the row left by F2 or
// by moving on: the stored row's meridiem fits its hour.
TEST_F(Editor, TheMeridiemFollowsAnHourTypedAfterARefusedOne) {
    struct Case {
        const char* name;
        const char* hour;
        const char* meridiem;
        const char* refused;
        const char* typed;
        KeyCode leave;
        const char* stored;  // hour, minute and meridiem as stored
    } cases[] = {
        {"13 over sunset, F2", "+1", "SS", "13", "05", keyF2, "0530AM"},
        {"13 over sunset, Down", "+1", "SS", "13", "05", keyDown, "0530AM"},
        {"+a over 11 PM, F2", "11", "PM", "+a", "+2", keyF2, "+230SR"},
        {"+a over 11 PM, Down", "11", "PM", "+a", "+2", keyDown, "+230SR"},
    };
    for (const Case& c : cases) {
        EventRecord e = event_row('A', "Y");
        set_field(e, eventf::hour, c.hour);
        set_field(e, eventf::meridiem, c.meridiem);
        set_events({e, event_row('B', " Y")});
        event_cursor.current = 0;
        h.key(keyEnter);
        h.text(c.refused);
        h.key(keyEsc);  // the hours list
        h.text(c.typed);
        h.key(c.leave);
        if (c.leave != keyF2) h.key(keyEsc);
        edit();
        EXPECT_EQ(ev(0, eventf::hour) + ev(0, eventf::minute) + ev(0, eventf::meridiem), c.stored) << c.name;
        EXPECT_TRUE(h.scriptDone()) << c.name;
    }
}

// Esc after the house or days rule has cleared the row's units: the stored row is back,
// with its unit's description in the events pane.
TEST_F(Editor, EscAfterTheUnitsWereClearedKeepsTheEventsUnit) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
    } cases[] = {
        {"house to a group", {keyEnter, keyEnter, keyEnter, keyEnter, keyEnter, keyEnter, '*', keyEsc}},
        {"days blanked", {keyCtrlY, keyEnter, keyEsc}},
    };
    const auto porches = [this] {
        const std::string screen = h.dump();
        int n = 0;
        for (std::size_t at = screen.find("Porch"); at != std::string::npos; at = screen.find("Porch", at + 1)) ++n;
        return n;
    };
    for (const Case& c : cases) {
        set_events({event_row('A', "Y"), event_row('B', " Y"), event_row('A', "Y")});
        relink_events();
        event_cursor.current = 0;
        for (KeyCode k : c.keys) h.key(k);
        edit();
        EXPECT_TRUE(h.scriptDone()) << c.name;
        EXPECT_EQ(ev(0, eventf::house), "A") << c.name;
        EXPECT_EQ(event_unit_link[0], 0) << c.name;
        EXPECT_EQ(porches(), 3) << c.name << ": the unit row and both events of A1\n" << h.dump();
    }
}

// The marks an event set as the events pane's bar passed over it name the units that
// event addresses; the instant commands send to them. A unit given another address is
// judged again, while marks chosen by hand stay with their rows.
TEST_F(Editor, AUnitGivenAnotherAddressIsMarkedAgain) {
    struct Case {
        const char* name;
        int event;    // the event that marked the units
        bool byHand;  // marks chosen with Choose instead (Porch and Hall)
        int unit;     // the unit row edited
        std::vector<KeyCode> keys;
        std::array<int, 2> marks;  // the two units' marks afterwards
    } cases[] = {
        {"A1 moved to house C", 0, false, 0, {keyEnter, keyEnter, 'C', keyDown, keyEsc}, {0, 0}},
        {"A1 renumbered B2", 1, false, 0, {keyEnter, keyEnter, 'B', keyCtrlY, '2', keyDown, keyEsc}, {1, 1}},
        {"hand marks stay", 0, true, 1, {keyEnter, keyEnter, keyEnter, keyCtrlY, '3', keyF2}, {1, 1}},
    };
    for (const Case& c : cases) {
        set_units({unit('A', " 1", "Porch"), unit('B', " 2", "Hall")});
        relink_events();
        event_cursor.current = std::int16_t(c.event);
        mark_event_units(c.event + 1);
        if (c.byHand) unit_marks = {1, 1};
        active_view = 'u';
        unit_cursor.current = std::int16_t(c.unit);
        for (KeyCode k : c.keys) h.key(k);
        edit();
        EXPECT_TRUE(h.scriptDone()) << c.name;
        EXPECT_EQ(unit_marks[0], c.marks[0]) << c.name;
        EXPECT_EQ(unit_marks[1], c.marks[1]) << c.name;
    }
}

TEST_F(Editor, NothingToEditOnEnd) {
    event_cursor.current = 3;
    draw_units_pane();
    draw_events_pane();
    edit_rows();
    EXPECT_EQ(redraw, 0);
    EXPECT_EQ(buttonStyle, 4);
}

}  // namespace
