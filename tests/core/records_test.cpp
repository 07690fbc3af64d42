/*
 * Tests the 65-byte records and the table helpers. These cover blank unit and event rows,
 * set_field cutting and padding, clear_tables keeping the working slot, and the layout of the two
 * cursors. They also cover is_dated, resolve_oneshot reading a yearless days stamp against a given
 * date, and relink_events linking each event to the one unit row it addresses.
 */
#include <string>

#include "core_fixture.h"

namespace {
using namespace coretest;

class Records : public CoreTest {};

TEST_F(Records, NewRowsCarryKindTagAndLineEnd) {
    // A new row is the kind tag, 60 blanks, the tag "20" and CR LF: 1 + 60 + 2 + 2 = 65 bytes. A
    // blank record is 65 blanks with no tag.
    EXPECT_EQ(str(blank_unit_row()), "u" + std::string(60, ' ') + "20\r\n");
    EXPECT_EQ(str(blank_event_row()), "e" + std::string(60, ' ') + "20\r\n");
    EXPECT_EQ(str(blank_record()), std::string(65, ' '));
}

TEST_F(Records, SetFieldCutsAndPads) {
    Record r = blank_unit_row();
    // The 34-byte text is cut to the field's 25 bytes, and "7" is padded to the unit field's two
    // bytes.
    set_field(r, unitf::location, "Living room lamp by the big window");  // 34 > 25
    set_field(r, unitf::unit, "7");
    EXPECT_EQ(field(r, unitf::location), "Living room lamp by the b");
    EXPECT_EQ(field(r, unitf::description), std::string(25, ' '));  // untouched neighbour
    EXPECT_EQ(field(r, unitf::unit), "7 ");
    EXPECT_EQ(field(r, unitf::tag), "20");
}

TEST_F(Records, EmptyTablesAndClearLeaveTheWorkingSlot) {
    // The working slot is filled before clearing to show that clear_tables leaves it alone. Row 0,
    // by contrast, becomes 65 blanks rather than a blank unit row.
    unit_table[workingSlot] = unit_row('A', " 1", "editing");
    set_units({unit_row('A', " 1")});
    unit_marks[0] = 1;
    clear_tables();
    EXPECT_EQ(unit_cursor.count, 0);
    EXPECT_EQ(unit_cursor.current, 0);
    EXPECT_EQ(unit_marks[0], 0);
    EXPECT_EQ(str(unit_table[0]), std::string(65, ' '));
    EXPECT_EQ(field(unit_table[workingSlot], unitf::location).substr(0, 7), "editing");
}

TEST_F(Records, CursorsDescribeThePanes) {
    for (TableCursor* c : {&unit_cursor, &event_cursor}) {
        // Both cursors share one layout. Their items point at row 0 of their own tables, and
        // active_cursor and active_table follow active_view.
        EXPECT_EQ(c->itemSize, 65);
        EXPECT_EQ(c->width, 76);
        EXPECT_EQ(c->mouseMode, 'Y');
        EXPECT_EQ(c->frameFlags, 0x800);
        EXPECT_EQ(c->windowMode, 1);
        EXPECT_EQ(c->maskBits, 255);
    }
    EXPECT_EQ(unit_cursor.items, unit_table[0].data());
    EXPECT_EQ(event_cursor.items, event_table[0].data());
    active_view = 'e';
    EXPECT_EQ(&active_cursor(), &event_cursor);
    EXPECT_EQ(active_table(), event_table.data());
}

TEST_F(Records, DatedDaysAreKnownByTheirLeadingDigit) {
    EventRecord e = blank_event_row();
    set_field(e, eventf::days, "12/10++");
    EXPECT_TRUE(is_dated(e));
    // A digit in the first byte makes a row dated, whatever separator follows. A weekday letter or
    // a blank first does not.
    set_field(e, eventf::days, "10.12  ");  // another separator: still a date
    EXPECT_TRUE(is_dated(e));
    set_field(e, eventf::days, "SMTWRFS");
    EXPECT_FALSE(is_dated(e));
    set_field(e, eventf::days, " M     ");
    EXPECT_FALSE(is_dated(e));
}

// A one-shot row means one day: the day of its stamp, or the day after for "++". The
// stamp keeps no year, so the days around New Year and February 29th are where a
// reading goes wrong.
TEST_F(Records, OneShotRowsMeanOneDay) {
    struct Case {
        CalendarDate today;
        const char* days;
        OneShot want;
    } cases[] = {
        {{20, 26, 12, 13}, "12/13  ", OneShot::today},
        {{20, 26, 12, 13}, "12/13++", OneShot::tomorrow},
        {{20, 26, 12, 13}, "12/12++", OneShot::today},  // Tomorrow set yesterday
        {{20, 26, 12, 13}, "12-12++", OneShot::today},  // any separator
        {{20, 26, 12, 13}, "12/12  ", OneShot::stale},
        {{20, 26, 12, 13}, "12/11++", OneShot::stale},
        {{20, 26, 12, 13}, "11/13  ", OneShot::stale},
        {{20, 26, 12, 13}, "12/14  ", OneShot::tomorrow},  // stamped by a clock a day ahead
        {{20, 26, 12, 13}, "12/14++", OneShot::later},
        {{20, 26, 12, 13}, "12/20  ", OneShot::stale},  // last year's
        {{20, 26, 12, 13}, "SMTWRFS", OneShot::weekly},
        {{20, 26, 12, 13}, "       ", OneShot::weekly},
        {{20, 26, 12, 13}, "13/45  ", OneShot::stale},
        {{20, 26, 12, 13}, "00/00++", OneShot::stale},
        {{20, 26, 12, 13}, "1/5    ", OneShot::stale},
        {{20, 27, 1, 1}, "12/31++", OneShot::today},
        {{20, 27, 1, 1}, "12/31  ", OneShot::stale},
        {{20, 27, 1, 1}, "01/01++", OneShot::tomorrow},
        {{20, 27, 1, 1}, "01/02  ", OneShot::tomorrow},
        {{20, 26, 12, 31}, "12/31++", OneShot::tomorrow},
        {{20, 26, 12, 31}, "01/01  ", OneShot::tomorrow},
        {{20, 26, 12, 31}, "01/01++", OneShot::later},
        {{20, 26, 12, 31}, "12/30++", OneShot::today},
        {{20, 24, 3, 1}, "02/29++", OneShot::today},
        {{20, 24, 2, 28}, "02/29  ", OneShot::tomorrow},
        {{20, 24, 2, 28}, "02/28++", OneShot::tomorrow},
        {{20, 26, 3, 1}, "02/28++", OneShot::today},
        {{20, 26, 3, 1}, "02/29  ", OneShot::stale},  // no such day since 2024
        {{20, 26, 2, 28}, "02/29  ", OneShot::stale},
    };
    // Each case sets only the days field of a blank event. The failure message prints the year in
    // century, for example 12/13/26.
    for (const Case& c : cases) {
        EventRecord e = blank_event_row();
        set_field(e, eventf::days, c.days);
        EXPECT_EQ(int(resolve_oneshot(e, c.today)), int(c.want))
            << "'" << c.days << "' on " << int(c.today.month) << "/" << int(c.today.day) << "/" << int(c.today.year);
    }
}

// What set_oneshot writes today means that day, or the next, on every day of a year:
// the bytes of a row set today do not change, only how they are read tomorrow.
TEST_F(Records, RowsSetOnAnyDayMeanThatDayAndTheNext) {
    for (int year : {2024, 2026}) {
        CalendarDate day{std::int8_t(year / 100), std::int8_t(year % 100), 1, 1};
        // The bound is 366 plus one in a leap year, so the loop runs one day past the year's last
        // day. January 1st of the next year is therefore also set, with next and after falling in
        // January.
        for (int n = 0; n < 366 + isleapyear(year); ++n, nextday(day)) {
            // next is the day after day, and after is two days after it.
            CalendarDate next = day, after = day;
            nextday(next);
            nextday(after);
            nextday(after);
            for (bool tomorrow : {false, true}) {
                EventRecord e = blank_event_row();
                set_oneshot(e, day, tomorrow);
                const std::string at = std::string(field(e, eventf::days)) + " " + std::to_string(year);
                EXPECT_EQ(resolve_oneshot(e, day), tomorrow ? OneShot::tomorrow : OneShot::today) << at;
                EXPECT_EQ(resolve_oneshot(e, next), tomorrow ? OneShot::today : OneShot::stale) << at;
                EXPECT_EQ(resolve_oneshot(e, after), OneShot::stale) << at;
            }
        }
    }
}

TEST_F(Records, RelinkFindsTheSingleAddressee) {
    set_units({
        unit_row('B', " 4"),  // 0
        unit_row('C', " 3"),  // 1
        unit_row('B', " 3"),  // 2  first B 3
        unit_row('B', " 3"),  // 3  a later duplicate
        unit_row('*', " C"),  // 4  group C
        unit_row('B', "16"),  // 5
        unit_row('D', "99"),  // 6  out of range: must never match or overrun
        unit_row('E', "  "),  // 7  no number
        unit_row('F', "3X"),  // 8  read as far as the digits go: 3
    });
    struct Case {
        const char* name;
        EventRecord event;
        int link;
    };
    // Each case names what it checks, and link is the unit row index expected, or -1. Two
    // addressed units (B 3 and 5) give -1, the duplicate B 3 links to the first row, 2, and unit 9
    // of D does not match the "99" row.
    EventRecord group = event_row('*', " C");
    EventRecord groupNoLetter = event_row('*', "  ");
    const Case cases[] = {
        {"units 3 and 5 of B", event_row('B', "  Y Y"), -1},
        {"unit 3 of B", event_row('B', "  Y"), 2},
        {"unit 3 of C", event_row('C', "  Y"), 1},
        {"unit 16 of B", event_row('B', "               Y"), 5},
        {"group C", group, 4},
        {"group without letter", groupNoLetter, -1},
        {"blank house", event_row(' ', "  Y"), -1},
        {"nobody addressed", event_row('B', ""), -1},
        {"no unit row describes it", event_row('G', "Y"), -1},
        {"unit 9 of D is not unit 99", event_row('D', "        Y"), -1},
        {"unit row with no number", event_row('E', "Y"), -1},
        {"3X reads as 3", event_row('F', "  Y"), 8},
        {"any non-blank byte counts", event_row('B', "  x"), 2},
    };
    int i = 0;
    for (const Case& c : cases) event_table[i++] = c.event;
    event_cursor.count = std::int16_t(i);
    // Entries start at 123 so that any entry relink_events leaves untouched shows up. The entry
    // just past the last case must be reset to -1.
    event_unit_link.fill(123);
    relink_events();
    i = 0;
    for (const Case& c : cases) EXPECT_EQ(event_unit_link[i++], c.link) << c.name;
    EXPECT_EQ(event_unit_link[i], -1) << "rows past the count are unlinked";
}

TEST_F(Records, RelinkNeverReadsPastTheTables) {
    for (int i = 0; i < maxRows; ++i) {
        unit_table[i] = unit_row('A', " 1");
        event_table[i] = event_row('A', "Y");
    }
    // With counts of 300, only the table's rows are read, and event 254 still links to unit row 0.
    // With negative counts, no event is linked.
    unit_cursor.count = 300;  // corrupt counts are clamped, not followed
    event_cursor.count = 300;
    relink_events();
    EXPECT_EQ(event_unit_link[254], 0);
    unit_cursor.count = -5;
    event_cursor.count = -5;
    relink_events();
    EXPECT_EQ(event_unit_link[0], -1);
}

}  // namespace
