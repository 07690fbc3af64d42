/*
 * Tests the row commands on the units and events tables: delete, the purge of old one-shot events,
 * group marking, freeze and move. Each test fills the tables through the TableOps fixture and
 * queues keys or a click on the headless console h. It then calls one command and reads back the
 * rows, the marks, the bar position and the change flags. The cursors and tables are globals
 * shared with the commands, so the bar position must be set before the command is called.
 */
#include <string>
#include <vector>

#include "core/panes.h"
#include "core/tablecmds.h"
#include "support/headless.h"
#include "table_fixture.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace {
using namespace coretest;

using TableCommands = TableOps;

TEST_F(TableCommands, DeleteAsksAndMovesTheBarToTheNextRow) {
    struct Case {
        char view;
        KeyCode answer;
        int count;
        std::int16_t eventsChanged;
    } cases[] = {{'u', 'Y', 2, 0}, {'u', 'N', 3, 0}, {'e', 'Y', 2, 1}, {'e', keyEsc, 3, 0}};
    for (const Case& c : cases) {
        set_units({named('A', " 1", "a1"), named('B', " 2", "b2"), named('C', " 3", "c3")});
        set_events({event_row('A', "Y"), event_row('B', " Y"), event_row('C', "  Y")});
        unit_marks = {};
        unit_marks[2] = 1;
        active_view = c.view;
        // The bar is on row 1 of 3. After a delete it stays at index 1, which now holds the former
        // row 2.
        active_cursor().current = 1;
        file_changed = events_changed = 0;
        h.key(c.answer);
        delete_row();
        EXPECT_TRUE(h.scriptDone());
        EXPECT_EQ(active_cursor().count, c.count) << c.view << c.answer;
        EXPECT_EQ(active_cursor().current, 1);
        EXPECT_EQ(events_changed, c.eventsChanged);
        EXPECT_EQ(file_changed, c.count == 2 ? 1 : 0);
        if (c.view == 'u' && c.count == 2) {
            EXPECT_EQ(locations(), (std::vector<std::string>{"a1", "c3"}));
            // The mark on row 2 moves up with its row to index 1.
            EXPECT_EQ(marks(), (std::vector<int>{0, 1}));
            // The slot freed past the new count is blanked to a full row of 65 spaces.
            EXPECT_EQ(str(unit_table[2]), std::string(65, ' '));
        }
    }
}

// A delete is answered Yes or No: the question has no Cancel button, and C (which
// would be Cancel elsewhere) neither closes it nor answers it.
TEST_F(TableCommands, TheDeleteQuestionHasNoCancelButton) {
    static Headless* screen;
    static std::string box;
    screen = &h;
    box.clear();
    keyhook = [](KeyCode k) -> KeyCode {
        if (k != keyF9) return k;
        for (int y = 1; y <= 25; ++y)
            if (screen->row(y).find("Delete") != std::string::npos) box = screen->row(y) + "\n" + screen->row(y + 2);
        return 0;
    };
    for (char view : {'u', 'e'}) {
        set_units({named('A', " 1", "a1")});
        set_events({event_row('A', "Y")});
        active_view = view;
        active_cursor().current = 0;
        // 'c' is ignored, two Tabs come back round to Yes, and Enter deletes.
        h.keys({keyF9, 'c', keyTab, keyTab, keyEnter});
        EXPECT_TRUE(delete_row()) << "two Tabs wrap back to Yes: there is no third button";
        EXPECT_TRUE(h.scriptDone());
        EXPECT_NE(box.find(view == 'u' ? "Delete Unit?" : "Delete Event?"), std::string::npos) << box;
        EXPECT_NE(box.find("Yes"), std::string::npos) << box;
        EXPECT_NE(box.find("No"), std::string::npos) << box;
        EXPECT_EQ(box.find("Cancel"), std::string::npos) << box;
        EXPECT_EQ(active_cursor().count, 0);
    }
    keyhook = nullptr;
}

TEST_F(TableCommands, DeleteOnEndAsksNothing) {
    set_units({named('A', " 1", "a1")});
    // An index equal to the count is the "<End>" row. Delete returns false there without asking,
    // so no key is queued.
    unit_cursor.current = 1;
    EXPECT_FALSE(delete_row());
    EXPECT_EQ(unit_cursor.count, 1);
    EXPECT_EQ(file_changed, 0);
}

// Old means the row's day has passed: a Tomorrow row set yesterday is today's and stays,
// as does a row whose day is still to come.
TEST_F(TableCommands, PurgeRemovesOneShotEventsWhoseDayHasPassed) {
    auto dated = [](std::string_view days) {
        EventRecord e = event_row('A', "Y");
        set_field(e, eventf::days, days);
        return e;
    };
    for (char view : {'u', 'e'}) {
        // Today is 12/10, as the kept rows show. 12/08++ and the plain 11/30, 12/09 and 01/01 have
        // passed, with 01/01 read as this year's. 12/09++ is today's row, the weekly row is no
        // one-shot, and 12/10 and 12/11++ are still due: five are kept.
        set_events({dated("12/08++"), dated("12/09++"), event_row('A', "Y"), dated("12/10++"), dated("11/30  "),
                    dated("12/09  "), dated("12/10  "), dated("12/11++"), dated("01/01  ")});
        active_view = view;
        event_cursor.current = 5;
        events_changed = 0;
        h.key('Y');
        purge_old_events();
        ASSERT_EQ(event_cursor.count, 5) << view;
        EXPECT_EQ(std::string(field(event_table[0], eventf::days)), "12/09++");
        EXPECT_EQ(std::string(field(event_table[1], eventf::days)), "SMTWRFS");
        EXPECT_EQ(std::string(field(event_table[2], eventf::days)), "12/10++");
        EXPECT_EQ(std::string(field(event_table[3], eventf::days)), "12/10  ");
        EXPECT_EQ(std::string(field(event_table[4], eventf::days)), "12/11++");
        EXPECT_EQ(active_view, view);
        if (view == 'e') {
            // In the events view the bar returns to the first row.
            EXPECT_EQ(event_cursor.current, 0);
        }
        EXPECT_EQ(events_changed, 1);
    }
}

TEST_F(TableCommands, PurgeReadsOneShotDatesMonthFirstWhateverTheDateOrder) {
    const char order = DateOrder;
    // With year-first order, today's text 26/12/01 means 1 December 2026.
    DateOrder = 'Y';
    std::copy_n("26/12/01", 8, today_text.begin());
    today_date = {20, 26, 12, 1};
    auto dated = [](std::string_view days) {
        EventRecord e = event_row('A', "Y");
        set_field(e, eventf::days, days);
        return e;
    };
    // One-shot dates are read month first anyway. "01/12" is January 12, which has passed, and
    // "26/12" goes as well, although year first it would be still to come.
    set_events({dated("26/12  "), dated("12/01++"), dated("01/12  ")});
    h.key('Y');
    purge_old_events();
    // Restored before the ASSERT, so a failure cannot leave the global changed.
    DateOrder = order;
    ASSERT_EQ(event_cursor.count, 1);
    EXPECT_EQ(std::string(field(event_table[0], eventf::days)), "12/01++");
}

TEST_F(TableCommands, PurgeDeclinedOrEmptyChangesNothing) {
    EventRecord e = event_row('A', "Y");
    set_field(e, eventf::days, "01/01  ");
    set_events({e});
    h.key('N');
    purge_old_events();
    EXPECT_EQ(event_cursor.count, 1);
    clear_tables();
    // An empty table gives the question no chance to be asked.
    purge_old_events();  // no question at all: the script is empty
    EXPECT_EQ(file_changed, 0);
}

TEST_F(TableCommands, SelectingAGroupRowMarksItsMembersInEveryHouse) {
    // The '*' row is group C. Selecting it marks each unit whose groups hold C, in any house: row
    // 0 with "XC" and row 2 with "C", but not row 3 with "D".
    set_units({named('A', " 1", "a1", "XC"), named('*', " C", "gc"), named('B', " 2", "b2", "C"),
               named('B', " 3", "b3", "D"), named(' ', "  ", "no")});
    unit_cursor.current = 1;
    toggle_mark();
    EXPECT_EQ(marks(), (std::vector<int>{1, 1, 1, 0, 0}));
    // The same toggle on a marked group row clears the whole group again.
    toggle_mark();
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0}));
    unit_cursor.current = 3;
    toggle_mark();
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 1, 0}));
    unit_cursor.current = 4;  // no house: nothing to mark
    toggle_mark();
    unit_cursor.current = 5;  // "<End>"
    toggle_mark();
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 1, 0}));
    // Marks are not file contents, so the file stays unchanged.
    EXPECT_EQ(file_changed, 0);
    clear_marks();
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(TableCommands, FreezeMarksTheFileAndTheInterfaceChanged) {
    set_events({event_row('A', "Y"), event_row(' ', "")});
    active_view = 'e';
    draw_units_pane();
    draw_events_pane();
    redraw = 0;

    set_freeze(true);
    // Freeze is kept at byte 60 of the event row.
    EXPECT_EQ(event_table[0][60], 'Y');
    EXPECT_EQ(file_changed, 1);
    EXPECT_EQ(events_changed, 1);
    // Only the Mode label at column 27 of row 19 is redrawn, in the freeze colour, or in the bar
    // colour when it reads Normal.
    EXPECT_EQ(redraw, 0);  // only the Mode column is redrawn
    EXPECT_EQ(h.text(27, 19, 6), "Freeze");
    EXPECT_EQ(h.attr(27, 19), Palette[roleFreezeLabel]);

    set_freeze(false);
    EXPECT_EQ(event_table[0][60], ' ');
    EXPECT_EQ(h.text(27, 19, 6), "Normal");
    EXPECT_EQ(h.attr(27, 19), Palette[rolePicklistBar]);

    file_changed = events_changed = 0;
    event_cursor.current = 1;  // an empty event cannot be frozen
    set_freeze(true);
    event_cursor.current = 2;  // nor can "<End>"
    set_freeze(true);
    EXPECT_EQ(event_table[1][60], ' ');
    EXPECT_EQ(file_changed + events_changed, 0);
}

// Five units, r0 to r4, with row 1 marked and under the bar. The panes are drawn so that move_row
// has a screen to pick the place on.
class MoveRow : public TableOps {
  protected:
    void SetUp() override {
        TableOps::SetUp();
        set_units({named('A', " 1", "r0"), named('A', " 2", "r1"), named('A', " 3", "r2"), named('A', " 4", "r3"),
                   named('A', " 5", "r4")});
        unit_marks[1] = 1;
        unit_cursor.current = 1;
        draw_units_pane();
        draw_events_pane();
        redraw = 0;
    }
};

TEST_F(MoveRow, DownToTheBarsPlaceLandsAboveIt) {
    // Three Downs put the bar on r4. The moved row lands above it, at index 3 once row 1 is taken
    // out, and its mark goes with it.
    h.keys({keyDown, keyDown, keyDown, keyEnter});
    move_row();
    EXPECT_EQ(locations(), (std::vector<std::string>{"r0", "r2", "r3", "r1", "r4"}));
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 1, 0}));
    EXPECT_EQ(unit_cursor.current, 3);
    EXPECT_EQ(file_changed, 1);
    EXPECT_EQ(events_changed, 0);
    EXPECT_NE(h.row(4).find("Select New Location For Item"), std::string::npos);
}

TEST_F(MoveRow, UpAndToTheEnd) {
    // One Up picks r0, and the row goes in above it.
    h.keys({keyUp, keyEnter});
    move_row();
    EXPECT_EQ(locations(), (std::vector<std::string>{"r1", "r0", "r2", "r3", "r4"}));
    EXPECT_EQ(unit_cursor.current, 0);
    unit_cursor.current = 0;
    h.keys({keyCtrlEnd, keyDown, keyEnter});  // onto "<End>": the row goes last
    move_row();
    EXPECT_EQ(locations(), (std::vector<std::string>{"r0", "r2", "r3", "r4", "r1"}));
    EXPECT_EQ(unit_cursor.current, 4);
}

TEST_F(MoveRow, EscChangesNothing) {
    h.keys({keyDown, keyDown, keyEsc});
    move_row();
    EXPECT_EQ(locations(), (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"}));
    EXPECT_EQ(unit_cursor.current, 1);
    EXPECT_EQ(file_changed + events_changed, 0);
}

TEST_F(MoveRow, AClickOnARowFixesThePlace) {
    // Rows start on screen row 9. Placing row 1 above r3 leaves it at index 2.
    h.click(10, 9 + 3);  // the row of index 3
    move_row();
    EXPECT_EQ(locations(), (std::vector<std::string>{"r0", "r2", "r1", "r3", "r4"}));
    EXPECT_EQ(unit_cursor.current, 2);
}

TEST_F(MoveRow, NothingToMoveOnEnd) {
    // Index 5 equals the count: "<End>" has no row to move.
    unit_cursor.current = 5;
    move_row();  // reads no key: the script is empty
    EXPECT_EQ(file_changed, 0);
}

}  // namespace
