/*
 * Tests how the units and timer-events panes of the main screen are drawn on a headless screen,
 * and how pane_key moves their cursors. Each test fills the tables with set_units, set_events or
 * direct writes to event_table, then sets active_view and zoomed. It then calls draw() and reads
 * bytes and attributes back by screen row and column. Unzoomed, unit rows start at screen row 9
 * and event rows at row 19; zoomed, the events pane starts at row 9. pane_key returns the key it
 * was given, or a replacement such as keyF6 for a click on the other pane, and records it in
 * lastkey.
 */
#include <string>

#include "core/panes.h"
#include "core_fixture.h"
#include "support/headless.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {
using namespace coretest;

class Panes : public PaneTest {
  protected:
    void SetUp() override {
        PaneTest::SetUp();
        // The columns go into config and the display widths are derived from them as well, so the
        // drawn event rows use the 4/23 layout: in EventRowColumns the unit text is " 3 Porch"
        // padded to 22 and "Front" padded to 17.
        config.set(cfg::eventDescriptionColumn, 4);
        config.set(cfg::eventLocationColumn, 23);
        set_event_display_widths(4, 23);
    }
    void draw() {
        draw_units_pane();
        draw_events_pane();
        // Row 0 is the first event; the marks it sets show in the units pane, and -1, used later,
        // clears every mark.
        mark_event_units(0);
    }
    // Window columns a..b of a pane row as raw bytes (window column 1 = screen column 3).
    std::string cols(int screenRow, int a, int b) const {
        // Window column a sits at byte a+1 of the row, so cols(9, 1, 75) returns bytes 2 through
        // 76, the 75 interior columns of row 9.
        return h.rowBytes(screenRow).substr(std::size_t(a + 1), std::size_t(b - a + 1));
    }
    static UnitRecord unit(char house, std::string_view number, std::string_view description, std::string_view location,
                           std::string_view groups = "") {
        // unit_row fills the house, number and location, and the description and groups are
        // written over it; groups default to blank.
        UnitRecord u = unit_row(house, number, location);
        set_field(u, unitf::description, description);
        set_field(u, unitf::groups, groups);
        return u;
    }
    // n must not be less than s.size(), since the count of blanks is n minus the size.
    static std::string pad(std::string s, std::size_t n) { return s + std::string(n - s.size(), ' '); }
};

TEST_F(Panes, TitlesHeadingsAndRules) {
    draw();
    // Each title is centred in 76 bytes that start at screen column 3: 33 + 11 + 32 for the units
    // title and 31 + 14 + 31 for the events title.
    const std::string shade(1, char(0xB0));
    std::string units;
    for (int i = 0; i < 33; ++i) units += shade;
    units += " X10 UNITS ";
    for (int i = 0; i < 32; ++i) units += shade;
    EXPECT_EQ(h.rowBytes(6).substr(2, 76), units);
    std::string events;
    for (int i = 0; i < 31; ++i) events += shade;
    events += " TIMER EVENTS ";
    for (int i = 0; i < 31; ++i) events += shade;
    EXPECT_EQ(h.rowBytes(16).substr(2, 76), events);

    const std::string v(1, char(0xB3));
    EXPECT_EQ(h.rowBytes(7).substr(2, 76), "       Description        " + v + "         Location         " + v +
                                               " Unit " + v + " Groups  " + v + "Event");
    EXPECT_EQ(h.rowBytes(17).substr(2, 76), "  Days  " + v + "  Time  " + v + "Level" + v + " Mode " + v +
                                                "House        Unit(s) or Group Code           ");
    // The heading text uses the titles colour, while the divider at column 29 keeps the border
    // colour.
    for (int x : {3, 20, 78}) EXPECT_EQ(h.attr(x, 7), Palette[roleTitles]);
    EXPECT_EQ(h.attr(29, 7), Palette[roleMainBorders]);

    struct Cross {
        int row;
        std::vector<int> columns;
    } rules[] = {{8, {29, 56, 63, 73}}, {18, {11, 20, 26, 33, 37}}};
    for (const Cross& r : rules) {
        for (int x = 3; x <= 78; ++x) {
            const bool cross = std::find(r.columns.begin(), r.columns.end(), x) != r.columns.end();
            EXPECT_EQ(h.ch(x, r.row), cross ? 0xC5 : 0xC4) << x << "," << r.row;
            EXPECT_EQ(h.attr(x, r.row), Palette[roleMainBorders]);
        }
    }
    // Row 15 closes the units pane with a rule that has no crossings.
    for (int x = 3; x <= 78; ++x) EXPECT_EQ(h.ch(x, 15), 0xC4);
}

TEST_F(Panes, EmptyTablesShowOnlyEnd) {
    draw();
    // With no rows, each pane holds only its "<End>" row. The units pane is active here, so its
    // bar lies on row 9 and the events pane's "<End>" on row 19 stays plain.
    EXPECT_EQ(h.text(3, 9, 75), pad(" <End>", 75));
    EXPECT_EQ(h.attr(4, 9), Palette[rolePicklistBar]);  // active: the bar is on it
    EXPECT_EQ(h.attr(60, 9), Palette[rolePicklistBar]);
    for (int y = 10; y <= 14; ++y) EXPECT_EQ(h.text(3, y, 75), std::string(75, ' ')) << y;
    EXPECT_EQ(h.attr(4, 10), Palette[rolePicklistText]);
    EXPECT_EQ(h.text(3, 19, 75), pad(" <End>", 75));
    EXPECT_EQ(h.attr(4, 19), Palette[rolePicklistText]);  // inactive pane: no bar
}

TEST_F(Panes, UnitRowColumnsAndMark) {
    set_units({unit('B', " 3", "Porch light", "Front door", "AC"), unit('*', " C", "All lamps", "")});
    unit_marks[0] = 1;
    draw();
    const std::string v(1, char(0xB3));
    // The mark set on unit 0 shows as the two mark bytes at the row's end. The group row leaves
    // its groups and mark columns blank.
    EXPECT_EQ(cols(9, 1, 75), " " + pad("Porch light", 25) + v + " " + pad("Front door", 25) + v + " B  3 " + v +
                                  " AC      " + v + " \x11\xCD ");
    EXPECT_EQ(cols(10, 54, 75), v + " *  C " + v + "         " + v + "    ");
    // The bar colours the text cells of the current row, while the divider at column 29 keeps the
    // border colour.
    EXPECT_EQ(h.attr(30, 9), Palette[rolePicklistBar]);
    EXPECT_EQ(h.attr(29, 9), Palette[roleMainBorders]);
    EXPECT_EQ(h.attr(30, 10), Palette[rolePicklistText]);
    EXPECT_EQ(cols(11, 1, 6), " <End>");
}

TEST_F(Panes, EventRowColumns) {
    set_units({unit('A', " 3", "Porch", "Front")});
    // The plain row shows the defaults of event_row. The "12/10++" row shows as Tomorrow and its
    // units "Y Y" as "1,3". Byte 60 set to 'Y' shows the Freeze label in its own colour, but only
    // on a row that has a house.
    EventRecord plain = event_row('A', "  Y");
    EventRecord sun = event_row('B', "Y Y");
    set_field(sun, eventf::days, "12/10++");
    set_field(sun, eventf::hour, "-1");
    set_field(sun, eventf::minute, "30");
    set_field(sun, eventf::meridiem, "SR");
    set_field(sun, eventf::level, " 7%");
    set_field(sun, eventf::mode, "Random");
    EventRecord frozen = event_row('*', " K");
    frozen[60] = 'Y';
    EventRecord empty = blank_event_row();
    empty[60] = 'Y';  // no house: not shown as frozen
    set_field(empty, eventf::mode, "Normal");
    set_events({plain, sun, frozen, empty});
    // Linking is needed so that unit 3 of house A takes its description and location from the unit
    // row, giving " 3 Porch" and "Front".
    relink_events();
    active_view = 'e';
    draw();
    const std::string v(1, char(0xB3));
    EXPECT_EQ(cols(19, 1, 75), " Daily  " + v + "07:30 PM" + v + " ON  " + v + "Normal" + v + " A " + v + " " +
                                   pad(" 3 Porch", 22) + pad("Front", 17));
    EXPECT_EQ(cols(20, 1, 36), "Tomorrow" + v + "-1:30 SR" + v + "  7% " + v + "Random" + v + " B " + v + " ");
    EXPECT_EQ(cols(20, 37, 75), pad("1,3", 39));
    EXPECT_EQ(cols(21, 25, 75), "Freeze" + v + " * " + v + " " + pad(" K", 39));
    EXPECT_EQ(h.attr(27, 21), Palette[roleFreezeLabel]);
    EXPECT_EQ(h.attr(25, 21), Palette[rolePicklistText]);
    EXPECT_EQ(cols(22, 10, 36), std::string(8, ' ') + v + std::string(5, ' ') + v + "Normal" + v + "   " + v + " ");
    EXPECT_EQ(h.attr(4, 19), Palette[rolePicklistBar]);
    EXPECT_EQ(h.attr(11, 19), Palette[roleMainBorders]);
}

TEST_F(Panes, CurrentEventMarksTheUnitsItAddresses) {
    set_units({unit('B', " 1", "b1", ""), unit('B', " 2", "b2", ""), unit('B', " 3", "b3", "", "C"),
               unit('*', " C", "group C", ""), unit('A', " 1", "a1", "", "XC"), unit('A', " 3", "a3", "")});
    set_events({event_row('B', "Y Y"), event_row('*', " C")});
    active_view = 'e';
    draw();
    // The two mark bytes of unit rows 9 to 14 are read. Event 0 (house B, units 1 and 3) marks b1
    // and b3. Event 1 (group C) marks b3 and a1, whose groups contain C, and the group C row
    // itself.
    const std::string arrow = "\x11\xCD", none = "  ";
    auto column = [&] {
        std::string s;
        for (int y = 9; y <= 14; ++y) s += h.rowBytes(y).substr(74, 2);
        return s;
    };
    EXPECT_EQ(column(), arrow + none + arrow + none + none + none);

    EXPECT_EQ(pane_key(keyDown), keyDown);
    EXPECT_EQ(event_cursor.current, 1);
    EXPECT_EQ(column(), none + none + arrow + arrow + arrow + none);
    EXPECT_EQ(h.attr(4, 20), Palette[rolePicklistBar]);
    EXPECT_EQ(h.attr(4, 19), Palette[rolePicklistText]);

    pane_key(keyDown);  // "<End>" addresses nobody
    EXPECT_EQ(column(), std::string(12, ' '));

    // Ctrl+Home returns to event 0, whose marks would come back. mark_event_units(-1) then clears
    // them and resets unit_marks as well.
    pane_key(keyCtrlHome);
    mark_event_units(-1);
    EXPECT_EQ(column(), std::string(12, ' '));
    EXPECT_EQ(unit_marks[0], 0);
}

TEST_F(Panes, ZoomShowsOnlyTheActivePaneAtFullHeight) {
    // Twenty events fill more than the six unzoomed rows, so the unzoomed pane needs a scroll bar.
    for (int i = 0; i < 20; ++i) event_table[i] = event_row('A', "Y");
    event_cursor.count = 20;
    set_units({unit('A', " 1", "lamp", "")});
    active_view = 'e';
    draw();
    Window* small = event_cursor.window;
    ASSERT_NE(small, nullptr);

    zoomed = 1;
    // The screen is cleared before each draw, so the checks only see what the new layout draws.
    scrfill(' ', 7);
    draw();
    // Zoomed, the events window grows to 16 rows (9 to 24), its title moves to row 6, and the
    // units pane is not drawn.
    EXPECT_EQ(event_cursor.height, 16);
    EXPECT_NE(h.row(6).find(" TIMER EVENTS "), std::string::npos);
    EXPECT_EQ(h.row(16).find(" TIMER EVENTS "), std::string::npos);
    for (int y = 9; y <= 24; ++y) EXPECT_EQ(h.text(3, y, 8), " Daily  ") << y;
    EXPECT_EQ(h.row(9).find("lamp"), std::string::npos);
    ASSERT_NE(event_cursor.window, nullptr);
    EXPECT_EQ(wninterior(event_cursor.window).top, 9);
    EXPECT_EQ(wninterior(event_cursor.window).bottom, 24);

    zoomed = 0;
    scrfill(' ', 7);
    draw();
    EXPECT_EQ(wninterior(event_cursor.window).top, 19);
    EXPECT_EQ(wninterior(event_cursor.window).bottom, 24);
    EXPECT_NE(h.row(9).find("lamp"), std::string::npos);
    EXPECT_EQ(h.ch(78, 19), 30);  // the scroll bar's first arrow
}

TEST_F(Panes, KeysAndClicks) {
    set_units({unit('A', " 1", "u0", ""), unit('A', " 2", "u1", ""), unit('A', " 3", "u2", "")});
    // Ten events and six visible rows give the key cases below. PgDn goes to 6/6. End goes to the
    // "<End>" row, index 10, without scrolling. Ctrl+End stops on the last real row, 9, with top
    // 4, so rows 4 to 9 fill the window.
    for (int i = 0; i < 10; ++i) event_table[i] = event_row('A', "Y");
    event_cursor.count = 10;
    active_view = 'e';
    draw();

    EXPECT_EQ(pane_key('x'), 'x');  // not a pane key
    EXPECT_EQ(event_cursor.current, 0);

    struct Case {
        KeyCode key;
        int current, top;
    } cases[] = {{keyPgDn, 6, 6}, {keyEnd, 10, 6}, {keyCtrlHome, 0, 0}, {keyDown, 1, 0}, {keyCtrlEnd, 9, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(pane_key(c.key), c.key);
        EXPECT_EQ(lastkey, c.key);
        EXPECT_EQ(event_cursor.current, c.current) << c.key;
        EXPECT_EQ(event_cursor.top, c.top) << c.key;
    }

    // A click on a row of the active pane moves the bar there, and only there: the row
    // it left is drawn plain again.
    auto barRows = [&](int first, int last) {
        // This lists each row in first..last whose column 40 has the bar colour. Row 24 is the
        // current row, 9, after Ctrl+End with top 4.
        std::string rows;
        for (int y = first; y <= last; ++y)
            if (h.attr(40, y) == Palette[rolePicklistBar]) rows += std::to_string(y) + " ";
        return rows;
    };
    EXPECT_EQ(barRows(19, 24), "24 ");
    // Row 21 is window row 2 from top 4, so the current row becomes 6.
    h.click(40, 21);
    EXPECT_EQ(pane_key(getkey()), mouseLeftClick);
    EXPECT_EQ(event_cursor.current, 6);
    EXPECT_EQ(barRows(19, 24), "21 ");
    h.click(40, 21);  // on the bar already: nothing moves
    EXPECT_EQ(pane_key(getkey()), mouseLeftClick);
    EXPECT_EQ(barRows(19, 24), "21 ");

    // A click on the other pane asks for the switch.
    h.click(40, 10);
    // The click is turned into keyF6 and the event cursor does not move.
    EXPECT_EQ(pane_key(getkey()), keyF6);
    EXPECT_EQ(lastkey, keyF6);
    EXPECT_EQ(event_cursor.current, 6);

    // Zoomed there is no other pane to click.
    zoomed = 1;
    draw();
    // Zoomed rows start at 9, so row 12 is top + 3.
    h.click(40, 12);
    EXPECT_EQ(pane_key(getkey()), mouseLeftClick);
    EXPECT_EQ(event_cursor.current, event_cursor.top + 3);
    EXPECT_EQ(barRows(9, 24), "12 ");

    // The units pane: a click below the rows in use puts the bar on "<End>".
    zoomed = 0;
    active_view = 'u';
    scrfill(' ', 7);
    draw();
    EXPECT_EQ(barRows(9, 14), "9 ");
    // Only three units are in use, so a click on row 14 lands on the "<End>" row, index 3, drawn
    // on row 12.
    h.click(40, 14);
    EXPECT_EQ(pane_key(getkey()), mouseLeftClick);
    EXPECT_EQ(unit_cursor.current, 3);
    EXPECT_EQ(barRows(9, 14), "12 ");
}

TEST_F(Panes, ActivePaneBindsTheMainHotSpotSlot) {
    // hotreg returns a slot index, or a negative value when it fails. Each draw binds that slot to
    // the active pane's window.
    main_hot_slot = hotreg(nullptr, nullptr, nullptr);
    ASSERT_GE(main_hot_slot, 0);
    draw();
    EXPECT_EQ(hotslots[std::size_t(main_hot_slot)].window, unit_cursor.window);
    active_view = 'e';
    draw();
    EXPECT_EQ(hotslots[std::size_t(main_hot_slot)].window, event_cursor.window);
    main_hot_slot = -1;
}

}  // namespace
