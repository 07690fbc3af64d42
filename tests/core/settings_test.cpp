// Printer Setup, Event Display and Show Setup: the prompt chains with their refusals
// and Esc, the width rule, and the summary's boxes and values.
#include "core/settings.h"

#include <string>
#include <vector>

#include "core/eventtext.h"
#include "core/mainscreen.h"
#include "core_fixture.h"
#include "support/timezone.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/window.h"

namespace {
using namespace coretest;

// screens holds the recorded screens, and screenRows holds each screen split into rows.
class Settings : public RecordingPaneTest {
  protected:
    // Replaces a prompt's value and confirms it.
    void answer(std::string_view text) {
        h.key(keyCtrlY);
        h.text(text);
        h.key(keyEnter);
    }
    int count(std::string_view text) const {
        int n = 0;
        // This counts screens that contain the text, not how many times it occurs.
        for (const std::string& s : screens) n += s.find(text) != std::string::npos;
        return n;
    }
    std::string lastWith(std::string_view text) const {
        // The newest screen containing the text is returned, or an empty string when none does.
        for (auto it = screens.rbegin(); it != screens.rend(); ++it)
            if (it->find(text) != std::string::npos) return *it;
        return {};
    }
};

TEST_F(Settings, PrinterSetupChain) {
    // Lines per page 5 and 200 are asked again, 199 is taken; the name is upper case.
    answer("report.txt");
    // The keys are queued before printer_setup runs, and scriptDone checks that every key was
    // used. 5 and 200 are refused and asked again, so 199 is the first value stored.
    answer("5");
    answer("200");
    answer("199");
    answer("^27E");
    printer_setup();
    EXPECT_TRUE(h.scriptDone());
    // The port is stored in upper case and padded to 12 bytes, and the setup string is padded to
    // 25 bytes (4 + 21).
    EXPECT_EQ(config.get(cfg::printerPort), "REPORT.TXT  ");
    EXPECT_EQ(config.get(cfg::linesPerPage), 199);
    EXPECT_EQ(config.get(cfg::setupString), "^27E" + std::string(21, ' '));
    EXPECT_EQ(caseMode, 0);
    EXPECT_GE(count(LinesPrompt), 3 * 4);  // three boxes, four keys each

    // An empty answer is 0 (continuous); Esc at the setup string keeps what came before.
    screens.clear();
    // Enter keeps the stored port, and the empty answer stores 0 for lines per page.
    h.key(keyEnter);
    answer("");
    h.key(keyEsc);
    printer_setup();
    EXPECT_TRUE(h.scriptDone());
    EXPECT_EQ(config.get(cfg::printerPort), "REPORT.TXT  ");
    EXPECT_EQ(config.get(cfg::linesPerPage), 0);
    EXPECT_EQ(config.get(cfg::setupString), "^27E" + std::string(21, ' '));

    // 0 is shown as blanks; Esc at the first box changes nothing.
    screens.clear();
    h.key(keyEnter);
    h.key(keyEsc);
    config.set(cfg::setupString, "");
    printer_setup();
    // A lines value of 0 is drawn as four blanks before the box's frame.
    EXPECT_NE(lastWith(LinesPrompt).find(std::string(LinesPrompt) + "    ║"), std::string::npos)
        << lastWith(LinesPrompt);
    screens.clear();
    // Esc at the first prompt returns before the lines prompt is ever shown.
    h.keys({keyCtrlY, 'x', keyEsc});
    printer_setup();
    EXPECT_EQ(config.get(cfg::printerPort), "REPORT.TXT  ");
    EXPECT_EQ(count(LinesPrompt), 0);
}

TEST_F(Settings, EventDisplayWidths) {
    struct Case {
        int d, c, description, location;
    };
    const std::vector<Case> cases = {
        {4, 23, 18, 17}, {0, 10, 9, 25}, {20, 20, 20, 25}, {23, 4, 17, 18}, {1, 35, 25, 5}, {0, 0, 25, 25},
    };
    // Each case gives the two columns and the expected widths. For 4 and 23 the description gets
    // 18 and the location 17, and 0 for both leaves each at 25. redraw is cleared first so that
    // each case shows it being set.
    for (const Case& c : cases) {
        config.set(cfg::eventDescriptionColumn, std::uint8_t(c.d));
        config.set(cfg::eventLocationColumn, std::uint8_t(c.c));
        redraw = 0;
        event_display_setup(false);
        EXPECT_EQ(event_description_width, c.description) << c.d << "," << c.c;
        EXPECT_EQ(event_location_width, c.location) << c.d << "," << c.c;
        EXPECT_EQ(redraw, 1);
    }
}

TEST_F(Settings, EventDisplayAsksAndTheUnitsTextFollowsAtOnce) {
    set_units({unit_row('A', " 3", "Kitchen")});
    set_field(unit_table[0], unitf::description, "Coffee maker");
    set_events({event_row('A', "  Y")});
    // The link lets overlay_unit_text find unit row 0's description and location.
    relink_events();

    // 36 is asked again; 10 and 30 are taken.
    answer("36");
    answer("10");
    answer("30");
    event_display_setup(true);
    EXPECT_TRUE(h.scriptDone());
    EXPECT_EQ(count(DescriptionColumnPrompt), 2 * 4);
    EXPECT_EQ(config.get(cfg::eventDescriptionColumn), 10);
    EXPECT_EQ(config.get(cfg::eventLocationColumn), 30);
    EXPECT_EQ(redraw, 1);
    // Event 0's units are formatted for house A and unit 0's text is laid over them. The result is
    // " 3", then "Coffee maker" from column 10 and "Kitchen" from column 30, the two answers
    // taken.
    format_units('A', event_table[0].data() + eventf::units.offset);
    overlay_unit_text(0);
    EXPECT_EQ(std::string(units_text_buffer.data(), unitsTextWidth), " 3       Coffee maker        Kitchen   ");

    // Esc at the second prompt stores neither; a column 0 shows as two blanks.
    screens.clear();
    config.set(cfg::eventDescriptionColumn, 0);
    answer("12");
    h.key(keyEsc);
    event_display_setup(true);
    EXPECT_EQ(config.get(cfg::eventDescriptionColumn), 0);
    EXPECT_EQ(config.get(cfg::eventLocationColumn), 30);
    EXPECT_NE(screens.front().find(std::string(DescriptionColumnPrompt) + "   ║"), std::string::npos)
        << screens.front();
}

TEST_F(Settings, ShowSetupSummary) {
    // Mode 1 shows its text after a leading blank, so all three texts are 18 bytes long.
    const std::vector<std::pair<int, std::string>> modes = {
        {0, "Full Transfer Mode"}, {1, " Non-Transfer Mode"}, {-1, "Test Transfer Mode"}};
    for (const auto& [mode, text] : modes) EXPECT_EQ(transfer_mode_text(mode), text);

    transfer_mode = 1;
    config.set(cfg::port, '2');
    config.set(cfg::irq, 3);
    config.set(cfg::outputMethod, 1);
    config.set(cfg::displayKind, 7);
    config.set(cfg::printerPort, "REPORT.TXT");
    config.set(cfg::linesPerPage, 0);
    config.set(cfg::setupString, "^27E");
    // Sydney keeps daylight saving time in December whatever answer Time Set stored.
    ScopedTimeZone zone("Australia/Sydney");
    // A negative latitude shows as S and a negative longitude as E, with the degrees and minutes
    // in separate fields.
    config.set_location(LocationData{-(33 * 60 + 52), -(151 * 60 + 12), 600, 0, 0, 0, 'N'});
    // Any key closes the summary, and lastkey is 0 afterwards.
    h.key('q');
    show_setup();
    EXPECT_TRUE(h.scriptDone());
    EXPECT_EQ(lastkey, 0);
    ASSERT_EQ(screens.size(), 1u);
    // Interior column x is screen column 12 + x, row y is screen row 4 + y.
    struct Value {
        int x, y;
        std::string_view text;
    };
    const std::vector<Value> values = {
        {12, 3, "COM2"},
        {22, 3, " 3"},
        {6, 4, " Non-Transfer Mode"},
        {43, 3, "DIRECT"},
        {43, 4, "MONO "},
        {21, 8, "REPORT.TXT  "},
        {46, 8, "   "},
        {21, 9, "^27E "},
        {27, 13, "33"},
        {35, 13, "52"},
        {43, 13, "S"},
        {26, 14, "151"},
        {35, 14, "12"},
        {43, 14, "E"},
        {35, 15, " 10"},
        {43, 15, " 0"},
        {29, 16, "Daylight Time"},
        {6, 2, "--Communications--"},
        {34, 8, "Lines/Page:"},
    };
    for (const Value& v : values)
        EXPECT_EQ(screenRows[0][std::size_t(4 + v.y - 1)].substr(std::size_t(12 + v.x - 1), v.text.size()), v.text)
            << v.text;
    EXPECT_NE(screens[0].find("Current System Setup"), std::string::npos);
    EXPECT_NE(screens[0].find("Hit Any Key to Continue"), std::string::npos);
    // Row 7 is where "COM2" was drawn (4 + 3), so its absence shows the summary window was
    // removed.
    EXPECT_EQ(h.row(7).find("COM2"), std::string::npos) << "the window is closed";
}

TEST_F(Settings, SetupAndPrintEntriesOpenTheirScreens) {
    struct Case {
        std::string_view code, shows;
    };
    const std::vector<Case> cases = {
        {"SL", "Set Location Specific Data"}, {"SP", PortPrompt},
        {"SE", DescriptionColumnPrompt},      {"SS", "Current System Setup"},
        {"FPP", "Confirm: Print File?"},      {"FPA", "Confirm: Print File?"},
        {"FPU", "Confirm: Print File?"},      {"FPE", "Confirm: Print File?"},
    };
    for (const Case& c : cases) {
        screens.clear();
        // One Esc is queued for each entry. It must close the first screen the entry opens,
        // leaving no window open. For the print entries it answers the confirmation, so no file
        // appears in dir.
        h.key(keyEsc);
        dispatch_command(c.code);
        EXPECT_TRUE(h.scriptDone()) << c.code;
        ASSERT_EQ(screens.size(), 1u) << c.code;
        EXPECT_NE(screens[0].find(c.shows), std::string::npos) << c.code << "\n" << screens[0];
        EXPECT_EQ(screens[0].find("Not Available"), std::string::npos) << c.code;
        EXPECT_EQ(wncount(), 0) << c.code;
    }
    EXPECT_EQ(dir.names().size(), 0u) << "nothing printed";
}

}  // namespace
