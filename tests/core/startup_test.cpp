#include <sstream>
#include <string>

#include "core/messages.h"
#include "core/panes.h"
#include "core/startup.h"
#include "core_fixture.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "platform/clock.h"
#include "support/headless.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "video/video.h"

namespace {
using namespace coretest;

class Startup : public CoreTest {
protected:
    std::string out, err;
    int run(std::vector<std::string> args) {
        std::vector<const char*> argv{"vantorel"};
        for (auto& a : args) argv.push_back(a.c_str());
        std::ostringstream o, e;
        const int status = vantorel_main(int(argv.size()), argv.data(), o, e);
        out = o.str();
        err = e.str();
        return status;
    }
    void write_location(std::int16_t lat, std::int16_t lon, std::int16_t gmt, char dst) {
        ConfigRecord c = default_config(CalendarDate{20, 26, 12, 10});
        c.set(cfg::latitude, lat);
        c.set(cfg::longitude, lon);
        c.set(cfg::gmtOffset, gmt);
        c.set(cfg::daylightSaving, std::uint8_t(dst));
        write_bytes(dir.file("VNTRL.CFG"),
                    std::string(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
    }
};

TEST_F(Startup, SunReportForTheConfiguredLocation) {
    write_location(2100, 5100, -300, 'N');
    ASSERT_EQ(run({"--sun=2026-12-10", "--dir=" + dir.str()}), 0) << err;
    EXPECT_EQ(out,
              "Sun times for 12/10/26 (Standard Time)\n"
              "SR sunrise           07:37 AM\n"
              "CD civil dawn        07:09 AM\n"
              "ND nautical dawn     06:37 AM\n"
              "AD astronomical dawn 06:07 AM\n"
              "SS sunset            05:29 PM\n"
              "CK civil dusk        05:57 PM\n"
              "NK nautical dusk     06:28 PM\n"
              "AK astronomical dusk 06:59 PM\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(today_date, (CalendarDate{20, 26, 12, 10}));
    EXPECT_EQ(std::string(today_text.data(), 8), "12/10/26");
    EXPECT_EQ(today_weekday, 4);
}

TEST_F(Startup, TheDemoConfigurationIsTheSameLocation) {
    std::filesystem::copy_file(std::string(VANTOREL_FIXTURES) + "/VNTRL.CFG", dir.file("VNTRL.CFG"));
    ASSERT_EQ(run({"--dir=" + dir.str(), "--sun=2026-12-10"}), 0) << err;
    EXPECT_NE(out.find("SR sunrise           07:37 AM\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SS sunset            05:29 PM\n"), std::string::npos) << out;
    EXPECT_EQ(current_file_stem(), "DEMO");
}

TEST_F(Startup, SunReportMarksEventsThatDoNotHappen) {
    write_location(70 * 60, 0, 0, 'Y');
    ASSERT_EQ(run({"--dir=" + dir.str(), "--sun=2026-12-21"}), 0);
    EXPECT_NE(out.find("(Daylight Time)"), std::string::npos) << out;
    EXPECT_NE(out.find("SR sunrise           none\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SS sunset            none\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("CD civil dawn        none"), std::string::npos) << out;
}

TEST_F(Startup, SunReportWithoutAConfigurationUsesTheDefaults) {
    // 35 N 85 W at GMT-6 in winter: an hour earlier than the case above.
    ASSERT_EQ(run({"--dir=" + dir.str(), "--sun=2026-12-10"}), 0);
    EXPECT_NE(out.find("SR sunrise           06:37 AM"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("VNTRL.CFG"))) << "nothing is written";
}

TEST_F(Startup, CommandLineOutcomes) {
    EXPECT_EQ(run({"--bogus"}), 2);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("unknown option '--bogus'"), std::string::npos);
    EXPECT_NE(err.find("usage: vantorel"), std::string::npos);

    EXPECT_EQ(run({"--dir=" + dir.file("missing")}), 2);
    EXPECT_NE(err.find("not a directory"), std::string::npos);

    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.find("--sun"), std::string::npos);
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out, std::string("vantorel ") + VANTOREL_VERSION + "\n");

    EXPECT_EQ(run({"--dir=" + dir.str(), "XX", "/mc", "--device=/dev/null", "--sun"}), 0);
    EXPECT_NE(out.find("Sun times for"), std::string::npos);
    EXPECT_EQ(transfer_mode, -1);
    EXPECT_EQ(display_kind_request, 3);
    EXPECT_EQ(serial_device_override, "/dev/null");
    EXPECT_EQ(platform::program_dir(), dir.str());
}

TEST_F(Startup, ABadConfigurationEndsTheProgram) {
    write_bytes(dir.file("VNTRL.CFG"), std::string(100, '\0'));
    EXPECT_EXIT(run({"--dir=" + dir.str(), "--sun"}), ::testing::ExitedWithCode(1),
                "Fatal Error\\.\\.\\.Read Error: CFG File");
}

// ---- the full-screen start-up on the headless console ----

DisplayInfo monochromeDisplay() { return DisplayInfo{3, false}; }

class ScreenStartup : public CoreTest {
protected:
    Headless h;
    void SetUp() override {
        CoreTest::SetUp();
        display_kind_request = 8;
    }
    void TearDown() override {
        setdisplayprobe(nullptr);
        setlinkpointerhook(nullptr);
        setserdevice("");
        serial_device_override.clear();
        unit_cursor.window = event_cursor.window = nullptr;
        unit_cursor.top = unit_cursor.current = event_cursor.top = event_cursor.current = 0;
        CoreTest::TearDown();
    }
    void write_config(const ConfigRecord& c) {
        write_bytes(dir.file("VNTRL.CFG"),
                    std::string(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
    }
};

TEST_F(ScreenStartup, MonochromeDisplayAndAColourConfiguration) {
    setdisplayprobe(monochromeDisplay);
    Palette52 own = defaultColourPalette;
    own[roleTitles] = 0x5E;
    struct Case {
        std::uint8_t savedKind;
        bool monochromeAfter;
    };
    for (const Case c : {Case{3, true}, Case{7, false}}) {
        ConfigRecord r = default_config(CalendarDate{20, 26, 12, 10});
        r.set(cfg::displayKind, c.savedKind);
        r.set(cfg::palette, own);
        r.set(cfg::shadows, 0);
        r.set(cfg::cursorSize, 1);
        write_config(r);
        setvideo(0, display_kind_request + kindMonoPalette);
        load_configuration();
        EXPECT_EQ(displayKind, kindMono);
        EXPECT_EQ(config.get(cfg::displayKind), kindMono);
        EXPECT_EQ(Palette == monochromePalette, c.monochromeAfter) << int(c.savedKind);
        EXPECT_EQ(config.get(cfg::palette), Palette) << "the record keeps what is in use";
        EXPECT_EQ(shadowSetting, 0);
        EXPECT_EQ(largeCursor, 1);
    }
}

TEST_F(ScreenStartup, WithoutAConfigurationFile) {
    transfer_mode = 1;
    write_bytes(dir.file("VNTRL.TIM"), str(unit_row('A', " 1")));
    start_up();
    EXPECT_EQ(current_file_stem(), "VNTRL");
    EXPECT_EQ(unit_cursor.count, 1);
    EXPECT_EQ(Palette[roleFreezeLabel], 0x4F);
    EXPECT_EQ(config.get(cfg::displayKind), displayKind);
    EXPECT_EQ(exit_attribute, 0x07);
    EXPECT_EQ(wncount(), 0) << "non-transfer mode: the interface test opens nothing";
    EXPECT_EQ(h.ch(40, 12), 0xB2) << "the desktop";
    EXPECT_EQ(h.attr(40, 12), Palette[roleBackground]);
    EXPECT_FALSE(std::filesystem::exists(dir.file("VNTRL.CFG"))) << "first written at File Exit";
    EXPECT_EQ(hotslots[std::size_t(main_hot_slot)].state, 1);
    EXPECT_EQ(hotslots[std::size_t(editor_hot_slot)].state, 1);
    hotslots.fill(HotSlot{});
    main_hot_slot = editor_hot_slot = -1;
}

TEST_F(ScreenStartup, HooksReachTheDialogsTheMouseAndTheDevice) {
    serial_device_override = dir.file("no-such-device");
    install_hooks();
    EXPECT_EQ(serdevicepath('1'), dir.file("no-such-device"));

    // Messages of the core appear in a box in the colour of their role.
    static Headless* screen;
    static std::uint8_t messageAttr;
    static std::string messageRow;
    screen = &h;
    messageAttr = 0;
    keyhook = [](KeyCode k) -> KeyCode {
        if (k != 'x') return k;
        for (int y = 1; y <= 25; ++y) {
            const std::string row = screen->rowBytes(y);
            const std::size_t at = row.find("Table at Maximum");
            if (at == std::string::npos) continue;
            messageRow = row;
            messageAttr = screen->attr(int(at) + 1, y);
        }
        return k;
    };
    h.key('x');
    core_showmsg("Table at Maximum", roleErrors);
    EXPECT_TRUE(h.scriptDone());
    EXPECT_NE(messageRow, "");
    EXPECT_EQ(messageAttr, Palette[roleErrors]);
    EXPECT_EQ(wncount(), 0);
    core_waitmsg("Saving Configuration...");
    EXPECT_EQ(wncount(), 1);
    EXPECT_NE(h.dump().find("Saving Configuration..."), std::string::npos);
    core_waitclose();
    EXPECT_EQ(wncount(), 0);

    // The pointer is hidden for an exchange (even one whose port will not open) and
    // shown again after it, but only when it was shown before. Hiding it never forgets
    // that it is shown: mouse input goes on even if the exchange is never closed.
    mouse(1);
    linkopen();
    EXPECT_EQ(linkstatus, -1);
    EXPECT_EQ(mouseShown, 1);
    linkclose();
    EXPECT_EQ(mouseShown, 1);
    mouse(2);
    linkopen();
    linkclose();
    EXPECT_EQ(mouseShown, 0);
}

}  // namespace
