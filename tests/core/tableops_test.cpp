/*
 * Tests the table edits of the core: inserting, copying, moving, removing, marking and freezing
 * rows, and purging stale events. Each test sets up the shared globals through the fixture, calls
 * one operation, and then checks the rows, the marks, the cursor and the file_changed,
 * events_changed and redraw flags. These globals are the unit and event tables, their cursors,
 * unit_marks and active_view. active_view 'u' or 'e' picks the table and cursor that an edit acts
 * on. A cursor whose current equals its count stands on "<End>", one past the last row.
 */
#include <string>
#include <vector>

#include "core/tableops.h"
#include "table_fixture.h"

namespace {
using namespace coretest;

// With no events and the cursor on "<End>", insert adds one blank event of 65 bytes: the kind 'e',
// 60 blanks, the tag "20" and CRLF. It sets file_changed and redraw but leaves events_changed at
// 0.
TEST_F(TableOps, InsertOnEndOfEmptyEventsMakesOneBlankEvent) {
    active_view = 'e';
    insert_row();
    EXPECT_EQ(event_cursor.count, 1);
    EXPECT_EQ(event_cursor.current, 0);
    EXPECT_EQ(str(event_table[0]), "e" + std::string(60, ' ') + "20\r\n");
    EXPECT_EQ(file_changed, 1);
    EXPECT_EQ(redraw, 1);
    EXPECT_EQ(events_changed, 0);
}

// Inserting at row 1 opens a blank unit there and pushes b2 and c3 down one. The mark on b2 moves
// with it from index 1 to 2, and the cursor stays on the new blank row.
TEST_F(TableOps, InsertShiftsUnitsWithTheirMarks) {
    set_units({named('A', " 1", "a1"), named('B', " 2", "b2"), named('C', " 3", "c3")});
    unit_marks[1] = 1;
    unit_cursor.current = 1;
    insert_row();
    EXPECT_EQ(locations(), (std::vector<std::string>{"a1", "  ", "b2", "c3"}));
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(unit_cursor.current, 1);
    EXPECT_EQ(str(unit_table[1]), str(blank_unit_row()));
}

// Each case fills one table to maxRows and expects a refusal: exactly one "Table at Maximum"
// error, no change to the count or any flag, and no switch of view. The third case copies from the
// unit view, so the table that is full is the event table.
TEST_F(TableOps, FullTablesRefuseInsertAndCopy) {
    struct Case {
        char view;
        bool units;
        void (*op)();
    } cases[] = {{'u', true, insert_row}, {'e', false, insert_row}, {'u', false, copy_event}};
    for (const Case& c : cases) {
        // The loop shares the fixture's globals, so every case clears the tables, the messages and
        // the flags first.
        clear_tables();
        shown().clear();
        file_changed = events_changed = redraw = 0;
        active_view = c.view;
        fill_table(c.units);
        c.op();
        EXPECT_EQ((c.units ? unit_cursor : event_cursor).count, maxRows);
        EXPECT_EQ(shown(), (std::vector<Shown>{{"Table at Maximum", roleErrors}}));
        EXPECT_EQ(file_changed + events_changed + redraw, 0);
        EXPECT_EQ(active_view, c.view);
    }
}

// copy_event inserts the duplicate at the current index, so rows 1 and 2 both hold the copied
// event and the cursor stays on index 1.
TEST_F(TableOps, CopyDuplicatesTheCurrentEventAboveIt) {
    EventRecord second = event_row('C', "  Y");
    set_events({event_row('A', "Y"), second});
    active_view = 'e';
    event_cursor.current = 1;
    copy_event();
    ASSERT_EQ(event_cursor.count, 3);
    EXPECT_EQ(event_cursor.current, 1);
    EXPECT_EQ(str(event_table[1]), str(second));
    EXPECT_EQ(str(event_table[2]), str(second));
    EXPECT_EQ(events_changed, 1);
    EXPECT_EQ(file_changed, 1);
}

// With units a1 and b2 marked, copy_event builds a new event at the event cursor ("<End>", index
// 1) instead of duplicating a row. The event runs on every day at 1200AM, set ON in Normal mode
// and frozen. It puts a 'Y' in the unit slots 1 and 2 taken from the marked codes, and it switches
// the view to events.
TEST_F(TableOps, CopyFromMarkedUnitsMakesAFrozenDailyEvent) {
    set_units({named('A', " 1", "a1"), named('B', " 2", "b2"), named('B', " 9", "b9")});
    unit_marks[0] = unit_marks[1] = 1;
    set_events({event_row('D', "Y")});
    event_cursor.current = 1;  // "<End>"
    copy_event();
    ASSERT_EQ(event_cursor.count, 2);
    const EventRecord& e = event_table[1];
    EXPECT_EQ(std::string(field(e, eventf::days)), "SMTWRFS");
    EXPECT_EQ(std::string(field(e, eventf::time)), "1200AM");
    EXPECT_EQ(std::string(field(e, eventf::level)), "ON ");
    EXPECT_EQ(std::string(field(e, eventf::mode)), "Normal");
    EXPECT_EQ(e[eventf::house.offset], 'B');  // the last marked unit's house
    EXPECT_EQ(std::string(field(e, eventf::units)), "YY              ");
    EXPECT_EQ(e[eventf::freeze.offset], 'Y');
    EXPECT_EQ(std::string(field(e, eventf::tag)), "20");
    EXPECT_EQ(e[eventf::kind.offset], 'e');
    EXPECT_EQ(active_view, 'e');
    EXPECT_EQ(event_cursor.current, 1);
    EXPECT_EQ(events_changed, 1);
}

// When a marked row is a group row (house '*'), the event takes that row's code " C" in place of
// per-unit flags and links to the group row, index 1.
TEST_F(TableOps, CopyFromAMarkedGroupRowMakesAGroupEvent) {
    set_units({named('A', " 1", "a1"), named('*', " C", "gc"), named('B', " 2", "b2")});
    unit_marks[0] = unit_marks[1] = unit_marks[2] = 1;
    copy_event();
    const EventRecord& e = event_table[0];
    EXPECT_EQ(e[eventf::house.offset], '*');
    EXPECT_EQ(std::string(field(e, eventf::units)), " C              ");
    EXPECT_EQ(event_unit_link[0], 1);  // relinked to the group row
}

// The model's own edits ask nothing: none of these reads a key (the script is empty, so
// a question would fail the test) and each says whether it changed anything.
TEST_F(TableOps, PlaceRowCarriesTheRowItsMarkAndTheBar) {
    // Each case moves row from to index to, and lists the expected order, marks, cursor and
    // file_changed. For example, 1 to 4 puts r1 before r4, giving r0 r2 r3 r1 r4. The mark and the
    // bar follow r1 to index 3. Moving 1 to 2 leaves the order as it was but still counts as a
    // change.
    struct Case {
        int from, to;
        std::vector<std::string> order;
        std::vector<int> marks;
        int current;
        int changed;
    } cases[] = {
        {1, 4, {"r0", "r2", "r3", "r1", "r4"}, {0, 0, 0, 1, 0}, 3, 1},
        {1, 0, {"r1", "r0", "r2", "r3", "r4"}, {1, 0, 0, 0, 0}, 0, 1},
        {1, 5, {"r0", "r2", "r3", "r4", "r1"}, {0, 0, 0, 0, 1}, 4, 1},  // "<End>": goes last
        {1, 9, {"r0", "r2", "r3", "r4", "r1"}, {0, 0, 0, 0, 1}, 4, 1},  // past it too
        {1, 1, {"r0", "r1", "r2", "r3", "r4"}, {0, 1, 0, 0, 0}, 1, 0},
        {1, 2, {"r0", "r1", "r2", "r3", "r4"}, {0, 1, 0, 0, 0}, 1, 1},  // above the next row: stays
        {5, 0, {"r0", "r1", "r2", "r3", "r4"}, {0, 1, 0, 0, 0}, 3, 0},  // "<End>" is no row
    };
    for (const Case& c : cases) {
        set_units({named('A', " 1", "r0"), named('A', " 2", "r1"), named('A', " 3", "r2"), named('A', " 4", "r3"),
                   named('A', " 5", "r4")});
        // Marks persist across cases, so each case clears them and marks only row 1.
        unit_marks = {};
        unit_marks[1] = 1;
        active_view = 'u';
        unit_cursor.current = 3;
        file_changed = redraw = 0;
        place_row(c.from, c.to);
        EXPECT_EQ(locations(), c.order) << c.from << "->" << c.to;
        EXPECT_EQ(marks(), c.marks) << c.from << "->" << c.to;
        EXPECT_EQ(unit_cursor.current, c.current) << c.from << "->" << c.to;
        EXPECT_EQ(file_changed, c.changed) << c.from << "->" << c.to;
    }
}

// In either view, removing row 0 drops the count to 1 and sets file_changed, but only the event
// view sets events_changed. On "<End>" remove_row returns false and the count stays 1.
TEST_F(TableOps, RemoveRowAsksNothingAndOnlyEventsChangeTheInterface) {
    for (char view : {'u', 'e'}) {
        set_units({named('A', " 1", "a1"), named('B', " 2", "b2")});
        set_events({event_row('A', "Y"), event_row('B', " Y")});
        active_view = view;
        active_cursor().current = 0;
        file_changed = events_changed = 0;
        EXPECT_TRUE(remove_row()) << view;
        EXPECT_EQ(active_cursor().count, 1) << view;
        EXPECT_EQ(file_changed, 1) << view;
        EXPECT_EQ(events_changed, view == 'e' ? 1 : 0) << view;
        active_cursor().current = 1;  // "<End>"
        EXPECT_FALSE(remove_row()) << view;
        EXPECT_EQ(active_cursor().count, 1) << view;
    }
    EXPECT_TRUE(h.scriptDone());
}

TEST_F(TableOps, PurgeStaleEventsAsksNothing) {
    // The two copies whose days field holds "01/01" are dropped, which leaves the event with days
    // "SMTWRFS". active_view stays 'u'.
    EventRecord old = event_row('A', "Y");
    set_field(old, eventf::days, "01/01  ");
    set_events({old, event_row('B', " Y"), old});
    active_view = 'u';
    purge_stale_events();
    ASSERT_EQ(event_cursor.count, 1);
    EXPECT_EQ(std::string(field(event_table[0], eventf::days)), "SMTWRFS");
    EXPECT_EQ(active_view, 'u');
    EXPECT_EQ(events_changed, 1);
}

// flip_mark returns false for a unit with a blank house and for "<End>". freeze_event(true)
// returns true only when it newly sets the freeze byte. It returns false when the event is already
// frozen, is empty or is "<End>", and it never asks for a redraw.
TEST_F(TableOps, MarkAndFreezeSayWhetherTheyChangedAnything) {
    set_units({named('A', " 1", "a1"), named(' ', "  ", "no")});
    set_events({event_row('A', "Y"), event_row(' ', "")});
    for (int cur : {1, 2}) {  // no house, "<End>"
        unit_cursor.current = std::int16_t(cur);
        EXPECT_FALSE(flip_mark()) << cur;
    }
    unit_cursor.current = 0;
    EXPECT_TRUE(flip_mark());
    EXPECT_EQ(marks(), (std::vector<int>{1, 0}));
    unmark_all();
    EXPECT_EQ(marks(), (std::vector<int>{0, 0}));

    event_cursor.current = 0;
    EXPECT_TRUE(freeze_event(true));
    EXPECT_FALSE(freeze_event(true));  // already frozen
    EXPECT_EQ(event_table[0][eventf::freeze.offset], 'Y');
    EXPECT_EQ(redraw, 0);
    for (int cur : {1, 2}) {  // an empty event, "<End>"
        event_cursor.current = std::int16_t(cur);
        EXPECT_FALSE(freeze_event(true)) << cur;
    }
    EXPECT_TRUE(h.scriptDone());
}

}  // namespace
