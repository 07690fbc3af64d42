// The location screen, headless: the fields as filled from the settings, their
// validation, what F2 stores and recomputes, Esc dropping what was typed, and the two
// buttons under the mouse.
#include "calendar/location.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "core/startup.h"
#include "support/timezone.h"
#include "tui/input.h"

namespace {
using namespace coretest;

// The window's interior starts at screen column 13, row 4.
constexpr int left = 12, top = 3;

class LocationScreen : public RecordingPaneTest {
  protected:
    void SetUp() override {
        RecordingPaneTest::SetUp();
        today_date = suntimes(config.location());
    }
    void run() {
        locationsetup();
        EXPECT_TRUE(h.scriptDone());
        EXPECT_EQ(lastkey, 0);
    }
};

TEST_F(LocationScreen, DefaultsAndTheSunTimesOfTheSunReport) {
    h.key(keyEsc);
    run();
    ASSERT_EQ(screens.size(), 1u);
    const std::string& s = screens[0];
    for (std::string_view line :
         {"Latitude..............:  35 Deg  0 Mins  N (N/S)", "Longitude.............:  85 Deg  0 Mins  W (E/W)",
          "Standard Time Variance from GMT:  -6 Hrs  0 Mins", "Sunrise/Dawn Adjustment (+/-)..:   0 Minutes",
          "Sunset/Dusk  Adjustment (+/-)..:   0 Minutes", "Advance Sun Calculations by....:   0 Days",
          "Sun Events for 12/10/26 (Standard Time)", "Sun Rise: 06:37 AM", "Sun Set: 04:29 PM",
          "Set Location Specific Data"})
        EXPECT_NE(s.find(line), std::string::npos) << line << "\n" << s;
    // Every time shown is the one --sun prints for the event.
    const std::string report = sun_report();
    struct Shown {
        int x, y, event;
    };
    for (const Shown& f : {Shown{17, 11, 0},
                           {44, 11, 4},
                           {17, 12, 1},
                           {44, 12, 5},
                           Shown{17, 13, 2},
                           {44, 13, 6},
                           {17, 14, 3},
                           {44, 14, 7}}) {
        const std::string onScreen = screenRows[0][std::size_t(top + f.y - 1)].substr(std::size_t(left + f.x - 1), 8);
        const std::string name(SunEventNames[std::size_t(f.event)]);
        const std::size_t line = report.find(" " + name + " ");
        ASSERT_NE(line, std::string::npos) << name;
        EXPECT_EQ(report.substr(report.find('\n', line) - 8, 8), onScreen) << name;
    }
    // The window is gone again.
    EXPECT_EQ(h.row(top + 3).find("Latitude"), std::string::npos);
}

TEST_F(LocationScreen, FieldRules) {
    struct Case {
        int field;
        std::string_view text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {0, "90", true},  {0, "91", false},  {0, " 0", true},   {0, "-1", false}, {1, "59", true},   {1, "60", false},
        {4, "60", false}, {7, "60", false},  {2, "N", true},    {2, "S", true},   {2, "E", false},   {2, " ", false},
        {5, "E", true},   {5, "W", true},    {5, "N", false},   {3, "180", true}, {3, "181", false}, {6, "-13", true},
        {6, " 13", true}, {6, "-14", false}, {6, " 14", false}, {8, "-99", true}, {9, "999", true},  {10, " -5", true},
    };
    for (const Case& c : cases) EXPECT_EQ(location_text_valid(c.field, c.text), c.valid) << c.field << " " << c.text;
}

TEST_F(LocationScreen, TextsAndSettingsBothWays) {
    struct Case {
        LocationData settings;
        std::array<std::string_view, LocationFieldCount> texts;
    };
    const std::vector<Case> cases = {
        {{2100, 5100, -360, 0, 0, 0, 'N'}, {"35", " 0", "N", " 85", " 0", "W", " -6", " 0", "  0", "  0", "  0"}},
        {{-(33 * 60 + 52), -(151 * 60 + 12), 600, -15, 20, -1, 'Y'},
         {"33", "52", "S", "151", "12", "E", " 10", " 0", "-15", " 20", " -1"}},
        {{5459, 0, -330, 0, 0, 0, 'N'}, {"90", "59", "N", "  0", " 0", "W", " -5", "30", "  0", "  0", "  0"}},
    };
    for (const Case& c : cases) {
        const LocationTexts t = location_texts(c.settings);
        LocationTexts want;
        for (std::size_t i = 0; i < want.size(); ++i) want[i] = std::string(c.texts[i]);
        EXPECT_EQ(t, want);
        EXPECT_EQ(location_from_texts(t, LocationData{0, 0, 0, 0, 0, 0, c.settings.dstFlag}), c.settings);
    }
    // The sign lives in the hours: minus half an hour typed as -0 and 30 is +30.
    LocationTexts t = location_texts(LocationData{});
    t[6] = " -0";
    t[7] = "30";
    EXPECT_EQ(location_from_texts(t, LocationData{}).gmtOffset, 30);
}

TEST_F(LocationScreen, TypedValuesAreCheckedAndStoredAtF2) {
    // Latitude 91 is refused and retyped as 90; minutes 60 refused, 59 kept; a small n
    // becomes N; GMT -5 hours 30 minutes. A field typed full moves on by itself.
    h.key(keyCtrlY);
    h.text("91");  // refused: still in the degrees
    h.key(keyCtrlY);
    h.text("90");  // on to the minutes
    h.text("60");  // refused
    h.key(keyCtrlY);
    h.text("59");                 // on to the hemisphere
    h.text("x");                  // refused
    h.text("n");                  // N, on to the longitude
    h.keys({keyDown, keyCtrlY});  // GMT hours
    h.text("-5");
    h.keys({keyTab, keyCtrlY});
    h.text("30");
    h.keys({keyF2, keyEsc});
    run();
    const LocationData l = config.location();
    EXPECT_EQ(l.latitude, 90 * 60 + 59);
    EXPECT_EQ(l.longitude, 5100);
    EXPECT_EQ(l.gmtOffset, -330);
    // Shown again as -5 and 30.
    screens.clear();
    h.key(keyEsc);
    run();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find("Latitude..............:  90 Deg 59 Mins  N"), std::string::npos) << screens[0];
    EXPECT_NE(screens[0].find("Standard Time Variance from GMT:  -5 Hrs 30 Mins"), std::string::npos);
    // At the pole in December the sun never rises: the times are blank.
    EXPECT_NE(screens[0].find("Sun Rise:" + std::string(19, ' ') + "Sun Set:"), std::string::npos);
}

TEST_F(LocationScreen, AdvanceDayRecomputesAtOnceAndEscDropsWhatWasTyped) {
    // Advance days to 1, F2: the heading shows tomorrow and every time is computed anew.
    h.keys({keyDown, keyDown, keyDown, keyDown, keyDown, keyCtrlY});
    h.text("1");
    h.keys({keyF2, keyF4});
    // Then a latitude typed without F2 is dropped with Esc.
    h.key(keyCtrlY);
    h.text("10");
    h.key(keyEsc);
    run();
    ASSERT_GE(screens.size(), 2u);
    const std::string& after = screens[screens.size() - 4];  // the screen the F4 was read on
    EXPECT_NE(after.find("Sun Events for 12/11/26"), std::string::npos) << after;
    EXPECT_EQ(config.location().advanceDays, 1);
    EXPECT_EQ(config.location().latitude, 2100);
    EXPECT_EQ(SunDate, (CalendarDate{20, 26, 12, 11}));
    const auto tomorrow = sunevents(SunDate, 2100, 5100, -360);
    const auto today = sunevents(CalendarDate{20, 26, 12, 10}, 2100, 5100, -360);
    for (int i = 0; i < SunEventCount; ++i) {
        EXPECT_NE(tomorrow[std::size_t(i)], today[std::size_t(i)]) << i;
        EXPECT_NE(after.find(std::string(suneventtext(i))), std::string::npos) << i;
    }
}

// The heading says the time kind the zone has on the sun-calculation day, whatever
// Time Set stored: 94 days after 12/10/26 is 03/14/27, Chicago's first day of summer time.
TEST_F(LocationScreen, TheTimeKindFollowsTheZoneOnTheSunDate) {
    ScopedTimeZone zone("America/Chicago");
    config.set(cfg::daylightSaving, 'N');
    for (const char* days : {"93", "94"}) {
        h.keys({keyDown, keyDown, keyDown, keyDown, keyDown, keyCtrlY});
        h.text(days);
        h.key(keyF2);
    }
    h.key(keyEsc);
    run();
    auto seen = [&](std::string_view text) {
        for (const std::string& s : screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(seen("Sun Events for 03/13/27 (Standard Time)")) << screens.back();
    EXPECT_TRUE(seen("Sun Events for 03/14/27 (Daylight Time)")) << screens.back();
    EXPECT_EQ(char(config.get(cfg::daylightSaving)), 'N');
}

TEST_F(LocationScreen, ButtonsUnderTheMouse) {
    // The two buttons share the 54 columns evenly: " Update: F2 " from interior column
    // 8, " Exit: Esc " from 35, on row 16.
    h.key(keyCtrlY);
    h.text("40");
    h.click(left + 10, top + 16);  // Update: F2
    h.key(keyCtrlY);
    h.text("50");
    h.click(left + 37, top + 16);  // Exit: Esc
    run();
    EXPECT_EQ(config.location().latitude, 40 * 60) << screens.back();
    ASSERT_FALSE(screens.empty());
    EXPECT_NE(screens.back().find(" Update: F2 "), std::string::npos);
}

TEST_F(LocationScreen, AClickDoesNotLeaveARefusedField) {
    h.key(keyCtrlY);
    h.text("91");
    h.click(left + 28, top + 4);  // the longitude degrees
    h.key(keyCtrlY);
    h.text("45");  // still typed into the latitude
    h.keys({keyF2, keyEsc});
    run();
    EXPECT_EQ(config.location().latitude, 45 * 60);
    EXPECT_EQ(config.location().longitude, 5100);
}

}  // namespace
