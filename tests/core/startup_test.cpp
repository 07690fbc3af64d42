#include <sstream>
#include <string>

#include "core/startup.h"
#include "core_fixture.h"
#include "platform/clock.h"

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

}  // namespace
