// Shared set-up of the core tests: a private program directory, empty tables, the
// default configuration, and the messages the core shows, captured.
#ifndef VANTOREL_TESTS_CORE_FIXTURE_H
#define VANTOREL_TESTS_CORE_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/filecmds.h"
#include "core/messages.h"
#include "core/records.h"
#include "dialogs/fatal.h"
#include "platform/files.h"
#include "support/headless.h"
#include "support/temp_dir.h"
#include "tui/input.h"

namespace coretest {

struct Shown {
    std::string text;
    ColourRole role;
    bool operator==(const Shown&) const = default;
};

inline std::vector<Shown>& shown() {
    static std::vector<Shown> v;
    return v;
}
inline void record_message(std::string_view text, ColourRole role) { shown().push_back({std::string(text), role}); }

using testsupport::TempDir;

inline void write_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Makes every file write of this process beyond `limit` bytes fail (EFBIG), even as
// root, for the life of the scope: the way to make a save fail half-way.
class WriteLimit {
  public:
    explicit WriteLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~WriteLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

inline std::string str(const Record& r) { return {r.data(), r.size()}; }

// A unit row: house letter and unit text (" 3", or " C" for a group row).
inline UnitRecord unit_row(char house, std::string_view unit, std::string_view location = "") {
    UnitRecord u = blank_unit_row();
    set_field(u, unitf::location, location);
    set_field(u, unitf::house, std::string_view(&house, 1));
    set_field(u, unitf::unit, unit);
    return u;
}

// An event row for a house with the 16 unit bytes given ("  Y" = unit 3).
inline EventRecord event_row(char house, std::string_view units) {
    EventRecord e = blank_event_row();
    set_field(e, eventf::days, "SMTWRFS");
    set_field(e, eventf::hour, "07");
    set_field(e, eventf::minute, "30");
    set_field(e, eventf::meridiem, "PM");
    set_field(e, eventf::level, "ON ");
    set_field(e, eventf::mode, "Normal");
    set_field(e, eventf::house, std::string_view(&house, 1));
    set_field(e, eventf::units, units);
    return e;
}

inline void set_units(std::initializer_list<UnitRecord> rows) {
    int i = 0;
    for (const auto& r : rows) unit_table[i++] = r;
    unit_cursor.count = std::int16_t(i);
}
inline void set_events(std::initializer_list<EventRecord> rows) {
    int i = 0;
    for (const auto& r : rows) event_table[i++] = r;
    event_cursor.count = std::int16_t(i);
}

class CoreTest : public ::testing::Test {
  protected:
    TempDir dir;

    void SetUp() override {
        platform::set_program_dir(dir.str());
        shown().clear();
        core_showmsg = record_message;
        fatalenabled = 1;
        clear_tables();
        file_changed = events_changed = zoomed = redraw = transfer_mode = 0;
        active_view = 'u';
        config = default_config(CalendarDate{20, 26, 12, 10});
        config_as_read = config;
        forget_timer_file();
    }
    void TearDown() override {
        reset_core_messages();
        fatalenabled = 1;
        platform::set_program_dir("");
    }
};

// The panes and the table commands: a headless screen, no pane window yet, both bars at
// the top, and today as 12/10/26.
class PaneTest : public CoreTest {
  protected:
    Headless h;
    void SetUp() override {
        CoreTest::SetUp();
        unit_cursor.window = event_cursor.window = nullptr;
        unit_cursor.top = unit_cursor.current = event_cursor.top = event_cursor.current = 0;
        const std::string today = "12/10/26";
        std::copy(today.begin(), today.end(), today_text.begin());
        today_date = {20, 26, 12, 10};
    }
    void TearDown() override {
        unit_cursor.window = event_cursor.window = nullptr;
        CoreTest::TearDown();
    }
};

// A pane test that keeps every screen a key is read on, as text and as raw rows.
class RecordingPaneTest : public PaneTest {
  protected:
    static inline std::vector<std::string> screens;
    static inline std::vector<std::vector<std::string>> screenRows;
    static inline Headless* shown = nullptr;
    static KeyCode record_screen(KeyCode k) {
        if (k && shown) {
            screens.push_back(shown->dump());
            std::vector<std::string> rows;
            for (int y = 1; y <= 25; ++y) rows.push_back(shown->rowBytes(y));
            screenRows.push_back(std::move(rows));
        }
        return k;
    }
    void SetUp() override {
        PaneTest::SetUp();
        screens.clear();
        screenRows.clear();
        shown = &h;
        keyhook = record_screen;
    }
    void TearDown() override {
        keyhook = nullptr;
        shown = nullptr;
        PaneTest::TearDown();
    }
};

}  // namespace coretest

#endif
