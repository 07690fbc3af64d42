// Download: the conversion of event rows into CP290 events (table-driven), and the
// whole command against the in-process simulator on a scripted line: what reaches the
// interface, the last-download fields, events_changed, the limit of 128 slots, the
// failure paths and the two other transfer modes. Ends with a download and upload
// round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "calendar/sun.h"
#include "core/config.h"
#include "core/records.h"
#include "core/startup.h"
#include "core/transfercmds.h"
#include "cp290/download.h"
#include "cp290/flow_fixture.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/sim_line.h"
#include "cp290/upload.h"
#include "platform/serial_port.h"
#include "support/case_name.h"
#include "support/headless.h"
#include "tui/input.h"

namespace {

// Fields go in through set_field on a blank row. house is a one-character field, and freeze is a
// raw byte at its offset. The defaults "Normal" and ' ' give a row that is neither random nor
// frozen.
EventRecord eventrow(std::string_view days, std::string_view hour, std::string_view minute, std::string_view meridiem,
                     std::string_view level, char house, std::string_view units, std::string_view mode = "Normal",
                     char freeze = ' ') {
    EventRecord e = blank_event_row();
    set_field(e, eventf::days, days);
    set_field(e, eventf::hour, hour);
    set_field(e, eventf::minute, minute);
    set_field(e, eventf::meridiem, meridiem);
    set_field(e, eventf::level, level);
    set_field(e, eventf::mode, mode);
    set_field(e, eventf::house, std::string_view(&house, 1));
    set_field(e, eventf::units, units);
    e[eventf::freeze.offset] = freeze;
    return e;
}

// unit is the two-character text, such as " 2" or "16"; groups holds the group letters that unit
// belongs to.
UnitRecord unitrow(char house, std::string_view unit, std::string_view groups) {
    UnitRecord u = blank_unit_row();
    set_field(u, unitf::house, std::string_view(&house, 1));
    set_field(u, unitf::unit, unit);
    set_field(u, unitf::groups, groups);
    return u;
}

// Starts from clear_tables and fills from index 0. The tests call it before setevents.
void setunits(std::initializer_list<UnitRecord> rows) {
    clear_tables();
    int i = 0;
    for (const UnitRecord& r : rows) unit_table[std::size_t(i++)] = r;
    unit_cursor.count = std::int16_t(i);
}

// Rows past the new count are left as they were.
void setevents(const std::vector<EventRecord>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) event_table[i] = rows[i];
    event_cursor.count = std::int16_t(rows.size());
}

// Takes MM/DD/YY text. "12/10/26" gives today_date {20, 26, 12, 10}: the year comes from position
// 6, the month from 0 and the day from 3.
void settoday(std::string_view text) {
    std::copy_n(text.begin(), 8, today_text.begin());
    const auto num = [&](std::size_t at) { return std::int8_t((text[at] - '0') * 10 + (text[at + 1] - '0')); };
    today_date = {20, num(6), num(0), num(3)};
}

// Fields are in Cp290Event order. Unit bits run from the top bit down: unit 1 is 0x80 and unit 8
// is 0x01 of u1to8, and unit 9 is 0x80 and unit 16 is 0x01 of u9to16. Units 1, 8, 9 and 16
// therefore give 0x81 in both bytes.
Cp290Event cp(std::uint8_t mode, std::uint8_t days, int hour, int minute, std::uint8_t function, std::uint8_t level,
              char house, std::uint8_t u9to16, std::uint8_t u1to8) {
    return {mode, days, std::int8_t(hour), std::int8_t(minute), function, level, house, u9to16, u1to8};
}

// With the year-first date order today's text begins "26/12": a one-shot row is still
// read month first, so the row set today goes out and last month's does not.
TEST(DownloadConversion, OneShotDayIsReadMonthFirstInEveryDateOrder) {
    // DateOrder is shared state, so it is put back at the end of the test.
    const char order = DateOrder;
    DateOrder = 'Y';
    std::copy_n("26/12/01", 8, today_text.begin());
    today_date = {20, 26, 12, 1};
    EXPECT_EQ(convertevent(eventrow("12/01  ", "08", "00", "AM", "ON ", 'D', "Y")).count, 1);
    EXPECT_EQ(convertevent(eventrow("26/12  ", "08", "00", "AM", "ON ", 'D', "Y")).count, 0);
    EXPECT_EQ(convertevent(eventrow("11/01  ", "08", "00", "AM", "ON ", 'D', "Y")).count, 0);
    DateOrder = order;
}

TEST(DownloadConversion, RowsBecomeCp290Events) {
    // One-shot rules for today, 12/10: "12/10" is today's (mode 4) and "12/10++" is tomorrow's
    // (mode 2). "12/09++", set yesterday for tomorrow, is today's, and "12/11", stamped a day
    // ahead, is tomorrow's. "12/09", "12/08++" and "12/11++" send nothing. A dated row has days 0
    // and is mode 4 for today even when Random.
    settoday("12/10/26");
    // Sun offsets add to these times and wrap within the day. Sunset 17:05 minus 0:15 gives 16:50,
    // civil dawn 0:40 minus 1:30 gives 23:10, and civil dusk 23:50 plus 0:20 gives 00:10. An hour
    // of -1 marks an event that does not occur, and the row then sends nothing.
    SunTimes = {};
    SunTimes[0] = {6, 45, 0};   // SR
    SunTimes[1] = {0, 40, 0};   // CD
    SunTimes[2] = {-1, 0, 0};   // ND does not occur
    SunTimes[4] = {17, 5, 0};   // SS
    SunTimes[5] = {23, 50, 0};  // CK
    SunTimes[7] = {19, 2, 0};   // AK
    // Group K has the members A 2, C 1 and C 16; the '*' row itself does not count. A K row thus
    // gives one event for house A with unit 2 (0x40), and one for C with 0x80 in the low byte and
    // 0x01 in the high byte.
    setunits({unitrow('A', " 2", "BK"), unitrow('C', " 1", "K"), unitrow('C', "16", "ZK"), unitrow('C', " 3", "B"),
              unitrow('*', " K", "")});
    struct Case {
        const char* name;
        EventRecord row;
        std::vector<Cp290Event> want;
    };
    // Days run from Monday 0x01 to Saturday 0x20, with Sunday 0x40, so " M W  S" is 0x25 and all
    // seven days are 0x7F. Weekly rows are mode 8, or 9 when Random. ON is function 2, OFF is 3,
    // and a level row is 5. Rows that are out of range, frozen, without units, with no group
    // member, or with a house byte that is no house code send nothing.
    const std::vector<Case> cases = {
        {"weekly clock form",
         eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "  Y"),
         {cp(8, 0x7F, 19, 30, 2, 0, 'B', 0x00, 0x20)}},
        {"some days, random, units 1 8 9 16",
         eventrow(" M W  S", "06", "05", "AM", "OFF", 'P', "Y      YY      Y", "Random"),
         {cp(9, 0x01 | 0x04 | 0x20, 6, 5, 3, 0, 'P', 0x81, 0x81)}},
        {"12 AM is midnight",
         eventrow("S      ", "12", "00", "AM", "ON ", 'A', "Y"),
         {cp(8, 0x40, 0, 0, 2, 0, 'A', 0, 0x80)}},
        {"12 PM is noon",
         eventrow("S      ", "12", "30", "PM", "ON ", 'A', "Y"),
         {cp(8, 0x40, 12, 30, 2, 0, 'A', 0, 0x80)}},
        {"01 PM", eventrow("S      ", "01", "00", "PM", "ON ", 'A', "Y"), {cp(8, 0x40, 13, 0, 2, 0, 'A', 0, 0x80)}},
        {"dated today only",
         eventrow("12/10  ", "08", "00", "AM", "ON ", 'D', "Y", "Random"),
         {cp(4, 0, 8, 0, 2, 0, 'D', 0, 0x80)}},
        {"dated tomorrow only",
         eventrow("12/10++", "08", "00", "AM", "ON ", 'D', "Y"),
         {cp(2, 0, 8, 0, 2, 0, 'D', 0, 0x80)}},
        {"dated, set on another day", eventrow("12/09  ", "08", "00", "AM", "ON ", 'D', "Y"), {}},
        {"tomorrow set yesterday is today's",
         eventrow("12/09++", "08", "00", "AM", "ON ", 'D', "Y"),
         {cp(4, 0, 8, 0, 2, 0, 'D', 0, 0x80)}},
        {"tomorrow set two days ago", eventrow("12/08++", "08", "00", "AM", "ON ", 'D', "Y"), {}},
        {"stamped a day ahead: tomorrow's",
         eventrow("12/11  ", "08", "00", "AM", "ON ", 'D', "Y"),
         {cp(2, 0, 8, 0, 2, 0, 'D', 0, 0x80)}},
        {"a day beyond tomorrow", eventrow("12/11++", "08", "00", "AM", "ON ", 'D', "Y"), {}},
        {"frozen", eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y", "Normal", 'Y'), {}},
        {"no units", eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', ""), {}},
        {"sunset -0:15",
         eventrow("SMTWRFS", "-0", "15", "SS", "ON ", 'A', "Y"),
         {cp(8, 0x7F, 16, 50, 2, 0, 'A', 0, 0x80)}},
        {"sunrise +1:30",
         eventrow("SMTWRFS", "+1", "30", "SR", "ON ", 'A', "Y"),
         {cp(8, 0x7F, 8, 15, 2, 0, 'A', 0, 0x80)}},
        {"civil dawn -1:30 wraps back",
         eventrow("SMTWRFS", "-1", "30", "CD", "ON ", 'A', "Y"),
         {cp(8, 0x7F, 23, 10, 2, 0, 'A', 0, 0x80)}},
        {"civil dawn +0:00 in the first hour stays hour 0",
         eventrow("SMTWRFS", "+0", "00", "CD", "ON ", 'A', "Y"),
         {cp(8, 0x7F, 0, 40, 2, 0, 'A', 0, 0x80)}},
        {"civil dusk +0:20 wraps forward",
         eventrow("SMTWRFS", "+0", "20", "CK", "ON ", 'A', "Y"),
         {cp(8, 0x7F, 0, 10, 2, 0, 'A', 0, 0x80)}},
        {"astronomical dusk",
         eventrow("SMTWRFS", "+0", "00", "AK", "ON ", 'A', "Y"),
         {cp(8, 0x7F, 19, 2, 2, 0, 'A', 0, 0x80)}},
        {"sun event that does not occur", eventrow("SMTWRFS", "+0", "00", "ND", "ON ", 'A', "Y"), {}},
        {"unknown sun code", eventrow("SMTWRFS", "+0", "00", "XX", "ON ", 'A', "Y"), {}},
        {"level 67%",
         eventrow("SMTWRFS", "07", "30", "PM", "67%", 'A', "Y"),
         {cp(8, 0x7F, 19, 30, 5, 5, 'A', 0, 0x80)}},
        {"level typed without %",
         eventrow("SMTWRFS", "07", "30", "PM", "40 ", 'A', "Y"),
         {cp(8, 0x7F, 19, 30, 5, 9, 'A', 0, 0x80)}},
        // Rounding boundaries of the level code: 97 and 96 lie either side of 0/1, 91 and 90 of 1/2.
        {"level 97%",
         eventrow("SMTWRFS", "07", "30", "PM", "97%", 'A', "Y"),
         {cp(8, 0x7F, 19, 30, 5, 0, 'A', 0, 0x80)}},
        {"level 96%",
         eventrow("SMTWRFS", "07", "30", "PM", "96%", 'A', "Y"),
         {cp(8, 0x7F, 19, 30, 5, 1, 'A', 0, 0x80)}},
        {"level 91%",
         eventrow("SMTWRFS", "07", "30", "PM", "91%", 'A', "Y"),
         {cp(8, 0x7F, 19, 30, 5, 1, 'A', 0, 0x80)}},
        {"level 90%",
         eventrow("SMTWRFS", "07", "30", "PM", "90%", 'A', "Y"),
         {cp(8, 0x7F, 19, 30, 5, 2, 'A', 0, 0x80)}},
        {"level 100",
         eventrow("SMTWRFS", "07", "30", "PM", "100", 'A', "Y"),
         {cp(8, 0x7F, 19, 30, 5, 0, 'A', 0, 0x80)}},
        {"level 99%",
         eventrow("SMTWRFS", "07", "30", "PM", "99%", 'A', "Y"),
         {cp(8, 0x7F, 19, 30, 5, 0, 'A', 0, 0x80)}},
        {"level 0%",
         eventrow("SMTWRFS", "07", "30", "PM", " 0%", 'A', "Y"),
         {cp(8, 0x7F, 19, 30, 5, 15, 'A', 0, 0x80)}},
        {"level 7%",
         eventrow("SMTWRFS", "07", "30", "PM", " 7%", 'A', "Y"),
         {cp(8, 0x7F, 19, 30, 5, 14, 'A', 0, 0x80)}},
        // Rows the interface cannot hold are not sent.
        {"hour 13 PM", eventrow("SMTWRFS", "13", "00", "PM", "ON ", 'A', "Y"), {}},
        {"hour 00", eventrow("SMTWRFS", "00", "30", "AM", "ON ", 'A', "Y"), {}},
        {"99:99", eventrow("SMTWRFS", "99", "99", "AM", "ON ", 'A', "Y"), {}},
        {"minute 60", eventrow("SMTWRFS", "07", "60", "AM", "ON ", 'A', "Y"), {}},
        {"sun offset minute 75", eventrow("SMTWRFS", "+0", "75", "SR", "ON ", 'A', "Y"), {}},
        {"level 999", eventrow("SMTWRFS", "07", "30", "PM", "999", 'A', "Y"), {}},
        {"level 101", eventrow("SMTWRFS", "07", "30", "PM", "101", 'A', "Y"), {}},
        {"level that is no number", eventrow("SMTWRFS", "07", "30", "PM", "abc", 'A', "Y"), {}},
        {"group K, two houses",
         eventrow("SMTWRFS", "07", "30", "PM", "ON ", '*', " K"),
         {cp(8, 0x7F, 19, 30, 2, 0, 'A', 0x00, 0x40), cp(8, 0x7F, 19, 30, 2, 0, 'C', 0x01, 0x80)}},
        {"group without members", eventrow("SMTWRFS", "07", "30", "PM", "ON ", '*', " Q"), {}},
        {"group letter blank", eventrow("SMTWRFS", "07", "30", "PM", "ON ", '*', "  "), {}},
        {"house byte not a house code", eventrow("SMTWRFS", "07", "30", "PM", "ON ", ' ', "Y"), {}},
    };
    // Only the first count items of the fixed array are compared; whatever lies past count is
    // ignored.
    for (const Case& c : cases) {
        const Cp290Events got = convertevent(c.row);
        std::vector<Cp290Event> items(got.items.begin(), got.items.begin() + got.count);
        EXPECT_EQ(items, c.want) << c.name;
    }
}

// The expected codes agree with (100 - p) × 15 / 100 rounded to nearest, halves up. For example,
// 67% gives 4.95 → 5, 90% gives 1.5 → 2, 91% gives 1.35 → 1, and 0% gives 15. The second loop
// takes each code to its per cent and back, so an uploaded level downloads to the same code.
TEST(DownloadConversion, LevelCodesAndGroupUnits) {
    // Rounded: each level of the pick list has its own code, and the per cent an upload
    // shows for a code goes back to that code.
    const std::vector<std::pair<int, int>> levels = {{100, 0}, {99, 0},  {93, 1},  {86, 2}, {80, 3}, {73, 4},  {67, 5},
                                                     {66, 5},  {60, 6},  {53, 7},  {46, 8}, {40, 9}, {33, 10}, {27, 11},
                                                     {26, 11}, {20, 12}, {13, 13}, {7, 14}, {6, 14}, {0, 15}};
    for (auto [percent, code] : levels) EXPECT_EQ(levelcode(percent), code) << percent;
    for (int code = 0; code <= 15; ++code) EXPECT_EQ(levelcode(levelpercent(code)), code) << code;

    // Units outside 1..16 and group rows never count; a blank group letter matches nothing.
    setunits({unitrow('B', " 9", "G"), unitrow('B', "17", "G"), unitrow('B', " 0", "G"), unitrow('B', " 8", "XG"),
              unitrow('*', " G", "G"), unitrow('B', " 1", "  ")});
    // Both bytes start at 0xAA, so the result shows that groupunits sets them rather than adding
    // to them. Only B 9 (0x80 high) and B 8 (0x01 low, since "XG" holds G) count. Units 17 and 0,
    // the '*' row and the blank-group row do not count, and a blank letter gives 0 in both bytes.
    std::uint8_t u9 = 0xAA, u1 = 0xAA;
    groupunits('B', 'G', u9, u1);
    EXPECT_EQ(u9, 0x80);
    EXPECT_EQ(u1, 0x01);
    groupunits('B', ' ', u9, u1);
    EXPECT_EQ(u9 | u1, 0);
}

// The flows: a headless screen whose key hook records every screen a key is read on.
using namespace flowtest;

// events_changed starts at 1 so a test can see a good download clear it. Base C and file HOUSE are
// what SETBASE and the record should then show.
class DownloadFlow : public Flow {
  protected:
    void SetUp() override {
        Flow::SetUp();
        set_today();  // 12/10/26, a Thursday, from the fixture's clock
        config = default_config(today_date);
        config.set(cfg::baseHouse, std::uint8_t('C'));
        config.set(cfg::fileName, "HOUSE");
        clear_tables();
        events_changed = 1;
        sim.set_clock(0x08, 12, 0, h.clock.monotonic_ms());
        line.sim = &sim;
    }
    // Keeps the PUTEVENT lines of the simulator log without what precedes the first space.
    std::vector<std::string> putevents() const {
        std::vector<std::string> out;
        for (const std::string& l : sim.log())
            if (l.find("PUTEVENT") != std::string::npos) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }

    testline::FakeLine line{h.clock};
    testline::UseLine use{line};
    cp290sim::Device sim;
};

// The weekly B row gives unit 3, and the frozen row sends nothing and is named in the box that the
// Enter closes. The 7% group K row splits into A 2 and C 1,16 with level 14, and the tomorrow row
// goes out as mode 2. That makes four slots after SETBASE for C. The record then holds 4 events,
// today, the SunDate used, the padded file name and batch 'N', and events_changed is cleared.
TEST_F(DownloadFlow, SendsBaseThenOneSlotPerCp290EventAndRecordsIt) {
    setunits({unitrow('A', " 2", "K"), unitrow('C', " 1", "K"), unitrow('C', "16", "K")});
    setevents({eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "  Y"),
               eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y", "Normal", 'Y'),
               eventrow("SMTWRFS", "06", "00", "AM", " 7%", '*', " K"),
               eventrow("12/10++", "08", "15", "AM", "OFF", 'D', "               Y")});
    // The frozen row is named in the box that follows.
    h.keys({'y', keyEnter});
    download();

    EXPECT_EQ(sim.log().front(), "#1 SETBASE house=C");
    EXPECT_TRUE(anyscreen("row   2 0730PM: frozen"));
    EXPECT_TRUE(anyscreen("4 events sent; the interface holds 4 now."));
    const std::vector<std::string> want = {
        "PUTEVENT slot=0 mode=8 days=SMTWRFS time=19:30 ON house=B units=3 level=0",
        "PUTEVENT slot=1 mode=8 days=SMTWRFS time=06:00 DIM house=A units=2 level=14",
        "PUTEVENT slot=2 mode=8 days=SMTWRFS time=06:00 DIM house=C units=1,16 level=14",
        "PUTEVENT slot=3 mode=2 days=------- time=08:15 OFF house=D units=16 level=0",
    };
    EXPECT_EQ(putevents(), want);
    EXPECT_EQ(sim.base(), 0x20);
    EXPECT_TRUE(anyscreen("Proceed with Download?"));
    EXPECT_EQ(events_changed, 0);
    EXPECT_EQ(config.get(cfg::lastEventCount), 4);
    EXPECT_EQ(config.get(cfg::lastDownloadDate), today_date);
    EXPECT_EQ(config.get(cfg::lastSunDate), SunDate);
    EXPECT_EQ(config.get(cfg::lastDownloadFile), "HOUSE   ");
    EXPECT_EQ(config.ch(cfg::lastBatchMode), 'N');
    EXPECT_EQ(serialport.isOpen, 0);
    EXPECT_TRUE(h.scriptDone());
}

// The base goes out alone, and the earlier count of 9 is replaced by 0.
TEST_F(DownloadFlow, EmptyTableSendsTheBaseOnly) {
    config.set(cfg::lastEventCount, std::uint8_t(9));
    h.key('Y');
    download();
    EXPECT_EQ(sim.log(), std::vector<std::string>{"#1 SETBASE house=C"});
    EXPECT_EQ(config.get(cfg::lastEventCount), 0);
    EXPECT_EQ(events_changed, 0);
}

// Neither 'n' nor Esc opens the port, and events_changed keeps its 1.
TEST_F(DownloadFlow, OnlyYesProceeds) {
    for (KeyCode answer : {KeyCode('n'), keyEsc}) {
        h.key(answer);
        download();
    }
    EXPECT_TRUE(sim.log().empty());
    EXPECT_EQ(line.opens, 0);
    EXPECT_EQ(events_changed, 1);
}

// There are two screens: the question, and the warning that the Enter closes. Slots 0..127 are
// filled, rows 129 and 130 are dropped, and the record says 128.
TEST_F(DownloadFlow, MoreThan128EventsFillTheMemoryAndWarn) {
    std::vector<EventRecord> rows(130, eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y"));
    setevents(rows);
    h.keys({'y', keyEnter});  // the question, then the warning
    download();
    const std::vector<std::string> sent = putevents();
    ASSERT_EQ(sent.size(), 128u);
    EXPECT_NE(sent.back().find("slot=127 "), std::string::npos);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_NE(screens[1].find("Warning...Too Many Events"), std::string::npos);
    EXPECT_EQ(config.get(cfg::lastEventCount), 128);
    EXPECT_EQ(events_changed, 0);
    EXPECT_TRUE(h.scriptDone());
}

// Another program (a second copy, a monitor) holding the port is no fault of the cable
// or the interface: the full-screen commands say what the batch commands say.
TEST_F(DownloadFlow, APortHeldByAnotherProgramIsSaidToBeInUse) {
    struct Case {
        const char* name;
        int error;
        std::string_view message;
    };
    // EBUSY must give the PortInUse text and never "Transfer Error"; ENOENT gives the reverse.
    // Upload, which asks no question, shows a single screen with PortInUse or UploadError.
    const Case cases[] = {
        {"held", EBUSY, PortInUse},
        {"missing", ENOENT, "Transfer Error..."},
    };
    for (const Case& c : cases) {
        const int error = c.error;
        // The opener returns no device and reports the case's error number through e.
        platform::use_serial_opener([error](const std::string&, const platform::SerialSettings&,
                                            int& e) -> std::unique_ptr<platform::SerialDevice> {
            e = error;
            return nullptr;
        });
        // Cleared for each case, so screens[0] is the question and screens[1] is the message.
        screens.clear();
        setevents({eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y")});
        h.keys({'y', keyEnter});
        download();
        EXPECT_TRUE(h.scriptDone()) << c.name;
        ASSERT_EQ(screens.size(), 2u) << c.name;
        EXPECT_NE(screens[1].find(c.message), std::string::npos) << c.name << screens[1];
        EXPECT_EQ(screens[1].find(c.error == EBUSY ? "Transfer Error" : PortInUse), std::string::npos) << c.name;

        screens.clear();
        h.keys({keyEnter});
        upload();
        EXPECT_TRUE(h.scriptDone()) << c.name;
        ASSERT_EQ(screens.size(), 1u) << c.name;
        EXPECT_NE(screens[0].find(c.error == EBUSY ? PortInUse : UploadError), std::string::npos) << c.name;
    }
}

// fieldsWritten says whether the failure still writes the last-download fields; recorded is the
// count expected in them when it does.
struct DownloadFailure {
    const char* name;
    bool refuseOpen;
    cp290sim::Faults faults;
    bool fieldsWritten;
    int recorded;  // events the interface acknowledged
};
// Gives gtest the case name for its messages.
void PrintTo(const DownloadFailure& c, std::ostream* os) { *os << c.name; }

class DownloadFailures : public DownloadFlow, public ::testing::WithParamInterface<DownloadFailure> {};

// 77 and a blank mark go in first, so a failure that writes nothing leaves them in place. A
// refused open writes nothing, while the silent interface and the unacknowledged first event write
// a count of 0 with the failed mark. events_changed stays 1 in every case.
TEST_P(DownloadFailures, ShowTransferErrorAndKeepEventsChanged) {
    const DownloadFailure& c = GetParam();
    // A new Device built with the case's faults replaces the fixture's simulator.
    sim = cp290sim::Device({.faults = c.faults});
    line.sim = &sim;
    line.refuseOpen = c.refuseOpen;
    config.set(cfg::lastEventCount, std::uint8_t(77));
    config.set(lastDownloadFailed, std::uint8_t(' '));
    setevents({eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y"),
               eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y")});
    h.keys({'y', keyEnter});
    const std::int64_t t0 = h.clock.monotonic_ms();
    download();
    EXPECT_EQ(screens.size(), 2u);
    EXPECT_TRUE(anyscreen("Transfer Error..."));
    EXPECT_EQ(events_changed, 1);
    EXPECT_EQ(config.get(cfg::lastEventCount), c.fieldsWritten ? c.recorded : 77);
    // Written as a failure, never as a download that went well.
    EXPECT_EQ(config.get(lastDownloadFailed), c.fieldsWritten ? DownloadFailedMark : ' ');
    // One command fails, and nothing after it is tried: a single status wait.
    EXPECT_LE(h.clock.monotonic_ms() - t0, 11000);
    EXPECT_EQ(serialport.isOpen, 0);
    EXPECT_TRUE(h.scriptDone());
    line.refuseOpen = false;
}

// The third case's faults apply to one command number only; as its name says, the first event is
// left unacknowledged.
INSTANTIATE_TEST_SUITE_P(
    DownloadFlow, DownloadFailures,
    ::testing::Values(DownloadFailure{"port cannot be opened", true, {}, false, 0},
                      DownloadFailure{"silent interface", false, {.silent = true}, true, 0},
                      DownloadFailure{
                          "first event unacknowledged", false, {.cutAfter = 0, .onlyCommand = 3, .times = 0}, true, 0}),
    testsupport::CaseName{});

TEST_F(DownloadFlow, AFailureInsideAGroupStopsTheDownload) {
    // Group K has members in houses A, C and E: three slots from one row.
    setunits({unitrow('A', " 2", "K"), unitrow('C', " 1", "K"), unitrow('E', " 5", "K")});
    setevents({eventrow("SMTWRFS", "07", "30", "PM", "ON ", '*', " K"),
               eventrow("SMTWRFS", "08", "30", "PM", "OFF", 'B', "Y")});
    // The acknowledgement of the second slot (house C) comes with noise before it.
    line.inject = {0x5A};
    line.injectOn = "PUTEVENT";
    // injectSkip 1 passes over the first PUTEVENT, so the noise lands at the second.
    line.injectSkip = 1;
    h.keys({'y', keyEnter});
    download();
    const std::vector<std::string> sent = putevents();
    ASSERT_EQ(sent.size(), 2u);  // house E and the next row are never tried
    EXPECT_NE(sent[1].find("house=C"), std::string::npos);
    EXPECT_TRUE(anyscreen("Transfer Error..."));
    EXPECT_EQ(events_changed, 1);
    // The one slot acknowledged before the failure, house A, is recorded, together with the failed
    // mark.
    EXPECT_EQ(config.get(cfg::lastEventCount), 1);
    EXPECT_EQ(config.get(lastDownloadFailed), DownloadFailedMark);
    EXPECT_EQ(serialport.isOpen, 0);
    EXPECT_TRUE(h.scriptDone());
}

// A fired event's report comes where the first event's acknowledgement belongs, and the
// acknowledgement itself never does: the event was not stored, whether the failure
// shows at the next event or at the end of the exchange.
struct UnacknowledgedCase {
    const char* name;
    std::size_t rows;
};
void PrintTo(const UnacknowledgedCase& c, std::ostream* os) { *os << c.name; }

class UnacknowledgedEvents : public DownloadFlow, public ::testing::WithParamInterface<UnacknowledgedCase> {};

TEST_P(UnacknowledgedEvents, AnEventWhoseAcknowledgementNeverCameIsNotCountedAsStored) {
    const std::size_t rows = GetParam().rows;
    // Every event's answer stops short of its status byte.
    sim = cp290sim::Device({.faults = {.cutAfter = 6, .onlyCommand = 3}});
    line.sim = &sim;
    // With one row the failure shows at the end; with two, it shows while the next event is sent.
    setevents(std::vector<EventRecord>(rows, eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y")));
    line.inject = testline::firedreport(0x63, 0x00, 0x40, 0x20);
    line.injectOn = "answer cut";  // the log line of the first event's cut answer
    line.injectTimes = 1;
    h.keys({'y', keyEnter});
    download();
    ASSERT_EQ(putevents().size(), rows) << rows;  // every event was sent
    EXPECT_TRUE(anyscreen("Transfer Error...")) << rows;
    // Every event went out, yet the count is 0 because none had its acknowledgement.
    EXPECT_EQ(config.get(cfg::lastEventCount), 0) << rows;
    EXPECT_EQ(config.get(lastDownloadFailed), DownloadFailedMark) << rows;
    EXPECT_EQ(serialport.isOpen, 0) << rows;
}

INSTANTIATE_TEST_SUITE_P(DownloadFlow, UnacknowledgedEvents,
                         ::testing::Values(UnacknowledgedCase{"failure shows at the end", 1},
                                           UnacknowledgedCase{"failure shows at the next event", 2}),
                         testsupport::CaseName{});

// What the download says it stored is what the memory holds: the events beyond the
// 128th are counted but never stored.
struct RowCountCase {
    const char* name;
    int rows;
};
void PrintTo(const RowCountCase& c, std::ostream* os) { *os << c.name; }

class StoredEvents : public DownloadFlow, public ::testing::WithParamInterface<RowCountCase> {};

TEST_P(StoredEvents, TheEventsStoredAreAtMost128) {
    const int rows = GetParam().rows;
    setevents(std::vector<EventRecord>(std::size_t(rows), eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y")));
    // Called with no hooks and no question. counted follows the rows, while stored stops at 128,
    // for 128, 129 and 130 rows alike.
    const DownloadResult r = downloadevents({});
    EXPECT_EQ(r.counted, rows);
    EXPECT_EQ(r.stored, 128) << rows;
    EXPECT_EQ(putevents().size(), 128u) << rows;
}

INSTANTIATE_TEST_SUITE_P(DownloadFlow, StoredEvents,
                         ::testing::Values(RowCountCase{"exactly 128 rows", 128}, RowCountCase{"129 rows", 129},
                                           RowCountCase{"130 rows", 130}),
                         testsupport::CaseName{});

struct WarningCase {
    const char* name;
    int rows;
    bool warned;
};
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class TooManyEventsWarning : public DownloadFlow, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(TooManyEventsWarning, TheWarningComesOnlyBeyond128Events) {
    const WarningCase& c = GetParam();
    setevents(std::vector<EventRecord>(std::size_t(c.rows), eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y")));
    h.key('y');
    // The Enter is queued only when the warning is due. At exactly 128 rows a queued Enter would
    // be left over and scriptDone would fail.
    if (c.warned) h.key(keyEnter);
    download();
    EXPECT_EQ(putevents().size(), 128u) << c.rows;
    EXPECT_EQ(anyscreen("Warning...Too Many Events"), c.warned) << c.rows;
    EXPECT_EQ(config.get(cfg::lastEventCount), 128) << c.rows;
    EXPECT_EQ(config.get(lastDownloadFailed), ' ') << c.rows;
    EXPECT_EQ(events_changed, 0) << c.rows;
    EXPECT_TRUE(h.scriptDone()) << c.rows;
}

INSTANTIATE_TEST_SUITE_P(DownloadFlow, TooManyEventsWarning,
                         ::testing::Values(WarningCase{"exactly 128 rows", 128, false},
                                           WarningCase{"129 rows", 129, true}),
                         testsupport::CaseName{});

struct ProgressCase {
    const char* name;
    int rows;
    std::vector<int> percents;
};
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class DownloadProgress : public DownloadFlow, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(DownloadProgress, ProgressIsThePerCentOfRowsDone) {
    const ProgressCase& c = GetParam();
    // A frozen row counts as a row done, though it sends nothing.
    std::vector<EventRecord> rows(std::size_t(c.rows), eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y"));
    // The guard keeps the zero-row and one-row cases from indexing past the table.
    if (c.rows > 1) rows[1][eventf::freeze.offset] = 'Y';
    setevents(rows);
    std::vector<int> seen;
    int basesent = 0;
    DownloadHooks hooks;
    // basesent must fire exactly once, before any progress value.
    hooks.basesent = [&] {
        EXPECT_TRUE(seen.empty());
        ++basesent;
    };
    hooks.progress = [&](int p) { seen.push_back(p); };
    downloadevents(hooks);
    EXPECT_EQ(linkstatus, 1) << c.rows;
    EXPECT_EQ(basesent, 1) << c.rows;
    // The per cent is rows done × 100 / rows, truncated. With 7 rows, 2 × 100 / 7 = 28.57 shows as
    // 28, and the frozen second row still counts as done. No rows gives no progress at all.
    EXPECT_EQ(seen, c.percents) << c.rows;
}

INSTANTIATE_TEST_SUITE_P(DownloadFlow, DownloadProgress,
                         ::testing::Values(ProgressCase{"no rows", 0, {}}, ProgressCase{"one row", 1, {100}},
                                           ProgressCase{"three rows", 3, {33, 66, 100}},
                                           ProgressCase{"seven rows", 7, {14, 28, 42, 57, 71, 85, 100}}),
                         testsupport::CaseName{});

TEST_F(DownloadFlow, PastMidnightAOneShotRowGoesByTheNewDay) {
    // Set yesterday (12/10) for today, and for 12/11: only the 12/11 row is sent at 01:00.
    setevents({eventrow("12/10  ", "08", "00", "AM", "ON ", 'D', "Y"),
               eventrow("12/11  ", "09", "00", "AM", "ON ", 'D', " Y")});
    // Thirteen hours on it is 01:00 on 12/11. The row for 12/10 is stale and named in the box,
    // while the row for 12/11 is today's and goes out as mode 4. today_text is refreshed to the
    // new day.
    h.clock.advance_ms(13LL * 3600 * 1000);
    h.keys({'y', keyEnter});  // the box names the stale row
    download();
    EXPECT_TRUE(anyscreen("Not sent (1):"));
    EXPECT_EQ(putevents(),
              std::vector<std::string>{"PUTEVENT slot=0 mode=4 days=------- time=09:00 ON house=D units=2 level=0"});
    EXPECT_EQ(std::string(today_text.begin(), today_text.begin() + 5), "12/11");
    EXPECT_EQ(config.get(cfg::lastEventCount), 1);
}

// The cron recipe: rows set one evening, the programme downloaded again the next
// morning. The Tomorrow row is that morning's one-shot and must be in the interface.
TEST_F(DownloadFlow, AMorningReDownloadKeepsYesterdaysTomorrowRow) {
    EventRecord today = eventrow("", "08", "00", "PM", "ON ", 'D', "Y");
    // set_oneshot stamps the row with today_date, as today's with false and as tomorrow's with
    // true.
    set_oneshot(today, today_date, false);
    EventRecord tomorrow = eventrow("", "07", "00", "AM", "OFF", 'D', " Y");
    set_oneshot(tomorrow, today_date, true);
    setevents({today, tomorrow, eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y")});
    h.key('y');
    download();
    EXPECT_EQ(putevents(),
              (std::vector<std::string>{"PUTEVENT slot=0 mode=4 days=------- time=20:00 ON house=D units=1 level=0",
                                        "PUTEVENT slot=1 mode=2 days=------- time=07:00 OFF house=D units=2 level=0",
                                        "PUTEVENT slot=2 mode=8 days=SMTWRFS time=19:30 ON house=B units=1 level=0"}));

    // 16.5 hours after 12:00 is 04:30 on 12/11. With the interface emptied, the Tomorrow row now
    // goes out as today's, mode 4 in slot 0. Yesterday's Today row is named as stale and left out.
    h.clock.advance_ms(16LL * 3600 * 1000 + 30 * 60 * 1000);  // 04:30 the next day
    sim.erase_events();
    // These are the PUTEVENT lines of the first download, so only the second download's lines are
    // compared.
    const std::size_t before = putevents().size();
    h.keys({'y', keyEnter});  // the box names yesterday's Today row, now stale
    download();
    EXPECT_EQ(std::string(today_text.begin(), today_text.begin() + 5), "12/11");
    const std::vector<std::string> all = putevents();
    EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end()),
              (std::vector<std::string>{"PUTEVENT slot=0 mode=4 days=------- time=07:00 OFF house=D units=2 level=0",
                                        "PUTEVENT slot=1 mode=8 days=SMTWRFS time=19:30 ON house=B units=1 level=0"}));
    EXPECT_EQ(config.get(cfg::lastEventCount), 2);
    EXPECT_EQ(events_changed, 0);

    // Read back that morning, the row is today's with today's stamp: the same day.
    clear_tables();
    upload();
    ASSERT_EQ(event_cursor.count, 2);
    EXPECT_EQ(std::string(field(event_table[0], eventf::days)), "12/11  ");
    EXPECT_EQ(resolve_oneshot(event_table[0], today_date), OneShot::today);
}

struct FiredReportCase {
    const char* name;
    const char* on;  // the command whose acknowledgements the report comes before
};
void PrintTo(const FiredReportCase& c, std::ostream* os) { *os << c.name; }

class FiredReports : public DownloadFlow, public ::testing::WithParamInterface<FiredReportCase> {};

TEST_P(FiredReports, AReportOfAFiredEventIsPassedOver) {
    const char* on = GetParam().on;
    // Before every acknowledgement the interface reports an event of its own.
    setevents({eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y"),
               eventrow("SMTWRFS", "08", "30", "PM", "OFF", 'B', "Y")});
    // injectTimes -1 puts the report before every acknowledgement of the given command, not just
    // the first.
    line.inject = testline::firedreport(0x63, 0x00, 0x40, 0x20);
    line.injectOn = on;
    line.injectTimes = -1;
    h.key('y');
    download();
    EXPECT_EQ(putevents().size(), 2u) << on;
    EXPECT_EQ(events_changed, 0) << on;
    EXPECT_EQ(config.get(lastDownloadFailed), ' ') << on;
    EXPECT_EQ(screens.size(), 1u) << on;  // the question, and no error after it
}

INSTANTIATE_TEST_SUITE_P(DownloadFlow, FiredReports,
                         ::testing::Values(FiredReportCase{"before the base acknowledgement", "SETBASE"},
                                           FiredReportCase{"before each event acknowledgement", "PUTEVENT"}),
                         testsupport::CaseName{});

TEST_F(DownloadFlow, PastMidnightRecordsTheDayOfTheDownload) {
    const CalendarDate started = today_date;
    // The record takes the date of the download, today(), and not the date the program started
    // with.
    h.clock.advance_ms(13LL * 3600 * 1000);  // 01:00 the next morning
    h.key('y');
    download();
    ASSERT_EQ(events_changed, 0);
    EXPECT_NE(today_date, started);
    EXPECT_EQ(today_date, today());
    EXPECT_EQ(config.get(cfg::lastDownloadDate), today());
    EXPECT_EQ(config.get(cfg::lastSunDate), SunDate);
}

TEST_F(DownloadFlow, TestAndNonTransferModes) {
    setevents({eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y")});
    config.set(cfg::lastEventCount, std::uint8_t(77));

    // Mode 1 does nothing after the question: events_changed stays 1 and no further screen is
    // shown.
    transfer_mode = 1;
    h.key('y');
    download();
    EXPECT_EQ(events_changed, 1);
    EXPECT_EQ(screens.size(), 1u);

    transfer_mode = -1;
    h.key('y');
    const std::int64_t t0 = h.clock.monotonic_ms();
    // Mode -1 pauses for about a second and clears events_changed. It writes no record, so the
    // count stays 77, and it never opens the line.
    download();
    EXPECT_GE(h.clock.monotonic_ms() - t0, 1000);
    EXPECT_LT(h.clock.monotonic_ms() - t0, 1100);
    EXPECT_EQ(events_changed, 0);
    EXPECT_EQ(config.get(cfg::lastEventCount), 77);  // nothing recorded
    EXPECT_EQ(line.opens, 0);
    EXPECT_TRUE(h.scriptDone());
}

TEST_F(DownloadFlow, RoundTripGivesTheClockFormRows) {
    setunits({unitrow('A', " 2", "K"), unitrow('C', " 1", "K"), unitrow('C', "16", "K")});
    // The frozen row and the stale 12/09 row are not sent, and the group K row splits in two, so
    // five slots are stored. The upload returns the split rows as one row per house, the sun row
    // as a clock time, and 67% as 66%, the per cent of its code.
    setevents({eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "  Y"),
               eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "Y", "Normal", 'Y'),
               eventrow(" MTWRF ", "-0", "15", "SS", "67%", 'E', "Y      Y"),
               eventrow("SMTWRFS", "10", "05", "PM", "OFF", '*', " K", "Random"),
               eventrow("12/10++", "12", "00", "AM", "100", 'P', "               Y"),
               eventrow("12/09  ", "08", "00", "AM", "ON ", 'D', "Y")});
    h.keys({'y', keyEnter});  // the box names the frozen and the stale row
    download();
    ASSERT_EQ(events_changed, 0);

    // The sunset the download used, as a clock time.
    const int sunset = SunTimes[4].hour * 60 + SunTimes[4].minute - 15;
    const int sh = sunset / 60;
    char sunhour[8], sunminute[8];
    std::snprintf(sunhour, sizeof sunhour, "%02d", sh == 0 ? 12 : sh > 12 ? sh - 12 : sh);
    std::snprintf(sunminute, sizeof sunminute, "%02d", sunset % 60);

    clear_tables();
    upload();
    const std::vector<EventRecord> want = {
        eventrow("SMTWRFS", "07", "30", "PM", "ON ", 'B', "  Y"),
        eventrow(" MTWRF ", sunhour, sunminute, sh > 11 ? "PM" : "AM", "66%", 'E', "Y      Y"),
        eventrow("SMTWRFS", "10", "05", "PM", "OFF", 'A', " Y", "Random"),
        eventrow("SMTWRFS", "10", "05", "PM", "OFF", 'C', "Y              Y", "Random"),
        eventrow("12/10++", "12", "00", "AM", "100", 'P', "               Y"),
    };
    ASSERT_EQ(event_cursor.count, std::int16_t(want.size()));
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(std::string(event_table[i].begin(), event_table[i].end()),
                  std::string(want[i].begin(), want[i].end()))
            << "row " << i;
    EXPECT_EQ(config.get(cfg::lastEventCount), 5);

    // Downloading what was uploaded sends the same bytes again: every level, 66% too.
    const auto first = sim.slots();
    sim.erase_events();
    h.key('y');
    download();
    ASSERT_EQ(events_changed, 0);
    for (std::size_t slot = 0; slot < 128; ++slot) EXPECT_EQ(sim.slots()[slot], first[slot]) << "slot " << slot;
}

}  // namespace
