// Last download information: the window's texts and values from the configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/core_fixture.h"
#include "core/records.h"
#include "core/startup.h"
#include "core/transfercmds.h"
#include "cp290/download.h"
#include "platform/files.h"
#include "support/headless.h"
#include "tui/input.h"

namespace {

// Holds the 25 raw rows of the first screen a key is read on after each clear; later keys leave
// that first snapshot in place.
std::vector<std::string> rows;
Headless* shown = nullptr;
// Installed as keyhook, it hands the key back unchanged and snapshots rows only for a non-zero
// key, with a screen set and rows still empty.
KeyCode record(KeyCode k) {
    if (k && shown && rows.empty())
        for (int y = 1; y <= 25; ++y) rows.push_back(shown->rowBytes(y));
    return k;
}

TEST(LastDownloadInfo, ShowsTheRecordedFields) {
    Headless h;
    shown = &h;
    keyhook = record;
    set_today();
    struct Case {
        const char* name;
        std::string file;
        CalendarDate downloaded, sun;
        int events;
        char batch;
        std::vector<std::string> values;  // rows 2..6 from column 20
        bool failed = false;
    };
    const std::vector<Case> cases = {
        {"never downloaded", "", {}, {}, 0, 'N', {" -None- ", "00/00/00", "00/00/00", "0  ", "N"}},
        {"after a base set", "HOUSE", {20, 26, 12, 10}, {}, 0, 'N', {"HOUSE   ", "12/10/26", "00/00/00", "0  ", "N"}},
        {"a full memory in batch mode",
         "GARDEN",
         {20, 26, 1, 2},
         {20, 26, 1, 3},
         128,
         'Y',
         {"GARDEN  ", "01/02/26", "01/03/26", "128", "Y"}},
        {"a download that failed after 3 events",
         "HOUSE",
         {20, 26, 12, 10},
         {20, 26, 12, 10},
         3,
         'N',
         {"HOUSE   ", "12/10/26", "12/10/26", "3  ", "N"},
         true},
    };
    for (const Case& c : cases) {
        rows.clear();
        // The configuration is rebuilt from defaults for each case, so no field set by an earlier
        // case carries over.
        config = default_config(today_date);
        config.set(cfg::lastDownloadFile, c.file);
        config.set(cfg::lastDownloadDate, c.downloaded);
        config.set(cfg::lastSunDate, c.sun);
        config.set(cfg::lastEventCount, std::uint8_t(c.events));
        config.set(cfg::lastBatchMode, std::uint8_t(c.batch));
        config.set(lastDownloadFailed, c.failed ? DownloadFailedMark : std::uint8_t(' '));
        // The queued 'x' is the key the window waits for; reading it fires record, which captures
        // the window before it closes.
        h.key('x');
        lastdownloadinfo();
        ASSERT_EQ(rows.size(), 25u) << c.name;
        // 31 x 7 centred: interior columns 25..55, rows 9..15.
        EXPECT_EQ(rows[8].substr(24, 31), "  --- Last Download Info ---   ") << c.name;
        // Each label's first number is its 1-based column inside the window, so "File Name: " at 9
        // starts at index 24 + 9 - 1 = 32.
        const std::vector<std::pair<int, std::string>> labels = {{9, "File Name: "},
                                                                 {5, "Download Date:"},
                                                                 {5, "Sun Calc Date:"},
                                                                 {5, "Number Events:"},
                                                                 {7, "Batch Mode?:"}};
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // rows[9 + i] is screen row 10 + i, the window's rows 2 to 6 in label order.
            const std::string& r = rows[9 + i];
            EXPECT_EQ(r.substr(std::size_t(24 + labels[i].first - 1), labels[i].second.size()), labels[i].second)
                << c.name;
            // Every value starts at interior column 20, index 24 + 19 = 43.
            EXPECT_EQ(r.substr(24 + 19, c.values[i].size()), c.values[i]) << c.name << " row " << i + 2;
        }
        // The failure mark sits on the Number Events row (rows[12]) at interior column 24, blank
        // when the download did not fail.
        EXPECT_EQ(rows[12].substr(24 + 23, 8), c.failed ? "(failed)" : "        ") << c.name;
        EXPECT_NE(rows[14].find("Hit Any Key to Continue"), std::string::npos) << c.name;
        EXPECT_EQ(config.get(cfg::lastDownloadFile), c.values[0]) << c.name;  // " -None- " is kept
        EXPECT_TRUE(h.scriptDone());
    }
    // The hook and pointer are cleared so later tests do not record into this test's Headless once
    // it is destroyed.
    keyhook = nullptr;
    shown = nullptr;
}

// A batch download made while the program runs is what File Info shows: the record in
// VNTRL.CFG, not the one read at start.
TEST(LastDownloadInfo, ShowsADownloadRecordedOnDiskMeanwhile) {
    coretest::TempDir dir;
    // The program directory points at the temporary one, so load_config and the window both read
    // VNTRL.CFG from it.
    platform::set_program_dir(dir.str());
    Headless h;
    shown = &h;
    keyhook = record;
    set_today();
    const auto write = [&](const ConfigRecord& c) {
        coretest::write_bytes(dir.file("VNTRL.CFG"),
                              std::string(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
    };
    ConfigRecord atStart = default_config(today_date);
    atStart.set(cfg::lastDownloadFile, "HOUSE");
    atStart.set(cfg::lastEventCount, 5);
    write(atStart);
    // config now holds HOUSE and 5; the batch record below replaces only the file on disk.
    ASSERT_EQ(load_config(), ConfigStatus::ok);
    ConfigRecord batch = atStart;
    batch.set(cfg::lastDownloadFile, "NIGHT");
    batch.set(cfg::lastEventCount, 42);
    batch.set(cfg::lastBatchMode, 'Y');
    write(batch);

    rows.clear();
    h.key('x');
    lastdownloadinfo();
    ASSERT_EQ(rows.size(), 25u);
    // NIGHT, 42 and Y on window rows 2, 5 and 6 show that the window read the file again and did
    // not use the configuration loaded at start.
    EXPECT_EQ(rows[9].substr(24 + 19, 8), "NIGHT   ");
    EXPECT_EQ(rows[12].substr(24 + 19, 3), "42 ");
    EXPECT_EQ(rows[13].substr(24 + 19, 1), "Y");
    EXPECT_TRUE(h.scriptDone());
    keyhook = nullptr;
    shown = nullptr;
    // The program directory is reset so other tests do not look in the removed temporary one.
    platform::set_program_dir("");
}

}  // namespace
