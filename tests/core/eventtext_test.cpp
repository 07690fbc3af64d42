#include <string>

#include "core/eventtext.h"
#include "core_fixture.h"

namespace {
using namespace coretest;

class EventText : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        const std::string today = "12/10/26";
        std::copy(today.begin(), today.end(), today_text.begin());
        today_date = {20, 26, 12, 10};
    }
    static std::string buffer() { return std::string(units_text_buffer.data(), unitsTextWidth); }
    static std::string padded(std::string s) { return s + std::string(unitsTextWidth - s.size(), ' '); }
    void set_buffer(std::string_view s) {
        units_text_buffer.fill(' ');
        units_text_buffer[unitsTextWidth] = '\0';
        std::copy(s.begin(), s.end(), units_text_buffer.begin());
    }
};

TEST_F(EventText, DayTextNamesTheCommonPatterns) {
    struct Case {
        std::string days, text;
    } cases[] = {
        {"SMTWRFS ", " Daily  "}, {"S     S ", "Weekends"}, {" MTWRF ", "Weekdays"},  {"S       ", " Sunday "},
        {" M      ", " Monday "}, {"  T     ", "Tuesday "}, {"   W    ", "Wednsday"}, {"    R   ", "Thursday"},
        {"     F  ", " Friday "}, {"    T   ", "    T   "},  // not a day letter in that place: as stored
        {"      S ", "Saturday"}, {"SM W    ", "SM W    "},  // no name: shown as stored
        {"       ", "        "},                             // empty event
        {"12/10   ", " Today  "},                            // set today for today
        {"12/10++ ", "Tomorrow"},                            // set today for tomorrow
        {"12/09++ ", " Today  "},                            // Tomorrow set yesterday is today's
        {"12/09   ", "12/09   "},                            // Today set yesterday has passed: its date
        {"12/08++ ", "12/08++ "}, {"12/11++ ", "12/11++ "},  // a day ahead of tomorrow: its date
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(day_text(c.days)), c.text) << "days '" << c.days << "'";
}

// One-shot dates are stored month first whatever the date order; only the display
// follows the order. Under 'Y' the first five characters of today's text are "yy/mm",
// which once made an event set on the 1st read "Today" all month.
TEST_F(EventText, OneShotDatesMeanTheSameDayInEveryDateOrder) {
    struct Case {
        char order, separator;
        std::string days, text;
    } cases[] = {
        {'Y', '-', "12/01   ", " Today  "}, {'Y', '-', "12/01++ ", "Tomorrow"}, {'Y', '-', "26/12   ", "26-12   "},
        {'Y', '-', "12/09++ ", "12-09++ "}, {'D', '.', "12/01   ", " Today  "}, {'D', '.', "12/09   ", "09.12   "},
        {'D', '.', "01/12   ", "12.01   "}, {'M', '/', "12-01++ ", "Tomorrow"}, {'Y', '-', "11/30++ ", " Today  "},
        {'D', '.', "11/30   ", "30.11   "},
    };
    const char order = DateOrder, separator = DateSeparator;
    today_date = {20, 26, 12, 1};
    for (const Case& c : cases) {
        DateOrder = c.order;
        DateSeparator = c.separator;
        EXPECT_EQ(std::string(day_text(c.days)), c.text) << c.order << " '" << c.days << "'";
    }
    DateOrder = order;
    DateSeparator = separator;
}

TEST_F(EventText, OneShotStampIsMonthFirst) {
    EventRecord e = blank_event_row();
    set_oneshot(e, {20, 26, 3, 7}, true);
    EXPECT_EQ(std::string(field(e, eventf::days)), "03/07++");
    EXPECT_TRUE(oneshot_set_on(e, {20, 27, 3, 7}));  // the year is not kept
    EXPECT_FALSE(oneshot_set_on(e, {20, 26, 7, 3}));
    set_oneshot(e, {20, 26, 12, 31}, false);
    EXPECT_EQ(std::string(field(e, eventf::days)), "12/31  ");
}

TEST_F(EventText, FormatUnitsListsNumbersAndRightAlignsOneDigit) {
    struct Case {
        char house;
        std::string flags, text;
        int count;
    } cases[] = {
        {'A', "YY       Y      ", "1,2,10", 3},
        {'A', "  Y             ", " 3", 1},
        {'A', "           Y    ", "12", 1},
        {'A', "                ", "", 0},
        {'B', "YYYYYYYYYYYYYYYY", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 16},
        {'*', " K              ", " K", 1},
        {'*', "                ", "", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_units(c.house, c.flags.data()), c.count) << c.flags;
        EXPECT_EQ(buffer(), padded(c.text)) << c.flags;
        EXPECT_EQ(units_text_buffer[unitsTextWidth], '\0');
    }
}

TEST_F(EventText, ParseUnitsReadsAnySeparatorAndNormalises) {
    struct Case {
        char house;
        std::string typed, flags, text;
        int count;
    } cases[] = {
        {'A', "16,17,0,5", "    Y          Y", "5,16", 2},
        {'A', "1 3,5", "Y Y Y           ", "1,3,5", 3},
        {'A', "1-3-5", "Y Y Y           ", "1,3,5", 3},  // a dash is no range
        {'A', " 3", "  Y             ", " 3", 1},        // its own normal form
        {'A', "3,3", "  Y             ", " 3", 2},       // counted twice, set once
        {'A', "-3", "                ", "", 0},          // signed: not a unit
        {'A', "x", "                ", "", 0},
        {'A', "99999999999999999999 4", "   Y            ", " 4", 1},
        {'*', " K", " K              ", " K", 1},
    };
    for (const Case& c : cases) {
        set_buffer(c.typed);
        std::string flags(16, '?');
        EXPECT_EQ(parse_units(c.house, flags.data()), c.count) << c.typed;
        EXPECT_EQ(flags, c.flags) << c.typed;
        EXPECT_EQ(buffer(), padded(c.text)) << c.typed;
    }
}

TEST_F(EventText, OverlayPutsTheLinkedUnitsTextsAtTheirColumns) {
    UnitRecord u = unit_row('A', " 3", "Front");
    set_field(u, unitf::description, "Porch");
    set_units({u});
    set_events({event_row('A', "  Y"), event_row('A', "Y Y"), event_row('B', "  Y")});
    relink_events();
    config.set(cfg::eventDescriptionColumn, 4);
    config.set(cfg::eventLocationColumn, 23);
    set_event_display_widths(4, 23);

    ASSERT_EQ(format_units('A', event_table[0].data() + eventf::units.offset), 1);
    overlay_unit_text(0);
    std::string want = padded(" 3");
    want.replace(3, 18, "Porch" + std::string(13, ' '));
    want.replace(22, 17, "Front" + std::string(12, ' '));
    EXPECT_EQ(buffer(), want);

    // Nothing linked: the list stays alone.
    format_units('B', event_table[2].data() + eventf::units.offset);
    overlay_unit_text(2);
    EXPECT_EQ(buffer(), padded(" 3"));
}

TEST_F(EventText, OverlayIsCutAtTheBufferEnd) {
    UnitRecord u = unit_row('A', " 1", "LLLLLLLLLLLLLLLLLLLLLLLLL");
    set_field(u, unitf::description, "DDDDDDDDDDDDDDDDDDDDDDDDD");
    set_units({u});
    set_events({event_row('A', "Y")});
    relink_events();
    config.set(cfg::eventDescriptionColumn, 20);
    config.set(cfg::eventLocationColumn, 20);
    set_event_display_widths(20, 20);  // both 25 wide from column 20
    format_units('A', event_table[0].data() + eventf::units.offset);
    overlay_unit_text(0);
    EXPECT_EQ(buffer(), padded(" 1").substr(0, 19) + std::string(20, 'L'));
    EXPECT_EQ(units_text_buffer[unitsTextWidth], '\0');
}

// The panes and the report put the separator where the row's hour ends: a colon only
// when the hour has its last byte, so a row without a time shows no stray colon.
TEST_F(EventText, TimeTextHasAColonOnlyWhenTheRowHasATime) {
    struct Case {
        std::string hour, minute, meridiem, separator, stored;
    } cases[] = {
        {"07", "30", "PM", ":", "0730PM"}, {"12", "00", "AM", ":", "1200AM"},
        {" 7", "05", "AM", ":", " 705AM"},  // one digit, blank first
        {"-1", "30", "SR", ":", "-130SR"},  // sun-relative
        {"7 ", "30", "PM", " ", "7 30PM"},  // the hour's last byte blank: no time
        {"  ", "  ", "  ", " ", "      "},  // empty event
    };
    for (const Case& c : cases) {
        EventRecord e = event_row('A', "Y");
        set_field(e, eventf::hour, c.hour);
        set_field(e, eventf::minute, c.minute);
        set_field(e, eventf::meridiem, c.meridiem);
        const TimeText t = time_text(e);
        EXPECT_EQ(std::string(t.hour), c.hour) << c.stored;
        EXPECT_EQ(std::string(t.separator), c.separator) << c.stored;
        EXPECT_EQ(std::string(t.minute), c.minute) << c.stored;
        EXPECT_EQ(std::string(t.meridiem), c.meridiem) << c.stored;
        EXPECT_EQ(std::string(stored_time_text(e)), c.stored);
    }
}

TEST_F(EventText, RowTextsReadTheirOwnFields) {
    EventRecord e = event_row('A', "Y");
    set_field(e, eventf::days, " MTWRF ");
    set_field(e, eventf::level, "46%");
    EXPECT_EQ(std::string(day_text(e)), "Weekdays");
    EXPECT_EQ(std::string(level_text(e)), "46%");
    set_oneshot(e, today_date, true);
    EXPECT_EQ(std::string(day_text(e)), "Tomorrow");
}

// A single addressee gets its unit's texts laid over the number; two or more, a group,
// or a row out of the table get the bare list.
TEST_F(EventText, EventUnitsTextOverlaysOnlyASingleAddressee) {
    UnitRecord porch = unit_row('A', " 3", "Front");
    set_field(porch, unitf::description, "Porch");
    UnitRecord group = unit_row('*', " K", "Garden");
    set_units({porch, group});
    EventRecord toGroup = event_row('*', "");
    toGroup[eventf::groupLetter.offset] = 'K';
    set_events({event_row('A', "  Y"), event_row('A', "Y Y"), toGroup});
    relink_events();
    config.set(cfg::eventDescriptionColumn, 4);
    config.set(cfg::eventLocationColumn, 23);
    set_event_display_widths(4, 23);

    std::string single = padded(" 3");
    single.replace(3, 18, "Porch" + std::string(13, ' '));
    single.replace(22, 17, "Front" + std::string(12, ' '));
    EXPECT_EQ(std::string(event_units_text(0)), single);
    EXPECT_EQ(std::string(event_units_text(1)), padded("1,3"));
    std::string grouped = padded(" K");
    grouped.replace(22, 17, "Garden" + std::string(11, ' '));
    EXPECT_EQ(std::string(event_units_text(2)), grouped);
    EXPECT_EQ(format_units(event_table[1]), 2);
    EXPECT_EQ(buffer(), padded("1,3"));
    EXPECT_EQ(std::string(event_units_text(-1)), padded(""));
    EXPECT_EQ(std::string(event_units_text(tableSlots)), padded(""));
}

}  // namespace
