// A program left running at its menu bar over midnight: the title clock's minute
// rolling over to a new day brings the date, its text and weekday along, and what the
// screen shows by the day (the title line's weekday, Today and Tomorrow in the events
// pane) follows, without drawing over an open pull-down. Between minutes the idle
// program sleeps.
#include <algorithm>
#include <string>
#include <vector>

#include "core/mainbar.h"
#include "core/mainscreen.h"
#include "core/panes.h"
#include "core_fixture.h"
#include "tui/input.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace {
using namespace coretest;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Midnight : public CoreTest {
  protected:
    Headless h;
    void SetUp() override {
        CoreTest::SetUp();
        transfer_mode = 1;
        h.clock.set(platform::DateTime{2026, 12, 10, 4, 23, 59, 50, 0});  // Thursday
        unit_cursor.window = event_cursor.window = nullptr;
        unit_cursor.top = unit_cursor.current = event_cursor.top = event_cursor.current = 0;
        set_today();
        EventRecord today = event_row('A', "Y");
        set_oneshot(today, today_date, false);
        EventRecord tomorrow = event_row('A', " Y");
        set_oneshot(tomorrow, today_date, true);
        set_events({today, tomorrow, event_row('B', "Y")});
        command_code.fill(0);
        main_hot_slot = editor_hot_slot = -1;
        draw_main_screen();
        draw_title_fields();
        draw_units_pane();
        draw_events_pane();
        main_idle = 1;
    }
    void TearDown() override {
        main_idle = 0;
        zoomed = 0;
        unit_cursor.window = event_cursor.window = nullptr;
        CoreTest::TearDown();
    }
};

TEST_F(Midnight, TheNewDayReachesTheTitleLineAndTheEventsPane) {
    main_key_hook(0);
    EXPECT_EQ(h.text(70, 2, 8), "11:59 PM");
    EXPECT_EQ(h.text(60, 2, 9), "Thursday ");
    EXPECT_EQ(count(h.dump(), " Today "), 1u) << h.dump();
    EXPECT_EQ(count(h.dump(), "Tomorrow"), 1u);
    // Nothing changes before the minute ends: the idle program sleeps until then.
    EXPECT_GT(idlesleep, 9000);
    EXPECT_LE(idlesleep, 10000);

    h.clock.advance_ms(idlesleep);
    main_key_hook(0);
    EXPECT_EQ(h.text(70, 2, 8), "12:00 AM");
    EXPECT_EQ(h.text(60, 2, 9), "Friday   ");
    EXPECT_EQ(today_date, (CalendarDate{20, 26, 12, 11}));
    EXPECT_EQ(std::string(today_text.data(), 8), "12/11/26");
    EXPECT_EQ(today_weekday, 5);
    // Yesterday's Today event has passed; yesterday's Tomorrow event is today's.
    EXPECT_EQ(count(h.dump(), " Today "), 1u) << h.dump();
    EXPECT_EQ(count(h.dump(), "Tomorrow"), 0u);
    EXPECT_EQ(count(h.dump(), "12/10  "), 1u);
    EXPECT_GT(idlesleep, 59000) << "a whole minute to the next change";
}

TEST_F(Midnight, AnOpenPullDownIsNotDrawnOver) {
    // The zoomed events pane lies under every pull-down.
    zoomed = 1;
    active_view = 'e';
    set_choose_entries();
    draw_main_screen();
    draw_title_fields();
    draw_events_pane();

    static std::vector<std::string> shots;
    static Headless* screen;
    shots.clear();
    screen = &h;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k == keyF9) {
            shots.push_back(screen->dump());
            return 0;
        }
        return main_key_hook(k);
    };
    h.key(altkey('U'));  // the Update pull-down, over the pane's first rows
    h.pause(20000);      // midnight passes while it is open
    h.keys({keyF9, keyEsc, keyF9, keyEsc});
    wnselect(nullptr);
    menu(main_menu, command_code.data());
    keyhook = nullptr;

    ASSERT_EQ(shots.size(), 2u);
    EXPECT_NE(shots[0].find("Purge Old Events"), std::string::npos) << "the pull-down is whole\n" << shots[0];
    EXPECT_NE(shots[0].find("Friday"), std::string::npos) << "the title line is not under it";
    EXPECT_EQ(shots[1].find("Purge Old Events"), std::string::npos) << shots[1];
    EXPECT_EQ(count(shots[1], "Tomorrow"), 0u) << "the pane is redrawn once the pull-down is gone\n" << shots[1];
    EXPECT_EQ(count(shots[1], " Today "), 1u);
    EXPECT_EQ(count(shots[1], "12/10  "), 1u);
}

}  // namespace
