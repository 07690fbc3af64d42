// What the user sees while the program talks to the CP290: the exchange's own box is on
// the terminal (presented, not only drawn) before the serial line is opened, since the
// program may then block on a silent device for seconds without reading a key.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cp290setup.h"
#include "core/instantcmds.h"
#include "core/startup.h"
#include "core/transfercmds.h"
#include "core_fixture.h"
#include "cp290/clockset.h"
#include "cp290/download.h"
#include "cp290/flow_fixture.h"
#include "cp290/instant.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/sim_line.h"
#include "cp290/upload.h"
#include "sim/device.h"
#include "support/headless.h"
#include "tui/input.h"

namespace {

std::string screentext(const platform::TextScreen& s) {
    std::string out;
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.columns; ++c) out += char(s.at(r, c).ch);
        out += '\n';
    }
    return out;
}

class ExchangeScreen : public coretest::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        flowtest::startflow(h);
        install_hooks();
        line.sim = &sim;
        platform::use_serial_opener([this](const std::string&, const platform::SerialSettings&,
                                           int&) -> std::unique_ptr<platform::SerialDevice> {
            atOpen = screentext(h.con.shown);
            return std::make_unique<testline::Handle>(line);
        });
    }
    void TearDown() override {
        platform::use_serial_opener(nullptr);
        setlinkpointerhook(nullptr);
        setserdevice("");
        flowtest::endflow();
        CoreTest::TearDown();
    }
    Headless h;
    testline::FakeLine line{h.clock};
    cp290sim::Device sim;
    std::string atOpen;
};

TEST_F(ExchangeScreen, TheBoxIsShownBeforeTheLineIsOpened) {
    struct Case {
        const char* name;
        void (*run)();
        std::initializer_list<KeyCode> keys;
        const char* shown;
        const char* notShown;  // the question answered just before
    } cases[] = {
        {"interface test", testinterface, {keyEnter}, " Testing Interface ", nullptr},
        {"upload", upload, {}, "Uploading Events From Interface...", nullptr},
        {"download", download, {'y'}, "Downloading to Interface...", "Proceed with Download?"},
    };
    for (const Case& c : cases) {
        atOpen.clear();
        h.keys(c.keys);
        c.run();
        EXPECT_TRUE(h.scriptDone()) << c.name;
        EXPECT_NE(atOpen.find(c.shown), std::string::npos) << c.name << "\n" << atOpen;
        if (c.notShown) {
            EXPECT_EQ(atOpen.find(c.notShown), std::string::npos) << c.name << "\n" << atOpen;
        }
    }
}

}  // namespace
